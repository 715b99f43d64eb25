// "chatWindows" in the QML tests: the real chat window controller over the chat fixture's world
// (its provider, tools and conversation store), so a test opens the chat window as "AI Chat"
// does and reads the window and its "Chat" object. Conversations are stored with an update time
// given as local days ago and a time of day; the list groups them against today's local date.
// The simulated caption buttons of a window can be placed, as the system would report them.
#pragma once

#include <QObject>
#include <QString>

#include <memory>

class ChatFixture;
class ChatWindowController;
class LauncherFixture;

class ChatWindowFixture : public QObject {
  Q_OBJECT

public:
  ChatWindowFixture(ChatFixture &chat, LauncherFixture &launcher, QObject *parent = nullptr);
  ~ChatWindowFixture() override;

  // The chat window's "Chat" singleton, registered before the module is first imported.
  static void registerTypes();

  // Shows the chat window as the "AI Chat" command does (a new one restores the newest stored
  // conversation) and returns it.
  Q_INVOKABLE QObject *open();
  // The open window and its "Chat", or null.
  Q_INVOKABLE QObject *window() const;
  Q_INVOKABLE QObject *chat() const;
  // Closes the window as its close button does and waits until it is gone.
  Q_INVOKABLE void close();

  // Stores a conversation with one completed turn, last updated `daysAgo` local days before
  // today at hour:minute; waits until it is stored.
  Q_INVOKABLE bool save(const QString &id, const QString &title, int daysAgo = 0, int hour = 12, int minute = 0);
  // The stored title of `id`, or "" when there is none.
  Q_INVOKABLE QString storedTitle(const QString &id);
  Q_INVOKABLE int storedCount();
  // Removes every stored conversation.
  Q_INVOKABLE void clearConversations();
  // Lets every store job queued so far finish and its answers arrive.
  Q_INVOKABLE void drain();

  // A key typed into `window` as the system delivers it, so that its shortcuts see it.
  Q_INVOKABLE void key(QObject *window, int key, int modifiers = 0);

  // A Quick AI view pushed on the launcher as the "Quick AI" command pushes it (sending
  // `question` once shown, when not empty), or, with `last`, as "Open Last AI Chat" does; the
  // chat window's controller exists, so "Open in AI Chat" has a window to go to. Its host.
  Q_INVOKABLE QObject *openQuickAI(const QString &question = {}, bool last = false);
  // The launcher controller's own window shown, as the hot key shows it, and whether it still is.
  Q_INVOKABLE void showLauncher();
  Q_INVOKABLE bool launcherShown() const;

  // The caption buttons the system reports for `window`: `width` pixels at its right end.
  Q_INVOKABLE void setCaptionButtons(QObject *window, int width);

private:
  void ensureController();

  ChatFixture &m_chat;
  LauncherFixture &m_launcher;
  std::unique_ptr<ChatWindowController> m_controller;
};
