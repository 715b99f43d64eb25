// Running script commands through "Run script": the five output modes with real bash scripts (what
// the user then sees: toast, HUD, stored result, window), confirmation, argument values, the time
// limit of background runs (its timer fired by the test) and the console command line, which the
// simulated desktop records.
#include "server/scripts/script_process.h"
#include "server/scripts/views/script_executor_action.h"
#include "server/scripts/views/script_executor_view_host.h"

#include "tests/support/scripts/script_fixture.h"

#include "tests/support/core/raised_descriptor_limit.h"
#include "tests/support/log_capture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using namespace scripttest;
using testsupport::waitUntil;

// The id a script wrote to "<script>.child" of the process it left in the background.
qint64 childPid(const ScriptCommandFilePtr &file) {
  // An empty file gives 0, as std::stoll would throw on empty text. Callers assert a value above 0
  // before using it, because kill takes 0 to mean the caller's own process group.
  return testsupport::readFile(file->path().string() + ".child").empty()
             ? 0
             : std::stoll(testsupport::readFile(file->path().string() + ".child"));
}

// Runs the script through its action and waits until its background run (if any) has reported.
void runAndWait(ScriptFixture &bench, const ScriptCommandFilePtr &file, std::optional<ScriptOutputMode> mode = {}) {
  // Without a mode the action uses the one in the script's header. A given mode takes its place.
  ScriptExecutorAction action(file, mode);
  action.execute(&bench.context);
  // A failed ASSERT_TRUE returns from this helper only, so after a timeout the calling test still
  // goes on to its own checks.
  ASSERT_TRUE(waitUntil([] { return ScriptFixture::runningScripts().empty(); }));
  // The report of a finished process follows on the same turn; deletions on the next.
  testsupport::settle(std::chrono::milliseconds(20));
}

TEST(ScriptExecutorAction, TitleAndIcon) {
  ScriptFixture bench;
  const ScriptExecutorAction action(bench.script("a.sh", bashScript("A", {"mode compact"}, "true")));
  // The title names the command, not the script: the script here is titled "A".
  EXPECT_EQ(action.title(), "Run script");
  ASSERT_TRUE(action.icon());
  EXPECT_EQ(*action.icon(), defaultScriptIcon());
}

TEST(ScriptExecutorAction, BackgroundModesReportTheFirstLine) {
  struct Case {
    const char *name;
    const char *mode;
    const char *body;
    std::string toast;                  // "" for none
    std::vector<std::string> journal;   // what the window did
  };
  // A toast is written as its text, a space and its style. Success takes the first line of
  // standard output. Failure takes the last line with text from standard error, else the last such
  // line from standard output, else the mode's own wording. So "progress" on output with "first"
  // and "last reason" on error gives "last reason danger", with the trailing spaces and the blank
  // line dropped.
  const Case cases[] = {
      {"compact keeps the CR before the first LF", "compact", "printf 'done\\r\\nmore\\n'", "done\r success", {}},
      {"compact without output", "compact", "true", "Script executed success", {}},
      {"compact failure with a line", "compact", "echo oops; exit 2", "oops danger", {}},
      {"compact failure without output", "compact", "exit 1", "Script execution failed danger", {}},
      {"compact failure says what it wrote last to standard error", "compact",
       "echo progress; echo first >&2; printf 'last reason  \\n\\n' >&2; exit 1", "last reason danger", {}},
      {"compact failure without standard error: the last output line", "compact",
       "echo step one; echo step two; echo; exit 1", "step two danger", {}},
      {"compact failure: an unfinished last line counts", "compact", "printf 'half' >&2; exit 1", "half danger", {}},
      {"compact success keeps the first output line, whatever standard error says", "compact",
       "echo ok; echo more; echo warning >&2", "ok success", {}},
      {"silent success: the HUD closes the window", "silent", "echo Deployed", "", {"closed", "hud Deployed", "cleared"}},
      {"silent success without output", "silent", "true", "", {"closed", "hud Script executed", "cleared"}},
      {"silent failure", "silent", "exit 3", "Failed to execute script danger", {}},
      {"silent failure with a reason", "silent", "echo 'no network' >&2; exit 3", "no network danger", {}},
      {"inline failure", "inline", "exit 4", "Script exited with error code danger", {}},
      {"inline failure with a reason", "inline", "echo 'bad token' >&2; exit 4", "bad token danger", {}},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    ScriptFixture bench;
    const auto file = bench.script("run.sh", bashScript("Run", {std::string("mode ") + test.mode}, test.body));
    // Cleared so that only what the run itself does to the window is compared below.
    bench.journal.clear();
    runAndWait(bench, file);
    EXPECT_EQ(bench.toast(), test.toast);
    // The whole list is compared, so order counts: a silent success closes the window before it
    // shows the HUD. An empty list says that the window was left alone, as after each failure
    // here.
    EXPECT_EQ(bench.journal, test.journal);
  }
}

TEST(ScriptExecutorAction, AResultFromAHiddenLauncherBringsItBackWithTheScriptsTitle) {
  // Silent is left out because its success is reported in a HUD and needs no window.
  for (const char *mode : {"compact", "inline"}) {
    SCOPED_TRACE(mode);
    ScriptFixture bench;
    // Hiding the window is itself recorded in the journal, hence the clearing on the next line.
    bench.navigation->closeWindow();
    bench.journal.clear();
    runAndWait(bench, bench.script("w.sh", bashScript("Weather", {std::string("mode ") + mode}, "echo 18°C")));
    // The search text is set before the window is shown, so the launcher comes up with the script
    // already searched for.
    EXPECT_EQ(bench.journal, (std::vector<std::string>{"text Weather", "shown"}));
    EXPECT_EQ(bench.navigation->searchText(), "Weather");
  }
}

TEST(ScriptExecutorAction, InlineSuccessIsStoredAndAFailureKeepsTheOldResult) {
  ScriptFixture bench;
  const auto file = bench.script("tools/hi.sh", bashScript("Hi", {"mode inline"}, "echo abc"));
  // The store belongs to the bench's registry. File and store stay the same through both runs, so
  // each subtitle call shows what is stored at that moment.
  const ScriptMetadataStore *store = &bench.registry.scriptCommands()->metadataStore();
  EXPECT_EQ(file->subtitle(store), "No data");
  // The count is read twice: 1 after the successful run and still 1 after the failed one, so a
  // failure must not announce a new subtitle.
  QSignalSpy subtitles(bench.registry.rootItemManager(), &RootItemManager::subtitleChanged);

  runAndWait(bench, file);
  EXPECT_EQ(subtitles.count(), 1);
  EXPECT_EQ(bench.toast(), "");
  EXPECT_EQ(file->subtitle(store), "abc");
  const std::string stored = testsupport::readFile(core::dataDir() / "script-metadata.json");
  EXPECT_NE(stored.find(R"("tools.hi.sh":{"last_run_at":)"), std::string::npos) << stored;
  EXPECT_NE(stored.find(R"("output":"YWJj")"), std::string::npos) << stored;

  // The header is read again before the run: the script now fails.
  testsupport::writeFile(file->path(), bashScript("Hi", {"mode inline"}, "echo broken; exit 1"));
  runAndWait(bench, file);
  // The script writes nothing to standard error, so the toast falls back to the last line of its
  // output, "broken". That line is reported but not stored.
  EXPECT_EQ(bench.toast(), "broken danger");
  EXPECT_EQ(subtitles.count(), 1);
  EXPECT_EQ(file->subtitle(store), "abc");
  // The file is compared as a whole, so a failed run may not even change the stored time of the
  // last run.
  EXPECT_EQ(testsupport::readFile(core::dataDir() / "script-metadata.json"), stored);
}

TEST(ScriptExecutorAction, ABackgroundRunPastItsLimitIsKilledAndReportedOnce) {
  struct Case {
    const char *name;
    const char *body;
    std::string toast;
  };
  // Each leaves a process of its own in the background, which the kill ends too.
  const Case cases[] = {
      {"with a line printed before",
       "echo partial; sleep 300 & echo $! > \"$0.child\"; touch \"$0.ready\"; sleep 30", "partial danger"},
      {"without output", "sleep 300 & echo $! > \"$0.child\"; touch \"$0.ready\"; sleep 30",
       "Failed to execute script danger"},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    ScriptFixture bench;
    const auto file = bench.script("slow.sh", bashScript("Slow", {"mode silent"}, test.body));
    QSignalSpy toasts(bench.registry.toastService(), &ToastService::toastActivated);
    // The action is a temporary and is gone when this statement ends, while the script is still
    // running. The run must therefore not depend on it.
    ScriptExecutorAction(file).execute(&bench.context);
    ASSERT_TRUE(waitUntil([&] { return fs::exists(file->path().string() + ".ready"); }));

    const QList<ScriptProcess *> running = ScriptFixture::runningScripts();
    ASSERT_EQ(running.size(), 1);
    // The timer is found as a child of the process object, so this test breaks if the limit is
    // kept elsewhere or if a second timer is added before it.
    auto *limit = running.front()->findChild<QTimer *>();
    ASSERT_NE(limit, nullptr);
    EXPECT_EQ(limit->intervalAsDuration(), kBackgroundScriptTimeLimit);
    EXPECT_EQ(kBackgroundScriptTimeLimit, std::chrono::milliseconds(10000));
    EXPECT_TRUE(limit->isSingleShot());
    // Starting it again with 0 replaces the interval and fires it on the next turn of the event
    // loop, so the test need not wait ten seconds. The real interval is therefore checked first.
    limit->start(0);

    ASSERT_TRUE(waitUntil([] { return ScriptFixture::runningScripts().empty(); }));
    testsupport::settle(std::chrono::milliseconds(50));
    // Both the limit and the end of the killed process could lead to a report. Exactly one may
    // reach the user.
    EXPECT_EQ(toasts.count(), 1);
    EXPECT_EQ(bench.toast(), test.toast);
    // A silent run that is killed counts as a failure, so the window stays as it is. The streamed
    // front() is evaluated only when the check fails, which means only when the list has an entry.
    EXPECT_TRUE(bench.journal.empty()) << bench.journal.front();
    const qint64 child = childPid(file);
    ASSERT_GT(child, 0);
    // The child is a separate process started by the script. It ends only if the kill reaches the
    // script's whole group and not just the script.
    EXPECT_TRUE(waitUntil([&] { return processGone(child); })) << "what the script started still runs";
  }
}

// At shut-down every background run ends with what it started, and none reports any more: their
// callbacks use the context and services that go next.
TEST(ScriptExecutorAction, EndingTheBackgroundRunsAtShutDownEndsTheirGroupsAndReportsNothing) {
  // One run of each background mode, all going at the same time, so that ending them has to deal
  // with several processes in one call.
  ScriptFixture bench;
  std::vector<ScriptCommandFilePtr> files;
  for (const char *mode : {"silent", "compact", "inline"}) {
    files.push_back(bench.script(std::string(mode) + ".sh",
                                 bashScript(mode, {std::string("mode ") + mode},
                                            "sleep 300 & echo $! > \"$0.child\"; touch \"$0.ready\"; sleep 30")));
    ScriptExecutorAction(files.back()).execute(&bench.context);
  }
  // All three must have written their child's id before any id is collected below.
  for (const ScriptCommandFilePtr &file : files)
    ASSERT_TRUE(waitUntil([&] { return fs::exists(file->path().string() + ".ready"); }));
  std::vector<qint64> pids;
  // The ids are taken while the process objects exist, since ending the runs deletes them. With
  // the three children added, six processes are checked afterwards.
  for (ScriptProcess *process : ScriptFixture::runningScripts())
    pids.push_back(process->processId());
  ASSERT_EQ(pids.size(), 3u);
  for (const ScriptCommandFilePtr &file : files)
    pids.push_back(childPid(file));

  QSignalSpy toasts(bench.registry.toastService(), &ToastService::toastActivated);
  bench.journal.clear();
  // The result counts the scripts that were still running, not the processes that were ended: 3
  // here, although six go.
  EXPECT_EQ(endRunningScripts(), 3);
  // The objects hang directly below the application object and must be gone when the call returns.
  // Deletion left to a later turn of the event loop would fail here.
  EXPECT_TRUE(QCoreApplication::instance()->findChildren<ScriptProcess *>(Qt::FindDirectChildrenOnly).isEmpty());
  for (const qint64 pid : pids) {
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(waitUntil([&] { return processGone(pid); })) << pid;
  }
  // Gives a late report time to arrive. Without the pause, the two checks below could pass just
  // because they came too early.
  testsupport::settle(std::chrono::milliseconds(50));
  EXPECT_EQ(toasts.count(), 0);
  EXPECT_TRUE(bench.journal.empty()) << bench.journal.front();
  // Calling it again is allowed and finds nothing left to end.
  EXPECT_EQ(endRunningScripts(), 0);
}

// A script that starts something in the background and exits leaves its group behind: what it
// started is ended with the server all the same, and a group whose members are gone is let go.
TEST(ScriptExecutorAction, WhatAnEndedScriptLeftRunningIsEndedAtShutDown) {
  ScriptFixture bench;
  // The job's output goes to /dev/null, so it does not hold the script's output pipes open once
  // the script has exited.
  const auto file = bench.script("leave.sh", bashScript("silent", {"mode silent"},
                                                         "sleep 300 >/dev/null 2>&1 & echo $! > \"$0.child\"; exit 0"));
  runAndWait(bench, file);
  ASSERT_TRUE(ScriptFixture::runningScripts().empty());
  const qint64 child = childPid(file);
  ASSERT_GT(child, 0);
  // Proves that the job outlived its script. Had it ended by now, the check after
  // endRunningScripts would say nothing.
  ASSERT_FALSE(processGone(child)) << "the script's background job should still run before the end";

  EXPECT_EQ(endRunningScripts(), 0) << "no script runs; only what one left behind";
  EXPECT_TRUE(waitUntil([&] { return processGone(child); })) << "what the ended script started runs on";
  // Reached with a living child only when the wait above has failed. It keeps a sleep of 300
  // seconds from outliving the test.
  if (!processGone(child))
    ::kill(pid_t(child), SIGKILL);
}

TEST(ScriptExecutorAction, AScriptThatCannotStartReportsTheModesFailureOnce) {
  ScriptFixture bench;
  // The exec words name a program that does not exist.
  const auto file = bench.script("x.sh", "# @orvanta.schemaVersion 1\n# @orvanta.title X\n# @orvanta.mode compact\n"
                                         "# @orvanta.exec [\"/nonexistent/interpreter\"]\n");
  QSignalSpy toasts(bench.registry.toastService(), &ToastService::toastActivated);
  runAndWait(bench, file);
  // A failed start is reported once, with the same wording as a compact script that exits with an
  // error and prints nothing.
  EXPECT_EQ(toasts.count(), 1);
  EXPECT_EQ(bench.toast(), "Script execution failed danger");
}

TEST(ScriptExecutorAction, ConfirmationComesFirstAndADismissedAlertRunsNothing) {
  ScriptFixture bench;
  const auto file =
      bench.script("c.sh", bashScript("Wipe", {"mode compact", "needsConfirmation true"}, "touch \"$0.ran\"; echo wiped"));
  bench.journal.clear();
  ScriptExecutorAction(file).execute(&bench.context);
  // With confirmation asked for, execute returns after showing the alert and starts nothing. The
  // run hangs on the alert's answer.
  ASSERT_EQ(bench.journal, std::vector<std::string>{"alert"});
  ASSERT_TRUE(bench.alert);
  EXPECT_EQ(bench.alert->title(), "Are you sure?");
  EXPECT_EQ(bench.alert->message(), "This script needs confirmation to execute");
  EXPECT_TRUE(ScriptFixture::runningScripts().empty());

  bench.alert->cancel();
  // A script started by mistake needs a moment to show itself, so the checks wait before they look
  // for one.
  testsupport::settle(std::chrono::milliseconds(100));
  EXPECT_TRUE(ScriptFixture::runningScripts().empty());
  EXPECT_FALSE(fs::exists(file->path().string() + ".ran"));
  EXPECT_EQ(bench.toast(), "");

  // Confirmed, it runs, also when the action is gone by then.
  {
    ScriptExecutorAction action(file);
    action.execute(&bench.context);
  }
  bench.alert->confirm();
  // Waits for the toast, not for the list of running scripts to become empty, because an empty
  // list could also mean that the run had not begun.
  ASSERT_TRUE(waitUntil([&] { return bench.toast() == "wiped success"; }));
  EXPECT_TRUE(fs::exists(file->path().string() + ".ran"));
}

TEST(ScriptExecutorAction, ArgumentValuesReachTheScriptUpToTheDeclaredCount) {
  struct Case {
    const char *name;
    std::vector<std::string> declarations;
    std::string toast;
  };
  const std::string two = R"(argument1 {"type":"text","placeholder":"a"})";
  // Only argument2 asks for percent encoding: "two and/three" becomes "two%20and%2Fthree", while
  // "one" is passed as it is.
  const std::string second = R"(argument2 {"type":"text","placeholder":"b","percentEncoded":true})";
  // The script prints its argument count and its first two arguments. Three values are given in
  // both cases: with two declared the third is dropped and the count is 2, with none declared all
  // are dropped and the line is "0||".
  const Case cases[] = {
      {"two declared, three given", {two, second}, "2|one|two%20and%2Fthree success"},
      {"none declared", {}, "0|| success"},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    ScriptFixture bench;
    std::vector<std::string> header{"mode compact"};
    header.insert(header.end(), test.declarations.begin(), test.declarations.end());
    const auto file = bench.script("args.sh", bashScript("Args", header, "echo \"$#|$1|$2\""));
    std::vector<CommandArgument> arguments(3);
    for (int i = 0; i < 3; ++i)
      arguments[std::size_t(i)].name = QStringLiteral("argument%1").arg(i + 1);
    // The values are handed to the navigation, not to the action, which looks them up through the
    // context when it is executed.
    bench.navigation->createCompletion(arguments, {});
    bench.navigation->setCompletionValues(
        {{"argument1", "one"}, {"argument2", "two and/three"}, {"argument3", "extra"}});
    runAndWait(bench, file);
    EXPECT_EQ(bench.toast(), test.toast);
  }
}

TEST(ScriptExecutorAction, TerminalModeHandsTheConsoleAnEscapedCommandLine) {
  ScriptFixture bench;
  const auto file = bench.script(
      "deploy.sh", "#!/bin/bash\n# @orvanta.schemaVersion 1\n# @orvanta.title Deploy & echo x\n# @orvanta.mode terminal\n"
                   "# @orvanta.argument1 {\"type\":\"text\",\"placeholder\":\"target\"}\n");
  // The value holds a "|" that the console would read as a pipe if it arrived unescaped.
  bench.navigation->createCompletion({CommandArgument{.name = "argument1"}}, {});
  bench.navigation->setCompletionValues({{"argument1", "prod | rm"}});
  bench.journal.clear();
  ScriptExecutorAction(file).execute(&bench.context);

  const std::string path = file->path().string();
  const std::vector<win32sim::ShellExecution> executions = ScriptFixture::desktop().shellExecutions();
  // The launch is recorded before execute returns, so nothing is waited for. In its parameters
  // just one "&" is left unescaped, the one between the title command and the script's command.
  // The quotes around the argument carry a caret too, and /k keeps the console open after the
  // script.
  ASSERT_EQ(executions.size(), 1u);
  EXPECT_EQ(executions[0].verb, "open");
  EXPECT_EQ(executions[0].file, "cmd.exe");
  // The title stays text: its "&" reaches the console escaped, as does the argument's "|".
  EXPECT_EQ(executions[0].parameters, "/k title Deploy ^& echo x & /bin/bash " + path + " ^\"prod ^| rm^\"");
  // The header names no working folder, so none is passed on, and the field is unset, not an empty
  // text.
  EXPECT_EQ(executions[0].directory, std::nullopt);
  // The launcher closes and clears its search as after a silent success, but without a HUD, since
  // the console shows the output itself.
  EXPECT_EQ(bench.journal, (std::vector<std::string>{"closed", "cleared"}));
  EXPECT_EQ(bench.toast(), "");
}

TEST(ScriptExecutorAction, TerminalOptionsOfTheHeaderAndARefusedConsole) {
  ScriptFixture bench;
  const auto file = bench.script(
      "t.sh", "#!/bin/bash\n# @orvanta.schemaVersion 1\n# @orvanta.title Tail\n# @orvanta.mode terminal\n"
              "# @orvanta.currentDirectoryPath /var/log\n"
              "# @orvanta.terminal {\"hold\":false,\"title\":\"Logs\"}\n");
  ScriptExecutorAction(file).execute(&bench.context);
  const std::vector<win32sim::ShellExecution> executions = ScriptFixture::desktop().shellExecutions();
  ASSERT_EQ(executions.size(), 1u);
  // "hold":false turns /k into /c, so the console closes when the script ends, and the title in
  // the terminal options wins over the script's own title, "Tail".
  EXPECT_EQ(executions[0].parameters, "/c title Logs & /bin/bash " + file->path().string());
  EXPECT_EQ(executions[0].directory, "/var/log");

  // ShellExecute reports success with values above 32, so 0 stands for a refused launch.
  ScriptFixture::desktop().setShellExecuteResult("cmd.exe", 0);
  bench.journal.clear();
  ScriptExecutorAction(file).execute(&bench.context);
  EXPECT_EQ(bench.toast(), "Failed to execute script danger");
  // The window closes only after a launch that worked. A refused one leaves it open, so the toast
  // can be seen.
  EXPECT_TRUE(bench.journal.empty());
}

TEST(ScriptExecutorAction, FullOutputPushesTheOutputViewWithTheScriptsIcon) {
  ScriptFixture bench;
  // No mode is given here, and the script then opens the full output view.
  const auto file = bench.script("full.sh", bashScript("Full", {"icon 🚀"}, "echo hello"));
  ScriptExecutorAction(file).execute(&bench.context);
  // The view is on the stack as soon as execute returns, while the script may still be running,
  // hence the wait below before the output is read.
  auto *view = dynamic_cast<ScriptExecutorViewHost *>(bench.navigation->currentView());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(bench.navigation->currentViewState()->navigationIcon, file->icon());
  ASSERT_TRUE(waitUntil([&] { return !view->isRunning(); }));
  // The raw output keeps the line feed, unlike the single lines shown in toasts.
  EXPECT_EQ(view->rawOutput(), "hello\n");
}

TEST(ScriptExecutorAction, AHeaderThatNoLongerParsesRunsNothing) {
  ScriptFixture bench;
  const auto file = bench.script("gone.sh", bashScript("Gone", {"mode compact"}, "echo ran"));
  // The file object was parsed from a valid header and still holds it. Only the text on disk
  // changes, to schema version 2, so the error can come only from reading the header again at the
  // start of the run.
  testsupport::writeFile(file->path(), "#!/bin/bash\n# @raycast.schemaVersion 2\n# @raycast.title Gone\n");
  ScriptExecutorAction(file).execute(&bench.context);
  EXPECT_EQ(bench.toast(), "Failed to parse script: Invalid schema version, expected 1 danger");
  EXPECT_TRUE(ScriptFixture::runningScripts().empty());
}

TEST(ScriptExecutorAction, AnUnknownModeIsLoggedAndRunsNothing) {
  ScriptFixture bench;
  testsupport::LogCapture log;
  const auto file = bench.script("m.sh", bashScript("M", {}, "echo ran"));
  // The given mode takes the place of the header's, and 9 matches none of the modes, so no branch
  // may start the script.
  ScriptExecutorAction(file, ScriptOutputMode(9)).execute(&bench.context);
  EXPECT_TRUE(ScriptFixture::runningScripts().empty());
  const std::vector<std::string> warnings = log.texts(QtWarningMsg);
  EXPECT_TRUE(std::ranges::any_of(warnings, [](const std::string &line) {
    return line.find("script command has invalid mode 9") != std::string::npos;
  }));
  // The problem goes to the log alone; the user gets no toast.
  EXPECT_EQ(bench.toast(), "");
}

TEST(ScriptProcess, ProgramArgumentsAndWorkingFolder) {
  ScriptFixture bench;
  const auto plain = bench.script("dir/p.py", "#!/usr/bin/env python3\n# @raycast.schemaVersion 1\n# @raycast.title P\n");
  // The process is built but not started, as the constructor already sets program, arguments and
  // folder. The script declares no arguments, so the value "ignored" must not turn up in them.
  const ScriptProcess process(*plain, {"ignored"});
  EXPECT_EQ(process.program(), "/usr/bin/env");
  // The first line "#!/usr/bin/env python3" is split at the space: its first word becomes the
  // program, and the rest goes before the script's path.
  EXPECT_EQ(process.arguments(), (QStringList{"python3", QString::fromStdString(plain->path().string())}));
  // Without a folder in the header, a script works in the folder it lies in.
  EXPECT_EQ(process.workingDirectory(), QString::fromStdString((ScriptFixture::scriptsDir() / "dir").string()));

  const auto elsewhere = bench.script(
      "w.sh", bashScript("W", {"currentDirectoryPath /tmp", R"(argument1 {"type":"text","placeholder":"x"})"}, "pwd"));
  const ScriptProcess inTmp(*elsewhere, {"v"});
  EXPECT_EQ(inTmp.program(), "/bin/bash");
  // The path comes first and the values follow it, so that bash hands "v" to the script as $1.
  EXPECT_EQ(inTmp.arguments(), (QStringList{QString::fromStdString(elsewhere->path().string()), "v"}));
  EXPECT_EQ(inTmp.workingDirectory(), "/tmp");
}

// A script starts with the soft descriptor limit the server was started with, in a process group
// of its own as before.
TEST(ScriptProcess, AScriptStartsWithTheSoftDescriptorLimitTheServerWasStartedWithInItsOwnGroup) {
  testsupport::RaisedDescriptorLimit limits;
  // If both limits are equal, the script would print the same number whether or not the old limit
  // is restored, so the test could not tell the two apart.
  if (limits.raised() == limits.started())
    GTEST_SKIP() << "the hard descriptor limit leaves nothing to raise";
  ScriptFixture bench;
  // The script prints its soft limit, then its process group and its own id joined by a dash.
  // Field 5 of /proc/<pid>/stat is the process group, and $$ keeps naming the script's shell
  // inside $(...). A script in a group of its own prints the same number twice, such as 4321-4321.
  const auto file = bench.script("limit.sh", bashScript("Limit", {"mode compact"},
                                                        R"(echo "$(ulimit -S -n) $(cut -d' ' -f5 /proc/$$/stat)-$$")"));
  std::optional<QString> line;
  // The callback writes to a local variable, so the test must not go out of scope before the
  // callback has run. The wait below sees to that.
  runScriptInBackground(*file, {}, [&line](bool, const QString &first) { line = first; });
  ASSERT_TRUE(waitUntil([&] { return line.has_value(); }, testsupport::kBusyMachineLimit));
  const QStringList parts = line->split(u' ');
  ASSERT_EQ(parts.size(), 2) << line->toStdString();
  EXPECT_EQ(parts[0], QString::number(limits.started()));
  const QStringList group = parts[1].split(u'-');
  ASSERT_EQ(group.size(), 2) << line->toStdString();
  EXPECT_EQ(group[0], group[1]) << "the script leads a group of its own";
  // The report may come before the process object is gone, so the list is waited for as well
  // before the bench is torn down.
  ASSERT_TRUE(waitUntil([] { return ScriptFixture::runningScripts().empty(); }));
  testsupport::settle(std::chrono::milliseconds(20));
}

// A background run keeps at most kMaxResultLineBytes of a line, cut at a character's start,
// however much the script prints: what it reports is that bounded line.
TEST(ScriptProcess, ABackgroundRunKeepsABoundedLineOfAFloodOfOutput) {
  const QString as(kMaxResultLineBytes, u'a');
  struct Case {
    const char *name;
    const char *body;
    bool success;
    QString line;
  };
  // The bound applies to one line, not to the whole output: a short first line is reported in full
  // even with 20 MB behind it. In the failing case the cut line comes from standard error, and the
  // "ok" on standard output is passed over. Each character of the two-byte case takes two bytes in
  // UTF-8, so kMaxResultLineBytes / 2 whole ones fit.
  const Case cases[] = {
      {"a first line past the bound", "head -c 3000000 /dev/zero | tr '\\0' a; echo; echo second", true, as},
      {"20 MB without a line feed", "head -c 20000000 /dev/zero | tr '\\0' a", true, as},
      {"a short first line before a flood", "echo short; head -c 20000000 /dev/zero | tr '\\0' a", true, "short"},
      {"a two-byte character across the bound stays whole",
       "for ((i = 0; i < 700; i++)); do printf '\\xc3\\xa9'; done", true,
       QString(kMaxResultLineBytes / 2, QChar(0xe9))},
      {"a failure's last line past the bound", "echo ok; head -c 3000000 /dev/zero | tr '\\0' a >&2; exit 1", false,
       as},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    ScriptFixture bench;
    const auto file = bench.script("flood.sh", bashScript("Flood", {"mode compact"}, test.body));
    std::optional<std::pair<bool, QString>> outcome;
    runScriptInBackground(*file, {}, [&outcome](bool success, const QString &line) { outcome.emplace(success, line); });
    // The wait is much longer than elsewhere, as up to 20 MB have to pass through the pipe before
    // the script can end.
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }, std::chrono::seconds(60)));
    EXPECT_EQ(outcome->first, test.success);
    // The sizes are compared on their own first, as two numbers say more in a failure message than
    // two very long lines.
    EXPECT_EQ(outcome->second.size(), test.line.size());
    EXPECT_EQ(outcome->second, test.line);
    ASSERT_TRUE(waitUntil([] { return ScriptFixture::runningScripts().empty(); }));
    testsupport::settle(std::chrono::milliseconds(20));
  }
}

} // namespace
