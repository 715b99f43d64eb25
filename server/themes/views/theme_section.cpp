/*
 * Turns a list of themes into rows for the theme browser: texts, icon, palette colours, search
 * score and action panel. The owner fills the section through setThemes() and registers a
 * selection callback, which gets the theme of a newly selected row. The palette goes through extra
 * roles, whose names, defaults and values all derive from kPaletteColors and PaletteColor0Role, so
 * these have to change together.
 */
#include "server/themes/views/theme_section.h"

#include "server/apps/app_actions.h"
#include "server/apps/app_service.h"
#include "server/config/keybind_manager.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/text_utils.h"
#include "server/root/root_item_actions.h"
#include "server/views/action_panel_state.h"
#include "server/views/copy_to_clipboard_action.h"

#include <QColor>

void ThemeSection::setThemes(const QString &title, std::vector<ThemePtr> themes) {
  m_title = title;
  // The title is stored first, because setting the items makes the list rebuild, which has to find
  // the new title.
  setItems(std::move(themes));
}

void ThemeSection::setOnSelected(SelectedCallback callback) {
  // An empty std::function throws when called, so it is passed on as null rather than wrapped.
  if (!callback) {
    setSelectionCallback(nullptr);
    return;
  }
  // A cleared selection previews nothing: the last previewed theme stays until another is chosen.
  setSelectionCallback([callback = std::move(callback)](const ThemePtr *theme) {
    // Two cases are filtered: a null pointer for no selection, and a row whose shared pointer is
    // itself null.
    if (theme && *theme)
      callback(*theme);
  });
}

QString ThemeSection::subtitle(const ThemePtr &theme) const {
  if (theme->description().isEmpty())
    return tr("Default theme description");
  return theme->description();
}

ImageURL ThemeSection::icon(const ThemePtr &theme) const {
  if (!theme->icon())
    return ImageURL::builtin(BuiltinIcon::Orvanta);
  ImageURL url = ImageURL::local(*theme->icon());
  // Covers a theme that names an icon file which cannot be loaded.
  url.setFallback(ImageURL::builtin(BuiltinIcon::Orvanta));
  return url;
}

std::unique_ptr<ActionPanelState> ThemeSection::buildActionPanel(const ThemePtr &theme) {
  auto panel = std::make_unique<ActionPanelState>();
  panel->title = theme->name();
  panel->setShortcutPreset(ActionPanelState::ReturnShortcutPreset);

  ActionPanelSectionState *main = panel->addSection();
  // Added first, so that the preset gives it Return.
  main->addAction(std::make_shared<SetThemeAction>(theme->id()));

  const ApplicationContext *context = applicationContext();
  const AppService *apps = context && context->services ? context->services->appService() : nullptr;
  // Stays null without a context, services, an app service, a theme file or a known editor; the
  // panel then has no open action.
  const ApplicationPtr editor = apps && theme->path() ? apps->textEditor() : nullptr;
  if (editor) {
    // Goes through UTF-16, the encoding QString holds, so that non-ASCII characters in the path
    // survive.
    const QString path = QString::fromStdU16String(theme->path()->u16string());
    AbstractAction *open =
        main->addAction(std::make_shared<OpenAppAction>(editor, tr("Open theme file"), QStringList{path}));
    open->shortcuts = {Keyboard::Shortcut::fromKeybind(Keybind::OpenAction)};
  }
  ActionPanelSectionState *copies = panel->addSection();
  AbstractAction *copyId =
      copies->addAction(std::make_shared<CopyToClipboardAction>(ClipboardText{theme->id()}, tr("Copy ID")));
  copyId->shortcuts = {Keyboard::Shortcut::fromKeybind(Keybind::CopyNameAction)};
  // The preset reaches only the first section; without the editor's action Shift+Return copies
  // the id instead, as the preset would have it.
  if (!editor)
    copyId->shortcuts.prepend(Keyboard::Shortcut(Qt::Key_Return, Qt::ShiftModifier));
  if (theme->path()) {
    AbstractAction *copyPath = copies->addAction(
        std::make_shared<CopyToClipboardAction>(ClipboardText{core::pathText(*theme->path())}, tr("Copy path")));
    copyPath->shortcuts = {Keyboard::Shortcut::fromKeybind(Keybind::CopyPathAction)};
  }
  return panel;
}

fuzzy::Match ThemeSection::match(const ThemePtr &theme, const fzf::Query &query, fzf::Matcher &matcher) const {
  // Both texts are in use during one call, so each needs its own buffer. A description hit counts
  // half as much as an equal name hit.
  return matcher.matchWeighted({{fzf::toUtf8(theme->name(), m_nameBuffer), 1.0},
                                {fzf::toUtf8(theme->description(), m_descriptionBuffer), 0.5}},
                               query);
}

QVariant ThemeSection::data(int item, int role) const {
  // Role 103 gives index 3, AccentGreen; role 108 or an item equal to count() gives an invalid
  // QVariant. A ninth colour would need the upper bound raised too.
  if (role < PaletteColor0Role || role > PaletteColor7Role || item < 0 || item >= count())
    return {};
  return itemAt(item)->color(kPaletteColors[std::size_t(role - PaletteColor0Role)]);
}

QHash<int, QByteArray> ThemeSection::roleNames() const {
  QHash<int, QByteArray> names;
  for (int i = 0; i < int(kPaletteColors.size()); ++i)
    names.insert(PaletteColor0Role + i, QByteArray("paletteColor") + QByteArray::number(i));
  return names;
}

QHash<int, QVariant> ThemeSection::defaultRoleValues() const {
  QHash<int, QVariant> values;
  // Uses the same keys as roleNames(); transparent makes a swatch invisible where a row has no
  // colour of its own.
  for (int i = 0; i < int(kPaletteColors.size()); ++i)
    values.insert(PaletteColor0Role + i, QColor(Qt::transparent));
  return values;
}
