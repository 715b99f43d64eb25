// Commands that answer without a server: version, config default, templates, script check, logs.
#include "clients/cli/tests/cli_runner.h"
#include "clients/cli/script_commands.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

namespace {

using clitest::runOrvanta;

// Each test runs the orvanta program in a temporary profile of its own and compares exit code,
// stdout and stderr with the exact texts expected, so a changed word in a message fails here. Two
// functions of script_commands.h are also called in process, for input and language cases the
// command runs here do not cover. Files a command reads are written first, and have to be closed
// before the child opens them. The follow test drives its own QProcess, because it has to change
// the log while the command is still running.
class LocalCommandsTest : public ::testing::Test {
protected:
  // The QFile closes as the function returns, so the content is on disk before a child process
  // reads it. EXPECT is used because ASSERT needs a function returning void.
  QString write(const QString &name, const QByteArray &content) {
    const QString path = QDir(profile.root()).filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
  }

  testsupport::TempProfile profile;
};

TEST_F(LocalCommandsTest, VersionPrintsThreeLines) {
  const auto run = runOrvanta(profile, {"version"});
  EXPECT_EQ(run.exitCode, 0);
  // regex_match has to cover the whole output and a dot matches no newline, so a fourth line or a
  // missing last newline fails. The commit is nine lowercase hex digits or the word unknown.
  EXPECT_TRUE(std::regex_match(run.out, std::regex("Version v[0-9]+\\.[0-9]+\\.[0-9]+ \\(commit ([0-9a-f]{9}|unknown)\\)\n"
                                                   "Build: .+ - .+\nProvenance: .+\n")))
      << run.out;
}

TEST_F(LocalCommandsTest, DefaultConfigIsTheServersFileByteForByte) {
  QFile file(QStringLiteral(ORVANTA_SOURCE_DIR "/server/resources/config.jsonc"));
  // Without this stop, a file that could not be opened would read as empty and the comparison
  // would be against nothing.
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const auto run = runOrvanta(profile, {"config", "default"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, file.readAll().toStdString());
}

TEST_F(LocalCommandsTest, ThemeTemplate) {
  const auto run = runOrvanta(profile, {"theme", "template"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(run.out.starts_with("# This file demonstrates all available theme configuration options for Orvanta.\n"));
  EXPECT_TRUE(run.out.ends_with("[colors.loading]\nbar = \"#b8944e\"\nspinner = \"#e7e5e4\"\n\n"));
  EXPECT_NE(run.out.find("purple = \"#bc8cff\"\n\n# For now, shortcuts cannot have their own dedicated background\n"
                         "[colors.shortcut]\n"),
            std::string::npos);
  // The 30 spaces line up the trailing comment, and their number is part of what is checked.
  EXPECT_NE(run.out.find("\nvariant = \"dark\"" + std::string(30, ' ') + "# \"dark\" | \"light\": impacts"),
            std::string::npos);
  // A theme that inherits is refused without them, one after the other: the template says so first.
  EXPECT_NE(run.out.find("\n\n# Required: name, description and variant, also in a theme that inherits another one\n"
                         "[meta]\n"),
            std::string::npos);
  // The short aliases have to give the very same text.
  EXPECT_EQ(runOrvanta(profile, {"th", "tmpl"}).out, run.out);
}

TEST_F(LocalCommandsTest, ScriptTemplates) {
  const auto hello = runOrvanta(profile, {"script", "template", "-t", "Hello"});
  // With neither -l nor -m given, the template is for bash and in fullOutput mode.
  EXPECT_EQ(hello.out, "#!/bin/bash\n# @orvanta.schemaVersion 1\n# @orvanta.title Hello\n# @orvanta.mode fullOutput\n"
                       "# @orvanta.exec [\"/bin/bash\"]\n\necho \"Hello world!\"\n");
  // Where to put it goes beside the script, so that redirecting the template keeps it clean.
  EXPECT_EQ(hello.err, "Save it in " + profile.localAppData().toStdString() +
                           "/orvanta/data/scripts (or a custom directory of Script Commands) and it is listed as soon "
                           "as it is saved.\n");
  // A title that looks like a placeholder has to come out as typed: "{title} {mode}" must not
  // become "{title} inline". The PHP opening tag also has to stand before the metadata comments.
  // The returned text has no final newline, while the command's output above ends with one.
  EXPECT_EQ(cli::scriptTemplateFor("{title} {mode}", cli::ScriptLanguage::php, ScriptOutputMode::inline_),
            "#!/usr/bin/env php\n<?php\n// @orvanta.schemaVersion 1\n// @orvanta.title {title} {mode}\n"
            "// @orvanta.mode inline\n// @orvanta.exec [\"/usr/bin/env\", \"php\"]\n\necho \"Hello world!\\n\";");
  EXPECT_TRUE(cli::scriptTemplateFor("T", cli::ScriptLanguage::go, ScriptOutputMode::silent)
                  .ends_with("// @orvanta.exec [\"/usr/bin/env\", \"go\", \"run\"]\n\npackage main\n\nimport "
                             "\"fmt\"\n\nfunc main() {\n\tfmt.Println(\"Hello world!\")\n}"));
  // A value with no mode name of its own falls back to fullOutput.
  EXPECT_EQ(cli::scriptOutputModeName(ScriptOutputMode(9)), "fullOutput");

  // Both values are wrong here, yet just the language is reported, so it is judged before the
  // mode. Names are case-sensitive: "Python" is refused although python is supported.
  const auto language = runOrvanta(profile, {"script", "template", "-t", "T", "-l", "Python", "-m", "bad"});
  EXPECT_EQ(language.exitCode, 105);
  EXPECT_EQ(language.err, "--lang: Invalid language: Python\n\nSupported languages: bash, python, javascript, "
                          "typescript, ruby, perl, php, lua, go, swift\nRun with --help for more information.\n");
  const auto mode = runOrvanta(profile, {"script", "template", "-t", "T", "-m", "Inline"});
  EXPECT_EQ(mode.exitCode, 105);
  EXPECT_EQ(mode.err, "--mode: Invalid output mode: Inline\n\nSupported modes: fullOutput, compact, inline, silent, "
                      "terminal\nRun with --help for more information.\n");
}

// A fault is named as compilers name one: the file as given, the line it stands on when one line
// is at fault (empty lines counted, as an editor counts them), and the parser's text.
TEST_F(LocalCommandsTest, ScriptCheck) {
  // refreshTime passes here because the mode is inline; a row below has the same key without that
  // mode and is refused.
  const QString valid = write("ok.sh", "#!/bin/bash\n# @orvanta.schemaVersion 1\n# @orvanta.title Hi\n"
                                       "# @orvanta.mode inline\n# @orvanta.refreshTime 1h\necho\n");
  // The expected text starts at the colon: ":4: " blames a line, while ": " alone blames the file
  // as a whole.
  struct Row {
    const char *content;
    std::string err; // after the file's name
  };
  const Row rows[] = {
      {"# @orvanta.title Hi\n", ": Invalid schema version, expected 1\n"},
      {"# @orvanta.schemaVersion 2\n# @orvanta.title Hi\n", ":1: Invalid schema version, expected 1\n"},
      {"# @orvanta.schemaVersion 1\n", ": Title should not be empty\n"},
      {"#!/bin/bash\n\n# @orvanta.schemaVersion 1\n# @orvanta.title\n", ":4: Title should not be empty\n"},
      {"# @orvanta.schemaVersion 1\n# @raycast.title Hi\n", ":2: Mixing @orvanta and @raycast keys is not allowed\n"},
      {"# @orvanta.schemaVersion 1\n# @orvanta.mode loud\n", ":2: Invalid mode: \"loud\"\n"},
      {"# @raycast.schemaVersion 1\n# @raycast.exec [\"a\"]\n", ":2: exec field is only supported in @orvanta scope\n"},
      {"# @orvanta.schemaVersion 1\n# @orvanta.title T\n# @orvanta.refreshTime 1h\n",
       ":3: refreshTime is only allowed when output mode is inline\n"},
      {"// @orvanta.schemaVersion 1\n// @orvanta.needsConfirmation maybe\n",
       ":2: needsConfirmation needs to be either true or false\n"},
      // The server's parser gives these texts; the client prints them unchanged.
      {"#!/bin/bash\n# @raycast.schemaVersion 1\n# @raycast.title T\n# @raycast.argument1 {\"type\":\"dropdown\"}\n",
       ":4: Failed to parse argument1: Dropdown argument must have a 'data' field\n"},
      {"# @raycast.schemaVersion 1\n# @raycast.title T\n# @raycast.mode Inline\n", ":3: Invalid mode: \"Inline\"\n"},
      {"\r\n# @raycast.mode inline\r\n\r\n# @raycast.refreshTime 5 min\r\n",
       ":4: Failed to parse refreshTime: Unknown time unit: min\n"},
  };
  const auto ok = runOrvanta(profile, {"script", "check", valid});
  EXPECT_EQ(ok.exitCode, 0) << ok.err;
  EXPECT_EQ(ok.out, "No problems found in " + valid.toStdString() + "\n");
  EXPECT_EQ(ok.err, "");
  for (const Row &row : rows) {
    // Each row overwrites the same file; opening it for writing truncates it, so nothing of a
    // longer earlier row remains.
    const QString file = write("s.sh", row.content);
    const auto run = runOrvanta(profile, {"script", "check", file});
    EXPECT_EQ(run.exitCode, 1) << row.content;
    // The whole of stderr is compared, so one fault is reported even where there are more: the row
    // with mode "loud" also lacks a title, and the fault that has a line wins.
    EXPECT_EQ(run.err, file.toStdString() + row.err) << row.content;
  }
  // A folder exists, so it is not reported as missing; it gets the same answer as a script without
  // a schema version.
  const auto folder = runOrvanta(profile, {"script", "check", profile.root()});
  EXPECT_EQ(folder.err, profile.root().toStdString() + ": Invalid schema version, expected 1\n");
  const auto missing = runOrvanta(profile, {"script", "check", "missing.sh"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.err, "Error: File not found: missing.sh\n");
}

TEST_F(LocalCommandsTest, LogsWithoutAFileNamesThePath) {
  const auto run = runOrvanta(profile, {"logs"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "No log file at " + profile.localAppData().toStdString() +
                         "/orvanta/state/orvanta.log. Has the server been started yet?\n");
}

TEST_F(LocalCommandsTest, LogsPrintsTheTail) {
  // QFile creates the file but not the folders above it.
  QDir().mkpath(profile.localAppData() + "/orvanta/state");
  QFile log(profile.localAppData() + "/orvanta/state/orvanta.log");
  ASSERT_TRUE(log.open(QIODevice::WriteOnly));
  for (int i = 1; i <= 60; ++i)
    log.write(QByteArray::number(i) + "\n");
  // Closing flushes the buffered lines; the child could otherwise read a shorter log.
  log.close();
  const auto tail = runOrvanta(profile, {"logs", "--lines", "2"});
  EXPECT_EQ(tail.exitCode, 0);
  EXPECT_EQ(tail.out, "59\n60\n");
  // Without --lines the tail is 50 lines: of 60, the first 10 are left out and the output starts
  // at 11.
  const auto byDefault = runOrvanta(profile, {"logs"});
  EXPECT_TRUE(byDefault.out.starts_with("11\n12\n")) << byDefault.out;
}

TEST_F(LocalCommandsTest, LogsFollowPrintsWhatIsAppendedAndStartsOverAfterTruncation) {
  const QString path = profile.localAppData() + "/orvanta/state/orvanta.log";
  QProcess process;
  process.setProcessEnvironment(profile.environment());
  // The command is started before its log exists, and it does not end by itself, so it cannot go
  // through runOrvanta.
  process.start(testsupport::programPath("orvanta"), {"logs", "-f", "-n", "2"});
  ASSERT_TRUE(process.waitForStarted());
  QByteArray out;
  // The follower polls every 200 ms; a loaded machine may take far longer to run it, so the
  // wait ends on the output or after a generous deadline, never on a count of polls.
  auto waitFor = [&](const QByteArray &expected) {
    const QDeadlineTimer deadline(30'000);
    // The output so far has to be a beginning of what is expected. "a\n" keeps the wait for
    // "a\nb\n" going, while a wrong or surplus byte ends it at once instead of after 30 seconds.
    // Since out is kept between calls, each expected text is everything printed since the start.
    while (out != expected && expected.startsWith(out) && !deadline.hasExpired()) {
      process.waitForReadyRead(100);
      out += process.readAllStandardOutput();
    }
    return out == expected;
  };
  // The file appears after the start: before the follower's first look (the last two lines) or
  // after it (all of it, LogFollowerTest's rule), the same two lines either way.
  QDir().mkpath(profile.localAppData() + "/orvanta/state");
  // The file is closed on return, so each change is visible to the follower at once. A failed
  // ASSERT leaves just this lambda, and the wait after it then reports the missing output.
  auto write = [&](const QByteArray &bytes, QIODevice::OpenMode mode) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | mode));
    file.write(bytes);
  };
  write("a\nb\n", QIODevice::Truncate);
  EXPECT_TRUE(waitFor("a\nb\n")) << out.toStdString();
  write("c\n", QIODevice::Append);
  // This wait has to come before the truncation: a "c" replaced before the follower had read it
  // would never be printed.
  EXPECT_TRUE(waitFor("a\nb\nc\n")) << out.toStdString();
  // The new file has 2 bytes where 6 were already printed, so it is shorter than the place the
  // follower had reached.
  write("x\n", QIODevice::Truncate);
  EXPECT_TRUE(waitFor("a\nb\nc\nx\n")) << out.toStdString();
  process.kill();
  process.waitForFinished();
}

} // namespace
