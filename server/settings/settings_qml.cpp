#include "server/settings/settings_qml.h"

#include "server/core/qml_singleton_instances.h"
#include "server/settings/general_settings_model.h"
#include "server/settings/keybind_settings_model.h"
#include "server/settings/onboarding_window.h"

#include <QQmlEngine>

void registerSettingsQmlTypes() {
  qmlRegisterUncreatableType<GeneralSettingsModel>("Orvanta", 1, 0, "GeneralSettingsModel", QString());
  qmlRegisterUncreatableType<KeybindSettingsModel>("Orvanta", 1, 0, "KeybindSettingsModel", QString());
  qmlRegisterSingletonType<OnboardingWindow>("Orvanta", 1, 0, "Onboarding", [](QQmlEngine *engine, QJSEngine *) -> QObject * {
    OnboardingWindow *onboarding = qmlSingletonInstances().find<OnboardingWindow>(engine);
    if (onboarding)
      QJSEngine::setObjectOwnership(onboarding, QJSEngine::CppOwnership);
    return onboarding;
  });
}
