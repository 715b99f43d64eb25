/*
 * Puts the font extension into the root item manager at start-up, with one tinted text icon shared
 * by the extension and its browse command so that both look alike in the list.
 */
#include "server/pickers/font_extension.h"

#include "server/images/builtin_icons.h"
#include "server/root/root_item_manager.h"

namespace {

ImageURL fontIcon() { return ImageURL(BuiltinIcon::Text).setBackgroundTint(ThemeColorRole::AccentOrange); }

} // namespace

FontExtension::FontExtension() {
  addCommand(std::make_shared<BrowseFontsCommand>());
}

ImageURL FontExtension::iconUrl() const { return fontIcon(); }

ImageURL BrowseFontsCommand::iconUrl() const { return fontIcon(); }

core::HookGuard installPickers(RootItemManager &rootItems) {
  rootItems.addBuiltinExtension(std::make_shared<FontExtension>());
  return {};
}
