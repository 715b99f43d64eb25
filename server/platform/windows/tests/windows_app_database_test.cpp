// Discovery from the Start Menu, the desktops, "App Paths" and configured directories, the
// identifier and key indexes, custom search paths and the watched directories, each over a
// simulated desktop laid out in a temporary folder.
#include "server/platform/windows/windows_app_database.h"

#include "server/platform/windows/tests/simulated_world.h"

#include "tests/support/wait_until.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace testworld;

std::string id(const QString &text) { return text.toStdString(); }
std::string win32(const fs::path &path) { return id(World::win32Id(path)); }
std::string win32(const std::string &text) { return id(World::win32Id(QString::fromStdString(text))); }

const WindowsAppRecord &recordOf(const ApplicationPtr &application) {
  return static_cast<const WindowsApplication &>(*application).record();
}

struct DiscoveryCase {
  const char *name;
  std::function<void(World &)> seed;
  std::function<std::vector<std::string>(const World &)> expected;
};

void runDiscoveryCases(const std::vector<DiscoveryCase> &cases) {
  for (const DiscoveryCase &test : cases) {
    SCOPED_TRACE(test.name);
    World world;
    test.seed(world);
    const WindowsAppDatabase database;
    EXPECT_EQ(ids(database), test.expected(world));
  }
}

TEST(WindowsAppDatabase, StartMenuShortcutsAreIndexedUnlessTheyUninstallOrRepeat) {
  runDiscoveryCases({
      {"a file name that begins with Uninstall",
       [](World &w) { w.link(w.commonPrograms / "Uninstall Editor.lnk", w.programFiles / "editor.exe"); },
       [](const World &) { return std::vector<std::string>{}; }},
      {"a target that is an uninstaller",
       [](World &w) { w.link(w.commonPrograms / "Editor.lnk", w.programFiles / "Editor/unins000.exe"); },
       [](const World &) { return std::vector<std::string>{}; }},
      {"msiexec removing a product, in either case",
       [](World &w) {
         w.link(w.commonPrograms / "Remove A.lnk", w.windows / "System32/msiexec.exe", "/X{0A-1B}");
         w.link(w.commonPrograms / "Remove B.lnk", w.windows / "System32/MSIEXEC.EXE", "/qb /x {0A-1B}");
       },
       [](const World &) { return std::vector<std::string>{}; }},
      {"msiexec installing a product",
       [](World &w) { w.link(w.commonPrograms / "Repair.lnk", w.windows / "System32/msiexec.exe", "/i {0A-1B}"); },
       [](const World &w) { return std::vector{win32((w.windows / "System32/msiexec.exe").string() + " /i {0a-1b}")}; }},
      {"the same target and arguments in the common and the user's Start Menu",
       [](World &w) {
         w.link(w.userPrograms / "Editor.lnk", w.programFiles / "editor.exe", "--new");
         w.link(w.commonPrograms / "Editor.lnk", w.programFiles / "editor.exe", "--new");
       },
       [](const World &w) { return std::vector{win32((w.programFiles / "editor.exe").string() + " --new")}; }},
      {"the same target with other arguments",
       [](World &w) {
         w.link(w.commonPrograms / "Work.lnk", w.programFiles / "editor.exe", "--profile Work");
         w.link(w.userPrograms / "Home.lnk", w.programFiles / "editor.exe", "--profile Home");
       },
       [](const World &w) {
         const std::string target = (w.programFiles / "editor.exe").string();
         return std::vector{win32(target + " --profile work"), win32(target + " --profile home")};
       }},
      {"shortcuts in folders at any depth, other files ignored",
       [](World &w) {
         w.link(w.userPrograms / "Tools/Deep/Nested/Tool.lnk", w.programFiles / "tool.exe");
         w.program(w.commonPrograms / "loose.exe", "Loose");
         w.file(w.commonPrograms / "readme.txt");
         w.file(w.commonPrograms / "desktop.ini");
       },
       [](const World &w) { return std::vector{win32(w.programFiles / "tool.exe")}; }},
      {"an .appref-ms file, never resolved",
       [](World &w) { w.file(w.userPrograms / "Click Once.appref-ms"); },
       [](const World &w) { return std::vector{win32(w.userPrograms / "Click Once.appref-ms")}; }},
      {"a link that does not load",
       [](World &w) { w.file(w.userPrograms / "Broken.lnk"); },
       [](const World &w) { return std::vector{win32(w.userPrograms / "Broken.lnk")}; }},
      {"desktops: the user's before the public one, direct entries only",
       [](World &w) {
         w.link(w.publicDesktop / "Editor.lnk", w.programFiles / "editor.exe");
         w.link(w.userDesktop / "Editor.lnk", w.programFiles / "editor.exe");
         w.link(w.publicDesktop / "Viewer.lnk", w.programFiles / "viewer.exe");
         w.link(w.userDesktop / "Folder/Hidden.lnk", w.programFiles / "hidden.exe");
       },
       [](const World &w) {
         return std::vector{win32(w.programFiles / "editor.exe"), win32(w.programFiles / "viewer.exe")};
       }},
  });
}

TEST(WindowsAppDatabase, ShortcutsResolveTargetsThroughTheShell) {
  World world;
  const ScopedVariable home("ORVANTA_TEST_WORK", QStringLiteral("/srv/work"));
  const fs::path editor = world.link(world.commonPrograms / "Editor.lnk",
                                     {.path = (world.programFiles / "editor.exe").string(),
                                      .arguments = "  --new-window  ",
                                      .workingDirectory = "%ORVANTA_TEST_WORK%/notes"});
  world.desktop().setShellDisplayName(editor.string(), "Éditeur de texte");
  const fs::path viaIdList = world.link(world.commonPrograms / "Viewer.lnk",
                                        {.idListPath = (world.programFiles / "viewer.exe").string()});
  const fs::path explorer = world.link(world.commonPrograms / "File Explorer.lnk", {.idListItem = kFileExplorerItem});
  const fs::path other = world.link(world.commonPrograms / "Control.lnk", {.idListItem = "::{26EE0668-A00A-44D7-9371}"});

  const WindowsAppDatabase database;
  const auto editorApp = database.findById(World::win32Id(World::text(world.programFiles / "editor.exe") + " --new-window"));
  ASSERT_TRUE(editorApp);
  EXPECT_EQ(id(editorApp->name()), "Éditeur de texte") << "the shell's display name";
  const auto &entry = std::get<ShortcutEntry>(recordOf(editorApp).entry);
  EXPECT_EQ(entry.linkPath, editor);
  EXPECT_EQ(id(entry.arguments), "--new-window") << "trimmed";
  EXPECT_EQ(id(entry.workingDirectory), "/srv/work/notes") << "expanded";

  const auto viewer = database.findById(World::win32Id(world.programFiles / "viewer.exe"));
  ASSERT_TRUE(viewer);
  EXPECT_EQ(id(viewer->name()), "Viewer") << "the file name without extension";

  const auto fileExplorer = database.findById(World::win32Id(world.windows / "explorer.exe"));
  ASSERT_TRUE(fileExplorer) << "the File Explorer item runs explorer.exe of WINDIR";
  EXPECT_EQ(fileExplorer->path(), explorer);
  EXPECT_EQ(id(fileExplorer->target()), (world.windows / "explorer.exe").string());

  const auto control = database.findById(World::win32Id(other));
  ASSERT_TRUE(control) << "another item outside the file system has no target";
  EXPECT_TRUE(control->target().isEmpty());

  {
    const ScopedVariable noWindir("WINDIR", std::nullopt);
    const WindowsAppDatabase withoutWindir;
    EXPECT_TRUE(withoutWindir.findById(World::win32Id(explorer))) << "no WINDIR, no target";
  }
}

// Every source in scan order, each with an identifier in mixed case.
TEST(WindowsAppDatabase, IdentifiersFollowTheSourceAndAreLowerCasedAfterThePrefix) {
  World world;
  world.desktop().setPackages({{"Vendor.Mail", false, false, "/apps/Mail", {{"Vendor.Mail_8wekyb!App", "Mail"}}}});
  world.link(world.commonPrograms / "Music.lnk", {.path = (world.programFiles / "Music/Music.exe").string(),
                                                  .appUserModelId = "Vendor.MUSIC!Player"});
  world.link(world.commonPrograms / "Empty.lnk", win32sim::ShellLinkData{});
  world.link(world.commonPrograms / "Paint.lnk", world.programFiles / "Paint/Paint.exe", "/Canvas");
  world.link(world.userPrograms / "Calc.lnk", world.programFiles / "Calc/Calc.exe");
  world.file(world.userDesktop / "Docs.url", "[InternetShortcut]\nURL=HTTPS://Example.org/Docs\n");
  world.file(world.publicDesktop / "Blank.URL", "[InternetShortcut]\n");
  const fs::path tool = world.program(world.programFiles / "Tool/Tool.EXE", "Tool");
  world.appPath("Tool.exe", tool.string());
  const fs::path portableFolder = world.root / "Portable";
  const fs::path portable = world.program(portableFolder / "Portable.Exe");

  WindowsAppDatabase database;
  database.setCustomSearchPaths({portableFolder.string()});
  database.scan();
  std::vector<std::string> expected{
      "uwp:vendor.mail_8wekyb!app",
      "win32:aumid:vendor.music!player",
      win32(world.commonPrograms / "Empty.lnk"),
      win32((world.programFiles / "Paint/Paint.exe").string() + " /Canvas"),
      win32(world.programFiles / "Calc/Calc.exe"),
      "win32:https://example.org/docs",
      win32(world.publicDesktop / "Blank.URL"),
      win32(tool),
      win32(portable),
  };
  std::vector<std::string> found = ids(database);
  ASSERT_EQ(found.size(), expected.size());
  // Sources in scan order; a folder's own entries come in the file system's order.
  EXPECT_EQ(found.front(), expected.front());
  EXPECT_EQ(found[found.size() - 2], win32(tool));
  EXPECT_EQ(found.back(), win32(portable));
  std::ranges::sort(found);
  std::ranges::sort(expected);
  EXPECT_EQ(found, expected);
  const auto mail = database.findById("uwp:vendor.mail_8wekyb!app");
  ASSERT_TRUE(mail);
  EXPECT_EQ(id(std::get<PackagedEntry>(recordOf(mail).entry).appUserModelId), "Vendor.Mail_8wekyb!App")
      << "kept as read, for launching";
}

TEST(WindowsAppDatabase, InternetShortcutsAreLabelledByScheme) {
  struct Case {
    const char *file;
    const char *content;
    const char *label;
  };
  const Case cases[] = {
      {"Game.url", "[InternetShortcut]\nURL=steam://rungameid/570\n", "Game"},
      {"Epic.url", "[InternetShortcut]\nURL=com.epicgames.launcher://apps/fn\n", "Game"},
      {"Amazon.url", "[InternetShortcut]\nURL=Amazon-Games://play/1\n", "Game"},
      {"Site.url", "[InternetShortcut]\nURL=HTTPS://example.org\n", "Link"},
      {"Plain.url", "[InternetShortcut]\nURL=http://example.org\n", "Link"},
      {"Mail.url", "[InternetShortcut]\nURL=mailto:someone@example.org\n", ""},
      {"Empty.url", "[Other]\nURL=https://elsewhere.example\n", ""},
  };
  World world;
  for (const Case &test : cases)
    world.file(world.userDesktop / test.file, test.content);
  const WindowsAppDatabase database;
  ASSERT_EQ(database.list().size(), std::size(cases));
  for (const ApplicationPtr &application : database.list()) {
    const auto &entry = std::get<InternetShortcutEntry>(recordOf(application).entry);
    const auto test = std::ranges::find_if(cases, [&](const Case &c) { return entry.filePath.filename() == c.file; });
    ASSERT_NE(test, std::end(cases));
    SCOPED_TRACE(test->file);
    EXPECT_EQ(id(application->typeLabel()), test->label);
    EXPECT_EQ(id(application->target()), id(entry.url));
    if (entry.url.isEmpty())
      EXPECT_EQ(id(application->id()), win32(entry.filePath)) << "no URL: the file's path";
    else
      EXPECT_EQ(id(application->id()), "win32:" + id(entry.url.toLower()));
  }
}

TEST(WindowsAppDatabase, AppPathsGiveProgramsOutsideWindowsWithAVersionDescription) {
  const auto only = [](const fs::path &program) {
    return [program](const World &w) { return std::vector{win32(w.programFiles / program)}; };
  };
  const auto none = [](const World &) { return std::vector<std::string>{}; };
  runDiscoveryCases({
      {"a plain value", [](World &w) { w.appPath("a.exe", w.program(w.programFiles / "A/a.exe", "A").string()); },
       only("A/a.exe")},
      {"a value in double quotes",
       [](World &w) { w.appPath("a.exe", '"' + w.program(w.programFiles / "A/a.exe", "A").string() + '"'); },
       only("A/a.exe")},
      {"a REG_SZ value with a variable",
       [](World &w) {
         w.program(w.programFiles / "A/a.exe", "A");
         w.appPath("a.exe", "%ProgramW6432%/A/a.exe");
       },
       only("A/a.exe")},
      {"a REG_EXPAND_SZ value with a variable",
       [](World &w) {
         w.program(w.programFiles / "A/a.exe", "A");
         w.appPath("a.exe", "\"%ProgramW6432%/A/./a.exe\"", 2);
       },
       only("A/a.exe")},
      {"a value with redundant zeros after it",
       [](World &w) {
         const std::u16string text = QString::fromStdString(w.program(w.programFiles / "A/a.exe", "A").string())
                                         .toStdU16String() +
                                     std::u16string(3, u'\0');
         std::vector<std::uint8_t> bytes(text.size() * 2);
         std::memcpy(bytes.data(), text.data(), bytes.size());
         w.desktop().setRegistryValue(RegistryView::LocalMachine64, std::string(kAppPathsKey) + "\\a.exe", "",
                                      {1, bytes});
       },
       only("A/a.exe")},
      {"the 32-bit view and the user's key are read too, each program once",
       [](World &w) {
         w.appPath("a.exe", w.program(w.programFiles / "A/a.exe", "A").string(), 1, RegistryView::LocalMachine32);
         w.appPath("b.exe", w.program(w.programFiles / "B/b.exe", "B").string(), 1, RegistryView::CurrentUser);
         w.appPath("b.exe", (w.programFiles / "B/b.exe").string(), 1, RegistryView::LocalMachine64);
       },
       [](const World &w) { return std::vector{win32(w.programFiles / "B/b.exe"), win32(w.programFiles / "A/a.exe")}; }},
      {"a program in the Windows directory",
       [](World &w) { w.appPath("c.exe", w.program(w.windows / "System32/c.exe", "C").string()); }, none},
      {"a program in the store directory",
       [](World &w) { w.appPath("d.exe", w.program(w.programFiles / "WindowsApps/D_1/d.exe", "D").string()); }, none},
      {"a file that does not exist",
       [](World &w) { w.appPath("e.exe", (w.programFiles / "E/e.exe").string()); }, none},
      {"a program without a description",
       [](World &w) { w.appPath("f.exe", w.program(w.programFiles / "F/f.exe").string()); }, none},
      {"an uninstaller",
       [](World &w) { w.appPath("unins000.exe", w.program(w.programFiles / "G/unins000.exe", "Setup").string()); },
       none},
      {"a program that a shortcut already targets",
       [](World &w) {
         w.link(w.commonPrograms / "H.lnk", w.program(w.programFiles / "H/h.exe", "H"));
         w.appPath("h.exe", (w.programFiles / "H/h.exe").string());
       },
       only("H/h.exe")},
      {"a value of another type",
       [](World &w) {
         w.program(w.programFiles / "I/i.exe", "I");
         w.desktop().setRegistryValue(RegistryView::LocalMachine64, std::string(kAppPathsKey) + "\\i.exe", "",
                                      {4, {1, 0, 0, 0}});
       },
       none},
  });
}

TEST(WindowsAppDatabase, TheVersionDescriptionIsTheFirstUsableValue) {
  struct Case {
    const char *name;
    win32sim::VersionInfo info;
    const char *expected; // empty: the program is not listed
  };
  const Case cases[] = {
      {"FileDescription first", {{{0x0409, 0x04B0}}, {{0x0409, 0x04B0, "ProductName", "Suite"}, {0x0409, 0x04B0, "FileDescription", "Tool"}}}, "Tool"},
      {"ProductName when there is no FileDescription", {{{0x0409, 0x04B0}}, {{0x0409, 0x04B0, "ProductName", "Suite"}}}, "Suite"},
      {"listed translations in order",
       {{{0x0407, 0x04E4}, {0x040C, 0x04B0}},
        {{0x040C, 0x04B0, "FileDescription", "Outil"}, {0x0407, 0x04E4, "FileDescription", "Werkzeug"}}},
       "Werkzeug"},
      {"US English in Unicode when the list has nothing usable",
       {{{0x0407, 0x04E4}}, {{0x0407, 0x04E4, "FileDescription", " "}, {0x0409, 0x04B0, "FileDescription", "Tool"}}},
       "Tool"},
      {"a description of blanks or nothing", {{{0x0409, 0x04B0}}, {{0x0409, 0x04B0, "FileDescription", ""}, {0x0409, 0x04B0, "ProductName", "  "}}}, ""},
      {"a single character", {{{0x0409, 0x04B0}}, {{0x0409, 0x04B0, "FileDescription", "X"}}}, "X"},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    World world;
    const fs::path program = world.program(world.programFiles / "Tool/tool.exe");
    world.desktop().setVersionInfo(program.string(), test.info);
    world.appPath("tool.exe", program.string());
    const WindowsAppDatabase database;
    const auto application = database.findById(World::win32Id(program));
    if (*test.expected == 0) {
      EXPECT_FALSE(application);
      continue;
    }
    ASSERT_TRUE(application);
    EXPECT_EQ(id(application->name()), test.expected);
    EXPECT_TRUE(application->typeLabel().isEmpty());
  }
}

TEST(WindowsAppDatabase, ConfiguredDirectoriesListTheirProgramsAsPortable) {
  World world;
  const fs::path folder = world.root / "Apps";
  const fs::path described = world.program(folder / "described.exe");
  world.desktop().setVersionInfo(described.string(),
                                 win32sim::VersionInfo{{{0x0409, 0x04B0}}, {{0x0409, 0x04B0, "ProductName", "Product"}}});
  const fs::path bare = world.program(folder / "Bare Tool.exe");
  world.program(folder / "Sub/inner.exe", "Inner");
  world.program(folder / "unins001.exe", "Uninstall");
  const fs::path linked = world.program(folder / "linked.exe", "Linked");
  world.link(world.commonPrograms / "Linked.lnk", linked);
  world.link(folder / "Shortcut.lnk", world.programFiles / "other.exe");

  WindowsAppDatabase database;
  database.setCustomSearchPaths({folder.string()});
  database.scan();
  const auto product = database.findById(World::win32Id(described));
  ASSERT_TRUE(product);
  EXPECT_EQ(id(product->name()), "Product");
  EXPECT_EQ(id(product->typeLabel()), "Portable");
  const auto plain = database.findById(World::win32Id(bare));
  ASSERT_TRUE(plain);
  EXPECT_EQ(id(plain->name()), "Bare Tool");
  EXPECT_EQ(id(plain->typeLabel()), "Portable");
  EXPECT_FALSE(database.findById(World::win32Id(folder / "Sub/inner.exe"))) << "subdirectories are not read";
  EXPECT_FALSE(database.findById(World::win32Id(folder / "unins001.exe")));
  EXPECT_TRUE(database.findById(World::win32Id(world.programFiles / "other.exe"))) << "shortcut files are read";
  EXPECT_EQ(database.list().size(), 4u) << "the linked program comes once, through its shortcut";
  EXPECT_EQ(database.findByKey(World::text(linked))->path(), world.commonPrograms / "Linked.lnk");
}

TEST(WindowsAppDatabase, CustomSearchPathsSignalOnlyARealChange) {
  World world;
  WindowsAppDatabase database;
  QSignalSpy changed(&database, &AbstractAppDatabase::changed);
  const std::string a = (world.root / "a").string();
  const std::string b = (world.root / "b").string();

  database.setCustomSearchPaths({a, "", b});
  EXPECT_EQ(changed.count(), 1);
  database.setCustomSearchPaths({a + "//", (world.root / "x/../b/.").string()});
  EXPECT_EQ(changed.count(), 1) << "the same paths spelled otherwise";
  database.setCustomSearchPaths({b, a});
  EXPECT_EQ(changed.count(), 2) << "another order";
  database.setCustomSearchPaths({b});
  EXPECT_EQ(changed.count(), 3);

  std::vector<fs::path> expected{fs::path(b)};
  expected.push_back(world.commonPrograms);
  expected.push_back(world.userPrograms);
  EXPECT_EQ(database.searchPaths(), expected) << "custom paths first";
  EXPECT_EQ(database.defaultSearchPaths(), (std::vector{world.commonPrograms, world.userPrograms}));

  world.desktop().setKnownFolder(win32sim::KnownFolder::CommonPrograms, std::nullopt);
  EXPECT_EQ(database.defaultSearchPaths(), std::vector{world.userPrograms}) << "a folder the shell cannot give";
}

TEST(WindowsAppDatabase, KeysIgnoreCaseAndIdentifiersDoNot) {
  World world;
  world.desktop().setPackages({{"Vendor.Mail", false, false, "/apps/Mail", {{"Vendor.Mail!App", "Mail"}}}});
  const fs::path editor = world.programFiles / "Editor/Editor.exe";
  world.link(world.commonPrograms / "Editor.lnk",
             {.path = editor.string(), .arguments = "--new", .appUserModelId = "Vendor.Editor"});
  world.link(world.userPrograms / "Editor Again.lnk", editor, "--other");
  const fs::path tool = world.program(world.programFiles / "Tool/Tool.exe", "Tool");
  world.appPath("tool.exe", tool.string());
  const WindowsAppDatabase database;

  struct Case {
    QString key;
    QString expectedId; // empty: none
  };
  const QString editorId = QStringLiteral("win32:aumid:vendor.editor");
  const Case cases[] = {
      {"VENDOR.MAIL!APP", "uwp:vendor.mail!app"},
      {"vendor.editor", editorId},
      {World::text(editor).toUpper(), editorId},
      {"EDITOR.EXE", editorId},
      {World::text(tool), World::win32Id(tool)},
      {"tool.EXE", World::win32Id(tool)},
      {"", ""},
      {"notepad.exe", ""},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(id(test.key));
    const auto found = database.findByKey(test.key);
    EXPECT_EQ(found ? id(found->id()) : std::string(), id(test.expectedId));
  }
  EXPECT_TRUE(database.findById(editorId));
  EXPECT_FALSE(database.findById(editorId.toUpper()));
  EXPECT_FALSE(database.findById("UWP:vendor.mail!app"));
}

TEST(WindowsAppDatabase, ScanRebuildsEverythingAndAnswersWhetherItFoundAny) {
  World world;
  WindowsAppDatabase database;
  EXPECT_TRUE(database.list().empty());
  EXPECT_FALSE(database.scan());

  const fs::path link = world.link(world.userPrograms / "Editor.lnk", world.programFiles / "editor.exe");
  EXPECT_TRUE(database.scan());
  EXPECT_TRUE(database.findByKey("editor.exe"));
  fs::remove(link);
  EXPECT_FALSE(database.scan());
  EXPECT_FALSE(database.findByKey("editor.exe")) << "the key index is rebuilt";
  EXPECT_FALSE(database.findById(World::win32Id(world.programFiles / "editor.exe")));
}

TEST(WindowsAppDatabase, ReadDirectoriesAreWatchedAndTheirChangesSignalled) {
  World world;
  const fs::path custom = world.root / "Apps";
  fs::create_directories(custom / "Sub");
  fs::create_directories(world.userPrograms / "Games/Strategy");
  fs::create_directories(world.userDesktop / "Folder");
  fs::create_directories(world.root / "Elsewhere");
  fs::create_directory_symlink(world.root / "Elsewhere", world.commonPrograms / "Linked");
  world.link(world.root / "Elsewhere/Inside.lnk", world.programFiles / "inside.exe");

  WindowsAppDatabase database;
  database.setCustomSearchPaths({custom.string(), (world.root / "missing").string()});
  database.scan();
  QStringList expected;
  for (const fs::path &folder : {world.commonPrograms, world.commonPrograms / "Linked", world.userPrograms,
                                 world.userPrograms / "Games", world.userPrograms / "Games/Strategy",
                                 world.userDesktop, world.publicDesktop, custom})
    expected << World::text(folder);
  QStringList watched = database.watchedDirectories();
  expected.sort();
  watched.sort();
  EXPECT_EQ(watched.join('\n').toStdString(), expected.join('\n').toStdString());
  EXPECT_TRUE(database.list().empty()) << "a linked directory is watched but not entered";

  QSignalSpy changed(&database, &AbstractAppDatabase::changed);
  world.link(world.userPrograms / "Games/Strategy/Chess.lnk", world.programFiles / "chess.exe");
  ASSERT_TRUE(testsupport::waitUntil([&] { return changed.count() > 0; }));
  EXPECT_TRUE(database.list().empty()) << "the database never rescans on its own";
  EXPECT_TRUE(database.scan());
}

TEST(WindowsAppDatabase, TheRefreshTimerSignalsEveryFiveMinutes) {
  World world;
  WindowsAppDatabase database;
  const QTimer &timer = database.refreshTimer();
  EXPECT_EQ(timer.interval(), 300000);
  EXPECT_TRUE(timer.isActive());
  EXPECT_FALSE(timer.isSingleShot());
  QSignalSpy changed(&database, &AbstractAppDatabase::changed);
  QMetaObject::invokeMethod(const_cast<QTimer *>(&timer), "timeout", Qt::DirectConnection);
  EXPECT_EQ(changed.count(), 1);
}

TEST(WindowsAppDatabase, ASeededDesktopFileIsReadLikeAnyOther) {
  World world;
  const fs::path program = world.program(world.programFiles / "Seeded/seeded.exe");
  const std::string file = (world.root / "desktop.json").string();
  testsupport::writeFile(file, R"({
    "knownFolders": {"Programs": ")" + world.userPrograms.string() + R"("},
    "registry": [{"view": "HKLM64", "key": "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\seeded.exe",
                  "values": {"": {"type": 1, "text": ")" + program.string() + R"("}}}],
    "versionInfo": {")" + program.string() + R"(": {"translations": [[1033, 1200]],
                    "strings": [{"language": 1033, "codePage": 1200, "key": "FileDescription", "value": "Seeded"}]}},
    "packages": [{"fullName": "Seeded.Pkg", "installedLocation": "/apps/seeded",
                  "appListEntries": [{"appUserModelId": "Seeded.Pkg!App", "displayName": "Seeded App"}]}]
  })");
  ASSERT_TRUE(world.desktop().loadFile(file));
  const WindowsAppDatabase database;
  EXPECT_EQ(ids(database), (std::vector<std::string>{"uwp:seeded.pkg!app", win32(program)}));
  EXPECT_EQ(database.defaultSearchPaths(), std::vector{world.userPrograms});
}

} // namespace
