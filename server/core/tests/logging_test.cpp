/*
 * Checks the exact text that log lines get on the console and in the file, and when the file
 * rotates. Most tests drive a sink of their own, with a string stream as console and a path in a
 * temporary profile, and compare what was written. The handler tests instead send Qt messages
 * through the process-wide handler, which they have to install first. The fatal message ends its
 * process, so it runs as a death test.
 */
#include "server/core/logging.h"

#include "tests/support/temp_profile.h"
#include "tests/support/test_files.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using testsupport::readFile;

// The order of the members matters: the path comes from the profile, and the sink is given the
// console stream, so both must be built before what uses them.
class LogSinkTest : public testing::Test {
protected:
  testsupport::TempProfile profile;
  fs::path logPath = fs::path(profile.localAppData().toStdString()) / "orvanta" / "state" / "orvanta.log";
  std::ostringstream console;
  core::LogSink sink{console};
};

TEST_F(LogSinkTest, LineFormatOnConsoleAndInFile) {
  sink.openFile(logPath); // creates the missing folders
  // The arguments are tag, level, time, message and place. An empty place leaves out the
  // parentheses, as the two expected lines show.
  sink.writeLine("O", core::logLevelStyle(QtWarningMsg), "2026-12-16T21:40:00", "disk almost full", "");
  sink.writeLine("E", core::logLevelStyle(QtCriticalMsg), "2026-12-16T21:40:01", "boom", "runner.cpp:42");
  const std::string expected = "[O] 2026-12-16T21:40:00 warn  - disk almost full\n"
                               "[E] 2026-12-16T21:40:01 error - boom (runner.cpp:42)\n";
  EXPECT_EQ(readFile(logPath), expected);
  // A console that is no terminal gets the same text without escape sequences.
  EXPECT_EQ(console.str(), expected);
}

TEST_F(LogSinkTest, WithoutFileOnlyTheConsole) {
  // Folders cannot be created under /proc, so opening fails. The sink must carry on with the
  // console alone.
  sink.openFile("/proc/no-such-folder/orvanta.log");
  sink.writeLine("O", core::logLevelStyle(QtInfoMsg), "t", "still here", "");
  EXPECT_EQ(console.str(), "[O] t info  - still here\n");
}

TEST_F(LogSinkTest, LevelTexts) {
  // QtMsgType(7) names no level yet lies inside the enumeration's range (0 to 7), where a value
  // outside it would be undefined.
  const std::pair<QtMsgType, core::LogLevelStyle> cases[] = {
      {QtDebugMsg, {36, "debug"}},    {QtInfoMsg, {32, "info "}},  {QtWarningMsg, {33, "warn "}},
      {QtCriticalMsg, {31, "error"}}, {QtFatalMsg, {35, "FATAL"}}, {QtMsgType(7), {39, ""}},
  };
  // The named levels are padded to five characters, which keeps the messages in one column.
  for (const auto &[type, style] : cases)
    EXPECT_EQ(core::logLevelStyle(type), style) << type;
}

TEST_F(LogSinkTest, ExternalLinesMapTheirLevelWords) {
  // Words are matched exactly: "Error" with a capital counts as unknown and becomes info. "debug"
  // is dropped while "trace" is written as debug. The text is trimmed, and a blank one is dropped.
  const struct {
    const char *word;
    const char *text;
    const char *written; // level and text as written, or nullptr when dropped
  } cases[] = {
      {"debug", "noisy", nullptr},
      {"info", "   ", nullptr},
      {"trace", "tracing", "debug - tracing"},
      {"error", "bad", "error - bad"},
      {"fatal", "worse", "error - worse"},
      {"warn", "hm", "warn  - hm"},
      {"warning", "hmm", "warn  - hmm"},
      {"info", "  padded\t", "info  - padded"},
      {"Error", "capital", "info  - capital"},
      {"", "no level", "info  - no level"},
      {"verbose", "other", "info  - other"},
  };
  for (const auto &c : cases) {
    // Empties the stream so that each case sees only its own line.
    console.str({});
    sink.writeExternalLine("E", c.word, c.text);
    if (!c.written) {
      EXPECT_EQ(console.str(), "") << c.word;
      continue;
    }
    // The sink stamps these lines with the current time, so only its shape is checked and the rest
    // is captured for comparison.
    const QRegularExpression line(QStringLiteral("^\\[E\\] \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d (.*)\n$"));
    const auto match = line.match(QString::fromStdString(console.str()));
    ASSERT_TRUE(match.hasMatch()) << console.str();
    EXPECT_EQ(match.captured(1).toStdString(), c.written);
  }
}

TEST_F(LogSinkTest, RotatesAfterTheLineThatReachesTheLimit) {
  fs::create_directories(logPath.parent_path());
  // The file is filled to the limit less 16, so this line brings it to exactly the limit, and
  // reaching it is enough to rotate.
  const std::string line = "[O] t info  - x\n"; // 16 bytes
  // Leave room for exactly one more line before the limit.
  std::ofstream(logPath, std::ios::binary) << std::string(core::kLogRotateBytes - line.size(), '.');
  sink.openFile(logPath);
  sink.writeLine("O", core::logLevelStyle(QtInfoMsg), "t", "x", "");
  // Rotation comes right after the write: the full file, with the new line at its end, is now
  // ".1", and the log starts empty.
  EXPECT_EQ(fs::file_size(logPath), 0u);
  const std::string rotated = readFile(fs::path(logPath) += ".1");
  EXPECT_EQ(rotated.size(), core::kLogRotateBytes);
  EXPECT_TRUE(rotated.ends_with(line));
  sink.writeLine("O", core::logLevelStyle(QtInfoMsg), "t", "y", "");
  EXPECT_EQ(readFile(logPath), "[O] t info  - y\n");
}

TEST_F(LogSinkTest, InheritedOversizedFileRotatesAfterTheFirstLine) {
  fs::create_directories(logPath.parent_path());
  std::ofstream(logPath, std::ios::binary) << std::string(6 * 1024 * 1024, '.');
  // A ".1" left from before must not stop the rotation.
  std::ofstream(fs::path(logPath) += ".1") << "older rotation";
  sink.openFile(logPath);
  // Opening alone does not rotate: the first line still goes to the end of the old file and then
  // moves with it.
  sink.writeLine("O", core::logLevelStyle(QtInfoMsg), "t", "first", "");
  EXPECT_EQ(fs::file_size(logPath), 0u);
  EXPECT_TRUE(readFile(fs::path(logPath) += ".1").ends_with("[O] t info  - first\n"));
}

// Qt's messages through the installed handler, into the process-wide sink.
TEST(LogHandlerTest, QtMessagesBecomeLines) {
  testsupport::TempProfile profile;
  const fs::path logPath = fs::path(profile.root().toStdString()) / "handler.log";
  core::installLogHandler();
  core::openLogFile(logPath);
  qWarning("careful");
  qCritical("broken");
  // Built by hand because whether qWarning records a place depends on how the code is built. Only
  // the file name is written, without its folders.
  const QMessageLogContext context("src/core/some_file.cpp", 12, "f", "orvanta.test");
  core::logMessageHandler(QtInfoMsg, context, QStringLiteral("with location"));
  // Puts Qt's default handler back before the checks, so that later messages do not reach this log
  // file.
  qInstallMessageHandler(nullptr);

  const QString text = QString::fromStdString(readFile(logPath));
  const QRegularExpression lines(QStringLiteral("^\\[O\\] \\S+ warn  - careful\n"
                                                "\\[O\\] \\S+ error - broken\n"
                                                "\\[O\\] \\S+ info  - with location \\(some_file.cpp:12\\)\n$"));
  EXPECT_TRUE(lines.match(text).hasMatch()) << text.toStdString();
}

TEST(LogHandlerDeathTest, FatalIsWrittenThenAborts) {
  // Runs the test binary anew for the child instead of only forking, which matters when threads
  // are already running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The pattern is matched against the child's standard error, so the line must be written there
  // before the process ends.
  EXPECT_DEATH(
      {
        core::installLogHandler();
        qFatal("cannot go on");
      },
      "\\[O\\] [^ ]+ FATAL - cannot go on\n$");
}

} // namespace
