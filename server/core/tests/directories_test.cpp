/*
 * Checks the folder layout, the creation of the user's folders and the splitting of PATH. The
 * functions under test read the environment when called, so a test changes a variable and calls
 * again to see the effect. Creation failures show up as log warnings, so those tests look at the
 * log as well as the disk.
 */
#include "server/core/directories.h"

#include "tests/support/log_capture.h"
#include "tests/support/temp_profile.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

TEST(DirectoriesTest, AllUnderTheBaseFolder) {
  testsupport::TempProfile profile;
  const fs::path local = profile.localAppData().toStdString();
  EXPECT_EQ(core::baseDir(), local / "orvanta");
  EXPECT_EQ(core::dataDir(), local / "orvanta" / "data");
  EXPECT_EQ(core::configDir(), local / "orvanta" / "config");
  EXPECT_EQ(core::cacheDir(), local / "orvanta" / "cache");
  EXPECT_EQ(core::stateDir(), local / "orvanta" / "state");
  EXPECT_EQ(core::runtimeDir(), fs::path(profile.tmp().toStdString()) / "orvanta");
  EXPECT_EQ(core::localAppDataDir(), local);

  // A trailing separator doubles nothing, and the local folder comes back without it.
  qputenv("LOCALAPPDATA", (profile.localAppData() + "/").toUtf8());
  // Strings are compared here because equality of fs::path ignores a doubled separator and would
  // hide one.
  EXPECT_EQ(core::dataDir().string(), local.string() + "/orvanta/data");
  EXPECT_EQ(core::localAppDataDir().string(), local.string());

  qputenv("LOCALAPPDATA", "");
  // With an empty variable the base falls back to the temporary folder, the same place as
  // runtimeDir().
  EXPECT_EQ(core::baseDir(), fs::path(profile.tmp().toStdString()) / "orvanta");
}

TEST(DirectoriesTest, DataDirsUserFirstThenShipped) {
  testsupport::TempProfile profile;
  // For a program in /x/bin this is "/x/bin/../", which normalises to "/x/".
  const fs::path shipped = (fs::path(QCoreApplication::applicationDirPath().toStdString()) / "../").lexically_normal();
  ASSERT_EQ(core::installDataDirs(), std::vector<fs::path>{shipped});
  EXPECT_TRUE(shipped.filename().empty()); // written with a trailing separator

  EXPECT_EQ(core::dataDirs("themes"), (std::vector<fs::path>{core::dataDir() / "themes", shipped / "themes"}));
  // Two entries that are the same path are given once.
  EXPECT_EQ(core::dataDirs("/usr/share/orvanta/themes"), std::vector<fs::path>{"/usr/share/orvanta/themes"});
}

TEST(DirectoriesTest, CreateUserDirectoriesOnceQuietly) {
  testsupport::TempProfile profile;
  core::createUserDirectories();
  for (const auto &dir : {core::runtimeDir(), core::dataDir(), core::stateDir(), core::configDir(), core::cacheDir()})
    EXPECT_TRUE(fs::is_directory(dir)) << dir;
  testsupport::LogCapture log;
  core::createUserDirectories();
  EXPECT_TRUE(log.lines.empty());
}

TEST(DirectoriesTest, CreateUserDirectoriesGoesOnPastFailures) {
  testsupport::TempProfile profile;
  // This blocks the four folders below it; the runtime folder lies under the temporary folder and
  // can still be made.
  std::ofstream(fs::path(profile.localAppData().toStdString()) / "orvanta") << "a file in the way";
  testsupport::LogCapture log;
  core::createUserDirectories();
  EXPECT_TRUE(fs::is_directory(core::runtimeDir()));
  const auto warnings = log.texts(QtWarningMsg);
  ASSERT_EQ(warnings.size(), 4u); // data, state, config, cache
  for (const std::string &warning : warnings)
    EXPECT_TRUE(warning.starts_with("Failed to create directory " + profile.localAppData().toStdString())) << warning;
}

TEST(DirectoriesTest, PathDirectoriesInOrderWithoutDuplicates) {
  const QByteArray saved = qgetenv("PATH");
  const char sep = QDir::listSeparator().toLatin1();
  // Empty pieces keep their separator: with ":" the pieces "/a", "/b", "" give "/a:/b:".
  auto join = [sep](std::initializer_list<const char *> pieces) {
    QByteArray value;
    bool first = true;
    for (const char *piece : pieces) {
      if (!std::exchange(first, false))
        value += sep;
      value += piece;
    }
    return value;
  };
  // Each expected list keeps the first of several equal entries, empty ones included, in PATH
  // order. An empty PATH gives no entry, not one empty entry.
  const struct {
    QByteArray path;
    std::vector<fs::path> expected;
  } cases[] = {
      // the same folder written with a doubled separator is a duplicate; a trailing separator is not
      {join({"/opt/bin", "", "/opt//bin", "/opt/bin/"}), {"/opt/bin", "", "/opt/bin/"}},
      {join({"/a", "/b", ""}), {"/a", "/b", ""}},
      {join({"/a", "", "/b", ""}), {"/a", "", "/b"}},
      {join({" /a", "\"/b\"", "/A"}), {" /a", "\"/b\"", "/A"}}, // as they stand; case counts
      {"", {}},
  };
  for (const auto &c : cases) {
    qputenv("PATH", c.path);
    EXPECT_EQ(core::pathDirectories(), c.expected) << c.path.toStdString();
  }
  qunsetenv("PATH");
  EXPECT_TRUE(core::pathDirectories().empty());
  // Nothing above returns early on a failed check, so PATH is put back for the tests that follow.
  qputenv("PATH", saved);
}

} // namespace
