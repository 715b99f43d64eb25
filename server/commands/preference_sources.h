// What the built-in preference declarations show of services that live above this folder: the AI
// models, the calculator backends, whether pasting works, the media and audio backends, and the
// system locale. The declarations' option and visibility callables read these each time a
// declaration list is built, so a form built later shows what the services know then.
//
// The composition root connects each input as its service comes up; an input that is not
// connected offers nothing (no models, no backends, no paste, the placeholder media backends),
// and the dropdowns then hold only their fixed entries ("None", "Auto-detect", "Copy"). The
// system locale is read from Qt unless a test gives one.
//
// Always used from the main thread.
#pragma once

#include "server/commands/ai_tool.h"
#include "server/commands/preference.h"
#include "server/images/image_url.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

struct AiModelInfo {
  QString providerId;
  QString id;
  QString name;
  std::optional<ImageURL> icon;
  std::uint32_t capabilities = 0;
};

struct AiProviderInfo {
  QString id;
  QString displayName;
  std::optional<ImageURL> icon;
};

struct CalculatorBackendInfo {
  QString id;
  QString displayName;
};

// The active backends of the media and the audio control. "dummy" is the placeholder that stands
// in when the platform has no real one.
struct MediaBackends {
  QString mediaControlId = QStringLiteral("dummy");
  bool mediaControlUsable = false;
  QString audioControlId = QStringLiteral("dummy");
};

struct PreferenceSources {
  // The models of every configured provider whose capabilities (AI::k... bits) share a bit with
  // the mask, provider by provider.
  std::function<std::vector<AiModelInfo>(std::uint32_t capabilityMask)> aiModels;
  // A configured provider, or none.
  std::function<std::optional<AiProviderInfo>(const QString &providerId)> aiProvider;
  // The calculator service's backends in its order.
  std::function<std::vector<CalculatorBackendInfo>()> calculatorBackends;
  // Whether the paste service can paste into the focused window.
  std::function<bool()> supportsPaste;
  std::function<MediaBackends()> mediaBackends;
  // The system locale's name ("nb_NO"); unset: QLocale::system().
  std::function<QString()> systemLocaleName;
};

// The process's inputs; the composition root fills them in.
PreferenceSources &preferenceSources();
