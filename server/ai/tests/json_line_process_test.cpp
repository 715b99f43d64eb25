// AI::JsonLineProcess with a real child (tests/support/line_child.cpp) in a private profile: how
// output is cut into lines, what `exited` says for each way a child ends, the stop of a child that
// ignores its closed input (the kill timer read and fired by the test), the cap on an unfinished
// line; and the search folders, PATH and executable lookup for agent programs.
#include "server/ai/json_line_process.h"

#include "server/core/directories.h"
#include "server/core/text_utils.h"
#include "tests/support/core/raised_descriptor_limit.h"
#include "tests/support/program_runner.h"
#include "tests/support/scoped_state.h"
#include "tests/support/temp_profile.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

namespace {

QString childPath() { return testsupport::programPath(QStringLiteral("orvanta-test-line-child")); }

// A child with these steps and what it reported.
struct ChildRun {
  explicit ChildRun(const QStringList &steps, const QString &program = childPath())
      : process(new AI::JsonLineProcess(program, steps)) {
    QObject::connect(process, &AI::JsonLineProcess::lineReceived, [this](const std::string &line) { lines.push_back(line); });
    QObject::connect(process, &AI::JsonLineProcess::exited, [this](const AI::ProcessEnd &end) {
      ends.push_back(end);
      reasons.push_back(end.sentence());
    });
  }
  ~ChildRun() { delete process.data(); }

  bool exited() { return testsupport::waitUntil([this] { return !reasons.empty(); }); }

  QPointer<AI::JsonLineProcess> process;
  std::vector<std::string> lines;
  std::vector<AI::ProcessEnd> ends;
  std::vector<std::string> reasons; // the ends' sentences
};

std::string letters(std::size_t from, std::size_t count) {
  std::string text;
  for (std::size_t n = from; n < from + count; ++n)
    text += char('a' + n % 26);
  return text;
}

class JsonLineProcessTest : public ::testing::Test {
protected:
  testsupport::TempProfile profile;
};

TEST_F(JsonLineProcessTest, OutputIsCutIntoTrimmedLinesAndAnUnfinishedLineWaitsForItsEnd) {
  ChildRun run({"out:a\\r\\n\\r\\nb", "waitline", "out:\\n", "waitline", "out:  {\"id\":1}\\t\\n", "exit:0"});
  run.process->start();
  ASSERT_TRUE(testsupport::waitUntil([&] { return !run.lines.empty(); }));
  testsupport::settle(std::chrono::milliseconds(100));
  EXPECT_EQ(run.lines, std::vector<std::string>{"a"}) << "the blank line is skipped and b has no end yet";

  run.process->writeLine("next");
  ASSERT_TRUE(testsupport::waitUntil([&] { return run.lines.size() == 2; }));
  EXPECT_EQ(run.lines[1], "b");
  run.process->writeLine("next");
  ASSERT_TRUE(run.exited());
  EXPECT_EQ(run.lines, (std::vector<std::string>{"a", "b", "{\"id\":1}"}));
  EXPECT_EQ(run.reasons, std::vector<std::string>{"The process exited with code 0."});
}

// How it ended, and the last whole lines of its error output, readable: a log line cut at the
// front of the kept tail is not told, nor blank lines, nor what would steer a terminal.
TEST_F(JsonLineProcessTest, ExitsSayHowAndKeepTheLastWholeLinesOfTheErrors) {
  using Way = AI::ProcessEnd::Way;
  const QString log = QStringLiteral("[debug] sessionId=s1 phase=settings durationMs=27 ") + QString(40, 'x') + "\\n";
  // 40 lines of a log, then two lines of 39 bytes together: of the log the lines that fit whole
  // before them.
  const std::string logLine = log.chopped(2).toStdString();
  std::vector<std::string> loggedThenFailed((AI::JsonLineProcess::kErrorTailBytes - 39) / (logLine.size() + 1), logLine);
  loggedThenFailed.insert(loggedThenFailed.end(), {"Error: settings failed", "at last"});
  struct Case {
    QStringList steps;
    Way way;
    int code;
    std::string sentence;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases{
      {{"exit:3"}, Way::Exited, 3, "The process exited with code 3.", {}},
      {{}, Way::Exited, 0, "The process exited with code 0.", {}},
      {{"crash"}, Way::Crashed, SIGABRT, "The process was killed by signal 6 (SIGABRT).", {}},
      // One line of 5000 bytes, its start gone: no whole line.
      {{"err:5000", "crash"}, Way::Crashed, SIGABRT, "The process was killed by signal 6 (SIGABRT).", {}},
      {{"errtext:loading\\n\\nagent: no credentials found\\r\\n  \\n", "exit:4"}, Way::Exited, 4,
       "The process exited with code 4.", {"loading", "agent: no credentials found"}},
      {{"errtext:" + log.repeated(40), "errtext:\x1b[31mError:\x1b[0m settings\\tfailed\\n", "errtext:at last"},
       Way::Crashed, SIGABRT, "The process was killed by signal 6 (SIGABRT).",
       loggedThenFailed},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.steps.join(' ').left(200).toStdString());
    QStringList steps = test.steps;
    if (test.way == Way::Crashed && !steps.contains("crash"))
      steps.append("crash");
    ChildRun run(steps);
    run.process->start();
    ASSERT_TRUE(run.exited());
    ASSERT_EQ(run.ends.size(), 1u);
    EXPECT_EQ(run.ends[0].way, test.way);
    EXPECT_EQ(run.ends[0].code, test.code);
    EXPECT_EQ(run.reasons[0], test.sentence);
    EXPECT_EQ(run.ends[0].errorLines, test.lines);
    EXPECT_LE(run.ends[0].errorTail.size(), AI::JsonLineProcess::kErrorTailBytes);
  }

  ChildRun missing({}, QStringLiteral("/nonexistent/agent"));
  missing.process->start();
  ASSERT_TRUE(missing.exited());
  ASSERT_EQ(missing.reasons.size(), 1u);
  EXPECT_EQ(missing.ends[0].way, Way::FailedToStart);
  EXPECT_TRUE(missing.reasons[0].starts_with("Could not start /nonexistent/agent: ")) << missing.reasons[0];
}

// A child whose output ends while it runs on has ended, told once the grace time for an exit has
// passed; an exit within it is told instead. Stopped, it is killed as any child is.
TEST_F(JsonLineProcessTest, AnOutputThatEndsWhileTheChildRunsIsItsEnd) {
  {
    ChildRun run({"out:last\\n", "errtext:closing\\n", "closeout", "ignore-eof"});
    run.process->start();
    ASSERT_TRUE(run.exited());
    EXPECT_EQ(run.lines, std::vector<std::string>{"last"});
    ASSERT_EQ(run.ends.size(), 1u);
    EXPECT_EQ(run.ends[0].way, AI::ProcessEnd::Way::OutputClosed);
    EXPECT_EQ(run.reasons[0], "The process closed its output while it still ran.");
    EXPECT_EQ(run.ends[0].errorLines, std::vector<std::string>{"closing"});
    auto *grace = run.process->findChild<QTimer *>(QStringLiteral("outputEndTimer"));
    ASSERT_NE(grace, nullptr);
    EXPECT_LE(grace->interval(), 1000) << "told promptly";
    run.process->shutdown();
    auto *killTimer = run.process->findChild<QTimer *>(QStringLiteral("killTimer"));
    ASSERT_NE(killTimer, nullptr);
    killTimer->stop();
    ASSERT_TRUE(QMetaObject::invokeMethod(killTimer, "timeout"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return run.process.isNull(); }));
    EXPECT_EQ(run.ends.size(), 1u);
  }
  {
    ChildRun run({"closeout", "waitline", "exit:7"});
    run.process->start();
    QTimer *grace = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] {
      grace = run.process->findChild<QTimer *>(QStringLiteral("outputEndTimer"));
      return grace && grace->isActive();
    }));
    grace->stop(); // the exit comes within the grace time, however long it takes
    run.process->writeLine("go");
    ASSERT_TRUE(run.exited());
    EXPECT_EQ(run.reasons, std::vector<std::string>{"The process exited with code 7."});
  }
}

// An end seen while what the child left running still holds its output (a wrapper's tee with the
// agent's last line on its way): what it passes on comes first, up to the output's end or, when
// it holds the output on, the drain's limit (fired by the test).
TEST_F(JsonLineProcessTest, AnEndWaitsForTheOutputWhatTheChildLeftRunningPassesOn) {
  for (const bool holdsOn : {false, true}) {
    SCOPED_TRACE(holdsOn ? "the output held on" : "the output closed after the line");
    const QString go = profile.root() + "/go";
    const QString pidFile = profile.root() + "/pid";
    QFile::remove(go);
    // The grandchild writes its line once the test says so, after its parent exited.
    const QString grandchild = QStringLiteral("echo $$ > \"$1\"; while [ ! -e \"$0\" ]; do sleep 0.02; done; "
                                              "echo late; %1")
                                   .arg(holdsOn ? QStringLiteral("exec sleep 60") : QString());
    ChildRun run({QStringLiteral("-c"), QStringLiteral("sh -c '%1' \"$0\" \"$1\" & exit 3").arg(grandchild), go, pidFile},
                 QStringLiteral("/bin/sh"));
    run.process->start();
    QTimer *drain = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] {
      drain = run.process->findChild<QTimer *>(QStringLiteral("exitDrainTimer"));
      return drain && drain->isActive();
    })) << "the exit was told before the output still open: " << testing::PrintToString(run.reasons);
    EXPECT_LE(drain->interval(), 1000) << "told promptly";
    drain->stop(); // the line comes within the limit, however long it takes
    EXPECT_TRUE(run.reasons.empty());
    QFile(go).open(QIODevice::WriteOnly);
    if (holdsOn) {
      ASSERT_TRUE(testsupport::waitUntil([&] { return !run.lines.empty(); }));
      EXPECT_TRUE(run.reasons.empty());
      ASSERT_TRUE(QMetaObject::invokeMethod(drain, "timeout"));
    }
    ASSERT_TRUE(run.exited());
    EXPECT_EQ(run.lines, std::vector<std::string>{"late"});
    EXPECT_EQ(run.reasons, std::vector<std::string>{"The process exited with code 3."});
    QFile pid(pidFile);
    if (holdsOn && pid.open(QIODevice::ReadOnly))
      ::kill(pid_t(pid.readAll().trimmed().toLongLong()), SIGKILL);
  }
}

TEST_F(JsonLineProcessTest, RunsInTheAgentFolderWithTheEnvironmentItWasGiven) {
  testsupport::ScopedVariable secret("ORVANTA_TEST_SECRET", QStringLiteral("s3"));
  testsupport::ScopedVariable kept("ORVANTA_TEST_KEPT", QStringLiteral("k"));
  ChildRun run({"cwd", "env:ORVANTA_TEST_SECRET", "env:ORVANTA_TEST_KEPT", "echo"});
  run.process->unsetEnvironmentVariable(QStringLiteral("ORVANTA_TEST_SECRET"));
  run.process->start();
  run.process->writeLine(R"({"jsonrpc":"2.0","id":1,"method":"initialize"})");
  ASSERT_TRUE(testsupport::waitUntil([&] { return run.lines.size() == 4; }));
  EXPECT_EQ(QDir(QString::fromStdString(run.lines[0])).canonicalPath(),
            QDir(core::pathText(core::cacheDir() / "ai-cli")).canonicalPath());
  EXPECT_EQ(run.lines[1], "ORVANTA_TEST_SECRET unset");
  EXPECT_EQ(run.lines[2], "ORVANTA_TEST_KEPT=k");
  EXPECT_EQ(run.lines[3], R"({"jsonrpc":"2.0","id":1,"method":"initialize"})");
}

// The server raised its own descriptor limit; an agent starts with the one the server was
// started with, and its output still comes through the pipe its modifier hands it.
TEST_F(JsonLineProcessTest, AnAgentStartsWithTheSoftDescriptorLimitTheServerWasStartedWith) {
  testsupport::RaisedDescriptorLimit limits;
  if (limits.raised() == limits.started())
    GTEST_SKIP() << "the hard descriptor limit leaves nothing to raise";
  ChildRun run({"nofile"});
  run.process->start();
  ASSERT_TRUE(run.exited());
  EXPECT_EQ(run.lines, std::vector<std::string>{"nofile " + std::to_string(limits.started())});
}

TEST_F(JsonLineProcessTest, ShutdownKillsAChildThatIgnoresItsClosedInputAfterTheGraceTime) {
  QObject parent;
  ChildRun run({"out:ready\\n", "ignore-eof"});
  run.process->setParent(&parent);
  run.process->start();
  ASSERT_TRUE(testsupport::waitUntil([&] { return !run.lines.empty(); }));
  run.process->shutdown();
  EXPECT_EQ(run.process->parent(), QCoreApplication::instance()) << "the application's from here on";
  auto *killTimer = run.process->findChild<QTimer *>(QStringLiteral("killTimer"));
  ASSERT_NE(killTimer, nullptr);
  EXPECT_TRUE(killTimer->isActive());
  EXPECT_TRUE(killTimer->isSingleShot());
  EXPECT_EQ(killTimer->interval(), 3000);
  testsupport::settle(std::chrono::milliseconds(100));
  ASSERT_FALSE(run.process.isNull()) << "the child is still running";
  run.process->shutdown(); // a second call changes nothing

  killTimer->stop();
  ASSERT_TRUE(QMetaObject::invokeMethod(killTimer, "timeout"));
  ASSERT_TRUE(testsupport::waitUntil([&] { return run.process.isNull(); }));
  EXPECT_TRUE(run.reasons.empty()) << "a stopped child reports nothing";
}

TEST_F(JsonLineProcessTest, ShutdownOfAChildThatEndsWithItsInputDeletesItQuietly) {
  ChildRun run({"echo"});
  run.process->start();
  run.process->writeLine("one");
  ASSERT_TRUE(testsupport::waitUntil([&] { return !run.lines.empty(); }));
  run.process->shutdown();
  ASSERT_TRUE(testsupport::waitUntil([&] { return run.process.isNull(); }));
  EXPECT_TRUE(run.reasons.empty());

  ChildRun never({"echo"});
  never.process->shutdown(); // never started: deleted at once, on the next turn
  ASSERT_TRUE(testsupport::waitUntil([&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return never.process.isNull();
  }));
}

// Also a line just past the bound whose end comes in the read that crosses it, however the pipe
// cut the bytes.
TEST_F(JsonLineProcessTest, ALineLongerThan16MiBEndsTheChild) {
  for (const QString &length : {QString::number(17 * 1024 * 1024), QString::number(16 * 1024 * 1024 + 1)}) {
    SCOPED_TRACE(length.toStdString());
    ChildRun run({"out:first\\n", "bigline:" + length, "out:\\nafter\\n", "sleep:60000"});
    run.process->start();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !run.reasons.empty(); }, std::chrono::seconds(30)));
    EXPECT_EQ(run.lines, std::vector<std::string>{"first"});
    EXPECT_EQ(run.reasons, std::vector<std::string>{"The process wrote a line longer than 16 MiB."});
  }
}

// Paused, the output stays in the pipe: the child waits in its writes and never reaches the step
// after them, while its error output is read on, so writing more errors than a pipe holds does
// not block it; resumed, every line comes in order, then the exit. An exit that comes while the
// reader is paused waits for the lines the child left before it.
TEST_F(JsonLineProcessTest, APausedReaderHoldsTheChildBackButNotItsErrorsAndItsExitWaitsForItsLines) {
  const QString erred = profile.root() + "/erred";
  const QString written = profile.root() + "/written";
  const auto exists = [](const QString &path) { return QFileInfo::exists(path); };
  {
    ChildRun run({"out:first\\n", "err:100000", "touch:" + erred, "lines:64:4096", "touch:" + written});
    QObject::connect(run.process, &AI::JsonLineProcess::lineReceived, run.process, [&run](const std::string &line) {
      if (line == "first")
        run.process->pauseReading();
    });
    run.process->start();
    ASSERT_TRUE(testsupport::waitUntil([&] { return exists(erred); })) << "held by its error output";
    testsupport::settle(std::chrono::milliseconds(200));
    EXPECT_EQ(run.lines, std::vector<std::string>{"first"});
    EXPECT_FALSE(exists(written)) << "256 KiB of lines went past a paused reader";
    EXPECT_TRUE(run.reasons.empty());

    run.process->resumeReading();
    EXPECT_EQ(run.lines.size(), 1u) << "resumed from a later turn";
    ASSERT_TRUE(run.exited());
    ASSERT_EQ(run.lines.size(), 65u);
    EXPECT_EQ(run.lines[1].substr(0, 2), "0 ");
    EXPECT_EQ(run.lines[64].size(), 4095u);
    EXPECT_TRUE(run.lines[64].starts_with("63 "));
    EXPECT_TRUE(exists(written));
    EXPECT_EQ(run.reasons, std::vector<std::string>{"The process exited with code 0."});
    ASSERT_EQ(run.ends.size(), 1u);
    EXPECT_EQ(run.ends[0].errorTail, letters(100000 - 2048, 2048));
  }
  {
    const QString ended = profile.root() + "/ended";
    ChildRun run({"out:a\\n", "waitline", "out:b\\nc\\n", "touch:" + ended, "exit:3"});
    run.process->start();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !run.lines.empty(); }));
    run.process->pauseReading();
    run.process->writeLine("go");
    ASSERT_TRUE(testsupport::waitUntil([&] { return exists(ended); }));
    testsupport::settle(std::chrono::milliseconds(200));
    EXPECT_EQ(run.lines, std::vector<std::string>{"a"});
    EXPECT_TRUE(run.reasons.empty()) << "the exit came before the lines it left";
    run.process->resumeReading();
    ASSERT_TRUE(run.exited());
    EXPECT_EQ(run.lines, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(run.reasons, std::vector<std::string>{"The process exited with code 3."});
  }
}

// --- where agent programs are looked for ---

void makeFile(const QString &path, bool executable) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("#!/bin/sh\n");
  file.close();
  QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
  if (executable)
    permissions |= QFile::ExeOwner;
  file.setPermissions(permissions);
}

TEST_F(JsonLineProcessTest, SearchDirectoriesTakeTheNvmVersionFirstByName) {
  const QString home = QDir::homePath();
  testsupport::ScopedVariable appData("APPDATA", QStringLiteral("/appdata"));
  QStringList directories = AI::agentSearchDirectories();
  ASSERT_EQ(directories.size(), 9) << "no nvm folder";
  EXPECT_EQ(directories[0], home + "/.local/bin");
  EXPECT_EQ(directories[7], home + "/.local/share/fnm/aliases/default/bin");
  EXPECT_EQ(directories[8], "/appdata/npm");

  // Text order, not version order: "v9" comes after "v18".
  QDir().mkpath(home + "/.nvm/versions/node/v18.20.0");
  QDir().mkpath(home + "/.nvm/versions/node/v9.11.2");
  directories = AI::agentSearchDirectories();
  ASSERT_EQ(directories.size(), 10);
  EXPECT_EQ(directories[9], home + "/.nvm/versions/node/v9.11.2/bin");
}

TEST_F(JsonLineProcessTest, PathGainsExistingAgentFoldersOnceAndTheProgramsFolderFirst) {
  const QString home = QDir::homePath();
  QDir().mkpath(home + "/.local/bin");
  QDir().mkpath(home + "/.bun/bin");
  testsupport::ScopedVariable path("PATH", "/usr/bin:" + home + "/.local/bin::/bin");
  const QProcessEnvironment environment = AI::agentEnvironment(QStringLiteral("/opt/agents/claude"));
  EXPECT_EQ(environment.value("PATH"), "/opt/agents:/usr/bin:" + home + "/.local/bin:/bin:" + home + "/.bun/bin");
  EXPECT_EQ(AI::agentEnvironment({}).value("PATH"), "/usr/bin:" + home + "/.local/bin:/bin:" + home + "/.bun/bin");
}

TEST_F(JsonLineProcessTest, FindAgentExecutable) {
  const QString home = QDir::homePath();
  makeFile(home + "/tools/agent", true);
  makeFile(home + "/tools/notes.txt", false);
  makeFile(home + "/.bun/bin/bunagent", true);
  testsupport::ScopedVariable path("PATH", QStringLiteral("/usr/bin:/bin"));

  EXPECT_EQ(AI::findAgentExecutable("~/tools/agent", {}), home + "/tools/agent");
  EXPECT_EQ(AI::findAgentExecutable(home + "/tools/agent", {}), home + "/tools/agent");
  EXPECT_EQ(AI::findAgentExecutable("~/tools", {}), std::nullopt) << "a folder";
  EXPECT_EQ(AI::findAgentExecutable("~/tools/notes.txt", {}), std::nullopt) << "not executable";
  EXPECT_EQ(AI::findAgentExecutable("~/tools/missing", {}), std::nullopt);
  EXPECT_EQ(AI::findAgentExecutable("~/tools/agent", QStringLiteral("sh")), home + "/tools/agent")
      << "an explicit path is not searched for";

  EXPECT_EQ(AI::findAgentExecutable({}, QStringLiteral("bunagent")), home + "/.bun/bin/bunagent");
  EXPECT_EQ(AI::findAgentExecutable({}, QStringLiteral("sh")), QStandardPaths::findExecutable("sh"));
  EXPECT_EQ(AI::findAgentExecutable({}, QStringLiteral("no-such-agent")), std::nullopt);
}

} // namespace
