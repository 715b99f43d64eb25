#include "server/extensions/core/developer_extension.h"

#include "server/images/builtin_icons.h"
#include "server/views/view_components.h"

namespace {

ImageURL developerIcon() { return ImageURL(BuiltinIcon::Hammer).setBackgroundTint(ThemeColorRole::AccentGreen); }

} // namespace

DeveloperExtension::DeveloperExtension() {
  // Until its page is part of the program the form would open a blank page.
  if (hasViewComponent(QStringLiteral("CreateExtensionFormView")))
    addCommand(std::make_shared<CreateExtensionCommand>());
}

ImageURL DeveloperExtension::iconUrl() const { return developerIcon(); }

ImageURL CreateExtensionCommand::iconUrl() const { return developerIcon().setBadge(BuiltinIcon::Plus); }
