#include "server/scripts/font_extension.h"

#include "server/images/builtin_icons.h"
#include "server/views/view_components.h"

namespace {

ImageURL fontIcon() { return ImageURL(BuiltinIcon::Text).setBackgroundTint(ThemeColorRole::AccentOrange); }

} // namespace

FontExtension::FontExtension() {
  // Until its page is part of the program the browser would open a blank page.
  if (hasViewComponent(QStringLiteral("BrowseFontsView")))
    addCommand(std::make_shared<BrowseFontsCommand>());
}

ImageURL FontExtension::iconUrl() const { return fontIcon(); }

ImageURL BrowseFontsCommand::iconUrl() const { return fontIcon(); }
