// Fills a snippet's placeholders: the cursor position, the clipboard's text, a UUID, the date and
// time, the output of shell commands and the values of named arguments. One expander is made per
// expansion; every "{uuid}" of that expansion is the same id.
//
// Shell placeholders ({shell code="…" exec="bash"}) run as processes of their own on the global
// thread pool, all at once, while the calling thread waits for each in turn: at most about
// kShellTimeoutMs when the pool has a thread for every command. Without "exec" the code goes to
// the platform shell that the application service makes (PowerShell on Windows).
//
// expand() runs on the GUI thread (it reads the clipboard); the shell processes are made, waited
// for and deleted on their pool threads.
#pragma once

#include "server/commands/launch_props.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class AppService;
class PlaceholderString;
struct Placeholder;

// The finished text is the pieces joined in order.
struct SnippetExpansion {
  QStringList parts;
  std::optional<int> cursorPosition; // UTF-16 units from the start of the finished text

  bool operator==(const SnippetExpansion &) const = default;
};

class SnippetExpander {
public:
  using ExpansionResult = SnippetExpansion;
  using Clock = std::function<QDateTime()>;

  static constexpr int kShellTimeoutMs = 2000;

  // A fresh UUID (36 characters, no braces) for the whole expansion.
  explicit SnippetExpander(AppService *apps);
  SnippetExpander(AppService *apps, QString uuid, Clock clock = {});

  // Never fails: what cannot be filled gives no text. Without shell commands (a preview) a shell
  // placeholder shows as "$(code)".
  SnippetExpansion expand(const QString &text, const ArgumentValues &arguments, bool runShellCommands) const;
  // One output per "shell" placeholder, in text order; a command that fails, crashes or outlives
  // `timeoutMs` gives an empty text and a warning.
  QStringList executeShellPlaceholdersSync(const PlaceholderString &text, int timeoutMs) const;

private:
  AppService *m_apps;
  QString m_uuid;
  Clock m_clock;
};

QString joinExpansionParts(const SnippetExpansion &expansion);

// What a "{date}" placeholder stands for at `now`: its "format" parameter, else "yyyy-MM-dd hh:mm".
QString datePlaceholderText(const Placeholder &placeholder, const QDateTime &now);
