// The live output of a full-output script command. The view owns the script's process, starts it
// when it is pushed, gathers standard output and standard error in arrival order, shows the output
// as HTML with the script's ANSI colours and clickable links (renderScriptOutputHtml), reports
// progress through a dynamic toast that counts the seconds, and offers "Kill process" while the
// script runs and "Run script again" once it has ended. Leaving the view kills a running script.
//
// Output is decoded with one UTF-8 decoder per stream, so a character split between two reads
// arrives whole. What the text area shows is bounded, whatever the script prints, so the GUI
// thread (which also answers the IPC endpoint) is never held for long:
// - at most kMaxOutputLength characters are kept: the newest output wins, the oldest goes at a
//   line break where there is one near, and the view then says in its first line that earlier
//   output was dropped;
// - a line is broken for display every kScriptOutputLineLength characters, since laying out one
//   giant line takes the text area minutes;
// - each read takes what one pipe holds (QProcess reads what is buffered when the pipe signals),
//   and the HTML is rendered at most once per turn of the event loop and no sooner after the
//   last render than kMinRenderInterval, or twice as long as that render and its layout took.
//
// Standard error is marked in the view (drawn in the theme's red), and a run that ends with a
// non-zero exit code, or crashes, is reported with a failure toast that quotes its last line.
//
// GUI thread only.
#pragma once

#include "server/scripts/script_process.h"
#include "server/views/form_view_base.h"

#include <QColor>
#include <QString>
#include <QStringDecoder>
#include <QStringView>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <vector>

// Lines longer than this are broken for display.
inline constexpr qsizetype kScriptOutputLineLength = 1024;

// A stretch of the output, by position and length.
struct ScriptOutputRange {
  qsizetype start = 0;
  qsizetype length = 0;
};

// The output as the view shows it: one <pre> in the monospace family, each SGR sequence closing
// the span before it and opening one with what it sets, web links as anchors, the rest escaped.
// The stretches in `errorRanges` (in order, not overlapping) are what the script wrote to standard
// error: each is drawn in `errorColor` unless the script coloured it itself, and SGR spans do not
// reach across their bounds. A line longer than kScriptOutputLineLength is broken there. A
// `notice` is shown first, on a line of its own, in italics.
QString renderScriptOutputHtml(QStringView output, const QString &monospaceFamily,
                               std::span<const ScriptOutputRange> errorRanges = {}, const QColor &errorColor = {},
                               const QString &notice = {});

class ScriptExecutorViewHost : public FormViewBase {
  Q_OBJECT
  Q_PROPERTY(QString outputHtml READ outputHtml NOTIFY outputChanged)
  Q_PROPERTY(bool running READ isRunning NOTIFY runningChanged)

public:
  // A monotonic time; tests hand in their own.
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  static constexpr std::chrono::milliseconds kTickInterval{1000};
  static constexpr qsizetype kMaxOutputLength = qsizetype(1) << 17;
  static constexpr std::chrono::milliseconds kMinRenderInterval{100};

  // Takes the process over as a child.
  explicit ScriptExecutorViewHost(ScriptProcess *process, QObject *parent = nullptr);
  // Ends a process still running, without waiting for its reports.
  ~ScriptExecutorViewHost() override;

  // Its output has no field: its keys are its actions.
  KeyHome keyHome() const override { return KeyHome::View; }
  // Connects the process and starts it.
  void initialize() override;
  // Leaving the view: a running script is killed, else the progress toast goes.
  void deactivate() override;
  // "ScriptExecutorView", with the view as "host".
  QUrl qmlComponentUrl() const override;
  QVariantMap qmlProperties() const override;

  // While the script runs: kills it and says so.
  Q_INVOKABLE void killProcess();
  // Once the script has ended: starts it again with empty output.
  Q_INVOKABLE void rerun();
  // "Kill process" while the script runs, "Run script again" once it has ended.
  void generateActions();

  const QString &outputHtml() const { return m_outputHtml; }
  // From before the start until the end of the run (or the failure to start).
  bool isRunning() const { return !m_finished; }
  const QString &rawOutput() const { return m_rawOutput; }
  // Whether output of this run was dropped to keep the rest within kMaxOutputLength.
  bool droppedOutput() const { return m_droppedOutput; }
  // The first line the view shows once output was dropped.
  static QString droppedOutputNotice();
  // Where the raw output holds what came on standard error.
  const std::vector<ScriptOutputRange> &errorRanges() const { return m_errorRanges; }
  ScriptProcess *process() const { return m_process; }

  // The second ticker, and what it runs each time: the progress toast's count.
  QTimer *ticker() { return &m_ticker; }
  void tick();
  void setClock(Clock clock) { m_clock = std::move(clock); }

signals:
  void outputChanged();
  void runningChanged();

private:
  void start();
  void append(QStringDecoder &decoder, const QByteArray &bytes);
  void readAvailableOutput();
  void render();
  void scheduleRender();
  void onError(QProcess::ProcessError error);
  void onFinished(int exitCode);
  // The last non-blank line of standard error, else of all the output.
  QString lastReportedLine() const;
  void showProgress(const QString &title);
  void showFailure(const QString &title);
  void clearToasts();

  ScriptProcess *m_process;
  QString m_rawOutput;
  std::vector<ScriptOutputRange> m_errorRanges;
  QString m_outputHtml;
  QTimer m_ticker;
  std::optional<std::chrono::steady_clock::time_point> m_startTime;
  bool m_finished = false;
  // This view killed the run: its toast says so, not the crash that follows.
  bool m_killed = false;
  QStringDecoder m_stdoutDecoder;
  QStringDecoder m_stderrDecoder;
  QTimer m_renderTimer;
  bool m_droppedOutput = false;
  // When the last render started, and how long it and the layout its signal caused took.
  std::optional<std::chrono::steady_clock::time_point> m_lastRender;
  std::chrono::steady_clock::duration m_lastRenderCost{};
  QString m_monospaceFamily;
  Clock m_clock;
};
