// How the application follows its configuration: the font, text rendering, icon theme and the
// services that take settings, applied at start-up and on every configuration change.
#pragma once

#include "server/config/config_value.h"
#include "server/config/keybind_manager.h"

#include <QFont>

#include <cstddef>

class NavigationController;
class FontService;
class ThemeService;
class TrayService;

namespace config {
class Manager;
}

// The application font of the "normal" font section: "auto" takes the interface family of the
// font catalogue `fonts` (none, or no such family: the toolkit's default stays), "system" keeps the default family, any
// other text is the family; the size in points, normal weight. A text longer than
// kMaxFontFamilyBytes names no font and keeps the default family: every text item would match it
// anew, and a family of a megabyte held the GUI thread half a second at each keystroke.
inline constexpr std::size_t kMaxFontFamilyBytes = 256;
QFont appFontFromConfig(const config::FontSpec &font, const FontService *fonts);

// Applies `next`, comparing with `prev` where only a change should act (the font, of the
// catalogue `fonts`). The navigation controller, when there is one, takes the close settings; the
// tray, when there is one, is shown or hidden as `tray.enabled` says; the theme service, when
// there is one, takes the theme and the base font size.
void applyConfig(const config::ConfigValue &next, const config::ConfigValue &prev,
                 NavigationController *navigation = nullptr, TrayService *tray = nullptr,
                 const FontService *fonts = nullptr, ThemeService *themes = nullptr);

// A keybind got a new shortcut (or none): stored in the user file, whose reload hands the
// keybinds back to the keybind manager.
void persistKeybind(config::Manager &manager, Keybind bind, const Keyboard::Shortcut &shortcut);

// The system colour scheme changed: the current value's theme entry for it takes effect.
void followColorScheme(const config::ConfigValue &current, ThemeService &themes);
