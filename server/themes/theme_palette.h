// The toolkit's palette made from a theme, for what of the toolkit draws itself: the file dialog
// where the system has no native one, the controls of that dialog and any control left to its
// style. Our own components read the Theme singleton; this is the one place that gives the
// toolkit's own the same colours, so that no dialog is light over a dark launcher. GUI thread only.
#pragma once

#include <QPalette>

class ThemeFile;
class ThemeService;

// Every role of every colour group, opaque (a theme's translucent colours laid over its
// background): the toolkit's dialogs are windows and popups of their own, with nothing behind.
QPalette themePalette(const ThemeFile &theme);

// Gives every Qt Quick window of the program the palette of the current theme of `service`: those
// shown already, each one shown later (a dialog's own window too), and all of them again after
// every change of the theme, for as long as the service lives. The style's own palette is the
// windows' default; the application's palette does not reach it.
void followThemeInWindowPalettes(ThemeService *service);
