// Running a script command as a process. ScriptProcess is the process of one run, prepared from the
// script's command line (the interpreter or exec words, the script, the argument values) and its
// working folder; the output view starts it itself. runScriptInBackground runs one for the modes
// that report a result line (compact, inline, silent): it starts the process, kills it once the
// time limit has passed, and reports the outcome once.
//
// The outcome of a background run is whether the script exited with code 0 and a line: on success
// the first line of standard output (the bytes before the first line feed; a carriage return
// before it stays), on failure the last non-blank line the script wrote to standard error, else to
// standard output, trimmed. A script that cannot start reports failure with an empty line; one that
// is killed or crashes reports failure with what it printed before. Either line is cut to
// kMaxResultLineBytes: it becomes a toast, a HUD or a subtitle, and the run keeps no more of its
// output than that, however much the script prints. GUI thread only.
#pragma once

#include "server/scripts/script_command_file.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

class ScriptProcess : public QProcess {
  Q_OBJECT

public:
  // Program and arguments from the script's command line for these values; the working folder is
  // the header's currentDirectoryPath as written, else the script's folder. The environment is the
  // server's; nothing is written to standard input.
  ScriptProcess(const ScriptCommandFile &file, const QStringList &values, QObject *parent = nullptr);
  ~ScriptProcess() override;

  // Ends the run and everything it started: the script runs as the leader of a process group of
  // its own, and the whole group is killed, then the script itself. Once the script has ended,
  // only what it left running in its group is killed.
  void killGroup();

private:
  qint64 m_group = 0; // the script's process group, once it started
};

// Receives the outcome of a background run: (exited with code 0, its line, as above).
using ScriptRunCallback = std::function<void(bool success, const QString &text)>;

// The most of a result line a background run keeps, in UTF-8 bytes.
inline constexpr qsizetype kMaxResultLineBytes = 1024;

// How long a background run may take before it is killed.
inline constexpr std::chrono::milliseconds kBackgroundScriptTimeLimit{10000};

// Starts the script and calls `callback` exactly once when the run is over; that may happen before
// this returns, when the process cannot start at all. The process is a child of the application
// object (the time limit's timer a child of the process) and deletes itself after reporting.
ScriptProcess *runScriptInBackground(const ScriptCommandFile &file, const QStringList &values,
                                     ScriptRunCallback callback);

// Ends every script still running at shut-down, whoever owns its process, before what their
// handlers use goes: each process is disconnected first, so that nothing reports any more, then its
// process group is killed and waited for; so are the groups of scripts that ended while something
// they started ran on. Background runs are deleted as well; a full-output
// view's process stays with its view, which the launcher deletes on a later turn of the event
// loop, one that never comes once it has returned. Gives how many were still running.
int endRunningScripts();
