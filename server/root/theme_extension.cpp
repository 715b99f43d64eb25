#include "server/root/theme_extension.h"

#include "server/images/builtin_icons.h"
#include "server/views/view_components.h"

namespace {

ImageURL themeIcon() { return ImageURL(BuiltinIcon::Brush).setBackgroundTint(ThemeColorRole::AccentPurple); }

} // namespace

ThemeExtension::ThemeExtension() {
  // Until its page is part of the program the browser would open a blank page.
  if (hasViewComponent(QStringLiteral("ThemeListView")))
    addCommand(std::make_shared<SetThemeCommand>());
}

ImageURL ThemeExtension::iconUrl() const { return themeIcon(); }

ImageURL SetThemeCommand::iconUrl() const { return themeIcon(); }
