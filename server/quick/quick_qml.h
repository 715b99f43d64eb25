// The small Qt Quick helper types as QML sees them, in the module "Orvanta" 1.0: hover
// activation, the modal guard, text document edits and highlighters, the window-system attached
// types (WindowMaterial, PopupPositioner, ShortcutInhibitor) and the smooth and inertial wheel
// handler.
#pragma once

// Registers once per process; later calls do nothing. The server and the QML test runners call it
// beside registerImageQmlTypes().
void registerQuickQmlTypes();
