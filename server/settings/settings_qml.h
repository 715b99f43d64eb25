// The settings models and the settings and onboarding windows as QML sees them: the models are
// types QML only receives; "Settings" and "Onboarding" are singletons of the module "Orvanta" 1.0
// that an engine gets only when such a window entered itself for that engine (the launcher's gets
// none).
#pragma once

void registerSettingsQmlTypes();
