#include "server/themes/views/theme_extension.h"

#include "server/images/builtin_icons.h"

namespace {

ImageURL themeIcon() { return ImageURL(BuiltinIcon::Brush).setBackgroundTint(ThemeColorRole::AccentPurple); }

} // namespace

ThemeExtension::ThemeExtension() {
  addCommand(std::make_shared<SetThemeCommand>());
}

ImageURL ThemeExtension::iconUrl() const { return themeIcon(); }

ImageURL SetThemeCommand::iconUrl() const { return themeIcon(); }
