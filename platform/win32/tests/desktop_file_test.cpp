/*
 * Checks how the simulated desktop is kept in a JSON file: saved and loaded in one process, shared
 * with a started program, created on demand, and left alone when it cannot be read. The tests work
 * on the one SimulatedDesktop of the process, which the fixture resets around each of them, and
 * place their files in a temporary directory. A successful load ties the desktop to its file, so
 * that later changes are written there at once, until a reset lets go of it. The tests therefore
 * look at both the desktop's answers and the file's text.
 */
#include "win32/simulated_desktop.h"

#include "tests/support/program_runner.h"
#include "tests/support/test_files.h"

#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using win32sim::KnownFolder;
using win32sim::RegistryView;
using win32sim::SimulatedDesktop;

class DesktopFile : public testing::Test {
protected:
  // The desktop outlives a single test, so state left by an earlier one has to go first.
  void SetUp() override { desktop().reset(); }
  // Also unties the desktop from a file in the directory that is about to be removed.
  void TearDown() override { desktop().reset(); }

  static SimulatedDesktop &desktop() { return SimulatedDesktop::instance(); }
  std::string file(const char *name) const { return dir.filePath(name).toStdString(); }

  QTemporaryDir dir;
};

TEST_F(DesktopFile, EveryPartOfTheStateSurvivesAWriteAndARead) {
  // Letters outside ASCII show that the encoding survives the file.
  desktop().setUserName("Ünïcode user");
  desktop().setModuleFileName("/opt/orvanta/orvanta-server.exe");
  desktop().setWindowsBuild(26100);
  desktop().setKnownFolder(KnownFolder::CommonPrograms, "/data/ProgramData/Start Menu/Programs");
  desktop().setKnownFolder(KnownFolder::PublicDesktop, "/data/Public/Desktop");
  // The empty name is the key's default value. The quotes, the percent signs and the explicit type
  // must come back unchanged.
  desktop().setRegistryString(RegistryView::LocalMachine64, R"(SOFTWARE\App Paths\a.exe)", "", "\"%ProgramFiles%\\a.exe\"",
                              2);
  desktop().setRegistryString(RegistryView::LocalMachine32, R"(SOFTWARE\App Paths\B.exe)", "Path", "C:\\b");
  // Bytes that are no single text (no terminating zero) and a number keep their exact bytes.
  desktop().setRegistryValue(RegistryView::CurrentUser, R"(Software\Raw)", "NoZero", {1, {'a', 0, 'b', 0}});
  desktop().setRegistryValue(RegistryView::CurrentUser, R"(Software\Raw)", "Count", {4, {42, 0, 0, 0}});
  // A key without values has nothing but its own existence to be saved.
  desktop().createRegistryKey(RegistryView::CurrentUser, R"(Software\Empty\Key)");
  // The two blanks at the end of the arguments and the unexpanded %HOME% would reveal a reader
  // that trims or expands.
  desktop().setShellLink("/start/Editor.lnk", {"/apps/editor.exe", "", "", "--new  ", "%HOME%", "Vendor.Editor"});
  // A link that has a shell item name in place of a path, and no application id.
  desktop().setShellLink("/start/Explorer.lnk", {"", "", "::{52205FD8-5DFB-447D-801A-D0B52F2E83E1}", "", "", {}});
  desktop().setShellDisplayName("/start/Editor.lnk", "Éditeur");
  desktop().setVersionInfo("/apps/editor.exe",
                           win32sim::VersionInfo{{{0x0407, 0x04B0}}, {{0x0407, 0x04B0, "FileDescription", "Editor"}}, {{{3, 1, 4, 1}}}});
  // The first package has a location and two entries, the second of them with its failure flags
  // set; the other package has no location and no entries. Together they cover present and absent
  // optional parts.
  desktop().setPackages({{"Vendor.App_1.0", false, false, "/Program Files/WindowsApps/Vendor.App",
                          {{"Vendor.App!Main", "App"}, {"Vendor.App!Broken", "", true, true}}, false, true, false},
                         {"Vendor.Framework", true, false, std::nullopt, {}, true, false, true}});
  desktop().setPackageQueryFailure(win32sim::WinrtFailure{-2147024891, "Access is denied."});
  desktop().setPackageCatalogFailure(win32sim::WinrtFailure{-2147467259, ""});
  // A running Windows Search with a few files in its index, one row with a failed path column.
  desktop().setServiceState("WSearch", 4);
  desktop().setServiceState("Everything", 1);
  // The rows mix zero and nonzero column states, so a status lost in the file shows up below.
  const std::vector<win32sim::SearchIndexRow> indexRows{{"/data/Documents/notes.txt", 0, "text/plain", 0, 0x20, 0},
                                                        {"/data/Pictures", 0, "", 0, 0x10, 0},
                                                        {"/data/too long", 0x8, "", 0x3, 0, 0x3}};
  desktop().setSearchIndexRows(indexRows);
  // Launches: the file is how a test learns what a program it started launched.
  const std::vector<win32sim::ShellExecution> executions{{"open", "/start/Editor.lnk", std::nullopt, std::nullopt, 1},
                                                         {"runas", "/apps/editor.exe", "--new", "/home", 3}};
  for (const auto &execution : executions)
    desktop().recordShellExecution(execution);

  const std::string path = file("desktop.json");
  ASSERT_TRUE(desktop().saveFile(path));
  // Taken before the reset, as the expected value for the comparison after loading.
  const auto packages = desktop().packages();
  // Without this reset the checks below would pass on what is still in memory, even if the file
  // held nothing.
  desktop().reset();
  ASSERT_TRUE(desktop().loadFile(path));

  EXPECT_EQ(desktop().userName(), "Ünïcode user");
  EXPECT_EQ(desktop().moduleFileName(), "/opt/orvanta/orvanta-server.exe");
  EXPECT_EQ(desktop().windowsBuild(), 26100u);
  EXPECT_EQ(desktop().knownFolder(KnownFolder::CommonPrograms), "/data/ProgramData/Start Menu/Programs");
  EXPECT_EQ(desktop().knownFolder(KnownFolder::PublicDesktop), "/data/Public/Desktop");
  // A folder that was never set must stay unset and not turn into an empty path.
  EXPECT_EQ(desktop().knownFolder(KnownFolder::Programs), std::nullopt);
  // Asked for in another case than it was stored, since registry key names ignore case.
  const auto quoted = desktop().registryValue(RegistryView::LocalMachine64, R"(software\app paths\A.EXE)", "");
  ASSERT_TRUE(quoted);
  EXPECT_EQ(quoted->type, 2u);
  // The text has 22 characters; with the terminating zero and two bytes each that makes (22 + 1) *
  // 2 = 46 bytes.
  EXPECT_EQ(quoted->data.size(), (std::string("\"%ProgramFiles%\\a.exe\"").size() + 1) * 2);
  EXPECT_TRUE(desktop().registryValue(RegistryView::LocalMachine32, R"(SOFTWARE\App Paths\B.exe)", "path"));
  // The 32-bit and 64-bit views are separate, so a value stored in one must not appear in the
  // other.
  EXPECT_FALSE(desktop().registryValue(RegistryView::LocalMachine64, R"(SOFTWARE\App Paths\B.exe)", "Path"));
  EXPECT_EQ(desktop().registryValue(RegistryView::CurrentUser, R"(Software\Raw)", "NoZero"),
            (win32sim::RegistryValue{1, {'a', 0, 'b', 0}}));
  EXPECT_EQ(desktop().registryValue(RegistryView::CurrentUser, R"(Software\Raw)", "Count"),
            (win32sim::RegistryValue{4, {42, 0, 0, 0}}));
  // "Empty" was never created by itself; it exists as the parent of "Key".
  EXPECT_EQ(desktop().registrySubkeys(RegistryView::CurrentUser, "Software"),
            (std::vector<std::string>{"Empty", "Raw"}));
  EXPECT_TRUE(desktop().registryKeyExists(RegistryView::CurrentUser, R"(Software\Empty\Key)"));
  EXPECT_EQ(desktop().shellLink("/start/Editor.lnk"),
            (win32sim::ShellLinkData{"/apps/editor.exe", "", "", "--new  ", "%HOME%", "Vendor.Editor"}));
  EXPECT_EQ(desktop().shellLink("/start/Explorer.lnk"),
            (win32sim::ShellLinkData{"", "", "::{52205FD8-5DFB-447D-801A-D0B52F2E83E1}", "", "", {}}));
  EXPECT_EQ(desktop().shellDisplayName("/start/Editor.lnk"), "Éditeur");
  EXPECT_EQ(desktop().versionInfo("/apps/editor.exe"),
            (win32sim::VersionInfo{{{0x0407, 0x04B0}}, {{0x0407, 0x04B0, "FileDescription", "Editor"}}, {{{3, 1, 4, 1}}}}));
  EXPECT_EQ(desktop().packages(), packages);
  EXPECT_EQ(desktop().packageQueryFailure(), (win32sim::WinrtFailure{-2147024891, "Access is denied."}));
  EXPECT_EQ(desktop().packageCatalogFailure(), (win32sim::WinrtFailure{-2147467259, ""}));
  EXPECT_EQ(desktop().shellExecutions(), executions);
  // Service names ignore case as well: this one was stored as "WSearch".
  EXPECT_EQ(desktop().serviceState("wsearch"), 4u);
  EXPECT_EQ(desktop().serviceState("Everything"), 1u);
  // A service that was never set has no state, which differs from a stopped one.
  EXPECT_EQ(desktop().serviceState("Spooler"), std::nullopt);
  const std::vector<win32sim::SearchIndexRow> rows = desktop().searchIndexRows();
  // Stops the test on a mismatch, because the loop uses the same index for both lists.
  ASSERT_EQ(rows.size(), indexRows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].path);
    EXPECT_EQ(rows[i].path, indexRows[i].path);
    EXPECT_EQ(rows[i].pathStatus, indexRows[i].pathStatus);
    EXPECT_EQ(rows[i].mimeType, indexRows[i].mimeType);
    EXPECT_EQ(rows[i].mimeStatus, indexRows[i].mimeStatus);
    EXPECT_EQ(rows[i].attributes, indexRows[i].attributes);
    EXPECT_EQ(rows[i].attributesStatus, indexRows[i].attributesStatus);
  }
}

// Goes through two processes: this test writes the seed, the child reads it and stores its
// argument, and this test loads the file again.
TEST_F(DesktopFile, AProgramStartedOnASeededDesktopReadsTheSeedAndWritesItsChangeBack) {
  const std::string path = file("seeded.json");
  // The seed gives its value as plain text with a type, the form that is easy to write by hand.
  testsupport::writeFile(path, R"({
    "registry": [{"view": "HKCU", "key": "Software\\Orvanta", "values": {"Seeded": {"type": 1, "text": "from the test"}}}]
  })");
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // The variable carries the path to the child, whose simulated desktop works on that file.
  environment.insert(win32sim::kSimulatedDesktopVariable, QString::fromStdString(path));

  const testsupport::ProgramRun run = testsupport::runProgram("win32_desktop_child", {"from the child"}, environment);
  // The child returns a different nonzero code for each step that fails, so the code tells where
  // it stopped.
  ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
  // Trimmed because the child ends its output with a line break.
  EXPECT_EQ(run.standardOutput.trimmed().toStdString(), "from the test");

  // This process has not touched its own desktop since the reset, so what is found below comes
  // from the file.
  ASSERT_TRUE(desktop().loadFile(path));
  const auto written = desktop().registryValue(RegistryView::CurrentUser, R"(Software\Orvanta)", "Written");
  ASSERT_TRUE(written);
  EXPECT_EQ(written->type, 1u);
  // 14 characters and the terminating zero at two bytes each are 30 bytes.
  EXPECT_EQ(written->data.size(), (std::string("from the child").size() + 1) * 2);
  EXPECT_TRUE(desktop().registryValue(RegistryView::CurrentUser, R"(Software\Orvanta)", "Seeded"))
      << "the seed is written back with the change";
}

TEST_F(DesktopFile, AMissingFileStartsEmptyAndIsWrittenOnTheFirstChange) {
  // Set so that the load has something to clear.
  desktop().setUserName("before");
  const std::string path = file("new.json");
  // A missing file is no error: it counts as an empty desktop, and loading alone does not create
  // it.
  ASSERT_TRUE(desktop().loadFile(path));
  EXPECT_EQ(desktop().userName(), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(path));

  // No saveFile is called here; the change itself must create the file.
  desktop().setKnownFolder(KnownFolder::Desktop, "/home/user/Desktop");
  EXPECT_NE(testsupport::readFile(path).find("/home/user/Desktop"), std::string::npos);

  desktop().reset();
  // Made after the reset, so it must stay in memory and leave the file as it was.
  desktop().setKnownFolder(KnownFolder::Desktop, "/after/reset");
  EXPECT_EQ(testsupport::readFile(path).find("/after/reset"), std::string::npos) << "a reset lets go of the file";
}

TEST_F(DesktopFile, AFileThatDoesNotReadLeavesTheDesktopAndTheFileAlone) {
  // The three texts fail at different depths: JSON that breaks off, JSON that is no object, and an
  // object whose registry entry is not accepted.
  for (const std::string text : {"{\"registry\": [", "[1, 2]", R"({"registry": [{"view": "HKLM", "key": "X"}]})"}) {
    SCOPED_TRACE(text);
    const std::string path = file("broken.json");
    testsupport::writeFile(path, text);
    // Set before the load, to show that a failed one does not clear or half replace the state.
    desktop().setUserName("kept");
    const auto loaded = desktop().loadFile(path);
    ASSERT_FALSE(loaded);
    // The message has to name the file, so that a user can tell which one is broken.
    EXPECT_NE(loaded.error().find("broken.json"), std::string::npos) << loaded.error();
    EXPECT_EQ(desktop().userName(), "kept");
    // A failed load must not tie the desktop to the file, or this change would overwrite the text
    // that could not be read.
    desktop().setUserName("changed");
    EXPECT_EQ(testsupport::readFile(path), text);
  }
}

} // namespace
