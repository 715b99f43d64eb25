/*
 * Registers the built-in theme extension, whose one command opens the theme browser; the extension
 * and the command draw the same tinted icon.
 */
#include "server/themes/views/theme_extension.h"

#include "server/images/builtin_icons.h"
#include "server/root/root_item_manager.h"

namespace {

ImageURL themeIcon() { return ImageURL(BuiltinIcon::Brush).setBackgroundTint(ThemeColorRole::AccentPurple); }

} // namespace

ThemeExtension::ThemeExtension() {
  addCommand(std::make_shared<SetThemeCommand>());
}

ImageURL ThemeExtension::iconUrl() const { return themeIcon(); }

ImageURL SetThemeCommand::iconUrl() const { return themeIcon(); }

core::HookGuard installThemes(RootItemManager &rootItems) {
  rootItems.addBuiltinExtension(std::make_shared<ThemeExtension>());
  // Nothing is hooked here, so the guard is default-made.
  return {};
}
