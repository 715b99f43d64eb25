/*
 * Keeps a panel's actions in ordered sections and decides, once, which action is primary and which
 * keys the leading ones receive. Fill the sections and choose the preset first: prepare() writes
 * the primary flag and the shortcut lists into the shared action objects, and whatever is added
 * later gets no preset key. The lookups are plain scans over the sections that work before
 * prepare() too, but findByShortcut() then misses the preset keys.
 */
#include "server/views/action_panel_state.h"

#include "server/views/actions.h"

#include <algorithm>
#include <utility>

AbstractAction *ActionPanelSectionState::addAction(std::shared_ptr<AbstractAction> action) {
  // Read before the move, which leaves `action` empty.
  AbstractAction *raw = action.get();
  if (!raw)
    return nullptr;
  m_actions.push_back(std::move(action));
  return raw;
}

ActionPanelSectionState *ActionPanelState::addSection(const QString &title) {
  // Sections are held by pointer, so the returned address stays valid when the vector grows.
  return m_sections.emplace_back(std::make_unique<ActionPanelSectionState>(title)).get();
}

int ActionPanelState::actionCount() const {
  int count = 0;
  for (const auto &section : m_sections)
    count += int(section->actions().size());
  return count;
}

void ActionPanelState::setShortcutPreset(int preset) {
  const Keyboard::Shortcut plainReturn(Qt::Key_Return, Qt::NoModifier);
  switch (preset) {
  case ReturnShortcutPreset:
    m_shortcutPreset = {plainReturn, Keyboard::Shortcut(Qt::Key_Return, Qt::ShiftModifier)};
    break;
  case CtrlReturnShortcutPreset:
    m_shortcutPreset = {Keyboard::Shortcut(Qt::Key_Return, Qt::ControlModifier)};
    break;
  default:
    m_shortcutPreset.clear();
    break;
  }
}

void ActionPanelState::prepare() {
  if (m_prepared)
    return;
  m_prepared = true;

  for (const auto &section : m_sections) {
    const auto &actions = section->actions();
    const auto marked = std::ranges::find_if(actions, [](const auto &action) { return action->primary; });
    if (marked != actions.end()) {
      m_primaryAction = marked->get();
      m_primarySection = section.get();
      break;
    }
  }
  if (!m_primaryAction) {
    m_primarySection = m_sections.empty() ? nullptr : m_sections.front().get();
    if (firstActionIsPrimary) {
      for (const auto &section : m_sections) {
        if (!section->actions().empty()) {
          m_primaryAction = section->actions().front().get();
          m_primaryAction->primary = true;
          break;
        }
      }
    }
  }

  // The preset goes to the section's first actions even when the primary action is further down.
  if (!m_primarySection)
    return;
  const auto &actions = m_primarySection->actions();
  // The shorter list ends the loop: the two Return keys over a section of one action hand out
  // plain Return only.
  for (std::size_t i = 0; i < m_shortcutPreset.size() && i < actions.size(); ++i) {
    QList<Keyboard::Shortcut> &shortcuts = actions[i]->shortcuts;
    // At most two keys remain: at index 0 of the Return preset, [Ctrl+O, Ctrl+P] becomes [Return,
    // Ctrl+O].
    if (shortcuts.isEmpty())
      shortcuts = {m_shortcutPreset[i]};
    else
      shortcuts = {m_shortcutPreset[i], shortcuts.front()};
  }
}

std::shared_ptr<AbstractAction> ActionPanelState::ownerOf(const AbstractAction *action) const {
  // Compares addresses without dereferencing `action`. Null matches nothing, since addAction()
  // keeps null out.
  for (const auto &section : m_sections)
    for (const auto &held : section->actions())
      if (held.get() == action)
        return held;
  return {};
}

AbstractAction *ActionPanelState::findByShortcut(std::span<const Keyboard::Shortcut> candidates) const {
  // Candidate order outranks panel order: for candidates {A, B}, a second action holding A wins
  // over a first one holding B.
  for (const Keyboard::Shortcut &candidate : candidates)
    for (const auto &section : m_sections)
      for (const auto &action : section->actions())
        if (action->shortcuts.contains(candidate))
          return action.get();
  return nullptr;
}
