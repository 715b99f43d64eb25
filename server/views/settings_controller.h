// The one way into the settings window: every "open settings" of the program (the keybind, the
// footer menu, item and extension preferences, the AI set-up, the chat window, the "settings"
// deep link, the tray) ends here. The controller makes the window on first use and keeps it while
// it is hidden; only a close with destruction lets it go, so the next opening makes a new one.
//
// The window itself lives above this layer; the composition root installs a factory that makes
// it behind AbstractSettingsWindow, and the lookup of AI tools in the tool registry. Without a
// factory nothing opens (logged once).
//
// Selections (a page, a subpage, an entrypoint, a tool) are posted to the next turn of the event
// loop, after the window had its turn to load and show; a selection whose window is gone by then
// does nothing.
//
// GUI thread only.
#pragma once

#include "server/core/entrypoint_id.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class ApplicationContext;

// What the controller asks of the settings window. deleteLater() (QObject's) destroys it.
class AbstractSettingsWindow : public QObject {
  Q_OBJECT

public:
  using QObject::QObject;

  // Loads the window when needed, then shows, raises and activates it.
  virtual void show() = 0;
  virtual void hide() = 0;
  virtual void openPage(const QString &page) = 0;
  virtual void openSubpage(const QString &page, const QString &subpage) = 0;
  // `entrypointId` in its text form, "provider:item".
  virtual void selectExtension(const QString &entrypointId) = 0;
  // `toolKey` as the tool registry names the tool.
  virtual void selectTool(const QString &providerId, const QString &toolKey) = 0;

signals:
  // The window asks to be closed (its close button, its own shortcut).
  void closeRequested();
};

class SettingsController : public QObject {
  Q_OBJECT

public:
  // A new window with no parent, or null when none can be made.
  using WindowFactory = std::function<AbstractSettingsWindow *(ApplicationContext *)>;
  // The registry's key of the tool, or nothing when it is not registered.
  using ToolLookup = std::function<std::optional<QString>(const QString &providerId, const QString &toolName)>;

  explicit SettingsController(ApplicationContext *context);
  // Deletes a window that is left.
  ~SettingsController() override;

  void setWindowFactory(WindowFactory factory) { m_factory = std::move(factory); }
  void setToolLookup(ToolLookup lookup) { m_toolLookup = std::move(lookup); }

  // Makes the window exist and presents it; a shown window is hidden first, so that presenting
  // brings it to the front again.
  void ensureWindow();
  // Hides the window and, with `destroy`, deletes it later and forgets it. False when there is no
  // window or a hide is already under way (a close raised by the hide itself).
  bool closeWindow(bool destroy);

  void openPage(const QString &page);
  void openSubpage(const QString &page, const QString &subpage);
  void openEntrypointSettings(const EntrypointId &id);
  // Opens nothing at all for a tool the registry does not know; false then.
  bool openToolSettings(const QString &providerId, const QString &toolName);

  // Null while there is none.
  AbstractSettingsWindow *window() const { return m_window.data(); }

private:
  // Runs `select` on the window one turn later, when it still exists.
  void postToWindow(std::function<void(AbstractSettingsWindow &)> select);

  ApplicationContext *m_context;
  WindowFactory m_factory;
  ToolLookup m_toolLookup;
  QPointer<AbstractSettingsWindow> m_window;
  bool m_closing = false;
  bool m_missingLogged = false;
};
