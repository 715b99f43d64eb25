// The theme service over a database in a private folder: applying, reloading, selecting through
// the configuration, and the immutable snapshot of the current theme.
#include "server/themes/theme_service.h"

#include "server/config/config_manager.h"
#include "tests/support/temp_profile.h"
#include "tests/support/wait_until.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Writes a dark theme that sets a single colour, replacing any earlier file. The theme's id comes
// from the file name, not from the name 'n'. The stream closes at the end of its statement, so a
// scan that follows sees the whole file.
void writeTheme(const fs::path &path, const char *background) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::trunc) << "[meta]\nname = 'n'\ndescription = ''\nvariant = 'dark'\n"
                                       << "[colors.core]\nbackground = '" << background << "'\n";
}

// Reads the bytes unchanged, so two readings can be compared to show that a file was not
// rewritten; a file that does not open gives an empty text.
std::string readAll(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Gives each test a theme folder of its own holding nord and sun, with services built on a
// database that looks only there.
class ThemeServiceTest : public testing::Test {
protected:
  ThemeServiceTest() {
    writeTheme(themes / "nord.toml", "#2e3440");
    writeTheme(themes / "sun.toml", "#fdf6e3");
  }

  std::unique_ptr<ThemeService> makeService() {
    return std::make_unique<ThemeService>(std::make_shared<ThemeDatabase>(std::vector{themes}));
  }

  // Must stay above themes, whose initialiser uses it; members are made in the order they are
  // declared.
  QTemporaryDir root;
  fs::path themes = fs::path(root.path().toStdString()) / "themes";
};

TEST_F(ThemeServiceTest, StartsOnTheDarkBuiltinWithTheDatabaseScanned) {
  const auto service = makeService();
  ASSERT_TRUE(service->theme());
  EXPECT_EQ(service->theme()->id(), "orvanta-dark");
  // The two built-in themes plus nord and sun.
  EXPECT_EQ(service->themes().size(), 4u);
  EXPECT_EQ(service->findTheme(QStringLiteral("nord"))->id(), "nord");
  EXPECT_EQ(service->findTheme(QStringLiteral("none")), nullptr);
}

// A theme file too large to read at once is read in the background; the configured theme of that
// file is applied when the read ends, unless another theme was chosen meanwhile.
TEST_F(ThemeServiceTest, ALargeThemeFileIsAppliedWhenItsBackgroundReadEnds) {
  std::string large = "[meta]\nname = 'big'\ndescription = ''\nvariant = 'dark'\n"
                      "[colors.core]\nbackground = '#123456'\n";
  // A scan reads files of up to kInlineReadBytes at once, so the text must be larger than that,
  // yet within core::kMaxProfileFileSize, above which a file is not sent to the background. The
  // padding is TOML comments and leaves the parsed theme the same.
  while (large.size() <= ThemeDatabase::kInlineReadBytes)
    large += "# padding to make the file large enough to be read off the GUI thread\n";
  // Each round makes a new service and database, so no earlier reading is cached and the file has
  // to be read afresh.
  for (const bool otherChosen : {false, true}) {
    SCOPED_TRACE(otherChosen ? "another theme chosen meanwhile" : "nothing else chosen");
    fs::create_directories(themes);
    std::ofstream(themes / "big.toml", std::ios::trunc) << large;
    const auto service = makeService();
    // A pool thread that ends the read before the scan has handed it on has it taken in at once;
    // a busy machine makes that happen now and then.
    const bool pending = service->database()->readingInBackground();
    // A false result here does not drop the request: the service applies the theme once the read
    // is in, as the checks below show.
    EXPECT_EQ(service->setTheme(QStringLiteral("big")), !pending) << "applied at once only once read";
    if (otherChosen)
      ASSERT_TRUE(service->setTheme(QStringLiteral("nord")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !service->database()->readingInBackground(); }));
    // The finished read is handed back to the database's thread through the event loop, so what is
    // still queued is run before the result is checked.
    QCoreApplication::processEvents();
    ASSERT_NE(service->findTheme(QStringLiteral("big")), nullptr);
    EXPECT_EQ(service->theme()->id(), otherChosen ? "nord" : "big");
    if (!otherChosen)
      EXPECT_EQ(service->theme()->color(ThemeColorRole::CoreBackground), QColor("#123456"));
  }
}

// The sizes are multiples of the base: 10 gives 15 for Larger and 9 for Smaller, and a base of 12
// gives 10.8.
TEST_F(ThemeServiceTest, PointSizes) {
  const auto service = makeService();
  EXPECT_DOUBLE_EQ(service->pointSize(ThemeTextSize::Regular), 10.0);
  EXPECT_DOUBLE_EQ(service->pointSize(ThemeTextSize::Larger), 15.0);
  EXPECT_DOUBLE_EQ(service->pointSize(ThemeTextSize::Smaller), 9.0);
  QSignalSpy spy(service.get(), &ThemeService::themeChanged);
  service->setBasePointSize(12.0);
  EXPECT_DOUBLE_EQ(service->pointSize(ThemeTextSize::Smaller), 10.8);
  EXPECT_EQ(spy.count(), 0);
}

// An unknown id changes nothing and stays silent, while choosing the same theme twice announces it
// twice.
TEST_F(ThemeServiceTest, SetThemeAppliesACopyAndAnnouncesItEveryTime) {
  const auto service = makeService();
  QSignalSpy spy(service.get(), &ThemeService::themeChanged);

  EXPECT_FALSE(service->setTheme(QStringLiteral("missing")));
  EXPECT_EQ(spy.count(), 0);
  EXPECT_EQ(service->theme()->id(), "orvanta-dark");

  EXPECT_TRUE(service->setTheme(QStringLiteral("nord")));
  EXPECT_TRUE(service->setTheme(QStringLiteral("nord")));
  ASSERT_EQ(spy.count(), 2);
  EXPECT_EQ(spy.at(1).at(0).value<ThemeFile>().id(), "nord");
  EXPECT_EQ(service->theme()->color(ThemeColorRole::CoreBackground), QColor("#2e3440"));
  // The current theme is a separate object from the database's entry, so what is done to the entry
  // does not reach those who read the current one.
  EXPECT_NE(service->theme().get(), service->findTheme(QStringLiteral("nord")).get());
}

TEST_F(ThemeServiceTest, RescanRefreshesOnlyTheCurrentTheme) {
  const auto service = makeService();
  service->setTheme(QStringLiteral("nord"));
  const auto before = service->theme();
  QSignalSpy spy(service.get(), &ThemeService::themeChanged);

  // The new file is as long as the old one, so its size gives nothing away. It is read again
  // because a file written within the last two seconds is not yet settled, and a small one is then
  // not taken from the cache.
  writeTheme(themes / "sun.toml", "#000001");
  service->database()->scan();
  // The database announces nord on this scan as well, since it emits for each theme that is not
  // built in; the service stays silent because nord's content is the same.
  EXPECT_EQ(spy.count(), 0);

  writeTheme(themes / "nord.toml", "#000002");
  service->database()->scan();
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(service->theme()->color(ThemeColorRole::CoreBackground), QColor("#000002"));
  // Whoever kept the earlier theme still reads it unchanged.
  EXPECT_EQ(before->color(ThemeColorRole::CoreBackground), QColor("#2e3440"));
}

// The spy is made after setTheme, so the single signal is the reload's, sent although nothing in
// the file changed.
TEST_F(ThemeServiceTest, ReloadCurrentThemeAppliesTheDatabaseEntryAgain) {
  const auto service = makeService();
  service->setTheme(QStringLiteral("sun"));
  QSignalSpy spy(service.get(), &ThemeService::themeChanged);
  service->reloadCurrentTheme();
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(service->theme()->id(), "sun");
}

// One thread keeps taking the current theme while this one switches it 200 times and rescans four
// times, at 0, 50, 100 and 150. The shared pointer keeps each theme alive for as long as the
// reader holds it.
TEST_F(ThemeServiceTest, SnapshotsOutliveSwitchesOnOtherThreads) {
  const auto service = makeService();
  std::atomic<bool> stop = false;
  std::atomic<int> invalid = 0;
  std::thread reader([&] {
    while (!stop) {
      const auto theme = service->theme();
      // The nord file sets only core.background, so a valid muted text colour has to come from
      // beyond the theme's own entries.
      if (!theme->color(ThemeColorRole::TextMuted).isValid())
        ++invalid;
    }
  });
  for (int i = 0; i < 200; ++i) {
    service->setTheme(i % 2 ? QStringLiteral("nord") : QStringLiteral("orvanta-light"));
    if (i % 50 == 0)
      service->database()->scan();
  }
  stop = true;
  reader.join();
  EXPECT_EQ(invalid, 0);
}

// The service the start-up installs is what the code without an owner reads: on the GUI thread,
// on pool threads while its themes switch, and no longer once its guard goes, the one before it
// back, also when it is destroyed while a worker still reads.
TEST_F(ThemeServiceTest, TheInstalledServiceIsReadEverywhereUntilItsGuardGoes) {
  // May be null, or a service installed earlier in the process; the end of the test checks that it
  // is back.
  ThemeService *before = ThemeService::installed();
  auto outer = makeService();
  auto inner = makeService();
  core::HookGuard outerGuard = outer->install();
  EXPECT_EQ(ThemeService::installed(), outer.get());
  ASSERT_TRUE(outer->setTheme(QStringLiteral("nord")));
  std::shared_ptr<const ThemeFile> seen;
  // The join comes before seen is read, so the two threads do not touch it at the same time.
  std::thread([&seen] { seen = ThemeService::currentTheme(); }).join();
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->id(), "nord");

  {
    core::HookGuard innerGuard = inner->install();
    EXPECT_EQ(ThemeService::installed(), inner.get());
    EXPECT_EQ(ThemeService::currentTheme()->id(), kDarkThemeId);
    // The switch is kept by the outer service and shows only when the inner guard goes at the end
    // of this block.
    ASSERT_TRUE(outer->setTheme(QStringLiteral("sun")));
    EXPECT_EQ(ThemeService::currentTheme()->id(), kDarkThemeId) << "a service not installed is not read";
  }
  EXPECT_EQ(ThemeService::installed(), outer.get());
  EXPECT_EQ(ThemeService::currentTheme()->id(), "sun");

  std::atomic<bool> stop = false;
  std::atomic<int> read = 0;
  std::thread reader([&] {
    while (!stop) {
      // The theme can be null here: once the guard has gone there may be no installed service to
      // read from.
      if (const auto theme = ThemeService::currentTheme(); theme && theme->color(ThemeColorRole::TextMuted).isValid())
        ++read;
    }
  });
  // Waits until the reader has had a theme at least once, so that the service is taken away from
  // under a thread that is really reading.
  ASSERT_TRUE(testsupport::waitUntil([&] { return read > 0; }));
  // The guard goes before the service, so the service is no longer the installed one when it is
  // destroyed.
  outerGuard.reset();
  outer.reset();
  stop = true;
  reader.join();
  EXPECT_EQ(ThemeService::installed(), before);
  EXPECT_EQ(ThemeService::currentTheme(), before ? before->theme() : nullptr);
}

// Adds a configuration file in a private profile. The manager is made in each test, so a test
// decides what happens to the file before and after.
class SelectThemeTest : public ThemeServiceTest {
protected:
  testsupport::TempProfile profile;
  fs::path configPath = fs::path(profile.root().toStdString()) / "config" / "settings.json";
};

TEST_F(SelectThemeTest, UnknownIdChangesNothing) {
  config::Manager config(configPath);
  const auto service = makeService();
  // Read after the manager is made, so anything it writes when starting is already in the text
  // compared.
  const std::string before = readAll(configPath);
  QSignalSpy spy(service.get(), &ThemeService::themeChanged);
  // Written after the service has scanned, so finding it later shows that selectTheme scanned
  // again before refusing the id.
  writeTheme(themes / "late.toml", "#123456");

  EXPECT_FALSE(service->selectTheme(QStringLiteral("missing"), config));
  EXPECT_EQ(spy.count(), 0);
  EXPECT_EQ(readAll(configPath), before);
  EXPECT_NE(service->findTheme(QStringLiteral("late")), nullptr); // it did rescan
}

TEST_F(SelectThemeTest, TheConfiguredIdReloadsWithoutWriting) {
  config::Manager config(configPath);
  const auto service = makeService();
  const QString configured = QString::fromStdString(config.value().currentThemeName().name);
  // The rest of the test relies on this id being the configured one, which takes the path of
  // reloading instead of storing.
  ASSERT_EQ(configured, "orvanta-dark");
  const std::string before = readAll(configPath);
  QSignalSpy spy(service.get(), &ThemeService::themeChanged);

  EXPECT_TRUE(service->selectTheme(configured, config));
  EXPECT_EQ(spy.count(), 1);
  EXPECT_EQ(readAll(configPath), before);
}

TEST_F(SelectThemeTest, AnIdThatCannotBeStoredIsRefused) {
  config::Manager config(configPath);
  const auto service = makeService();
  // A folder in the file's place: the configuration cannot be written.
  fs::remove(configPath);
  fs::create_directories(configPath);

  EXPECT_FALSE(service->selectTheme(QStringLiteral("nord"), config));
  // The refused write leaves the value in memory as it was, so it does not name a theme that was
  // never stored.
  EXPECT_EQ(config.value().currentThemeName().name, "orvanta-dark");
}

TEST_F(SelectThemeTest, AnotherIdIsStoredInTheConfigurationWhichAppliesIt) {
  config::Manager config(configPath);
  const auto service = makeService();
  QSignalSpy spy(service.get(), &ThemeService::themeChanged);

  EXPECT_TRUE(service->selectTheme(QStringLiteral("nord"), config));
  EXPECT_EQ(config.value().currentThemeName().name, "nord");
  EXPECT_EQ(spy.count(), 0); // the configuration change applies it, not the service
  // Nothing in this test carries the configuration change to the service, so the dark theme stays
  // current.
  EXPECT_EQ(service->theme()->id(), "orvanta-dark");
}

} // namespace

namespace {

// Pool workers ask for the current theme: that never makes the process-wide service there, where
// it would belong to the worker's thread.
TEST(ThemeServiceInstance, CurrentThemeNeverMakesTheService) {
  std::thread([] { (void)ThemeService::currentTheme(); }).join();
  ThemeService *service = ThemeService::instance();
  // A service first made by the worker above would belong to that finished thread and fail this
  // check.
  EXPECT_EQ(service->thread(), QThread::currentThread());

  ASSERT_TRUE(service->setTheme(kLightThemeId));
  std::shared_ptr<const ThemeFile> seen;
  std::thread([&seen] { seen = ThemeService::currentTheme(); }).join();
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->id(), kLightThemeId);
  // The same object, not an equal copy: readers on other threads share the service's snapshot.
  EXPECT_EQ(seen, service->theme());
  // The service outlives this test, so the dark theme is put back.
  service->setTheme(kDarkThemeId);
  EXPECT_EQ(ThemeService::currentTheme()->id(), kDarkThemeId);
}

} // namespace
