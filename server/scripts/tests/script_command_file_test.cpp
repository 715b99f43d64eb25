// Script command records over real files in a temporary folder: what makes a file a script
// command, its subtitle and icon, and the command line of a run with the build root's bash.
#include "server/scripts/script_command_file.h"

#include "server/core/service_registry.h"
#include "server/scripts/script_command_service.h"
#include "server/scripts/script_metadata_store.h"

#include "tests/support/fifo_watchdog.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_files.h"

#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

using testsupport::writeFile;

// The smallest header the tests load without error: schema version and title. It names no mode,
// which reads as fullOutput. It ends in a newline, so tests can append further "# @raycast." lines
// to it directly.
constexpr const char *kMinimal = "#!/bin/bash\n# @raycast.schemaVersion 1\n# @raycast.title Deploy\n";

class ScriptCommandFileTest : public testing::Test {
protected:
  fs::path dir() const { return fs::path(m_dir.path().toStdString()); }
  // Takes a path relative to the temporary folder and returns the full one. Writing to the same
  // relative path again replaces the header, which the reload test relies on.
  fs::path write(const fs::path &relative, const std::string &text) {
    writeFile(dir() / relative, text);
    return dir() / relative;
  }
  // Every script loaded here gets the id "id", whatever its file name. A test that wants the
  // script to find a stored run must record it under that same id.
  ScriptCommandFile load(const fs::path &relative, const std::string &header) {
    auto file = ScriptCommandFile::fromFile(write(relative, header), QStringLiteral("id"));
    EXPECT_TRUE(file.has_value()) << (file ? "" : file.error().toStdString());
    return std::move(*file);
  }
  static QString text(const fs::path &path) { return QString::fromStdString(path.string()); }

  // googletest builds a new fixture for each test, so each one starts with an empty folder and
  // file names can repeat between tests. The folder goes away with the fixture.
  QTemporaryDir m_dir;
};

TEST_F(ScriptCommandFileTest, ARegularFileWithAValidHeaderIsAScript) {
  const fs::path path = write("tools/deploy.sh", kMinimal);
  fs::create_symlink(path, dir() / "linked.sh");
  // A link to a regular file counts as a script too, and path() keeps the link's own path instead
  // of the target's.
  for (const fs::path &candidate : {path, dir() / "linked.sh"}) {
    const auto file = ScriptCommandFile::fromFile(candidate, QStringLiteral("tools.deploy.sh"));
    ASSERT_TRUE(file.has_value()) << file.error().toStdString();
    EXPECT_EQ(file->path(), candidate);
    EXPECT_EQ(file->id(), QStringLiteral("tools.deploy.sh"));
    EXPECT_EQ(file->metadata().title, "Deploy");
    EXPECT_EQ(file->metadata().mode, ScriptOutputMode::fullOutput);
    EXPECT_FALSE(file->metadata().needsConfirmation);
  }
}

TEST_F(ScriptCommandFileTest, WhatIsNoRegularFileIsNoValidFile) {
  fs::create_directory(dir() / "folder.sh");
  // Opening a FIFO for reading normally blocks until a writer appears, so a check that opened the
  // file first would hang here. The watchdog turns such a hang into a failed expectation.
  testsupport::FifoWatchdog fifo(dir() / "fifo.sh");
  ASSERT_TRUE(fifo.made());
  for (const char *name : {"folder.sh", "missing.sh", "fifo.sh"}) {
    const auto file = ScriptCommandFile::fromFile(dir() / name, QStringLiteral("x"));
    ASSERT_FALSE(file.has_value()) << name;
    EXPECT_EQ(file.error(), text(dir() / name) + QStringLiteral(" is not a valid file"));
  }
  EXPECT_FALSE(fifo.fired()) << "blocked on the FIFO";

  // This header lacks the schema version and the title as well, yet the reported error is the one
  // about the mode: a bad value wins over missing keys.
  const auto broken = ScriptCommandFile::fromFile(write("bad.sh", "# @raycast.mode Loud\n"), QStringLiteral("x"));
  ASSERT_FALSE(broken.has_value());
  EXPECT_EQ(broken.error(), QStringLiteral("Invalid mode: \"Loud\""));
}

TEST_F(ScriptCommandFileTest, ReloadReadsTheCurrentHeaderOrKeepsTheOld) {
  ScriptCommandFile file = load("a.sh", kMinimal);
  // The object is the one loaded from the old text. A successful reload replaces its metadata in
  // place, here both the title and the mode.
  write("a.sh", "# @raycast.schemaVersion 1\n# @raycast.title Renamed\n# @raycast.mode silent\n");
  ASSERT_TRUE(file.reload().has_value());
  EXPECT_EQ(file.metadata().title, "Renamed");
  EXPECT_EQ(file.metadata().mode, ScriptOutputMode::silent);

  // The title key is there without a value, so the reload fails. The metadata must stay that of
  // the last good read, "Renamed", not a half-read mix.
  write("a.sh", "# @raycast.schemaVersion 1\n# @raycast.title\n");
  EXPECT_EQ(file.reload().error(), QStringLiteral("Title should not be empty"));
  EXPECT_EQ(file.metadata().title, "Renamed");

  // A file that has gone is not reported as "not a valid file" by reload(), as it would be by
  // fromFile(). It reads like an empty header, which fails on the schema version, and the old
  // metadata stays.
  fs::remove(file.path());
  EXPECT_EQ(file.reload().error(), QStringLiteral("Invalid schema version, expected 1"));
  EXPECT_EQ(file.metadata().title, "Renamed");
}

TEST_F(ScriptCommandFileTest, SubtitleOfOtherModes) {
  // Without a package name the subtitle is the name of the folder that holds the script. No store
  // is needed for scripts that are not inline, so null is passed.
  EXPECT_EQ(load("tools/deploy.sh", kMinimal).subtitle(nullptr), QStringLiteral("tools"));
  EXPECT_EQ(load("tools/pkg.sh", std::string(kMinimal) + "# @raycast.packageName Ops\n").subtitle(nullptr),
            QStringLiteral("Ops"));
  // The key alone counts, even with nothing after it.
  EXPECT_EQ(load("tools/empty.sh", std::string(kMinimal) + "# @raycast.packageName\n").subtitle(nullptr), QString());
}

TEST_F(ScriptCommandFileTest, SubtitleOfInlineScriptsComesFromTheStore) {
  const std::string inlineHeader = std::string(kMinimal) + "# @raycast.mode inline\n";
  ScriptMetadataStore store(dir() / "script-metadata.json");
  const ScriptCommandFile file = load("weather.sh", inlineHeader);
  // The store exists but has no run for this id. That gives the same text as having no store at
  // all.
  EXPECT_EQ(file.subtitle(&store), QStringLiteral("No data"));
  EXPECT_EQ(file.subtitle(nullptr), QStringLiteral("No data"));

  // The file object is const and is not reloaded: subtitle() asks the store at each call, so a new
  // run shows at once.
  store.recordInlineRun(QStringLiteral("id"), QStringLiteral("18 °C"));
  EXPECT_EQ(file.subtitle(&store), QStringLiteral("18 °C"));
  // An empty output is shown as it is, not as a missing one.
  store.recordInlineRun(QStringLiteral("id"), QString());
  EXPECT_EQ(file.subtitle(&store), QString());
}

TEST_F(ScriptCommandFileTest, IconRules) {
  write("icons/logo.png", "png");
  write("absolute.png", "png");
  write("🚀.png", "png");
  fs::create_directory(dir() / "folder.png");
  // The expected result wherever the header names no usable icon: the built-in code icon with the
  // accent tint. The tint is part of the comparison, so an untinted icon would fail.
  ImageURL codeIcon = ImageURL::builtin(BuiltinIcon::Code);
  codeIcon.setBackgroundTint(ThemeColorRole::CoreAccent);

  // A missing icon is nullopt, which writes no icon line, while "" writes the key with nothing
  // after it. Both end in the code icon. An existing file is accepted by relative or absolute
  // path, a web address needs https, and an emoji must be the whole value: "🚀" is one, "🚀 go" is
  // not.
  const struct {
    const char *name;
    std::optional<std::string> icon;
    ImageURL expected;
  } cases[] = {
      {"None", std::nullopt, codeIcon},
      {"FileBesideTheScript", "icons/logo.png", ImageURL::local(text(dir() / "icons/logo.png"))},
      {"AbsolutePath", (dir() / "absolute.png").string(), ImageURL::local(text(dir() / "absolute.png"))},
      {"Https", "https://example.org/i.png", ImageURL::http(QUrl(QStringLiteral("https://example.org/i.png")))},
      {"PlainHttp", "http://example.org/i.png", codeIcon},
      {"Emoji", "🚀", ImageURL::emoji(QStringLiteral("🚀"))},
      {"FileNamedAfterAnEmoji", "🚀.png", ImageURL::local(text(dir() / "🚀.png"))},
      {"EmojiAndText", "🚀 go", codeIcon},
      {"MissingFile", "icons/none.png", codeIcon},
      {"Folder", "folder.png", codeIcon},
      {"Empty", "", codeIcon},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::string header = kMinimal;
    if (c.icon)
      header += "# @raycast.icon " + *c.icon + "\n";
    // Each case gets its own script, such as s-Https.sh, directly in the temporary folder, so a
    // relative icon like icons/logo.png is looked up from there.
    const ImageURL icon = load(std::string("s-") + c.name + ".sh", header).icon();
    EXPECT_EQ(icon, c.expected) << icon.toString().toStdString();
  }
}

TEST_F(ScriptCommandFileTest, CommandLineWithExecAndPercentEncoding) {
  // The "@orvanta." prefix works like "@raycast.". The exec words come first in the command line,
  // then the script's path, then the arguments.
  const ScriptCommandFile file =
      load("run.sh", "# @orvanta.schemaVersion 1\n# @orvanta.title Run\n# @orvanta.exec [\"/bin/echo\", \"-n\"]\n"
                     "# @orvanta.argument1 {\"type\":\"text\",\"percentEncoded\":true}\n");
  // With percentEncoded, "a b/c~é" becomes "a%20b%2Fc~%C3%A9": the space and the slash are
  // encoded, "~" stays, and "é" is encoded as its two UTF-8 bytes.
  const QString path = text(dir() / "run.sh");
  // One declared argument: the other two values are dropped.
  EXPECT_EQ(file.commandLine({QStringLiteral("a b/c~é"), QStringLiteral("x"), QStringLiteral("y")}),
            (QStringList{QStringLiteral("/bin/echo"), QStringLiteral("-n"), path, QStringLiteral("a%20b%2Fc~%C3%A9")}));
  // A declared argument without a value adds nothing, not even an empty word.
  EXPECT_EQ(file.commandLine({}), (QStringList{QStringLiteral("/bin/echo"), QStringLiteral("-n"), path}));
}

TEST_F(ScriptCommandFileTest, CommandLineWithTheInterpreterFromThePath) {
  const QString bash = QStandardPaths::findExecutable(QStringLiteral("bash"));
  ASSERT_FALSE(bash.isEmpty()) << "the build root has bash";
  // There is no "#!" line, so the ".sh" extension picks bash, and the full path found above is
  // expected as the program.
  const ScriptCommandFile file =
      load("greet.sh", "# @raycast.schemaVersion 1\n# @raycast.title Greet\n"
                       "# @raycast.argument1 {\"type\":\"text\"}\n# @raycast.argument2 {\"type\":\"text\"}\n");
  const QString path = text(dir() / "greet.sh");
  // Two arguments are declared and one is given, so one is passed. Without percentEncoded its
  // space and slash stay as they are, in a single word.
  EXPECT_EQ(file.commandLine({QStringLiteral("a b/c")}), (QStringList{bash, path, QStringLiteral("a b/c")}));

  // An existing "#!" program is taken as written, with its words.
  const ScriptCommandFile env = load("env.py", "#!/usr/bin/env python3\n# @raycast.schemaVersion 1\n# @raycast.title E\n");
  // No lookup of python3 takes place, so it need not be installed. The path /usr/bin/env does have
  // to exist for this result.
  EXPECT_EQ(env.commandLine({}), (QStringList{QStringLiteral("/usr/bin/env"), QStringLiteral("python3"),
                                              text(dir() / "env.py")}));
}

TEST_F(ScriptCommandFileTest, WithoutAnInterpreterTheScriptIsTheProgram) {
  // Must be set up before commandLine() runs, since that call logs the warning checked below.
  testsupport::LogCapture log;
  // A ".ps1" file wants pwsh, with powershell as the alternative, so this test holds where neither
  // is installed.
  const ScriptCommandFile file = load("tidy.ps1", "# @raycast.schemaVersion 1\n# @raycast.title Tidy\n");
  // The script declares no arguments, so the value passed is dropped and the path stands alone as
  // the program.
  EXPECT_EQ(file.commandLine({QStringLiteral("ignored")}), QStringList{text(dir() / "tidy.ps1")});
  const auto warnings = log.texts(QtWarningMsg);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("No interpreter found for " + (dir() / "tidy.ps1").string() + " (wanted pwsh)"),
            std::string::npos)
      << warnings[0];
}

} // namespace
