// The launcher's types as QML sees them, in the module "Orvanta" 1.0. QML receives instances
// from C++ and creates none.
#pragma once

void registerLauncherQmlTypes();
