#include "server/settings/settings_qml.h"

#include "server/core/qml_singleton_instances.h"
#include "server/settings/extension_settings_model.h"
#include "server/settings/general_settings_model.h"
#include "server/settings/keybind_settings_model.h"
#include "server/settings/onboarding_window.h"
#include "server/settings/preference_form_model.h"
#include "server/settings/settings_sidebar_model.h"

#include <QQmlEngine>

void registerSettingsQmlTypes() {
  qmlRegisterUncreatableType<GeneralSettingsModel>("Orvanta", 1, 0, "GeneralSettingsModel", QString());
  qmlRegisterUncreatableType<KeybindSettingsModel>("Orvanta", 1, 0, "KeybindSettingsModel", QString());
  qmlRegisterUncreatableType<PreferenceFormModel>("Orvanta", 1, 0, "PreferenceFormModel", QString());
  // Reached only through the settings window's properties.
  qmlRegisterAnonymousType<ExtensionSettingsModel>("Orvanta", 1);
  qmlRegisterAnonymousType<SettingsSidebarModel>("Orvanta", 1);
  qmlRegisterSingletonType<OnboardingWindow>("Orvanta", 1, 0, "Onboarding", [](QQmlEngine *engine, QJSEngine *) -> QObject * {
    OnboardingWindow *onboarding = qmlSingletonInstances().find<OnboardingWindow>(engine);
    if (onboarding)
      QJSEngine::setObjectOwnership(onboarding, QJSEngine::CppOwnership);
    return onboarding;
  });
}
