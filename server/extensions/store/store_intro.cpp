/*
 * Opens a store's listing, with an introduction in front of it until the user has once continued
 * past it or whenever the preference asks for it. A flag in the command's local storage carries
 * that fact from one call to the next.
 */
#include "server/extensions/store/store_intro.h"

#include "server/core/application_context.h"
#include "server/markdown/intro_view_host.h"
#include "server/views/navigation_controller.h"

#include <QJsonValue>

#include <utility>

void openStoreBehindIntro(const TypedCommandController<StoreIntroPreferences, NoPreferences> &controller,
                          StoreIntro intro) {
  NavigationController *navigation = controller.context() ? controller.context()->navigation : nullptr;
  if (!navigation || !intro.makeListing)
    return;
  const LocalStorageScope storage = controller.controller().storage();
  const QString completedKey = QString::fromLatin1(kStoreIntroCompletedKey);
  if (!controller.preferences().alwaysShowIntro) {
    // Storage that cannot be read answers null, which shows the intro.
    const QJsonValue completed = storage.getItem(completedKey);
    // Only a stored boolean true skips the intro; a missing value, a number or the text "true"
    // shows it.
    if (completed.isBool() && completed.toBool()) {
      navigation->pushView(intro.makeListing());
      return;
    }
  }
  // The intro lives on the navigation stack, which outlives it.
  navigation->pushView(new IntroViewHost(
      intro.markdown, intro.icon, intro.continueTitle,
      [storage, completedKey, navigation, makeListing = std::move(intro.makeListing)] {
        storage.setItem(completedKey, QJsonValue(true));
        navigation->replaceView(makeListing());
      }));
}
