// The description of one action panel: titled or untitled sections of shared actions, in order,
// and the default shortcuts its first actions receive. Builders fill a new state and hand it on
// with its ownership; the view that shows it prepares it once (prepare()), which picks the primary
// action and gives out the preset shortcuts.
//
// GUI thread only.
#pragma once

#include "server/config/keyboard_shortcut.h"

#include <QString>

#include <memory>
#include <span>
#include <vector>

class AbstractAction;

class ActionPanelSectionState {
public:
  explicit ActionPanelSectionState(QString title) : m_title(std::move(title)) {}

  // Empty for an untitled section.
  const QString &title() const { return m_title; }
  const std::vector<std::shared_ptr<AbstractAction>> &actions() const { return m_actions; }

  // Appends; returns the action for the caller to go on setting it up. A null action is left out.
  AbstractAction *addAction(std::shared_ptr<AbstractAction> action);

private:
  QString m_title;
  std::vector<std::shared_ptr<AbstractAction>> m_actions;
};

class ActionPanelState {
public:
  // The default shortcuts of a panel's first actions.
  enum ShortcutPreset {
    NoShortcutPreset = 0,
    ReturnShortcutPreset = 1,     // Return, then Shift+Return: list items
    CtrlReturnShortcutPreset = 2, // Ctrl+Return: forms, whose Return belongs to the fields
  };

  ActionPanelState() = default;
  ActionPanelState(const ActionPanelState &) = delete;
  ActionPanelState &operator=(const ActionPanelState &) = delete;

  // Appends a section (an empty title gives an untitled one) and returns it; it lives as long as
  // the state.
  ActionPanelSectionState *addSection(const QString &title = {});
  const std::vector<std::unique_ptr<ActionPanelSectionState>> &sections() const { return m_sections; }
  int actionCount() const;

  // Replaces the default shortcuts; an unknown preset gives none.
  void setShortcutPreset(int preset);
  const std::vector<Keyboard::Shortcut> &shortcutPreset() const { return m_shortcutPreset; }

  // Picks the primary action: the first one marked primary; else, while firstActionIsPrimary is
  // on, the first action of the panel, which is then marked. Then the i-th preset shortcut goes in
  // front of the i-th action of the primary section (the marked action's section, else the first
  // section), which keeps its former first shortcut as its second. A state is prepared once:
  // later calls change nothing, so that a shortcut is never handed out twice.
  void prepare();
  bool isPrepared() const { return m_prepared; }
  // Set by prepare(); either may be null.
  AbstractAction *primaryAction() const { return m_primaryAction; }
  ActionPanelSectionState *primarySection() const { return m_primarySection; }

  // The shared owner of an action of this state; empty when the state does not hold it.
  std::shared_ptr<AbstractAction> ownerOf(const AbstractAction *action) const;
  // The first action, in section and action order, holding a shortcut equal to the first
  // candidate that any action holds; null when none does.
  AbstractAction *findByShortcut(std::span<const Keyboard::Shortcut> candidates) const;

  QString title;
  // The identity of the panel across renders; for a submenu's panel, the submenu action's id.
  QString id;
  // When no action is marked primary, the first action becomes the primary one.
  bool firstActionIsPrimary = true;
  // Carried for the extension panels, which copy it from their panel model; nothing here reads it.
  bool extensionFlag = true;

private:
  std::vector<std::unique_ptr<ActionPanelSectionState>> m_sections;
  std::vector<Keyboard::Shortcut> m_shortcutPreset;
  AbstractAction *m_primaryAction = nullptr;
  ActionPanelSectionState *m_primarySection = nullptr;
  bool m_prepared = false;
};
