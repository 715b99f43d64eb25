// The settings models and the onboarding window as QML sees them: the models are types QML only
// receives; "Onboarding" is a singleton of the module "Orvanta" 1.0 that an engine gets only when
// an onboarding window entered itself for that engine (the launcher's gets none).
#pragma once

void registerSettingsQmlTypes();
