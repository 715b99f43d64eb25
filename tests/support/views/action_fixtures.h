// Small actions for the launcher's tests: actions that record their runs into a shared log, a
// submenu, and states built from a compact description.
#pragma once

#include "server/views/action_panel_state.h"
#include "server/views/action_panel_view.h"
#include "server/views/actions.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace launchertest {

using Log = std::vector<std::string>;

// A StaticAction that writes "run <title>" into the log.
inline std::shared_ptr<StaticAction> loggingAction(const QString &title, Log *log,
                                                   QList<Keyboard::Shortcut> shortcuts = {}) {
  auto action = std::make_shared<StaticAction>(title, std::nullopt, [log, title] {
    if (log)
      log->push_back("run " + title.toStdString());
  });
  action->shortcuts = std::move(shortcuts);
  return action;
}

inline std::shared_ptr<StaticAction> action(const QString &title, QList<Keyboard::Shortcut> shortcuts = {}) {
  return loggingAction(title, nullptr, std::move(shortcuts));
}

// A list submenu whose builder hands out what `build` makes.
class TestSubmenu : public ListSubmenuAction {
public:
  using Builder = std::function<std::unique_ptr<ActionPanelState>()>;
  TestSubmenu(const QString &title, Builder build) : ListSubmenuAction(title), m_build(std::move(build)) {}

  std::unique_ptr<ActionPanelState> buildState(ApplicationContext *) override { return m_build ? m_build() : nullptr; }

private:
  Builder m_build;
};

// One section per entry: its title and its actions.
struct SectionRecipe {
  QString title;
  std::vector<std::shared_ptr<AbstractAction>> actions;
};

inline std::unique_ptr<ActionPanelState> makeState(const std::vector<SectionRecipe> &sections, int preset = 0) {
  auto state = std::make_unique<ActionPanelState>();
  state->setShortcutPreset(preset);
  for (const SectionRecipe &recipe : sections) {
    ActionPanelSectionState *section = state->addSection(recipe.title);
    for (const auto &held : recipe.actions)
      section->addAction(held);
  }
  return state;
}

inline const Keyboard::Shortcut kReturn{Qt::Key_Return, Qt::NoModifier};
inline const Keyboard::Shortcut kShiftReturn{Qt::Key_Return, Qt::ShiftModifier};
inline const Keyboard::Shortcut kCtrlReturn{Qt::Key_Return, Qt::ControlModifier};
inline const Keyboard::Shortcut kCtrlO{Qt::Key_O, Qt::ControlModifier};
inline const Keyboard::Shortcut kCtrlD{Qt::Key_D, Qt::ControlModifier};

} // namespace launchertest
