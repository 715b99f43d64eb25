/*
 * Turns a snippet's text into the pieces to insert, replacing each placeholder by its value and
 * noting where the cursor belongs. expand() parses the text, runs the shell placeholders up front
 * if allowed, then walks the parts in order and takes the shell outputs one by one. Shell commands
 * run on the global thread pool, but the caller waits for all of them, so an expansion can block
 * for as long as they take.
 */
#include "server/snippets/snippet_expander.h"

#include "server/apps/app_service.h"
#include "server/core/child_process.h"
#include "server/snippets/placeholder_string.h"

#include <QClipboard>
#include <QFuture>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QProcess>
#include <QUuid>
#include <QtConcurrent>

#include <memory>
#include <utility>
#include <vector>

Q_LOGGING_CATEGORY(lcSnippetExpander, "orvanta.snippets.expander")

namespace {

// An empty exec means the shell that AppService chooses; otherwise exec names the program that is
// given -c and the code.
struct ShellCommand {
  QString code;
  QString exec;
};

// The pool task: one process, made and deleted on this thread. The code is shell text, which
// stays out of the log.
QString runShellCommand(AppService *apps, const ShellCommand &command, int timeoutMs) {
  std::unique_ptr<QProcess> process;
  if (command.exec.isEmpty()) {
    if (apps)
      process = apps->startShellProcess(command.code);
  } else {
    process = std::make_unique<QProcess>();
    process->setProgram(command.exec);
    process->setArguments({QStringLiteral("-c"), command.code});
  }
  // Reached when exec is empty and there is either no AppService or no process from it.
  if (!process) {
    qCWarning(lcSnippetExpander) << "Shell placeholder failed: no shell to run it";
    return {};
  }
  core::prepareChildProcess(*process);
  process->start(QIODevice::ReadWrite);
  const bool finished = process->waitForFinished(timeoutMs);
  // A timeout, a failed start, a crash and a non-zero exit all give an empty text, and any output
  // is dropped. On a timeout the process is still running; destroying the QProcess on return kills
  // it.
  if (!finished || process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0) {
    qCWarning(lcSnippetExpander).noquote() << "Shell placeholder failed:" << process->program()
                                           << (finished ? QStringLiteral("exit code %1").arg(process->exitCode())
                                                        : process->errorString());
    return {};
  }
  // Strips the newline most commands end with: "main\n" is inserted as "main".
  return QString::fromUtf8(process->readAllStandardOutput()).trimmed();
}

// The first pair with the name wins; a missing one gives an empty text, not an error.
QString argumentValue(const ArgumentValues &arguments, const QString &name) {
  for (const auto &[key, value] : arguments)
    if (key == name)
      return value;
  return {};
}

} // namespace

// The UUID is drawn once per expander, so its expansions all insert the same one.
SnippetExpander::SnippetExpander(AppService *apps)
    : SnippetExpander(apps, QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

SnippetExpander::SnippetExpander(AppService *apps, QString uuid, Clock clock)
    : m_apps(apps), m_uuid(std::move(uuid)), m_clock(std::move(clock)) {}

SnippetExpansion SnippetExpander::expand(const QString &text, const ArgumentValues &arguments,
                                         bool runShellCommands) const {
  const PlaceholderString parsed = PlaceholderString::forSnippet(text);
  // One output per shell placeholder, in text order. The loop below relies on that order when it
  // counts shellIndex up.
  const QStringList outputs = runShellCommands ? executeShellPlaceholdersSync(parsed, kShellTimeoutMs) : QStringList();
  qsizetype shellIndex = 0;

  SnippetExpansion result;
  qsizetype length = 0;
  const auto append = [&](const QString &piece) {
    result.parts.append(piece);
    length += piece.size();
  };
  for (const PlaceholderPart &part : parsed.parts()) {
    if (const auto *literal = std::get_if<QString>(&part)) {
      append(*literal);
      continue;
    }
    const Placeholder &placeholder = std::get<Placeholder>(part);
    const QString &name = placeholder.name;
    if (name == u"cursor") {
      // Counts the UTF-16 units appended so far, values of earlier placeholders included: after
      // "Hello " it is 6. With several cursor placeholders the last one wins.
      result.cursorPosition = int(length);
    } else if (name == u"clipboard") {
      // Qt's clipboard belongs to the GUI thread, which ties expand() to that thread.
      append(QGuiApplication::clipboard()->text(QClipboard::Clipboard));
    } else if (name == u"uuid") {
      append(m_uuid);
    } else if (name == u"date") {
      append(datePlaceholderText(placeholder, m_clock ? m_clock() : QDateTime::currentDateTime()));
    } else if (name == u"shell") {
      // When commands are not to be run, outputs is empty and the code is inserted as text
      // instead: code "date" appears as $(date).
      append(shellIndex < outputs.size() ? outputs.at(shellIndex)
                                         : QStringLiteral("$(%1)").arg(placeholder.param(QStringLiteral("code"))));
      ++shellIndex;
    } else if (name == u"argument") {
      // The default is the completer's business, not the expansion's.
      if (const auto argument = placeholder.params.find(QStringLiteral("name")); argument != placeholder.params.end())
        append(argumentValue(arguments, argument->second));
    } else {
      // Any other name is taken as an argument's name, so an unknown placeholder without a value
      // vanishes from the text.
      append(argumentValue(arguments, name));
    }
  }
  return result;
}

QString datePlaceholderText(const Placeholder &placeholder, const QDateTime &now) {
  const auto format = placeholder.params.find(QStringLiteral("format"));
  // Without an AM/PM mark in the pattern, hh counts to 23: five past two in the afternoon is
  // 14:05.
  return now.toString(format == placeholder.params.end() ? QStringLiteral("yyyy-MM-dd hh:mm") : format->second);
}

QStringList SnippetExpander::executeShellPlaceholdersSync(const PlaceholderString &text, int timeoutMs) const {
  std::vector<ShellCommand> commands;
  for (const Placeholder &placeholder : text.placeholders())
    if (placeholder.name == u"shell")
      commands.push_back({placeholder.param(QStringLiteral("code")), placeholder.param(QStringLiteral("exec"))});
  if (commands.empty())
    return {};

  std::vector<QFuture<QString>> tasks;
  tasks.reserve(commands.size());
  // All tasks are queued before the first result is awaited, so with enough free pool threads the
  // wait is that of the slowest command, not the sum. Each task gets its own copy of the command.
  for (const ShellCommand &command : commands)
    tasks.push_back(QtConcurrent::run(runShellCommand, m_apps, command, timeoutMs));
  QStringList outputs;
  // Waits in text order, whichever finishes first; a failed command still adds its empty text,
  // which keeps later outputs at their index.
  for (QFuture<QString> &task : tasks)
    outputs.append(task.result());
  return outputs;
}

// cursorPosition is an offset into exactly this joined text.
QString joinExpansionParts(const SnippetExpansion &expansion) { return expansion.parts.join(QString()); }
