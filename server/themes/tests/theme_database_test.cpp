// The theme database against real folders: precedence, parents, failures, and the rescan on change.
// Waits on the event loop use generous deadlines.
#include "server/themes/theme_database.h"

#include "server/core/directories.h"
#include "server/core/file_io.h"
#include "tests/support/fifo_watchdog.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_profile.h"
#include "tests/support/test_files.h"
#include "tests/support/wait_until.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

using testing::HasSubstr;
namespace fs = std::filesystem;

namespace {

using testsupport::writeFile;

// Text appended to this result stays in the [meta] table until a new header opens, so a bare key
// added after it becomes a key of [meta]. The result has four lines, or five with a parent; the
// test of a remembered parse error counts on the four.
std::string metaOf(const char *variant, const char *inherits = nullptr) {
  std::string text = std::string("[meta]\nname = 'n'\ndescription = ''\nvariant = '") + variant + "'\n";
  if (inherits)
    text += std::string("inherits = '") + inherits + "'\n";
  return text;
}

// A theme after `count` top-level keys that are no colour role, each giving one warning.
std::string withUnknownKeys(const std::string &theme, int count) {
  // The keys go in front because TOML has no way back to the top level once a table header has
  // opened. Each takes 12 bytes ("k000000 = 1" and the newline), so 8000 of them make 96000 bytes,
  // which is how a test gets a large file.
  std::string text;
  char line[32];
  for (int i = 0; i < count; ++i)
    text.append(line, static_cast<std::size_t>(std::snprintf(line, sizeof line, "k%06d = 1\n", i)));
  return text + theme;
}

// Keeps the database's order, so a comparison with the result checks precedence and sorting as
// well as membership.
std::vector<std::string> idsOf(const std::vector<std::shared_ptr<ThemeFile>> &themes) {
  std::vector<std::string> ids;
  for (const auto &theme : themes)
    ids.push_back(theme->id().toStdString());
  return ids;
}

std::vector<std::string> containing(const std::vector<std::string> &lines, const std::string &part) {
  std::vector<std::string> result;
  for (const std::string &line : lines)
    if (line.find(part) != std::string::npos)
      result.push_back(line);
  return result;
}

// gtest builds a new fixture for each test, so no test sees another's files. Both folders are just
// paths at this point; a test that needs one missing must not write into it first.
class ThemeDatabaseTest : public testing::Test {
protected:
  // Has to stay ahead of the two paths: members are initialised in declaration order, and both
  // paths are built from this one.
  QTemporaryDir root;
  fs::path user = fs::path(root.path().toStdString()) / "user" / "themes";
  fs::path install = fs::path(root.path().toStdString()) / "install" / "themes";
};

TEST_F(ThemeDatabaseTest, EmptyFoldersHoldTheBuiltinsOnly) {
  // The list is in order of precedence. The constructor makes the first folder and leaves a
  // missing later one alone.
  ThemeDatabase database({user, install});
  EXPECT_TRUE(fs::is_directory(user)); // the user's folder is made
  EXPECT_FALSE(fs::exists(install));
  EXPECT_TRUE(database.themes().empty()); // nothing before the first scan
  QSignalSpy spy(&database, &ThemeDatabase::themeChanged);
  database.scan();
  EXPECT_EQ(idsOf(database.themes()), (std::vector<std::string>{"orvanta-dark", "orvanta-light"}));
  // The built-in themes are listed but not announced; the signal is for themes read from files.
  EXPECT_EQ(spy.count(), 0);
  EXPECT_EQ(database.find(QStringLiteral("orvanta-light"))->name(), "Orvanta Sandstone");
  EXPECT_EQ(database.find(QStringLiteral("nope")), nullptr);
}

TEST_F(ThemeDatabaseTest, FirstIdWinsAndBuiltinsAreNeverReplaced) {
  // The id is the file name without its extension, so this file competes with the built-in theme.
  // Its unknown key would show up in the log if a dropped file's warnings were reported.
  writeFile(user / "orvanta-dark.toml", metaOf("dark") + "bogus = 1\n");
  writeFile(user / "nord.toml", metaOf("dark") + "[colors.core]\nbackground = '#111111'\n");
  writeFile(install / "nord.toml", metaOf("dark") + "[colors.core]\nbackground = '#222222'\n");
  writeFile(install / "zen.toml", metaOf("light"));
  testsupport::LogCapture log;
  ThemeDatabase database({user, install});
  database.scan();

  // Built-ins lead, then the user's folder, then what the installation adds. The id nord is in
  // both folders and appears once.
  EXPECT_EQ(idsOf(database.themes()), (std::vector<std::string>{"orvanta-dark", "orvanta-light", "nord", "zen"}));
  EXPECT_EQ(database.find(QStringLiteral("nord"))->path(), user / "nord.toml");
  EXPECT_EQ(database.find(QStringLiteral("nord"))->color(ThemeColorRole::CoreBackground), QColor("#111111"));
  EXPECT_FALSE(database.find(QStringLiteral("orvanta-dark"))->path());
  EXPECT_TRUE(log.lines.empty()) << log.lines.front().text; // the dropped file's warnings included
}

TEST_F(ThemeDatabaseTest, ParentsAreLinked) {
  // The parent sorts after its child, so links can be set only when the whole list is known;
  // linking while reading would not find b yet.
  writeFile(user / "a.toml", metaOf("dark", "b"));                                  // listed after it
  writeFile(user / "b.toml", metaOf("dark") + "[colors.accents]\nblue = '#0000ff'\n");
  writeFile(user / "c.toml", metaOf("light", "unknown"));
  writeFile(install / "d.toml", metaOf("light", "a"));                              // across folders
  testsupport::LogCapture log;
  ThemeDatabase database({user, install});
  database.scan();

  const auto a = database.find(QStringLiteral("a"));
  EXPECT_EQ(a->parent(), database.find(QStringLiteral("b")));
  // The theme sets no colours itself: its accent is derived from accents.blue, which it takes from
  // b. The result #0000ff shows that the link is used for colours too.
  EXPECT_EQ(a->color(ThemeColorRole::CoreAccent), QColor("#0000ff"));
  // Without a usable parent name the built-in of the theme's own variant steps in: the dark one
  // here, the light one for c.
  EXPECT_EQ(database.find(QStringLiteral("b"))->parent(), database.find(QStringLiteral("orvanta-dark")));
  EXPECT_EQ(database.find(QStringLiteral("c"))->parent(), database.find(QStringLiteral("orvanta-light")));
  EXPECT_EQ(database.find(QStringLiteral("d"))->parent(), a);

  const auto warnings = log.texts(QtWarningMsg);
  // The theme b also falls back to a built-in, but it names no parent, so it adds no warning.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "failed to find inherited theme \"unknown\" falling back to default");
}

TEST_F(ThemeDatabaseTest, InheritanceLoopsFallBackToTheBuiltinTheme) {
  writeFile(user / "self.toml", metaOf("light", "self"));
  writeFile(user / "x.toml", metaOf("dark", "y"));
  writeFile(user / "y.toml", metaOf("dark", "x"));
  writeFile(user / "z.toml", metaOf("dark", "x"));
  testsupport::LogCapture log;
  ThemeDatabase database({user});
  database.scan();

  EXPECT_EQ(database.find(QStringLiteral("self"))->parent(), database.find(QStringLiteral("orvanta-light")));
  // None of the three sets a background, so this value can come only from the dark built-in at the
  // end of each chain.
  for (const char *id : {"x", "y", "z"}) {
    const auto theme = database.find(QString::fromLatin1(id));
    EXPECT_EQ(theme->color(ThemeColorRole::CoreBackground), QColor("#0f1014")) << id;
  }
  // One member of the x/y loop is cut; z keeps its parent.
  EXPECT_EQ(database.find(QStringLiteral("x"))->parent(), database.find(QStringLiteral("orvanta-dark")));
  // The link of x, the first of the two in the list, is the one replaced. The chains become y, x,
  // orvanta-dark and z, x, orvanta-dark.
  EXPECT_EQ(database.find(QStringLiteral("y"))->parent(), database.find(QStringLiteral("x")));
  EXPECT_EQ(database.find(QStringLiteral("z"))->parent(), database.find(QStringLiteral("x")));
  // One warning is for self and one for the loop of x and y. The theme z leads into that loop
  // without being part of it and adds none.
  EXPECT_EQ(containing(log.texts(QtWarningMsg), "inherits from itself").size(), 2u);
}

TEST_F(ThemeDatabaseTest, UnreadableAndIgnoredFiles) {
  writeFile(user / "broken.toml", "[meta\n");
  // The TOML syntax is fine, but each key reads the other, which shows only when the references
  // are followed. The file is then refused like one with broken syntax.
  writeFile(user / "loop.toml", metaOf("dark") + "[colors.core]\nbackground = 'colors.core.border'\n"
                                                 "border = 'colors.core.background'\n");
  writeFile(user / "warn.toml", metaOf("dark") + "[colors.core]\nfoo = 1\n");
  // The extension is compared with its case, so this one does not count.
  writeFile(user / "notes.TOML", metaOf("dark"));
  // std::filesystem takes a name that is just a leading dot and letters as all stem and no
  // extension, so this is no theme file either.
  writeFile(user / ".toml", metaOf("dark"));
  writeFile(user / "readme.txt", metaOf("dark"));
  fs::create_directories(user / "folder.toml");
  testsupport::LogCapture log;
  ThemeDatabase database({user});
  database.scan();

  EXPECT_EQ(idsOf(database.themes()), (std::vector<std::string>{"orvanta-dark", "orvanta-light", "warn"}));
  const auto critical = log.texts(QtCriticalMsg);
  // The two refused files are reported in name order. The folder and the files with other
  // extensions are passed over without an error.
  ASSERT_EQ(critical.size(), 2u);
  EXPECT_THAT(critical[0], HasSubstr("Failed to parse theme file at"));
  EXPECT_THAT(critical[0], HasSubstr("broken.toml"));
  EXPECT_THAT(critical[0], HasSubstr("Parsing error: "));
  EXPECT_THAT(critical[1], HasSubstr("loop.toml"));
  // Checked up to "core." so that the test does not depend on which key of the loop is named.
  EXPECT_THAT(critical[1], HasSubstr("Detected circular binding for key core."));
  EXPECT_EQ(log.texts(QtWarningMsg),
            std::vector<std::string>{"Warning for theme \"warn\" : \"unused config key colors.core.foo\""});
}

// A file that does not parse is remembered under the id it would give, with the error and where
// it is, for whoever asks for that theme; not when a readable file gives the id after all, and
// no longer once it parses.
TEST_F(ThemeDatabaseTest, AFileThatDoesNotParseIsRememberedUnderItsId) {
  writeFile(user / "broken.toml", metaOf("dark") + "[colors.core]\nbackground = \n");
  // The same id is broken in the user's folder and readable in the installation, so the later
  // folder has to supply the theme and clear the failure.
  writeFile(user / "nord.toml", "[meta\n");
  writeFile(install / "nord.toml", metaOf("dark"));
  writeFile(user / "orvanta-dark.toml", "[meta\n");
  ThemeDatabase database({user, install});
  database.scan();

  const auto broken = database.parseFailure(QStringLiteral("broken"));
  ASSERT_TRUE(broken);
  EXPECT_EQ(broken->path, user / "broken.toml");
  EXPECT_TRUE(broken->error.startsWith(QStringLiteral("Parsing error: line 6, column 14: "))) << broken->error.toStdString();
  EXPECT_FALSE(database.parseFailure(QStringLiteral("nord"))) << "the installation's nord.toml gives the theme";
  EXPECT_FALSE(database.parseFailure(QStringLiteral("orvanta-dark")));
  EXPECT_FALSE(database.parseFailure(QStringLiteral("absent")));

  writeFile(user / "broken.toml", metaOf("dark"));
  // Nothing runs the event loop here, so the rescan after the write is called by hand. It replaces
  // the failure with the theme.
  database.scan();
  EXPECT_FALSE(database.parseFailure(QStringLiteral("broken")));
  EXPECT_NE(database.find(QStringLiteral("broken")), nullptr);
}

// Theme files that are FIFOs, devices or too large are refused like unreadable ones: the scan
// neither waits on them nor reads them to their end, and the other themes load.
TEST_F(ThemeDatabaseTest, ThemeFilesThatAreNoRegularFilesAreLeftOut) {
  writeFile(user / "good.toml", metaOf("dark"));
  // Opening a FIFO for reading normally blocks until a writer turns up, so a scan that simply
  // opened it would hang.
  testsupport::FifoWatchdog fifo(user / "fifo.toml");
  ASSERT_TRUE(fifo.made());
  // This device has no end, so reading it to the end of file would not return.
  fs::create_symlink("/dev/zero", user / "zero.toml");
  writeFile(user / "huge.toml", "");
  fs::resize_file(user / "huge.toml", core::kMaxProfileFileSize + 1); // sparse
  // A link is judged by its target: this one leads to a regular file and loads, with the link's
  // own name as its id.
  fs::create_symlink(user / "good.toml", user / "linked.toml");

  testsupport::LogCapture log;
  ThemeDatabase database({user});
  database.scan();
  EXPECT_FALSE(fifo.fired()) << "the scan blocked on the FIFO";

  EXPECT_EQ(idsOf(database.themes()), (std::vector<std::string>{"orvanta-dark", "orvanta-light", "good", "linked"}));
  const auto critical = log.texts(QtCriticalMsg);
  ASSERT_EQ(critical.size(), 3u);
  // The path appears twice in the expected line, once from the scan's message and once inside the
  // quoted reason from opening the file.
  const auto failure = [&](const char *name, const char *why) {
    return "Failed to parse theme file at \"" + (user / name).string() + "\" \"Failed to open " +
           (user / name).string() + ": " + why + "\"";
  };
  EXPECT_EQ(critical[0], failure("fifo.toml", "not a regular file"));
  // The size is spelled out in this text, so a change to the limit constant has to be made here as
  // well.
  EXPECT_EQ(critical[1], failure("huge.toml", "larger than 4 MiB"));
  EXPECT_EQ(critical[2], failure("zero.toml", "not a regular file"));
}

TEST_F(ThemeDatabaseTest, EveryScanAnnouncesEachFileThemeBeforeTheListChanges) {
  writeFile(user / "one.toml", metaOf("dark"));
  writeFile(user / "two.toml", metaOf("light"));
  ThemeDatabase database({user});
  // Fills the list before anything is connected, so that the second scan has an earlier object to
  // be compared with.
  database.scan();
  const auto before = database.find(QStringLiteral("one"));

  std::vector<std::string> announced;
  bool oldListDuringSignal = true;
  // Connected without a context object, so the lambda runs directly inside scan() and both locals
  // are up to date when it returns.
  QObject::connect(&database, &ThemeDatabase::themeChanged, [&](const ThemeFile &theme) {
    announced.push_back(theme.id().toStdString());
    oldListDuringSignal = oldListDuringSignal && database.find(QStringLiteral("one")) == before;
  });
  database.scan();
  EXPECT_EQ(announced, (std::vector<std::string>{"one", "two"}));
  // A listener that calls find() during the signal still gets the earlier object; the new one is
  // the argument it is passed.
  EXPECT_TRUE(oldListDuringSignal);
  EXPECT_NE(database.find(QStringLiteral("one")), before); // fresh objects on every scan
}

TEST_F(ThemeDatabaseTest, ChangesInAFolderRescanOnce50msAfterTheLast) {
  ThemeDatabase database({user, install});
  database.scan();
  QSignalSpy spy(&database, &ThemeDatabase::themeChanged);

  QElapsedTimer sinceLastWrite;
  // The writes are about 10 ms apart, so each has to restart the delay. A delay counted from the
  // first write would end some 20 ms after the last, which the elapsed time below would show.
  for (int i = 0; i < 4; ++i) {
    writeFile(user / ("fresh" + std::to_string(i) + ".toml"), metaOf("dark"));
    sinceLastWrite.start();
    QTest::qWait(10); // lets the watcher report each new file
  }
  ASSERT_TRUE(spy.wait(5000));
  EXPECT_GE(sinceLastWrite.elapsed(), 45); // the timer's coarse slack
  // Leaves time for a second scan to show itself; it would announce the four files again and bring
  // the count to 8.
  QTest::qWait(300);
  EXPECT_EQ(spy.count(), 4); // one scan, announcing the four
  EXPECT_NE(database.find(QStringLiteral("fresh3")), nullptr);
}

// Editors that write in place change no folder: the files read by the last scan are watched too.
TEST_F(ThemeDatabaseTest, EditingAThemeFileInPlaceRescans) {
  writeFile(user / "live.toml", metaOf("dark") + "[colors.core]\nbackground = '#000001'\n");
  ThemeDatabase database({user});
  database.scan();
  QSignalSpy spy(&database, &ThemeDatabase::themeChanged);
  {
    // Opening for input as well as output keeps the file from being truncated, and the new text is
    // as long as the old, so it is overwritten completely. The end of the block closes the file
    // and flushes the text.
    std::ofstream out(user / "live.toml", std::ios::in | std::ios::out | std::ios::binary);
    out << metaOf("dark") << "[colors.core]\nbackground = '#000002'\n";
  }
  ASSERT_TRUE(spy.wait(5000));
  // Twice the 50 ms delay, so that a second rescan would still be counted.
  QTest::qWait(100);
  EXPECT_EQ(spy.count(), 1);
  EXPECT_EQ(database.find(QStringLiteral("live"))->color(ThemeColorRole::CoreBackground), QColor("#000002"));
}

// However many keys a file gets wrong, it logs one line, with the count of the rest.
TEST_F(ThemeDatabaseTest, AFileLogsOneWarningLineWithTheCountOfTheRest) {
  writeFile(user / "many.toml", withUnknownKeys(metaOf("dark"), 3000));
  writeFile(user / "one.toml", withUnknownKeys(metaOf("dark"), 1));
  testsupport::LogCapture log;
  ThemeDatabase database({user});
  database.scan();
  ASSERT_TRUE(testsupport::waitUntil([&] { return !database.readingInBackground(); }));

  EXPECT_EQ(idsOf(database.themes()), (std::vector<std::string>{"orvanta-dark", "orvanta-light", "many", "one"}));
  // Of 3000 unknown keys the first is quoted and 2999 are counted; a single one gets no count at
  // all.
  EXPECT_EQ(log.texts(QtWarningMsg),
            (std::vector<std::string>{
                "Warning for theme \"many\" : \"unused config key k000000\" (and 2999 more)",
                "Warning for theme \"one\" : \"unused config key k000000\"",
            }));
}

// A large theme file is read on a pool thread: the scan returns at once with the other themes, and
// a second scan follows when the file is in. Until an edit of it is read, its earlier reading
// stands; an unchanged one is not read again.
TEST_F(ThemeDatabaseTest, LargeFilesAreReadOffTheCallingThread) {
  const std::string large = withUnknownKeys(metaOf("dark") + "[colors.core]\nbackground = '#000001'\n", 8000);
  // Guards the premise of the test: if the inline limit grew past this size, the file would be
  // read at once and the checks below would test nothing.
  ASSERT_GT(large.size(), ThemeDatabase::kInlineReadBytes);
  writeFile(user / "large.toml", large);
  writeFile(user / "small.toml", metaOf("light"));
  testsupport::LogCapture log;
  ThemeDatabase database({user});
  QSignalSpy spy(&database, &ThemeDatabase::themeChanged);

  database.scan();
  EXPECT_TRUE(database.readingInBackground());
  EXPECT_EQ(idsOf(database.themes()), (std::vector<std::string>{"orvanta-dark", "orvanta-light", "small"}));
  ASSERT_TRUE(testsupport::waitUntil([&] { return !database.readingInBackground(); }));
  EXPECT_EQ(idsOf(database.themes()),
            (std::vector<std::string>{"orvanta-dark", "orvanta-light", "large", "small"}));
  EXPECT_EQ(spy.count(), 3); // small, then large and small again
  // The large file has 8000 unknown keys and is there for two scans' worth of work, yet its
  // warning is logged once.
  EXPECT_EQ(log.texts(QtWarningMsg).size(), 1u);

  database.scan(); // nothing changed
  EXPECT_FALSE(database.readingInBackground());
  EXPECT_NE(database.find(QStringLiteral("large")), nullptr);

  std::string edited = large;
  // Both colours have 7 characters, so the replacement leaves the rest of the text in place.
  edited.replace(edited.find("#000001"), 7, "#000002");
  // The added key makes the file 10 bytes longer, so the edit changes its size as well as its
  // content. It goes in front to stay at the top level.
  writeFile(user / "large.toml", "extra = 1\n" + edited);
  database.scan();
  EXPECT_TRUE(database.readingInBackground());
  EXPECT_EQ(database.find(QStringLiteral("large"))->color(ThemeColorRole::CoreBackground), QColor("#000001"));
  ASSERT_TRUE(testsupport::waitUntil([&] { return !database.readingInBackground(); }));
  EXPECT_EQ(database.find(QStringLiteral("large"))->color(ThemeColorRole::CoreBackground), QColor("#000002"));
}

// A database that goes while a large file is being read neither waits for it nor hears of it.
TEST_F(ThemeDatabaseTest, ABackgroundReadOutlivesItsDatabaseHarmlessly) {
  writeFile(user / "large.toml", withUnknownKeys(metaOf("dark"), 8000));
  {
    ThemeDatabase database({user});
    database.scan();
    // Makes sure the read is still pending when the block ends and the database is destroyed.
    EXPECT_TRUE(database.readingInBackground());
  }
  testsupport::settle(); // a continuation into the gone database would crash here
}

TEST_F(ThemeDatabaseTest, FilesBeyondTheLimitAreLeftOutWithOneWarning) {
  const std::string theme = metaOf("dark");
  // With a limit of 1000 the names run from 10000 to 10999, all of five digits, so name order and
  // number order agree.
  for (std::size_t i = 0; i < ThemeDatabase::kMaxThemeFiles; ++i)
    writeFile(user / (std::to_string(10000 + i) + ".toml"), theme);
  // The user's folder comes first and fills the limit alone, so these two are the files that do
  // not fit.
  writeFile(install / "a.toml", theme);
  writeFile(install / "b.toml", theme);
  testsupport::LogCapture log;
  ThemeDatabase database({user, install});
  database.scan();
  ASSERT_TRUE(testsupport::waitUntil([&] { return !database.readingInBackground(); }));

  // The 2 added here are the built-in themes, which do not count towards the limit, not the two
  // files left out.
  EXPECT_EQ(database.themes().size(), ThemeDatabase::kMaxThemeFiles + 2);
  EXPECT_EQ(database.find(QStringLiteral("a")), nullptr);
  EXPECT_EQ(log.texts(QtWarningMsg),
            std::vector<std::string>{"Theme folders hold 2 theme files beyond the 1000 read; they are left out"});
}

TEST(ThemeDirectories, UserFolderFirstThenInstallation) {
  testsupport::TempProfile profile;
  const auto directories = ThemeDatabase::themeDirectories();
  // How many installation folders follow depends on the machine, so the test fixes the first entry
  // and asks of the others just that they differ from it.
  ASSERT_GE(directories.size(), 1u);
  EXPECT_EQ(directories.front(), core::dataDir() / "themes");
  for (std::size_t i = 1; i < directories.size(); ++i)
    EXPECT_NE(directories[i], directories.front());

  // Without arguments the database still makes the user's folder, here the one in the profile's
  // data folder.
  ThemeDatabase database;
  EXPECT_TRUE(fs::is_directory(core::dataDir() / "themes"));
}

} // namespace
