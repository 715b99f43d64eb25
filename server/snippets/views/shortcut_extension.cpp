/*
 * Registers the extension's two commands and builds one tinted bolt icon that the extension and
 * both commands share, so a change to shortcutIcon() reaches all three.
 */
#include "server/snippets/views/shortcut_extension.h"

#include "server/images/builtin_icons.h"
#include "server/snippets/views/shortcut_actions.h"

namespace {

ImageURL shortcutIcon() { return ImageURL(BuiltinIcon::Bolt).setBackgroundTint(ThemeColorRole::AccentPurple); }

} // namespace

ShortcutExtension::ShortcutExtension() {
  addCommand(std::make_shared<CreateShortcutCommand>());
  addCommand(std::make_shared<ManageShortcutsCommand>());
}

ImageURL ShortcutExtension::iconUrl() const { return shortcutIcon(); }

// The plus badge sits on this command's own copy; the extension and the manage command show the
// bare bolt.
ImageURL CreateShortcutCommand::iconUrl() const { return shortcutIcon().setBadge(BuiltinIcon::Plus); }

QStringList CreateShortcutCommand::keywords() const { return savedLinkKeywords(); }

ImageURL ManageShortcutsCommand::iconUrl() const { return shortcutIcon(); }

QStringList ManageShortcutsCommand::keywords() const { return savedLinkKeywords(); }
