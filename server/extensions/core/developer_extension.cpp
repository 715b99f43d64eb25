#include "server/extensions/core/developer_extension.h"

#include "server/images/builtin_icons.h"

namespace {

ImageURL developerIcon() { return ImageURL(BuiltinIcon::Hammer).setBackgroundTint(ThemeColorRole::AccentGreen); }

} // namespace

DeveloperExtension::DeveloperExtension() {
  addCommand(std::make_shared<CreateExtensionCommand>());
}

ImageURL DeveloperExtension::iconUrl() const { return developerIcon(); }

ImageURL CreateExtensionCommand::iconUrl() const { return developerIcon().setBadge(BuiltinIcon::Plus); }
