// The live output view of full-output scripts over real bash and python3 scripts, its clock handed
// in by the test and its ticker run by the test; and the HTML the output becomes.
#include "server/scripts/views/script_executor_view_host.h"

#include "server/scripts/ansi_output_tokenizer.h"
#include "server/views/action_panel_state.h"
#include "server/views/action_panel_view.h"

#include "tests/support/scripts/script_fixture.h"

#include <QSignalSpy>

#include <signal.h>

#include <gtest/gtest.h>

namespace {

using namespace scripttest;
using testsupport::waitUntil;
using Clock = std::chrono::steady_clock;
using namespace Qt::StringLiterals;

// The expected colours come from the tokenizer's own reading of SGR 31 and 44, so these tests keep
// passing when its palette changes and fail only when the markup does.
QString red() { return AnsiStyle::fromSgrParameters({31}).foreground->name(); }
QString blueBackground() { return AnsiStyle::fromSgrParameters({44}).background->name(); }

// Holds the font family "Mono", so it matches only renders given that name. Tests that read the
// view's own HTML compare with a second call of the renderer instead.
const QString kPre = QStringLiteral(
    "<pre style=\"font-family:'Mono',monospace; font-size:10.5pt; white-space:pre-wrap; margin:0;\">");

TEST(RenderScriptOutputHtml, StylesLinksAndEscapes) {
  struct Case {
    const char *name;
    QString output;
    QString body; // between <pre …> and </pre>
  };
  // A new escape sequence replaces the style before it: in the second case b gets the blue
  // background alone, without a's red. In the link case the ampersand is escaped both in the
  // address and in the visible text, and the space before "now" ends the link.
  const Case cases[] = {
      {"red, reset, plain", u"\x1b[31mred \x1b[0mplain"_s, "<span style=\"color:" + red() + "\">red </span>plain"},
      {"two sequences give two spans; the second holds only its own",
       u"\x1b[31ma\x1b[44mb"_s,
       "<span style=\"color:" + red() + "\">a</span><span style=\"background:" + blueBackground() + "\">b</span>"},
      {"bold only closes the colour and opens nothing", u"\x1b[31ma\x1b[1mb"_s,
       "<span style=\"color:" + red() + "\">a</span>b"},
      {"a reset that sets a colour too", u"\x1b[0;31mred"_s, "<span style=\"color:" + red() + "\">red</span>"},
      {"a link with an ampersand", u"see https://x.org/?a=1&b=2 now"_s,
       "see <a href=\"https://x.org/?a=1&amp;b=2\">https://x.org/?a=1&amp;b=2</a> now"},
      {"a less-than sign and quotes", u"a < b \"c\""_s, "a &lt; b &quot;c&quot;"},
      {"empty output", QString(), QString()},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    // The pre element is written even for empty output, so the body may be empty but the wrapper
    // never is.
    EXPECT_EQ(renderScriptOutputHtml(test.output, "Mono"), kPre + test.body + "</pre>");
  }
}

// A full-output script's view pushed onto the bench's navigation, on a clock the test moves.
class ViewBench : public ScriptFixture {
public:
  // The test's clock goes in before the push, so no time the view measures once it is shown comes
  // from the real clock.
  explicit ViewBench(const std::string &body, const std::string &name = "view.sh") {
    file = script(name, bashScript("View", {}, body));
    auto *made = new ScriptExecutorViewHost(new ScriptProcess(*file, {}));
    made->setClock([this] { return now; });
    view = made;
    navigation->pushView(made);
  }

  // Gives the titles over all sections in panel order, or nothing while the view has no action
  // list. Several tests use the change from empty to filled as the sign that the view has handled
  // the start of the script.
  std::vector<std::string> actions() const {
    std::vector<std::string> titles;
    const auto *list = dynamic_cast<const ActionListView *>(view->actionPanelView());
    if (!list)
      return titles;
    for (const auto &section : list->state()->sections())
      for (const auto &action : section->actions())
        titles.push_back(action->title().toStdString());
    return titles;
  }
  bool started() const { return view->process()->state() == QProcess::Running; }
  // Creates the file named after the script plus "." and the name, which the script's loop looks
  // for as "$0.go" or the like. The file stays, so a later run of the same script goes straight
  // through that loop.
  void release(const char *name = "go") const { testsupport::writeFile(file->path().string() + "." + name, ""); }
  // A script built on waitForGo ends only after release() or a kill, so call one of them before
  // waiting here.
  bool waitEnd() const { return waitUntil([this] { return !view->isRunning(); }); }

  // Moves only when a test adds to it, which makes measured times exact: adding 1500 ms gives 1.5
  // s however slow the machine is.
  Clock::time_point now = Clock::time_point(std::chrono::hours(1));
  ScriptCommandFilePtr file;
  // Navigation deletes the view some time after a pop. The QPointer turns null then, which lets a
  // test wait for the deletion without touching a dangling pointer.
  QPointer<ScriptExecutorViewHost> view;
};

// Waits for "$0.go", then ends with the code.
std::string waitForGo(int code) {
  // Checks every 20 ms. As the text ends in exit, it has to be the last part of a script's body.
  return "while [ ! -e \"$0.go\" ]; do sleep 0.02; done; exit " + std::to_string(code);
}

TEST(ScriptExecutorViewHost, TheComponentAndItsHost) {
  // The body ends at once, since this test is about the host's properties and not its output. The
  // wait at the end lets the run finish before the bench is taken down.
  ViewBench bench("true");
  EXPECT_EQ(bench.view->qmlComponentUrl(), QUrl("qrc:/qt/qml/Orvanta/views/ScriptExecutorView.qml"));
  EXPECT_EQ(bench.view->qmlProperties().value("host").value<QObject *>(), bench.view.data());
  EXPECT_FALSE(bench.view->searchInteractive());
  EXPECT_TRUE(bench.waitEnd());
}

TEST(ScriptExecutorViewHost, TheTitleTellsHowLongTheRunTookAndItsExitCode) {
  struct Case {
    std::chrono::milliseconds elapsed;
    int code;
    QString title;
  };
  // Seconds are printed without trailing zeros: 2000 ms is 2s, 1500 ms is 1.5s and 12345 ms is
  // 12.345s.
  const Case cases[] = {
      {std::chrono::milliseconds(2000), 3, "Done in 2s (exit=3)"},
      {std::chrono::milliseconds(1500), 0, "Done in 1.5s (exit=0)"},
      {std::chrono::milliseconds(12345), 1, "Done in 12.345s (exit=1)"},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.title.toStdString());
    ViewBench bench(waitForGo(test.code));
    EXPECT_TRUE(bench.view->isRunning());
    // The clock may move only after the view has handled the start; moved earlier, the step could
    // fall outside the measured run and the title would show a shorter time.
    ASSERT_TRUE(waitUntil([&] { return !bench.actions().empty(); })); // started
    EXPECT_EQ(bench.actions(), std::vector<std::string>{"Kill process"});
    // The bench gives a toast as its title followed by its style, here "dynamic", and as an empty
    // string when none is shown.
    EXPECT_EQ(bench.toast(), "Running... dynamic");
    bench.now += test.elapsed;
    bench.release();
    ASSERT_TRUE(bench.waitEnd());
    EXPECT_EQ(bench.navigation->currentViewState()->navigationTitle, test.title);
    // The progress toast goes; a failed run says so.
    EXPECT_EQ(bench.toast(), test.code == 0 ? "" : "Script exited with error code " + std::to_string(test.code) + " danger");
    EXPECT_EQ(bench.actions(), std::vector<std::string>{"Run script again"});
    EXPECT_FALSE(bench.view->ticker()->isActive());
  }
}

TEST(ScriptExecutorViewHost, TheTickerCountsWholeSecondsSinceTheStart) {
  ViewBench bench(waitForGo(0));
  // Both conditions matter: the process can be running already while the view has yet to hear of
  // it and start its ticker.
  ASSERT_TRUE(waitUntil([&] { return bench.started() && !bench.actions().empty(); }));
  EXPECT_TRUE(bench.view->ticker()->isActive());
  EXPECT_EQ(bench.view->ticker()->intervalAsDuration(), std::chrono::milliseconds(1000));
  // Kept to compare identity later: a tick has to change this toast and not put a new one in its
  // place.
  const QPointer<Toast> progress = bench.registry.toastService()->current();
  ASSERT_TRUE(progress);

  // The steps add up to 400, 1000 and 3700 ms since the start. The count is cut to whole seconds,
  // not rounded, so 3.7 s reads as 3s, and below one second no count is shown.
  const std::pair<std::chrono::milliseconds, std::string> ticks[] = {
      {std::chrono::milliseconds(400), "Running... dynamic"}, // not a whole second yet
      {std::chrono::milliseconds(600), "Running... (1s ago) dynamic"},
      {std::chrono::milliseconds(2700), "Running... (3s ago) dynamic"},
  };
  for (const auto &[step, toast] : ticks) {
    bench.now += step;
    // Called by hand, so the test need not wait for the timer. If the real ticker fires in between
    // it does no harm, because it reads the same unmoved clock.
    bench.view->tick();
    EXPECT_EQ(bench.toast(), toast);
  }
  // Retitled in place: the same toast.
  EXPECT_EQ(bench.registry.toastService()->current(), progress.data());
  bench.release();
  ASSERT_TRUE(bench.waitEnd());
  // A tick that comes after the end must not bring the progress toast back.
  bench.view->tick();
  EXPECT_EQ(bench.toast(), "");
}

TEST(ScriptExecutorViewHost, KillWhileRunningThenRunAgain) {
  // Each run adds a line to the ".runs" file before it prints anything, so once "started" is seen
  // the run has been counted, even if it is killed next.
  ViewBench bench("echo \"run\" >> \"$0.runs\"; echo started; " + waitForGo(0));
  ASSERT_TRUE(waitUntil([&] { return bench.view->rawOutput() == "started\n"; }));
  bench.view->killProcess();
  EXPECT_EQ(bench.toast(), "Script process killed danger");
  ASSERT_TRUE(bench.waitEnd());
  // What it says stays: the crash the kill causes is not reported over it.
  EXPECT_EQ(bench.toast(), "Script process killed danger");
  EXPECT_EQ(bench.actions(), std::vector<std::string>{"Run script again"});
  EXPECT_EQ(bench.view->rawOutput(), "started\n");

  // Killing a finished run does nothing.
  bench.registry.toastService()->clear();
  bench.view->killProcess();
  EXPECT_EQ(bench.toast(), "");

  // The spies are made after the first run has ended, so they count only what the rerun causes.
  QSignalSpy output(bench.view.data(), &ScriptExecutorViewHost::outputChanged);
  QSignalSpy running(bench.view.data(), &ScriptExecutorViewHost::runningChanged);
  // Released before the rerun, so the second run finds its file at once and ends by itself.
  bench.release();
  bench.view->rerun();
  EXPECT_TRUE(bench.view->isRunning());
  EXPECT_EQ(bench.view->rawOutput(), "");
  EXPECT_EQ(bench.view->outputHtml(), "");
  EXPECT_GE(output.count(), 1);
  // One change so far, from ended to running. This has to be checked before the wait below, since
  // the end of the run is a further change.
  EXPECT_EQ(running.count(), 1);
  ASSERT_TRUE(bench.waitEnd());
  // One line and not two: the rerun cleared what the killed run had printed.
  EXPECT_EQ(bench.view->rawOutput(), "started\n");
  EXPECT_EQ(testsupport::readFile(bench.file->path().string() + ".runs"), "run\nrun\n");
  EXPECT_EQ(bench.navigation->currentViewState()->navigationTitle.left(8), "Done in ");
  EXPECT_EQ(bench.actions(), std::vector<std::string>{"Run script again"});
}

TEST(ScriptExecutorViewHost, KillEndsWhatTheScriptStartedToo) {
  ViewBench bench("sleep 300 & echo $!; sleep 30");
  // Waits for the line feed so that the whole process id has arrived; a part of the number would
  // name some other process.
  ASSERT_TRUE(waitUntil([&] { return bench.view->rawOutput().endsWith('\n'); }));
  const qint64 child = bench.view->rawOutput().trimmed().toLongLong();
  ASSERT_GT(child, 0);
  bench.view->killProcess();
  ASSERT_TRUE(bench.waitEnd());
  // Polled, because the background child may disappear a little later than the script whose end
  // the view reports.
  EXPECT_TRUE(waitUntil([&] { return processGone(child); })) << "the script's own process still runs";
}

// The server's end: the view still on the stack is deleted on a turn of the event loop that no
// longer comes, so the end of the runs ends its script and what that started, and leaves the view
// to go later without hearing of it.
TEST(ScriptExecutorViewHost, TheEndOfTheRunsAtShutDownEndsTheViewsScriptAndWhatItStarted) {
  ViewBench bench("sleep 300 & echo $!; sleep 300");
  ASSERT_TRUE(waitUntil([&] { return bench.view->rawOutput().endsWith('\n'); }));
  const qint64 child = bench.view->rawOutput().trimmed().toLongLong();
  // Read while the script runs, since QProcess gives 0 once the process has ended.
  const qint64 script = bench.view->process()->processId();
  ASSERT_GT(child, 0);
  ASSERT_GT(script, 0);
  const std::string title = bench.navigation->currentViewState()->navigationTitle.toStdString();
  // The result is the number of runs ended: one here, and none when asked again at the end of the
  // test.
  EXPECT_EQ(endRunningScripts(), 1);
  EXPECT_TRUE(waitUntil([&] { return processGone(script) && processGone(child); }))
      << "the script or what it started still runs";
  ASSERT_TRUE(bench.view) << "the view owns its process still";
  // Gives the event loop 50 ms in which a late report of the end would reach the view and change
  // its title.
  testsupport::settle(std::chrono::milliseconds(50));
  EXPECT_EQ(bench.navigation->currentViewState()->navigationTitle.toStdString(), title) << "the view heard of the end";
  EXPECT_EQ(endRunningScripts(), 0);
}

TEST(ScriptExecutorViewHost, APopKillsTheRunningScript) {
  ViewBench bench("echo started; sleep 30");
  ASSERT_TRUE(waitUntil([&] { return bench.view->rawOutput() == "started\n"; }));
  const qint64 pid = bench.view->process()->processId();
  // The id has to be positive for the probe further down: kill() with 0 addresses the caller's own
  // process group, which exists, and so would tell nothing about the script.
  ASSERT_GT(pid, 0);
  bench.navigation->popCurrentView();
  EXPECT_EQ(bench.toast(), "Script process killed danger");
  ASSERT_TRUE(waitUntil([&] { return !bench.view; })) << "deleted after the pop";
  // The script is gone (and reaped) by then.
  EXPECT_NE(::kill(pid_t(pid), 0), 0);
  // The deletion of the view leaves the kill message up. Only a view whose run had already ended
  // takes the toast down when popped, as the next test shows.
  EXPECT_EQ(bench.toast(), "Script process killed danger");
}

TEST(ScriptExecutorViewHost, APopAfterTheEndTakesTheToastDown) {
  ViewBench bench("true");
  ASSERT_TRUE(bench.waitEnd());
  // This toast is not the view's own, yet the pop removes it: whatever toast is showing goes.
  bench.registry.toastService()->success("left over");
  bench.navigation->popCurrentView();
  EXPECT_EQ(bench.toast(), "");
}

TEST(ScriptExecutorViewHost, AScriptThatCannotStartEndsTheRun) {
  ScriptFixture bench;
  const auto file = bench.script("x.sh", "# @orvanta.schemaVersion 1\n# @orvanta.title X\n"
                                         "# @orvanta.exec [\"/nonexistent/interpreter\"]\n");
  // The script's header names an interpreter that does not exist, so the process fails before it
  // runs and there is no exit code to show. A plain pointer will do, as nothing here pops the
  // view.
  auto *view = new ScriptExecutorViewHost(new ScriptProcess(*file, {}));
  QSignalSpy running(view, &ScriptExecutorViewHost::runningChanged);
  bench.navigation->pushView(view);
  ASSERT_TRUE(waitUntil([&] { return !view->isRunning(); }));
  EXPECT_EQ(bench.toast(), "Failed to start script danger");
  EXPECT_FALSE(view->ticker()->isActive());
  const auto *list = dynamic_cast<const ActionListView *>(view->actionPanelView());
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->state()->actionCount(), 1);
  EXPECT_EQ(list->state()->sections()[0]->actions()[0]->title(), "Run script again");
  // Trying again fails the same way.
  bench.registry.toastService()->clear();
  // The toast was cleared first, so the same message below can only come from the second attempt.
  view->rerun();
  ASSERT_TRUE(waitUntil([&] { return !view->isRunning(); }));
  EXPECT_EQ(bench.toast(), "Failed to start script danger");
}

TEST(ScriptExecutorViewHost, ACharacterSplitBetweenTwoWritesArrivesWhole) {
  ScriptFixture bench;
  const auto file = bench.script(
      "split.py",
      "#!/usr/bin/env python3\n# @raycast.schemaVersion 1\n# @raycast.title Split\n"
      "import os, sys, time\n"
      "sys.stdout.buffer.write(b'caf\\xc3'); sys.stdout.buffer.flush()\n"
      "open(sys.argv[0] + '.ready', 'w').close()\n"
      "while not os.path.exists(sys.argv[0] + '.go'): time.sleep(0.02)\n"
      "sys.stdout.buffer.write(b'\\xa9\\n'); sys.stdout.buffer.flush()\n");
  auto *view = new ScriptExecutorViewHost(new ScriptProcess(*file, {}));
  bench.navigation->pushView(view);
  ASSERT_TRUE(waitUntil([&] { return fs::exists(file->path().string() + ".ready"); }));
  // In UTF-8 "é" is the two bytes C3 A9, and the first write ends after C3. The decoder has to
  // hold that byte back until the next read: the text is "caf" for now, with no replacement
  // character after it.
  ASSERT_TRUE(waitUntil([&] { return view->rawOutput() == "caf"; }));
  testsupport::writeFile(file->path().string() + ".go", "");
  ASSERT_TRUE(waitUntil([&] { return !view->isRunning(); }));
  EXPECT_EQ(view->rawOutput(), u"café\n"_s);
  EXPECT_EQ(view->outputHtml(), renderScriptOutputHtml(u"café\n"_s, QString()));
}

TEST(ScriptExecutorViewHost, ColouredOutputOfBothStreamsInArrivalOrder) {
  // Each write waits for the test to have seen the one before.
  ViewBench bench("[ \"$FORCE_COLOR\" = 1 ] && printf '\\033[31mred\\033[0m plain\\n'; "
                  "while [ ! -e \"$0.a\" ]; do sleep 0.02; done; echo oops >&2; "
                  "while [ ! -e \"$0.b\" ]; do sleep 0.02; done; echo after");
  // Output and errors come through separate pipes, which keep no order between them, so the order
  // is certain only if each write is read before the next is made. This first wait also fails if
  // FORCE_COLOR is not 1 in the script's environment, as nothing is printed then.
  ASSERT_TRUE(waitUntil([&] { return bench.view->rawOutput().endsWith(u"plain\n"_s); }));
  bench.release("a");
  ASSERT_TRUE(waitUntil([&] { return bench.view->rawOutput().endsWith(u"oops\n"_s); }));
  bench.release("b");
  ASSERT_TRUE(bench.waitEnd());
  // The raw output keeps the escape sequences; they become markup only in the HTML.
  EXPECT_EQ(bench.view->rawOutput(), u"\x1b[31mred\x1b[0m plain\noops\nafter\n"_s);
  EXPECT_TRUE(bench.view->outputHtml().contains("<span style=\"color:" + red() + "\">red</span> plain"))
      << bench.view->outputHtml().toStdString();
}

// A failing script is told apart from a successful one: its standard error is drawn in red, and
// the failure toast quotes the last line it wrote there, or else its last output line.
TEST(ScriptExecutorViewHost, AFailedRunMarksStandardErrorAndQuotesItsLastLine) {
  struct Case {
    const char *name;
    std::string body;
    QString errorText; // what the marked stretches hold, in order
    std::string toast;
    QString message;
  };
  // Blank lines are passed over when the message is chosen: the first script's last error line
  // holds two spaces, so "no such host" is quoted, and the second ends with an empty line, so
  // "two" is. In the first, "tidy up" was printed later but standard error goes first. The last
  // script ends itself by a signal, so its toast has no code.
  const Case cases[] = {
      {"standard error between output", "echo start; printf 'no such host\\n  \\n' >&2; echo tidy up; exit 3",
       u"no such host\n  \n"_s, "Script exited with error code 3 danger", u"no such host"_s},
      {"no standard error: the last output line", "echo one; echo two; echo; exit 2", QString(),
       "Script exited with error code 2 danger", u"two"_s},
      {"a success with warnings is a success", "echo careful >&2; echo done", u"careful\n"_s, "", QString()},
      {"a crash has no exit code to tell", "echo before; kill -SEGV $$", QString(), "Script crashed danger",
       u"before"_s},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    ViewBench bench(test.body);
    ASSERT_TRUE(bench.waitEnd());
    QString marked;
    // Ranges are offsets into the raw output. Joining only the marked stretches makes the check
    // independent of how the two streams happened to interleave.
    for (const ScriptOutputRange &range : bench.view->errorRanges())
      marked += bench.view->rawOutput().sliced(range.start, range.length);
    EXPECT_EQ(marked, test.errorText);
    EXPECT_EQ(bench.toast(), test.toast);
    if (const Toast *shown = bench.registry.toastService()->current(); shown && !test.toast.empty())
      EXPECT_EQ(shown->message(), test.message);
    if (!test.errorText.isEmpty())
      EXPECT_TRUE(bench.view->outputHtml().contains(u"<span style=\"color:"_s + red() + u"\">"_s))
          << bench.view->outputHtml().toStdString();
  }
}

TEST(RenderScriptOutputHtml, StandardErrorIsDrawnInTheErrorColourAndKeepsItsOwnColours) {
  const QString errorSpan = u"<span style=\"color:#ff0000\">"_s;
  struct Case {
    const char *name;
    QString output;
    std::vector<ScriptOutputRange> errors;
    QString html;
  };
  // Starts and lengths count raw characters, escape sequences included. In the first case 2 and 4
  // cover "bad" and its line feed. In the second the length 7 is five for the colour sequence, one
  // for the e and one for the line feed; the inner span is closed before the error span so that
  // they nest.
  const Case cases[] = {
      {"one stretch in the middle", u"a\nbad\nz\n"_s, {{2, 4}}, kPre + u"a\n"_s + errorSpan + u"bad\n</span>z\n</pre>"_s},
      {"its own colour inside, closed at its end", u"x\x1b[31me\ny"_s, {{1, 7}},
       kPre + u"x"_s + errorSpan + u"<span style=\"color:"_s + red() + u"\">e\n</span></span>y</pre>"_s},
      {"stretches past the end are cut to it", u"ab"_s, {{1, 9}}, kPre + u"a"_s + errorSpan + u"b</span></pre>"_s},
      {"an empty stretch draws nothing", u"ab"_s, {{1, 0}}, kPre + u"ab</pre>"_s},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(renderScriptOutputHtml(test.output, u"Mono"_s, test.errors, QColor(255, 0, 0)).toStdString(),
              test.html.toStdString());
  }
}

TEST(ScriptExecutorViewHost, ReadsOfOneTurnRenderOnce) {
  // The last loop keeps the script alive until the counts are checked, so the end of the run
  // cannot add a change of its own.
  ViewBench bench("echo one; while [ ! -e \"$0.a\" ]; do sleep 0.02; done; echo two; " + waitForGo(0));
  ScriptProcess *process = bench.view->process();
  // Everything below runs inside one turn of the event loop: the waits read the pipe themselves.
  ASSERT_TRUE(process->waitForStarted(10000));
  QSignalSpy output(bench.view.data(), &ScriptExecutorViewHost::outputChanged);
  // This wait reads the pipe and signals the view directly, without a turn of the event loop. The
  // view takes in the text at once, while its rendering stays pending.
  ASSERT_TRUE(process->waitForReadyRead(10000));
  EXPECT_EQ(bench.view->rawOutput(), "one\n");
  bench.release("a");
  ASSERT_TRUE(process->waitForReadyRead(10000));
  EXPECT_EQ(bench.view->rawOutput(), "one\ntwo\n");
  // At this point the raw output is ahead of the HTML: both lines are in the text, yet nothing is
  // rendered or announced.
  EXPECT_EQ(output.count(), 0);
  EXPECT_EQ(bench.view->outputHtml(), "");

  // One turn of the loop carries out the pending rendering, once for both reads.
  QCoreApplication::processEvents();
  EXPECT_EQ(output.count(), 1);
  EXPECT_EQ(bench.view->outputHtml(), renderScriptOutputHtml(u"one\ntwo\n"_s, QString()));
  bench.release();
  ASSERT_TRUE(bench.waitEnd());
}

// The longest line between two line feeds of the text, in UTF-16 units.
qsizetype longestLine(const QString &text) {
  // Measures lines of the HTML as written, so markup and entities count here, unlike in the
  // renderer's own bound.
  qsizetype longest = 0;
  for (QStringView line : QStringView(text).split(u'\n'))
    longest = std::max(longest, line.size());
  return longest;
}

// What the view keeps of a flood: the newest output, at most kMaxOutputLength characters, starting
// with a whole line where lines are short, never with half a character; once output was dropped
// the view says so first; and no line it shows is longer than the display's bound.
TEST(ScriptExecutorViewHost, AFloodKeepsTheNewestOutputBoundedAndSaysThatEarlierOutputWasDropped) {
  const qsizetype max = ScriptExecutorViewHost::kMaxOutputLength;
  // Lines of 16 characters, 1.5 times the cap.
  const qsizetype lines = max * 3 / 2 / 16;
  struct Case {
    const char *name;
    std::string body;
    bool dropped;
    QString start; // what the kept output starts with
    QString end;   // and ends with
  };
  // The final Z shows that the newest end survived. The 1.1 MB case is 1100001 characters, so it
  // drops output only while the cap is below that. An emoji takes two UTF-16 units, so the last
  // case makes twice the cap plus one; with an even cap, keeping exactly the last cap's worth
  // would begin in the middle of a pair.
  const Case cases[] = {
      {"within the bound: all of it, no notice", "printf 'line %010d\\n' 1 2 3", false, "line 0000000001\n",
       "line 0000000003\n"},
      {"numbered lines past the bound start with a whole line",
       "for ((i = 0; i < " + std::to_string(lines) + "; i++)); do printf 'line %010d\\n' $i; done", true, "line ",
       QStringLiteral("line %1\n").arg(lines - 1, 10, 10, QChar(u'0'))},
      {"one line of 1.1 MB without a line feed", "head -c 1100000 /dev/zero | tr '\\0' a; printf 'Z'", true, "aaaa",
       "aaaaZ"},
      {"four-byte characters are never cut in half",
       "for ((i = 0; i < " + std::to_string(max) + "; i++)); do printf '\\xf0\\x9f\\x98\\x80'; done; printf 'Z'", true,
       u"\U0001F600"_s, u"\U0001F600Z"_s},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    ViewBench bench(test.body, "flood.sh");
    ASSERT_TRUE(bench.waitEnd());
    const QString &kept = bench.view->rawOutput();
    EXPECT_LE(kept.size(), max);
    // A lower limit as well, so that dropping old output does not throw away more than about half
    // of what may be kept.
    if (test.dropped)
      EXPECT_GT(kept.size(), max / 2);
    EXPECT_TRUE(kept.startsWith(test.start)) << kept.left(20).toStdString();
    EXPECT_TRUE(kept.endsWith(test.end)) << kept.right(20).toStdString();
    EXPECT_EQ(bench.view->droppedOutput(), test.dropped);
    const QString notice = test.dropped ? ScriptExecutorViewHost::droppedOutputNotice() : QString();
    EXPECT_EQ(bench.view->outputHtml(), renderScriptOutputHtml(kept, QString(), {}, {}, notice));
    EXPECT_EQ(bench.view->outputHtml().contains(ScriptExecutorViewHost::droppedOutputNotice()), test.dropped);
    // The 200 extra leave room for the markup that shares a line with the text, such as the
    // opening pre tag with its style.
    EXPECT_LE(longestLine(bench.view->outputHtml()), kScriptOutputLineLength + 200);
  }
}

// Lines are broken for display after kScriptOutputLineLength characters of text (markup and
// entities do not count), never inside a surrogate pair or a link's address.
TEST(RenderScriptOutputHtml, LongLinesAreBrokenForDisplay) {
  const qsizetype n = kScriptOutputLineLength;
  const QString a(n, u'a');
  struct Case {
    const char *name;
    QString output;
    QString body;
  };
  const Case cases[] = {
      {"a line of exactly the bound", a, a},
      {"one more character", a + "b", a + "\nb"},
      {"more than twice the bound", a + a + "bc", a + "\n" + a + "\nbc"},
      {"a line feed starts the count again", a.left(n - 1) + "\n" + a, a.left(n - 1) + "\n" + a},
      {"an entity counts as one character", QString(n - 1, u'a') + "<b", QString(n - 1, u'a') + "&lt;\nb"},
      {"a surrogate pair at the bound stays whole", a.left(n - 1) + u"\U0001F600b"_s,
       a.left(n - 1) + u"\U0001F600\nb"_s},
      {"a colour span closes before the break's line", "\x1b[31m" + a + "\x1b[0mb",
       "<span style=\"color:" + red() + "\">" + a + "</span>\nb"},
      {"a link keeps its whole address", "https://x.org/" + a,
       "<a href=\"https://x.org/" + a + "\">https://x.org/" + a.left(n - 14) + "\n" + a.right(14) + "</a>"},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(renderScriptOutputHtml(test.output, "Mono").toStdString(), (kPre + test.body + "</pre>").toStdString());
  }
  // The notice is escaped like output and stands in italics on a line of its own before the text.
  EXPECT_EQ(renderScriptOutputHtml(u"x"_s, "Mono", {}, {}, u"Earlier <output> dropped"_s),
            kPre + "<i>Earlier &lt;output&gt; dropped</i>\nx</pre>");
}

} // namespace
