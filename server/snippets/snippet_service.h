// The snippet feature's long-lived service. It owns the snippet store, keeps the platform snippet
// server supplied with every snippet's keyword, and expands a snippet when the server reports its
// keyword typed in another program: the text with its placeholders filled is typed over the
// keyword, or pasted through the clipboard when the server says so, and one Backspace right after
// it puts the keyword back. Every change of the store that the views make goes through here, so
// that the server's keywords follow and the views hear of it.
//
// Counts handed to the server (characters to erase, Left presses, characters to undo) are code
// points, the unit a Backspace or a Left press moves over.
//
// Shell code in a snippet from outside the launcher runs only after the user said yes, once; the
// question goes to whoever start-up installs (an alert of the launcher window), and until the
// answer the snippet neither expands nor is asked about again.
//
// GUI thread only; the server's signals reach it there.
#pragma once

#include "server/snippets/abstract_snippet_server.h"
#include "server/snippets/snippet_database.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>

class AppRuntime;
class AppService;
class ClipboardService;
class ToastService;
class WindowManager;

class SnippetService : public QObject {
  Q_OBJECT

public:
  struct LastExpansion {
    std::string trigger; // the keyword as the server reported it
    QString text;        // what was inserted
  };
  // Asks the user whether the named snippet's commands may run; `answer` is called once, maybe
  // much later.
  using ShellApproval =
      std::function<void(const QString &snippetName, const QStringList &commands, std::function<void(bool)> answer)>;
  using ApprovedCallback = std::function<void(const snippet::SerializedSnippet &snippet, bool runShell)>;

  // How long the clipboard keeps a pasted expansion before the user's content comes back.
  static constexpr int kRestoreDelayMs = 800;

  // None of the pointers is owned; only the server must be given. The store is made from `path`
  // and tells its failed and landed writes through `toasts`.
  SnippetService(std::filesystem::path path, AbstractSnippetServer *server, WindowManager *windowManager,
                 AppRuntime *appRuntime, AppService *appService, ClipboardService *clipboard,
                 ToastService *toasts);

  SnippetDatabase &database() { return m_database; }
  const SnippetDatabase &database() const { return m_database; }
  AbstractSnippetServer *server() const { return m_server; }
  AppService *appService() const { return m_appService; }
  ClipboardService *clipboard() const { return m_clipboard; }

  // The store's operations with the server's keywords kept in step and the change announced;
  // a refused change touches neither.
  std::expected<snippet::SerializedSnippet, QString> addSnippet(snippet::SnippetPayload payload,
                                                                snippet::Origin origin);
  std::expected<void, QString> updateSnippet(const std::string &id, snippet::SnippetPayload payload);
  std::expected<snippet::SerializedSnippet, QString> removeSnippet(const std::string &id);

  struct VoicePhraseMatch {
    std::string name; // the snippet's
    QString text;     // its expansion, placeholders resolved
  };
  // The text snippet whose voice phrase the dictated text matches (as the store compares them),
  // when it is limited to no applications or lists `appId`; none otherwise. Shell code that still
  // waits for the user's yes does not run here: nobody is there to be asked.
  std::optional<VoicePhraseMatch> expandVoicePhrase(const QString &text, const std::optional<QString> &appId) const;

  // The snippet extension's "Expansion" and "Undo" preferences; both on at first.
  bool expansionEnabled() const { return m_expansionEnabled; }
  void setExpansionEnabled(bool enabled) { m_expansionEnabled = enabled; }
  bool undoEnabled() const { return m_undoEnabled; }
  void setUndoEnabled(bool enabled) { m_undoEnabled = enabled; }
  const std::optional<LastExpansion> &lastExpansion() const { return m_lastExpansion; }

  // Without one, shell code waiting for a yes never runs.
  void setShellApproval(ShellApproval approval) { m_shellApproval = std::move(approval); }
  // Calls `then` with the snippet and whether its shell placeholders may run: at once, unless the
  // snippet waits for the user's yes. Then the user is asked and `then` follows the answer, with
  // the snippet as it is by then; it is not called when the snippet went or its text changed
  // meanwhile, nor while the same snippet's question is still open.
  void requestShellApproval(const std::string &id, const ApprovedCallback &then);

signals:
  void snippetAdded();
  void snippetUpdated();
  void snippetRemoved();
  void snippetsChanged();

private:
  void onServerReady();
  void onKeywordTriggered(const std::string &trigger);
  void onUndoTriggered(const std::string &trigger);
  void onFocusChanged();
  // Erases the typed keyword and inserts the snippet's text.
  void deliver(const snippet::SerializedSnippet &snippet, const std::string &trigger, bool word, bool terminal,
               bool runShell);

  AbstractSnippetServer *m_server;
  SnippetDatabase m_database;
  // Guarded: the registry deletes the application runtime before this service.
  QPointer<AppRuntime> m_appRuntime;
  AppService *m_appService;
  ClipboardService *m_clipboard;
  bool m_expansionEnabled = true;
  bool m_undoEnabled = true;
  std::optional<LastExpansion> m_lastExpansion;
  ShellApproval m_shellApproval;
  std::set<std::string> m_openQuestions; // ids of snippets whose question waits for its answer
};
