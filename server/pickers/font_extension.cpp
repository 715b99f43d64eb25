#include "server/pickers/font_extension.h"

#include "server/images/builtin_icons.h"

namespace {

ImageURL fontIcon() { return ImageURL(BuiltinIcon::Text).setBackgroundTint(ThemeColorRole::AccentOrange); }

} // namespace

FontExtension::FontExtension() {
  addCommand(std::make_shared<BrowseFontsCommand>());
}

ImageURL FontExtension::iconUrl() const { return fontIcon(); }

ImageURL BrowseFontsCommand::iconUrl() const { return fontIcon(); }
