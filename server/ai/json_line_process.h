// An agent program run as a child process that speaks one JSON text per line on its standard input
// and output. The object owns the process: it starts it in the agents' working folder with a
// search path that also holds the folders where agent programs are usually installed, cuts the
// output into lines, keeps the end of the error output to explain an exit, and stops the process
// without blocking the GUI thread. findAgentExecutable resolves a configured agent command with the
// same extra folders.
//
// An unfinished output line is held at most kMaxLineBytes: past that the child is killed and
// `exited` says why, so a program that never writes a newline cannot fill the memory.
//
// A child whose standard output ends while it runs on (a wrapper whose agent died, say) has
// ended as far as its owner is concerned: after kOutputEndGraceMs, time enough for an exit that
// closed the output to be seen first, `exited` says so, and the owner stops it as any other.
// On Unix only, where the output comes through the object's own pipe.
//
// A child that only wraps the agent (`sh -c 'agent | tee log'`) can outlive it with the output
// still open, held by what the agent left running or by the wrapper's own pipe: the agent has
// ended all the same. On Linux the object watches, every kAgentWatchMs while the child runs, the
// child's descendants that read its input: once one was seen and none is left, `exited` says the
// agent's process ended, and the owner stops the wrapper as any other.
//
// An end is told after the output before it. When the output is still open at the end, held by
// what the child left running (a wrapper's tee passing on the agent's last line), what comes
// within kExitDrainMs, or up to the output's end, is read first.
//
// Reading the output can be held back while its receiver cannot take more (pauseReading): the
// child's output pipe then fills and the child waits in its writes. Standard error is read on
// all the while, so a child held on its output never blocks on its errors too, and an exit seen
// meanwhile is reported once the output it left is read. On Unix the child writes into a pipe of
// the object's own, which it stops reading; elsewhere QProcess reads on into its buffer and only
// the lines wait.
//
// GUI thread only.
#pragma once

#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QSocketNotifier;
class QTimer;

namespace AI {

// The folders below the home directory (and APPDATA) where agent programs are installed, in the
// order they are searched; computed anew on every call, existence tested by the caller.
QStringList agentSearchDirectories();

// The folder "ai-cli" of the cache directory, made when missing (a failure is ignored).
QString agentWorkingDirectory();

// The system environment with PATH extended by the existing agent folders not on it yet, and
// with the program's own folder first when a program is given.
QProcessEnvironment agentEnvironment(const QString &program);

// An explicit path (a leading "~/" meaning the home directory) counts only as an existing
// executable file; without one the program name is looked up on PATH, then in the agent folders.
std::optional<QString> findAgentExecutable(const QString &explicitPath, const QString &programName);

// How a child ended, for its owner to tell in its own words.
struct ProcessEnd {
  enum class Way : std::uint8_t {
    FailedToStart, // `detail` says why
    Exited,        // with exit code `code`
    Crashed,       // on Unix killed by signal `code`, elsewhere with the crash's code
    OutputClosed,  // its standard output ended while it ran on
    AgentEnded,    // the agent it started (the descendant reading its input) ended while it ran on
    LineTooLong,   // killed for a line longer than kMaxLineBytes
  };
  Way way = Way::Exited;
  int code = 0;
  std::string detail{};
  // The end of its standard error as it came, at most kErrorTailBytes (its first line may be cut).
  std::string errorTail{};
  // Of those, the whole lines that are not blank, oldest first, each made one printable line
  // (core::printableLine).
  std::vector<std::string> errorLines{};
  // When the tail lost its front: the whole lines of the first kErrorTailBytes it wrote, made
  // printable the same way (what a program says first, before a long trace, is often the error).
  std::vector<std::string> firstErrorLines{};

  // "The process exited with code 3.", "The process was killed by signal 9 (SIGKILL).", ...; for a
  // failed start, `detail`.
  std::string sentence() const;
  bool operator==(const ProcessEnd &) const = default;
};

class JsonLineProcess : public QObject {
  Q_OBJECT

public:
  // The most bytes of standard error kept for the exit message.
  static constexpr std::size_t kErrorTailBytes = 2048;
  // How long the end of the output waits for the exit that may have closed it.
  static constexpr int kOutputEndGraceMs = 250;
  // The longest output line held while it is unfinished.
  static constexpr qsizetype kMaxLineBytes = qsizetype{16} * 1024 * 1024;
  // How long a child may take to go after its input was closed before it is killed.
  static constexpr int kShutdownGraceMs = 3000;
  // How often the descendants that read the child's input are looked at.
  static constexpr int kAgentWatchMs = 500;
  // How long an end waits for the output still on its way through what the child left running.
  static constexpr int kExitDrainMs = 500;

  // Prepares the child; nothing starts until start().
  JsonLineProcess(const QString &program, const QStringList &arguments, QObject *parent = nullptr);
  ~JsonLineProcess() override;

  // Before start(): the child will not get this variable.
  void unsetEnvironmentVariable(const QString &name);
  void start();
  // Writes the text as it is, then one "\n".
  void writeLine(const std::string &text);
  // Closes the child's input and lets it go (killed after kShutdownGraceMs), then deletes this
  // object; no signal is emitted from here on and the caller must not use it again.
  void shutdown();
  // From now on no line is emitted, those already read included, and the output is left unread
  // until resumeReading(), after which the lines and an exit held back come from a later turn.
  // Also before start(); a stopping child is read out regardless.
  void pauseReading();
  void resumeReading();
  bool isReadingPaused() const { return m_paused; }

signals:
  // One trimmed, non-empty line of standard output without its line end, as raw bytes.
  void lineReceived(const std::string &line);
  // The process ended, could not start or closed its output; once.
  void exited(const AI::ProcessEnd &end);

private:
  // Reads what the child wrote (all of it when `toTheEnd`, else what one wake-up takes) and hands
  // on its lines; false once the object is gone.
  bool readOutput(bool toTheEnd);
  void closeOutput();
  // Emits the whole lines read, until a receiver pauses; false once the object is gone.
  bool emitLines();
  // Ends a child whose line outgrew kMaxLineBytes.
  void refuseLongLine();
  void proceed();
  void setOutputNotifier(bool enabled);
  void readError();
  void onFinished(int exitCode, QProcess::ExitStatus status);
  void onError(QProcess::ProcessError error);
  void reportExit();
  // Reports the end held in m_exitReason once the output before it is read: at once when the
  // output reached its end, else at its end or after kExitDrainMs.
  void reportOnceRead();
  // The output reached its end: the child's end, unless its exit comes within the grace time.
  void onOutputEnd();
  ProcessEnd endOf(ProcessEnd::Way way, int code = 0) const;
  // Whether a descendant of the child reads its input (Linux); once one has, the child wraps the
  // agent.
  bool agentReads();
  // The agent's end, when no descendant reads the child's input any more.
  void watchAgent();

  QProcess m_process;
  // The read end of the child's output pipe (Unix), -1 when there is none or it reached its end.
  int m_outputFd = -1;
  int m_childOutputFd = -1; // the child's end, held only until the child is started
  QSocketNotifier *m_outputNotifier = nullptr;
  QByteArray m_output;
  qsizetype m_outputStart = 0; // what of m_output was handed on already
  QByteArray m_errorTail;
  QByteArray m_errorHead; // the first kErrorTailBytes of its standard error
  bool m_errorTailCut = false; // bytes went from its front
  QTimer *m_killTimer = nullptr;
  QTimer *m_outputEndTimer = nullptr;
  QTimer *m_exitDrainTimer = nullptr;
  QTimer *m_agentWatch = nullptr;
  // The child's input pipe, as /proc names it ("pipe:[N]"), once read.
  QString m_inputPipe;
  // A descendant of the child read its input: the child wraps the agent.
  bool m_agentSeen = false;
  // The exit while it waits for the output before it.
  std::optional<ProcessEnd> m_exitReason;
  bool m_reported = false;
  bool m_stopping = false;
  bool m_paused = false;
  bool m_proceedQueued = false;
  // Set when an unfinished line outgrew kMaxLineBytes and the child was killed for it.
  bool m_lineTooLong = false;
};

} // namespace AI
