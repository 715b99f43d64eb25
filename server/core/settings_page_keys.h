// The keys that open the settings window at a page: what every "open settings at ..." of the
// program passes, from the tray and the launcher's footer up to the AI and dictation views. They
// live this low because the tray, in the desktop layer, opens the About page too; the settings
// window's list of its built-in pages (server/settings/builtin_settings_pages.h) names them here.
#pragma once

#include <QLatin1StringView>

namespace SettingsPageKey {

// The built-in pages.
inline constexpr QLatin1StringView kGeneral{"general"};
inline constexpr QLatin1StringView kAppearance{"appearance"};
inline constexpr QLatin1StringView kKeybindings{"keybindings"};
inline constexpr QLatin1StringView kAdvanced{"advanced"};
inline constexpr QLatin1StringView kAbout{"about"};

// Other names the window takes for them: the first two open Keybindings, the last General.
inline constexpr QLatin1StringView kKeybinds{"keybinds"};
inline constexpr QLatin1StringView kShortcuts{"shortcuts"};
inline constexpr QLatin1StringView kExtensions{"extensions"};

// The AI extension's page, which is its provider's id, and the subpage there that lists the
// model providers.
inline constexpr QLatin1StringView kAi{"ai"};
inline constexpr QLatin1StringView kAiProviders{"providers"};

} // namespace SettingsPageKey
