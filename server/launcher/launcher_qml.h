// The launcher's types as QML sees them, in the module "Orvanta" 1.0. QML receives instances
// from C++ and creates none, except completion models.
#pragma once

void registerLauncherQmlTypes();
