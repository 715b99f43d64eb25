// Saved links in the root search and what their panels do: RootShortcutItem, one per link (the
// provider that lists them, ShortcutRootProvider, stands in views/). The
// actions open the completed link with the link's application or another one, copy it, edit,
// duplicate or remove the link; the manage-shortcuts view uses the same ones.
//
// A link is completed when an action runs: argument values fill the argument placeholders by
// position, "{clipboard}" is the clipboard's text, "{selection}"/"{selected}" the text selected in
// the foreground application (nothing where the platform cannot read it), "{uuid}" a fresh UUID
// each time and "{date}" the date as snippets write it. Nothing is percent-encoded: the link is
// the user's own template.
//
// GUI thread only: reading the selection waits in a local event loop.
#pragma once

#include "server/config/keybind_manager.h"
#include "server/desktop/abstract_application.h"
#include "server/root/root_item.h"
#include "server/snippets/shortcut_service.h"
#include "server/views/action_panel_view.h"
#include "server/views/actions.h"

#include <QCoreApplication>
#include <QStringList>

#include <memory>
#include <vector>

class AbstractSelectionService;

// The link with the values in its argument places and the text `selection` has selected in its
// selection places; without a selection service (a preview passes none) they stay empty.
QString completeShortcutUrl(const Shortcut &shortcut, const QStringList &values, AbstractSelectionService *selection);

// The link's icon as its text reads; a link saved without one, or with one that reads as no image,
// shows the default link icon, the one the shortcut form offers as "Default".
ImageURL shortcutIconOf(const Shortcut &shortcut);

// The other names people know saved links by ("link", "quicklink"): the saved links and the
// commands that create and manage them carry them as keywords, so they are found by them too.
QStringList savedLinkKeywords();

class RootShortcutItem : public RootItem {
  Q_DECLARE_TR_FUNCTIONS(RootShortcutItem)

public:
  explicit RootShortcutItem(ShortcutPtr shortcut) : m_shortcut(std::move(shortcut)) {}

  const ShortcutPtr &shortcut() const { return m_shortcut; }

  EntrypointId uniqueId() const override;
  QString displayName() const override { return m_shortcut->name(); }
  // A built-in icon on the purple tint; any other as it is.
  ImageURL iconUrl() const override;
  // Exactly one argument: the search text can be it.
  bool isSuitableForFallback() const override { return m_shortcut->arguments().size() == 1; }
  QString typeDisplayName() const override { return tr("Shortcut"); }
  std::vector<CommandArgument> arguments() const override;
  // A saved link is what the user set up to be found: it goes before an application or a
  // command that matches as well.
  double baseScore() const override { return 1.4; }
  std::vector<ListItemAccessory> accessories() const override;
  std::unique_ptr<ActionPanelState> actionPanel(ApplicationContext *context) const override;
  std::unique_ptr<ActionPanelState> fallbackActionPanel() const override;
  // The link as entered, so that typing part of it finds the item, and the other names saved
  // links go by.
  QStringList keywords() const override { return QStringList{m_shortcut->url()} + savedLinkKeywords(); }

private:
  ShortcutPtr m_shortcut;
};

// Opens the link completed with `values` in `application`, or in the link's own one. A launch
// counts a visit and closes the window; no application or a failed launch says "Failed to open
// link", with why, and keeps both.
class OpenShortcutAction : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(OpenShortcutAction)

public:
  OpenShortcutAction(ShortcutPtr shortcut, QStringList values, ApplicationPtr application = nullptr);

  QString title() const override { return tr("Open shortcut"); }
  void execute(ApplicationContext *context) override;

  bool clearSearchOnOpen = false;

private:
  ShortcutPtr m_shortcut;
  QStringList m_values;
  ApplicationPtr m_application;
};

// Opens the link with the values of the argument completer.
class OpenCompletedShortcutAction : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(OpenCompletedShortcutAction)

public:
  explicit OpenCompletedShortcutAction(ShortcutPtr shortcut, ApplicationPtr application = nullptr);

  void execute(ApplicationContext *context) override;

  bool clearSearchOnOpen = false;

private:
  ShortcutPtr m_shortcut;
  ApplicationPtr m_application;
};

// Opens the link with the search text as its one argument: the link as a fallback.
class OpenShortcutFromSearchText : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(OpenShortcutFromSearchText)

public:
  explicit OpenShortcutFromSearchText(ShortcutPtr shortcut);

  void execute(ApplicationContext *context) override;

private:
  ShortcutPtr m_shortcut;
};

// The applications that can open the completed link, each opening it without counting a visit.
class OpenCompletedShortcutWithAction : public ListSubmenuAction {
  Q_DECLARE_TR_FUNCTIONS(OpenCompletedShortcutWithAction)

public:
  explicit OpenCompletedShortcutWithAction(ShortcutPtr shortcut);

  std::unique_ptr<ActionPanelState> buildState(ApplicationContext *context) override;

private:
  ShortcutPtr m_shortcut;
};

// Copies the completed link, kept out of clipboard histories.
class CopyShortcutAction : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(CopyShortcutAction)

public:
  explicit CopyShortcutAction(ShortcutPtr shortcut);

  void execute(ApplicationContext *context) override;

private:
  ShortcutPtr m_shortcut;
};

// Push the shortcut form for the link.
class EditShortcutAction : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(EditShortcutAction)

public:
  explicit EditShortcutAction(ShortcutPtr shortcut);

  void execute(ApplicationContext *context) override;

private:
  ShortcutPtr m_shortcut;
};

class DuplicateShortcutAction : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(DuplicateShortcutAction)

public:
  explicit DuplicateShortcutAction(ShortcutPtr shortcut);

  void execute(ApplicationContext *context) override;

private:
  ShortcutPtr m_shortcut;
};

// Asks first, then removes the link.
class RemoveShortcutAction : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(RemoveShortcutAction)

public:
  explicit RemoveShortcutAction(ShortcutPtr shortcut);

  void execute(ApplicationContext *context) override;

private:
  ShortcutPtr m_shortcut;
};

// A link's panel, titled with its name, Return and Shift+Return on the first two: open, open
// with, copy; edit and duplicate; `shared` in a section of their own when there are any; remove,
// under the keybind given.
std::unique_ptr<ActionPanelState> buildShortcutActionPanel(const ShortcutPtr &shortcut, Keybind removeKeybind,
                                                           std::vector<std::shared_ptr<AbstractAction>> shared,
                                                           bool clearSearchOnOpen);
