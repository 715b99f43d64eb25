/*
 * Makes the settings types known to QML under the module "Orvanta" 1.0. The models are registered
 * without a way to create them, so QML works with instances made in C++. The two windows are
 * singletons whose callbacks look up an existing instance for the asking engine and create
 * nothing. Registration has to happen before QML that uses these names is loaded.
 */
#include "server/settings/settings_qml.h"

#include "server/core/qml_singleton_instances.h"
#include "server/settings/ai_provider_page.h"
#include "server/settings/ai_settings_list_models.h"
#include "server/settings/ai_settings_model.h"
#include "server/settings/extension_settings_model.h"
#include "server/settings/general_settings_model.h"
#include "server/settings/keybind_settings_model.h"
#include "server/settings/onboarding_window.h"
#include "server/settings/preference_form_model.h"
#include "server/settings/provider_command_model.h"
#include "server/settings/settings_sidebar_model.h"
#include "server/settings/settings_window.h"

#include <QQmlEngine>

void registerSettingsQmlTypes() {
  qmlRegisterUncreatableType<GeneralSettingsModel>("Orvanta", 1, 0, "GeneralSettingsModel", QString());
  qmlRegisterUncreatableType<KeybindSettingsModel>("Orvanta", 1, 0, "KeybindSettingsModel", QString());
  qmlRegisterUncreatableType<PreferenceFormModel>("Orvanta", 1, 0, "PreferenceFormModel", QString());
  qmlRegisterUncreatableType<ExtensionSettingsModel>("Orvanta", 1, 0, "ExtensionSettingsModel", QString());
  qmlRegisterUncreatableType<ProviderCommandModel>("Orvanta", 1, 0, "ProviderCommandModel", QString());
  // Reached only through the settings window's properties.
  qmlRegisterAnonymousType<SettingsSidebarModel>("Orvanta", 1);
  qmlRegisterUncreatableType<AISettingsModel>("Orvanta", 1, 0, "AISettingsModel", QString());
  qmlRegisterUncreatableType<AIProviderPage>("Orvanta", 1, 0, "AIProviderPage", QString());
  qmlRegisterUncreatableType<AIProviderTypesModel>("Orvanta", 1, 0, "AIProviderTypesModel", QString());
  qmlRegisterUncreatableType<AIProviderFieldsModel>("Orvanta", 1, 0, "AIProviderFieldsModel", QString());
  qmlRegisterUncreatableType<AIProviderModelsModel>("Orvanta", 1, 0, "AIProviderModelsModel", QString());
  // Only the settings window's own engine gets an instance; the program keeps it.
  qmlRegisterSingletonType<SettingsWindow>("Orvanta", 1, 0, "Settings", [](QQmlEngine *engine, QJSEngine *) -> QObject * {
    // An engine with no window entered for it gets null, so QML loaded there must not count on the
    // singleton.
    SettingsWindow *settings = qmlSingletonInstances().find<SettingsWindow>(engine);
    // A QML engine takes ownership of the object a singleton callback returns unless told
    // otherwise, and would delete the window along with itself.
    if (settings)
      QJSEngine::setObjectOwnership(settings, QJSEngine::CppOwnership);
    return settings;
  });
  qmlRegisterSingletonType<OnboardingWindow>("Orvanta", 1, 0, "Onboarding", [](QQmlEngine *engine, QJSEngine *) -> QObject * {
    // Follows the same rule as the settings window: look up, keep C++ ownership, and return null
    // when there is none.
    OnboardingWindow *onboarding = qmlSingletonInstances().find<OnboardingWindow>(engine);
    if (onboarding)
      QJSEngine::setObjectOwnership(onboarding, QJSEngine::CppOwnership);
    return onboarding;
  });
}
