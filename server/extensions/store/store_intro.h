// The welcome page in front of a store listing. The first launch of a store command shows the
// page; continuing past it remembers "introCompleted" in the command's storage and replaces the
// page with the listing, so later launches go straight to the listing. "Always show intro" brings
// the page back at every launch without reading what was remembered.
//
// GUI thread only.
#pragma once

#include "server/commands/builtin_preferences.h"
#include "server/commands/command_controller.h"
#include "server/images/image_url.h"

#include <QString>

#include <functional>

class BaseView;

struct StoreIntro {
  QString markdown;
  ImageURL icon;
  QString continueTitle;
  // A new listing view, each time one is pushed.
  std::function<BaseView *()> makeListing;
};

// The storage key of the completed intro; only a stored true counts.
inline constexpr const char *kStoreIntroCompletedKey = "introCompleted";

// Pushes the intro or the listing, as the command's storage and preferences decide.
void openStoreBehindIntro(const TypedCommandController<StoreIntroPreferences, NoPreferences> &controller,
                          StoreIntro intro);
