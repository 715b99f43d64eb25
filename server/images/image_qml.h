// The image items and QML helper types as QML sees them, in the module "Orvanta" 1.0.
#pragma once

// Registers once per process; later calls do nothing. The server and the QML test runner both
// call it.
void registerImageQmlTypes();
