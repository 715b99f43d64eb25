// "launcherFixture" in the QML tests: the real launcher window controller, entered as the
// "Launcher" singleton of every test engine, with what a test needs to drive it (Control held,
// an alert, an overlay view), and section list models over sections that a test describes as
// data. The models share the launcher's context, so they read its configuration.
#pragma once

#include "server/core/entrypoint_id.h"
#include "server/quick/key_target.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <vector>

class QQmlEngine;
namespace testsupport {
class HeadlessLauncher;
}
namespace config {
class Manager;
}

class LauncherFixture : public QObject {
  Q_OBJECT

public:
  explicit LauncherFixture(QObject *parent = nullptr);
  ~LauncherFixture() override;

  config::Manager &config() const;
  testsupport::HeadlessLauncher &launcher() const { return *m_launcher; }
  // Makes the controller the engine's "Launcher".
  void enter(QQmlEngine *engine);

  // Control pressed alone in the launcher window; the hold shows once its timer runs out.
  Q_INVOKABLE void pressControl();
  Q_INVOKABLE void releaseControl();
  // A confirmation alert; Launcher.alertModel.cancel() takes it away.
  Q_INVOKABLE void showAlert();
  // An overlay whose host shows the component at `url` (none when empty).
  Q_INVOKABLE void setOverlayShown(bool shown, const QString &url = {});
  // The keybinds as a configuration that sets only `id` to `shortcut` ("" clears it); an empty
  // id restores the defaults.
  Q_INVOKABLE void setKeybind(const QString &id, const QString &shortcut);

  // A section list model owned by the caller's engine. `sections` holds one map per section:
  // "title" and "items", each item a title text or a map with "title", "subtitle", "icon" (a
  // built-in icon name), "accessories" (maps with "text", "color", "tag", "tooltip"), "shortcut"
  // (text such as "Ctrl+K") and "draggable". The rows are built unless `build` is false, so that
  // the model still awaits its data.
  Q_INVOKABLE QObject *createListModel(const QVariantList &sections, bool build = true);
  // Replaces the model's sections and rebuilds: a reset, or rows changed in place when
  // `inPlace` is true.
  Q_INVOKABLE void setSections(QObject *model, const QVariantList &sections, bool inPlace = false);

  // The view stack: a root view is pushed on first use. `options` may hold "placeholder",
  // "accessory" (the search accessory's URL) and "searchVisible" (false hides the search bar).
  // Launcher.leaving.popToRoot() takes pushed views away.
  Q_INVOKABLE void ensureRoot();
  Q_INVOKABLE void pushView(const QVariantMap &options = {});
  // Takes pushed views away without the question a view holding typed text asks: between tests,
  // where the question would show the launcher's own window, whose activation, late on a busy
  // machine, took the keyboard from the next test's window.
  Q_INVOKABLE void leaveToRoot();
  // The current view's search accessory.
  Q_INVOKABLE void setAccessoryUrl(const QString &url);
  // The current view's state, as its command would set it.
  Q_INVOKABLE void setLoading(bool loading);
  Q_INVOKABLE void setSearchRedacted(bool redacted);
  Q_INVOKABLE void setSearchInteractive(bool interactive);
  Q_INVOKABLE void setSearchText(const QString &text);
  // Whether the launcher may offer Ask AI, as a model and the Quick AI item would allow it.
  Q_INVOKABLE void setAskAIAvailable(bool available);
  Q_INVOKABLE QString searchText() const;
  // `args` holds maps with "name", "type", "placeholder", "required" and "data" (maps with
  // "title" and "value").
  Q_INVOKABLE void createCompleter(const QVariantList &args, const QString &icon = {});
  Q_INVOKABLE void destroyCompleter();
  Q_INVOKABLE void setCompleterValues(const QStringList &values);
  Q_INVOKABLE QStringList completerValues() const;
  // The current view's actions: one untitled section with `titles`; the first is primary unless
  // `primary` is false. An empty list clears them.
  Q_INVOKABLE void setActions(const QStringList &titles, bool primary = true);
  // The current view's actions: one per shortcut (its text form, as "control+2"), titled by it.
  Q_INVOKABLE void setShortcutActions(const QStringList &shortcuts);
  // The footer menu's actions, one untitled section with `titles`.
  Q_INVOKABLE void setFooterActions(const QStringList &titles);
  // The current view's navigation title and icon (a built-in icon name, empty for none).
  Q_INVOKABLE void setNavigation(const QString &title, const QString &icon = {});
  // What the current view asks of the window: a size (0 keeps the configured one) and the
  // status bar.
  Q_INVOKABLE void requestWindowSize(int width, int height);
  // Room for `rows` list rows below `headers` section headers (0 rows asks for nothing).
  Q_INVOKABLE void requestWindowRows(int rows, int headers);
  Q_INVOKABLE void setStatusBarVisible(bool visible);
  // The real root search model, owned by the caller's engine, over root items of a test provider:
  // `items` holds maps with "id", "title", "accessory" and "accessoryColor". Its calculator
  // answers "1+1" with "2" and nothing else. The current view owns the model's panels.
  Q_INVOKABLE QObject *createRootModel(const QVariantList &items);
  // An item map may also hold "favorite" and "fallback" (true); clearRootMarks takes every such
  // mark back, so that later models show no favourites or fallbacks of earlier ones.
  Q_INVOKABLE void clearRootMarks();
  // Through the toast service, as any caller raises one.
  Q_INVOKABLE void showToast(const QString &title, const QString &message, int style);
  Q_INVOKABLE void clearToast();
  // A key press and release sent to `window`'s focus item; `autoRepeat` marks them as a held key's.
  Q_INVOKABLE void sendKey(QObject *window, int key, int modifiers, const QString &text, bool autoRepeat);
  // The release that ends a key held down with repeats: the key is up again.
  Q_INVOKABLE void releaseKey(QObject *window, int key, int modifiers);
  // An input method's event to `window`'s focus item: the composition shown so far, and the text
  // it commits (empty for none).
  Q_INVOKABLE void compose(QObject *window, const QString &preedit, const QString &commit);
  // What the launcher's keys do with a view: whether it (or the target it names) makes `move`
  // (KeyTarget.MoveUp, KeyTarget.MovePageDown, ...), and makes it: false where none does.
  Q_INVOKABLE bool offersMove(QObject *view, KeyTarget::Move move) const;
  Q_INVOKABLE bool runMove(QObject *view, KeyTarget::Move move);
  // Moves the pointer, which the controller reads during a window drag.
  Q_INVOKABLE void setCursorPos(int x, int y);

private:
  // The events' clock, at a person's pace: a fresh press 400 ms after the last, a repeat 40 ms.
  quint64 m_keyClock = 1000;
  std::unique_ptr<testsupport::HeadlessLauncher> m_launcher;
  bool m_rooted = false;
  int m_rootProviders = 0;
  std::vector<EntrypointId> m_rootMarks;
};
