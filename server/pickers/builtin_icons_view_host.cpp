/*
 * Shows the built-in icons as one searchable section whose only action copies an icon's name. The
 * host registers the section with the list model in initialize, and pushed fills it by walking the
 * enum values, so rows follow enum order.
 */
#include "server/pickers/builtin_icons_view_host.h"

#include "server/config/keybind_manager.h"
#include "server/views/action_panel_state.h"
#include "server/views/copy_to_clipboard_action.h"
#include "server/views/section_list_model.h"

#include <vector>

QString BuiltinIconsSection::title() const { return tr("Icons ({count})"); }

std::unique_ptr<ActionPanelState> BuiltinIconsSection::buildActionPanel(const BuiltinIconEntry &entry) {
  auto panel = std::make_unique<ActionPanelState>();
  panel->setShortcutPreset(ActionPanelState::ReturnShortcutPreset);
  ActionPanelSectionState *section = panel->addSection();
  AbstractAction *copy =
      section->addAction(std::make_shared<CopyToClipboardAction>(ClipboardText{entry.name}, tr("Copy Icon Name")));
  copy->shortcuts = {Keyboard::Shortcut::fromKeybind(Keybind::CopyNameAction)};
  return panel;
}

fuzzy::Match BuiltinIconsSection::match(const BuiltinIconEntry &entry, const fzf::Query &query,
                                        fzf::Matcher &matcher) const {
  // The name is the only field scored. The buffer is shared by all calls on this section, so match
  // must not run on two threads at once.
  return matcher.matchWeighted({{fzf::toUtf8(entry.name, m_nameBuffer), 1.0}}, query);
}

void BuiltinIconsViewHost::initialize() {
  ListViewHost::initialize();
  listModel()->addSource(&m_section);
  setSearchPlaceholderText(tr("Search icons..."));
}

void BuiltinIconsViewHost::pushed() {
  std::vector<BuiltinIconEntry> entries;
  entries.reserve(std::size_t(BuiltinIcons::kBuiltinIconCount));
  // Relies on the enum values running without gaps from 0 to one below the count.
  for (int value = 0; value < BuiltinIcons::kBuiltinIconCount; ++value) {
    const auto icon = BuiltinIcon(value);
    entries.push_back({icon, QString::fromLatin1(builtinIconName(icon))});
  }
  m_section.setItems(std::move(entries));
}
