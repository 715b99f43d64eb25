// The configuration manager against real files in a private profile: layering of the default,
// imports, the user file and the overrides; the watcher; and the write-back of changes.
// Waits on the event loop use generous deadlines and never assert on how long anything took.
#include "server/config/config_manager.h"

#include "server/config/config_codec.h"
#include "server/core/file_io.h"
#include "tests/support/fifo_watchdog.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_profile.h"
#include "tests/support/wait_until.h"
#include "tests/support/test_files.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QStyleHints>
#include <QThread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;

using namespace config;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

using testsupport::settle;
using testsupport::waitUntil;

namespace {

using testsupport::readFile;
using testsupport::writeFile;

const std::string kSchemaMember = "\"$schema\":\"" + std::string(kSchemaUrl) + "\"";

// The nine header lines and the empty line in front of the JSON of every written user file.
const std::string kHeader =
    "// This configuration is merged with the default orvanta configuration file, which you can obtain by running the "
    "`orvanta config default` command.\r\n"
    "// Every item defined in this file takes precedence over the values defined in the default config or any other "
    "imported file.\r\n"
    "//\r\n"
    "// You can make manual edits to this file, however you should keep in mind that this file may be written to by "
    "orvanta when a configuration change is made through the GUI.\r\n"
    "// When that happens, any custom comments or formatting will be lost.\r\n"
    "//\r\n"
    "// If you want to maintain a configuration file with your own comments and formatting, you should create a "
    "separate file and add it to the 'imports' array.\r\n"
    "//\r\n"
    "// Learn more about configuration at " +
    std::string(kConfigDocsUrl) + "\r\n\r\n";

std::string json(const ConfigValue &value) {
  std::string out;
  EXPECT_FALSE(writeConfigJson(value, out));
  return out;
}

std::string json(const PartialConfig &partial) {
  std::string out;
  EXPECT_FALSE(writeJsonText(partial, out));
  return out;
}

PartialConfig partialFrom(const std::string &text) {
  PartialConfig partial;
  const auto error = readJsonText(partial, text);
  EXPECT_FALSE(error) << errorText(error) << " in " << text;
  return partial;
}

// What the file holds, read the way the manager reads a single file.
PartialConfig partialOfFile(const fs::path &path) {
  PartialConfig partial;
  std::string buffer;
  const auto error = readJsoncFile(path.string(), partial, buffer);
  EXPECT_FALSE(error) << errorText(error) << " in " << path;
  return partial;
}

ConfigValue defaultValue(const Manager &manager) {
  ConfigValue value;
  EXPECT_FALSE(readConfigJsonc(value, manager.defaultConfigText()));
  return value;
}

Partial<ProviderConfig> providerEnabled(bool enabled) {
  Partial<ProviderConfig> provider;
  provider.enabled = enabled;
  return provider;
}

Partial<ThemeVariant> theme(const std::string &name, std::optional<std::string> iconTheme = std::nullopt) {
  Partial<ThemeVariant> variant;
  variant.name = name;
  variant.icon_theme = std::move(iconTheme);
  return variant;
}

std::string resolved(const fs::path &path) { return fs::weakly_canonical(path).string(); }

std::string circular(const fs::path &path) {
  return "Circular import detected for \"" + resolved(path) + "\", ignoring...";
}

// Every emission of both signals, copied while they are delivered.
struct Recorder {
  explicit Recorder(Manager &manager) {
    QObject::connect(&manager, &Manager::configChanged, &manager,
                     [this](const ConfigValue &next, const ConfigValue &prev) {
                       changes.push_back({json(next), json(prev)});
                     });
    QObject::connect(&manager, &Manager::configLoadingError, &manager,
                     [this](std::string_view message) { errors.emplace_back(message); });
  }
  struct Change {
    std::string next;
    std::string prev;
  };
  std::vector<Change> changes;
  std::vector<std::string> errors;
};

// Each test gets a private profile and a clean ORVANTA_OVERRIDES.
class ConfigManagerTest : public testing::Test {
protected:
  void SetUp() override {
    if (qEnvironmentVariableIsSet("ORVANTA_OVERRIDES"))
      m_savedOverrides = qgetenv("ORVANTA_OVERRIDES");
    qunsetenv("ORVANTA_OVERRIDES");
  }
  void TearDown() override {
    if (m_savedOverrides)
      qputenv("ORVANTA_OVERRIDES", *m_savedOverrides);
    else
      qunsetenv("ORVANTA_OVERRIDES");
  }

  void setOverrides(const std::vector<std::string> &paths) {
    std::string value;
    for (const std::string &path : paths) {
      if (!value.empty())
        value += QDir::listSeparator().toLatin1();
      value += path;
    }
    qputenv("ORVANTA_OVERRIDES", QByteArray::fromStdString(value));
  }

  // The folder of the user file, and the file itself.
  fs::path dir() const { return fs::path(m_profile.root().toStdString()) / "config"; }
  fs::path userFile() const { return dir() / "settings.json"; }

  bool noTemporaryFiles() const {
    for (const QString &file : m_profile.files())
      if (file.endsWith(QStringLiteral(".tmp")))
        return false;
    return true;
  }

  testsupport::TempProfile m_profile;

private:
  std::optional<QByteArray> m_savedOverrides;
};

TEST(SplitOverridePathsTest, SplitsAtTheListSeparatorSkippingEmptyParts) {
  const std::string sep(1, QDir::listSeparator().toLatin1());
#ifdef Q_OS_WIN
  EXPECT_EQ(sep, ";");
  EXPECT_THAT(splitOverridePaths("C:/x.json;D:\\y.json"), ElementsAre("C:/x.json", "D:\\y.json"));
#else
  EXPECT_EQ(sep, ":");
#endif
  struct Case {
    std::string value;
    std::vector<std::string> paths;
  };
  const Case cases[] = {
      {"", {}},
      {sep, {}},
      {"a.json", {"a.json"}},
      {"a.json" + sep + "b.json", {"a.json", "b.json"}},
      {"a.json" + sep + sep + "b.json", {"a.json", "b.json"}},
      {"a.json" + sep, {"a.json"}},
      {sep + "/abs/a.json", {"/abs/a.json"}},
      {" a.json " + sep + "~/b.json", {" a.json ", "~/b.json"}}, // kept as written: no trimming, no expansion
      {"a.json" + sep + "a.json", {"a.json", "a.json"}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(splitOverridePaths(c.value), c.paths) << "value: " << c.value;
}

TEST(MergeValuesTest, PartialOverPartial) {
  const PartialConfig base = partialFrom(R"({"keybinding":"emacs","favicon_service":"google",)"
                                         R"("favorites":["a:1","b:2"],"fallbacks":["f:1"],)"
                                         R"("keybinds":{"one":"ctrl+1","two":"ctrl+2"},)"
                                         R"("launcher_window":{"rounding":4,"size":{"width":100,"height":50},)"
                                         R"("clock":{"enabled":false,"interval":5,"format":"HH"}},)"
                                         R"("providers":{"p":{"enabled":true,"preferences":{"a":1,"b":{"x":1}},)"
                                         R"("entrypoints":{"e":{"alias":"ee","enabled":false}}}}})");
  const PartialConfig overlay = partialFrom(R"({"$schema":"other","keybinding":"vim","favorites":["c:3"],)"
                                            R"("keybinds":{"two":"ctrl+9","three":"ctrl+3"},)"
                                            R"("launcher_window":{"size":{"height":70},"clock":{"format":"mm"}},)"
                                            R"("providers":{"p":{"preferences":{"b":{"y":2},"c":null},)"
                                            R"("entrypoints":{"f":{"enabled":true}}},"q":{"enabled":false}}})");

  const PartialConfig merged = mergeValues(base, overlay);
  EXPECT_EQ(merged.schema, "other");
  EXPECT_EQ(merged.keybinding, "vim");          // scalar: the overlay wins
  EXPECT_EQ(merged.favicon_service, "google");  // absent in the overlay: kept
  EXPECT_THAT(*merged.favorites, ElementsAre("c:3")); // lists are replaced whole
  EXPECT_THAT(*merged.fallbacks, ElementsAre("f:1"));
  EXPECT_EQ(*merged.keybinds,
            (std::map<std::string, std::string>{{"one", "ctrl+1"}, {"three", "ctrl+3"}, {"two", "ctrl+9"}}));
  EXPECT_EQ(merged.launcher_window->rounding, 4);
  EXPECT_EQ(merged.launcher_window->size->width, 100);
  EXPECT_EQ(merged.launcher_window->size->height, 70);
  // The clock is held whole: the overlay's record replaces every plain member.
  EXPECT_TRUE(merged.launcher_window->clock->enabled);
  EXPECT_EQ(merged.launcher_window->clock->interval, 60u);
  EXPECT_EQ(merged.launcher_window->clock->format, "mm");
  // Preferences union key by key, nested objects too; a null stays a null entry.
  EXPECT_THAT(json(merged),
              HasSubstr(R"("providers":{"p":{"enabled":true,"preferences":{"a":1,"b":{"x":1,"y":2},"c":null},)"
                        R"("entrypoints":{"e":{"alias":"ee","enabled":false},"f":{"enabled":true}}},)"
                        R"("q":{"enabled":false}})"));
}

TEST(MergeValuesTest, PartialOverWholeValue) {
  ConfigValue base;
  base.favorites = {"a:1", "b:2"};
  base.launcher_window.screen = "HDMI-1";
  base.keybinds = {{"one", "ctrl+1"}};

  const ConfigValue one = mergeValues(base, partialFrom(R"({"favorites":["c:3"],"keybinds":{"two":"ctrl+2"}})"));
  EXPECT_THAT(one.favorites, ElementsAre("c:3"));
  EXPECT_EQ(one.keybinds, (std::map<std::string, std::string>{{"one", "ctrl+1"}, {"two", "ctrl+2"}}));
  EXPECT_EQ(one.launcher_window.screen, "HDMI-1"); // no partial can carry it

  const ConfigValue none = mergeValues(base, partialFrom(R"({"favorites":[]})"));
  EXPECT_TRUE(none.favorites.empty());

  // The empty partial changes nothing.
  EXPECT_EQ(json(mergeValues(base, PartialConfig{})), json(base));
}

TEST(PruneProvidersTest, DropsNullsEmptyTextsAndWhatTheyEmptied) {
  PartialConfig partial = partialFrom(
      R"({"providers":{)"
      R"("keep":{"preferences":{"a":null,"b":1},"entrypoints":{"e":{"alias":"","shortcut":"","enabled":true},)"
      R"("gone":{"alias":"","shortcut":"","preferences":{"x":null}}},)"
      R"("tools":{"t":{"policy":"ask","preferences":{"y":null}},"u":{"preferences":{"z":null}}}},)"
      R"("enabledOnly":{"enabled":false},)"
      R"("emptied":{"preferences":{"a":null},"entrypoints":{"e":{"alias":""}},"tools":{"t":{}}}}})");
  pruneProviders(partial);
  EXPECT_EQ(json(partial), "{" + kSchemaMember +
                               R"(,"providers":{"enabledOnly":{"enabled":false},)"
                               R"("keep":{"preferences":{"b":1},"entrypoints":{"e":{"enabled":true}},)"
                               R"("tools":{"t":{"policy":"ask"}}}}})");

  PartialConfig allGone = partialFrom(R"({"keybinding":"vim","providers":{"p":{"entrypoints":{}},"q":{}}})");
  pruneProviders(allGone);
  EXPECT_FALSE(allGone.providers.has_value());
  EXPECT_EQ(allGone.keybinding, "vim");

  PartialConfig noProviders = partialFrom(R"({"keybinding":"vim"})");
  pruneProviders(noProviders);
  EXPECT_EQ(json(noProviders), "{" + kSchemaMember + R"(,"keybinding":"vim"})");
}

TEST_F(ConfigManagerTest, FirstRunCreatesTheFolderAndASchemaOnlyFile) {
  const fs::path path = dir() / "deeper" / "settings.json";
  Manager manager(path);

  EXPECT_EQ(manager.userConfigPath(), path);
  ASSERT_TRUE(fs::is_regular_file(path));
  EXPECT_EQ(readFile(path), kHeader + "{\r\n   \"$schema\": \"" + std::string(kSchemaUrl) + "\"\r\n}");
  EXPECT_EQ(json(manager.value()), json(defaultValue(manager)));
  EXPECT_EQ(json(*manager.snapshot()), json(manager.value()));
  EXPECT_TRUE(manager.overridePaths().empty());
  EXPECT_TRUE(noTemporaryFiles());
}

TEST_F(ConfigManagerTest, ExistingUserFileIsNotRewrittenAtStart) {
  const std::string text = "// mine\n{\"keybinding\": \"vim\"}\n";
  writeFile(userFile(), text);
  Manager manager(userFile());
  EXPECT_EQ(readFile(userFile()), text);
  EXPECT_EQ(manager.value().keybinding, "vim");
}

// A user file that does not load is logged as one error line at once, at start (where no one
// listens yet) as while running; the values in force stay: the built-in ones at start, the last
// loaded ones later.
TEST_F(ConfigManagerTest, ABrokenUserFileIsLoggedOnceAndKeepsTheValueInForce) {
  const struct {
    const char *name;
    std::string text;
  } cases[] = {
      {"trailing comma", "{\"keybinding\": \"vim\",}"},
      {"byte-order mark", "\xEF\xBB\xBF{\"keybinding\": \"vim\"}"},
      {"wrong type", "{\"keybinding\": 5}"},
      {"not JSON at all", "keybinding = vim"},
  };
  const auto errorOf = [](const fs::path &path) {
    PartialConfig ignored;
    std::string buffer;
    return errorText(readJsoncFile(path.string(), ignored, buffer));
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(userFile(), c.text);
    const std::string expected = "ConfigManager: Failed to read JSONC file at " + userFile().string() + ": " +
                                 errorOf(userFile());
    {
      testsupport::LogCapture log;
      Manager manager(userFile());
      EXPECT_EQ(json(manager.value()), json(ConfigValue{}));
      EXPECT_THAT(log.texts(QtCriticalMsg), ElementsAre(expected));
    }

    writeFile(userFile(), R"({"keybinding":"good"})");
    Manager manager(userFile());
    Recorder recorder(manager);
    const std::string good = json(manager.value());
    writeFile(userFile(), c.text);
    testsupport::LogCapture log;
    manager.reload();
    EXPECT_EQ(json(manager.value()), good);
    EXPECT_EQ(manager.value().keybinding, "good");
    EXPECT_THAT(log.texts(QtCriticalMsg), ElementsAre(expected));
    EXPECT_THAT(recorder.errors, ElementsAre(expected.substr(std::string("ConfigManager: ").size())));
    EXPECT_TRUE(recorder.changes.empty());
  }
  // A byte-order mark is no whitespace to the codec: the object must come first.
  writeFile(userFile(), cases[1].text);
  EXPECT_EQ(errorOf(userFile()), "expected_brace");
}

// Whoever shows the settings' state (the launcher's show) asks first: a file changed since its
// last load is loaded at once, before its watch has told and its quiet period has run out, and
// one that has not changed is left alone.
TEST_F(ConfigManagerTest, AFileChangedSinceItsLastLoadIsLoadedAtOnceWhenAsked) {
  writeFile(userFile(), R"({"keybinding":"good"})");
  Manager manager(userFile());
  Recorder recorder(manager);
  EXPECT_FALSE(manager.reloadIfStale()) << "unchanged";

  testsupport::LogCapture log;
  writeFile(userFile(), "{\n  \"close_on_focus_loss\": \"yes\"\n}\n");
  EXPECT_TRUE(manager.reloadIfStale());
  ASSERT_EQ(recorder.errors.size(), 1u);
  EXPECT_THAT(recorder.errors.front(), testing::EndsWith(": expected_true_or_false"));
  ASSERT_TRUE(manager.loadFailure());
  EXPECT_FALSE(manager.reloadPending());
  EXPECT_FALSE(manager.reloadIfStale()) << "the same file is not loaded again";
  EXPECT_EQ(recorder.errors.size(), 1u);

  // Its watch's event comes later and starts the quiet period: asked meanwhile, it loads.
  ASSERT_TRUE(testsupport::waitUntil([&] { return manager.reloadPending() || recorder.errors.size() > 1; }));
  if (manager.reloadPending()) {
    EXPECT_TRUE(manager.reloadIfStale());
    EXPECT_FALSE(manager.reloadPending());
  }

  writeFile(userFile(), R"({"keybinding":"again"})");
  EXPECT_TRUE(manager.reloadIfStale());
  EXPECT_FALSE(manager.loadFailure());
  EXPECT_EQ(manager.value().keybinding, "again");
}

TEST_F(ConfigManagerTest, ConstructorThrowsWhenTheFolderCannotBeMade) {
  writeFile(dir() / "blocker", "a file where a folder should be");
  try {
    Manager manager(dir() / "blocker" / "sub" / "settings.json");
    FAIL() << "no exception";
  } catch (const fs::filesystem_error &error) {
    EXPECT_THAT(error.what(), HasSubstr("create_directories"));
  }
}

TEST_F(ConfigManagerTest, LayersImportsUserFileAndOverrides) {
  writeFile(dir() / "a.json", R"({"escape_key_behavior":"a","favicon_service":"a","keybinding":"a"})");
  writeFile(dir() / "b.json", R"({"escape_key_behavior":"b","language":"b","favicon_service":"b"})");
  writeFile(userFile(), R"({"imports":["a.json","b.json"],"favicon_service":"user","keybinding":"user",)"
                        R"("pixmap_cache_mb":7})");
  writeFile(dir() / "o1.json", R"({"keybinding":"o1","pixmap_cache_mb":8})");
  const std::string o2 = m_profile.root().toStdString() + "/elsewhere/o2.json";
  writeFile(o2, R"({"pixmap_cache_mb":9})");
  setOverrides({"o1.json", o2}); // relative to the user file's folder

  testsupport::LogCapture log;
  Manager manager(userFile());
  const ConfigValue &value = manager.value();
  EXPECT_EQ(value.escape_key_behavior, "a"); // the earlier import wins over the later one
  EXPECT_EQ(value.language, "b");            // set only in an import
  EXPECT_EQ(value.favicon_service, "user");  // the user file wins over its imports
  EXPECT_EQ(value.keybinding, "o1");         // an override wins over the user file
  EXPECT_EQ(value.pixmap_cache_mb, 9);       // the later override wins over the earlier one
  EXPECT_EQ(value.wrap_navigation, defaultValue(manager).wrap_navigation);
  EXPECT_THAT(value.imports, ElementsAre("a.json", "b.json"));

  EXPECT_THAT(manager.overridePaths(), ElementsAre("o1.json", o2));
  EXPECT_THAT(log.texts(QtInfoMsg), ElementsAre("Loaded 2 path(s) from ORVANTA_OVERRIDES", "\"o1.json\"",
                                                "\"" + o2 + "\""));
  EXPECT_TRUE(log.texts(QtWarningMsg).empty());
}

TEST_F(ConfigManagerTest, ListsAreReplacedWhileMapsAndPreferencesUnion) {
  writeFile(dir() / "base.json", R"({"favorites":["x:1","x:2","x:3"],"fallbacks":["y:1"],)"
                                 R"("keybinds":{"k1":"ctrl+1","k2":"ctrl+2"},)"
                                 R"("providers":{"p":{"preferences":{"a":1,"b":2}}}})");
  writeFile(userFile(), R"({"imports":["base.json"],"favorites":["u:1"],"fallbacks":[],"keybinds":{"k2":"ctrl+9"},)"
                        R"("providers":{"p":{"preferences":{"c":3}}}})");
  writeFile(dir() / "over.json", R"({"providers":{"p":{"preferences":{"b":20}}}})");
  setOverrides({"over.json"});

  Manager manager(userFile());
  const ConfigValue &value = manager.value();
  EXPECT_THAT(value.favorites, ElementsAre("u:1"));
  EXPECT_TRUE(value.fallbacks.empty());
  EXPECT_EQ(value.keybinds.at("k1"), "ctrl+1");
  EXPECT_EQ(value.keybinds.at("k2"), "ctrl+9");
  EXPECT_THAT(json(value), HasSubstr(R"("p":{"preferences":{"a":1,"b":20,"c":3})"));
}

TEST_F(ConfigManagerTest, RelativeImportsFollowTheImportingFile) {
  writeFile(userFile(), R"({"imports":["sub/a.json","~/home.json"]})");
  writeFile(dir() / "sub" / "a.json", R"({"imports":["b.json"]})");
  writeFile(dir() / "sub" / "b.json", R"({"keybinding":"from-sub"})");
  writeFile(dir() / "b.json", R"({"keybinding":"from-user-folder"})");
  writeFile(m_profile.home().toStdString() + "/home.json", R"({"language":"from-home"})");

  testsupport::LogCapture log;
  Manager manager(userFile());
  EXPECT_EQ(manager.value().keybinding, "from-sub");
  EXPECT_EQ(manager.value().language, "from-home");
  EXPECT_TRUE(log.texts(QtWarningMsg).empty());
}

TEST_F(ConfigManagerTest, CyclesAndSharedFilesAreTakenOnce) {
  // a and b both import c, and c imports a back.
  writeFile(userFile(), R"({"imports":["a.json","b.json"]})");
  writeFile(dir() / "a.json", R"({"imports":["c.json"],"keybinding":"a"})");
  writeFile(dir() / "b.json", R"({"imports":["c.json"],"escape_key_behavior":"b"})");
  writeFile(dir() / "c.json", R"({"imports":["a.json"],"keybinding":"c","language":"c"})");

  testsupport::LogCapture log;
  Manager manager(userFile());
  EXPECT_EQ(manager.value().keybinding, "a");
  EXPECT_EQ(manager.value().language, "c");
  EXPECT_EQ(manager.value().escape_key_behavior, "b");

  // c's second mention (from b) and a's mention from c are both skipped, in one warning.
  EXPECT_THAT(log.texts(QtWarningMsg), ElementsAre(circular(dir() / "a.json") + " (and 1 more)"));
}

TEST_F(ConfigManagerTest, SelfImportIsReadOnceMoreBeneathItself) {
  writeFile(userFile(), R"({"imports":["settings.json"],"keybinding":"self"})");
  testsupport::LogCapture log;
  Manager manager(userFile());
  EXPECT_EQ(manager.value().keybinding, "self");
  EXPECT_THAT(log.texts(QtWarningMsg),
              ElementsAre(circular(userFile())));
}

TEST_F(ConfigManagerTest, AnOverrideNamedTwiceAppliesAtItsFirstMention) {
  writeFile(userFile(), "{}");
  writeFile(dir() / "o1.json", R"({"pixmap_cache_mb":1})");
  writeFile(dir() / "o2.json", R"({"pixmap_cache_mb":2})");
  setOverrides({"o1.json", "o2.json", "o1.json"});
  testsupport::LogCapture log;
  Manager manager(userFile());
  EXPECT_EQ(manager.value().pixmap_cache_mb, 2);
  EXPECT_THAT(log.texts(QtWarningMsg),
              ElementsAre(circular(dir() / "o1.json")));
}

TEST_F(ConfigManagerTest, StraySeparatorsInOverridesAreHarmless) {
  writeFile(userFile(), "{}");
  writeFile(dir() / "o1.json", R"({"pixmap_cache_mb":1})");
  const std::string sep(1, QDir::listSeparator().toLatin1());
  qputenv("ORVANTA_OVERRIDES", QByteArray::fromStdString(sep + "o1.json" + sep + sep));
  Manager manager(userFile());
  EXPECT_THAT(manager.overridePaths(), ElementsAre("o1.json"));
  EXPECT_EQ(manager.value().pixmap_cache_mb, 1);
}

TEST_F(ConfigManagerTest, MissingImportWarnsAndTheRestLoads) {
  writeFile(userFile(), R"({"imports":["missing.json","a.json"],"keybinding":"user"})");
  writeFile(dir() / "a.json", R"({"language":"a"})");
  setOverrides({"missing-override.json"});
  testsupport::LogCapture log;
  Manager manager(userFile());
  EXPECT_EQ(manager.value().keybinding, "user");
  EXPECT_EQ(manager.value().language, "a");
  EXPECT_THAT(log.texts(QtWarningMsg),
              ElementsAre("Imported config file not found: \"" + resolved(dir() / "missing.json") + "\" (and 1 more)"));
}

// However many imports are missing or taken twice, a load logs one line for each kind, and it
// follows no more than kMaxImportsPerLoad entries.
TEST_F(ConfigManagerTest, ImportsAreBoundedAndTheirFailuresCountedPerLoad) {
  constexpr int kMissing = 3000;
  std::string imports = R"("a.json","a.json")";
  for (int i = 0; i < kMissing; ++i)
    imports += ",\"missing-" + std::to_string(i) + ".json\"";
  writeFile(userFile(), R"({"imports":[)" + imports + R"(],"keybinding":"user"})");
  writeFile(dir() / "a.json", R"({"imports":["b.json"],"language":"a"})");
  writeFile(dir() / "b.json", R"({"imports":["a.json"]})");
  std::vector<std::string> overrides;
  for (std::size_t i = 0; i < Manager::kMaxOverridePaths + 5; ++i)
    overrides.push_back("missing-override-" + std::to_string(i) + ".json");
  setOverrides(overrides);

  testsupport::LogCapture log;
  Manager manager(userFile());
  EXPECT_EQ(manager.value().keybinding, "user");
  EXPECT_EQ(manager.value().language, "a");
  EXPECT_EQ(manager.overridePaths().size(), Manager::kMaxOverridePaths);
  // The entries of a.json and b.json take two places of the budget, both a.json of the user's list
  // two more; the overrides have a limit of their own.
  const std::size_t followedOfUser = Manager::kMaxImportsPerLoad - 2;
  const std::size_t missing = followedOfUser - 2 + Manager::kMaxOverridePaths;
  const std::size_t beyond = kMissing + 2 - followedOfUser;
  const std::vector<std::string> expected{
      "ConfigManager: 5 paths of ORVANTA_OVERRIDES beyond the first 64 are ignored",
      circular(dir() / "a.json") + " (and 1 more)",
      "Imported config file not found: \"" + resolved(dir() / "missing-0.json") + "\" (and " +
          std::to_string(missing - 1) + " more)",
      "ConfigManager: " + std::to_string(beyond) + " imports beyond the first 256 of a load are ignored",
  };
  EXPECT_EQ(log.texts(QtWarningMsg), expected);

  // A reload logs the same lines again, no more.
  log.lines.clear();
  manager.reload();
  EXPECT_EQ(log.texts(QtWarningMsg), std::vector<std::string>(expected.begin() + 1, expected.end()));
}

// The first start writes the new user file, which loads it: the constructor adds no load of its own.
TEST_F(ConfigManagerTest, FirstRunWarnsOnceAboutAMissingOverride) {
  setOverrides({"missing-override.json"});
  testsupport::LogCapture log;
  Manager manager(userFile());
  ASSERT_TRUE(fs::is_regular_file(userFile()));
  EXPECT_THAT(log.texts(QtWarningMsg),
              ElementsAre("Imported config file not found: \"" + resolved(dir() / "missing-override.json") + "\""));
}

// A person's file with one comma too many: the start says where it stops reading, every change is
// refused with that reason and the file stays as written; a wrong value in an import names the
// import and the member. The failure goes once a load goes through.
TEST_F(ConfigManagerTest, AFileThatDoesNotReadIsDescribedAndChangesAreRefusedWithTheReason) {
  const std::string broken = "{\n  \"keybinding\": \"vim\",\n}\n";
  writeFile(userFile(), broken);
  Manager manager(userFile());
  ASSERT_TRUE(manager.loadFailure().has_value());
  const std::string where =
      "line 3, column 1: a key in double quotes was expected (a comma too many, or a key without "
      "quotes?)";
  EXPECT_EQ(manager.loadFailure()->describe(false), "settings.json, " + where);
  EXPECT_EQ(manager.loadFailure()->describe(), userFile().string() + ", " + where);
  EXPECT_EQ(manager.loadFailure()->message, "Failed to read JSONC file at " + userFile().string() + ": expected_quote");

  std::vector<std::string> refusals;
  QObject::connect(&manager, &Manager::changeRefused, &manager,
                   [&](std::string_view reason) { refusals.emplace_back(reason); });
  const std::string reason = "settings.json does not read, so the change was not saved: " + where;
  PartialConfig change;
  change.favorites = std::vector<std::string>{"applications:zed"};
  const std::uint64_t before = manager.refusalCount();
  EXPECT_FALSE(manager.mergeWithUser(change));
  EXPECT_FALSE(manager.updateUser([](PartialConfig &user) { user.language = "de"; }));
  EXPECT_EQ(manager.refusalCount(), before + 2);
  EXPECT_THAT(refusals, ElementsAre(reason, reason));
  EXPECT_EQ(manager.lastChangeError(), reason);
  EXPECT_EQ(readFile(userFile()), broken);

  writeFile(dir() / "look.json", R"({"launcher_window": {"opacity": "half"}})");
  writeFile(userFile(), R"({"imports": ["look.json"]})");
  manager.reload();
  ASSERT_TRUE(manager.loadFailure().has_value());
  EXPECT_EQ(manager.loadFailure()->file, fs::path(resolved(dir() / "look.json")));
  EXPECT_EQ(manager.loadFailure()->describe(false),
            "look.json, line 1, column 33: \"launcher_window.opacity\" should be a number");
  EXPECT_THAT(manager.loadFailure()->message, StartsWith("Failed to import file"));

  // Fixed: the file reads again, which is said once, whatever the settings it brings.
  int readsAgain = 0;
  QObject::connect(&manager, &Manager::readsAgain, &manager, [&] { ++readsAgain; });
  writeFile(userFile(), R"({"keybinding": "vim"})");
  manager.reload();
  EXPECT_FALSE(manager.loadFailure().has_value());
  EXPECT_EQ(readsAgain, 1);
  EXPECT_TRUE(manager.mergeWithUser(change));
  EXPECT_EQ(manager.lastChangeError(), "");
  EXPECT_EQ(readsAgain, 1);
}

TEST_F(ConfigManagerTest, LoadFailuresAreReportedAndKeepTheValue) {
  writeFile(userFile(), R"({"keybinding":"good"})");
  Manager manager(userFile());
  Recorder recorder(manager);
  const std::string good = json(manager.value());

  const auto errorOf = [](const fs::path &path) {
    PartialConfig ignored;
    std::string buffer;
    return errorText(readJsoncFile(path.string(), ignored, buffer));
  };
  const auto loadWith = [&](const std::string &userText) {
    writeFile(userFile(), userText);
    recorder.errors.clear();
    manager.reload();
    EXPECT_TRUE(recorder.changes.empty());
    EXPECT_EQ(json(manager.value()), good);
    return recorder.errors;
  };

  // The user file itself.
  const auto trailingComma = loadWith(R"({"keybinding":"bad",})");
  EXPECT_THAT(trailingComma,
              ElementsAre("Failed to read JSONC file at " + userFile().string() + ": " + errorOf(userFile())));
  EXPECT_THAT(loadWith(""), ElementsAre("Failed to read JSONC file at " + userFile().string() + ": no_read_input"));

  // An import two levels down: wrapped once per level.
  const std::string a = resolved(dir() / "a.json");
  const std::string bad = resolved(dir() / "bad.json");
  writeFile(a, R"({"imports":["bad.json"]})");
  writeFile(bad, R"({"keybinding" "x"})");
  const auto nested = loadWith(R"({"imports":["a.json"],"keybinding":"changed"})");
  EXPECT_THAT(nested,
              ElementsAre("Failed to import file \"" + a + "\": Failed to import file \"" + bad +
                          "\": Failed to read JSONC file at " + bad + ": " + errorOf(bad)));

  // A folder exists, so it is read, and fails as a file.
  fs::create_directories(dir() / "folder");
  const auto folder = loadWith(R"({"imports":["folder"]})");
  ASSERT_EQ(folder.size(), 1u);
  EXPECT_THAT(folder[0], StartsWith("Failed to import file \"" + resolved(dir() / "folder") +
                                    "\": Failed to read JSONC file at " + resolved(dir() / "folder") + ": "));

  // A path that cannot be resolved for another reason than being missing.
  fs::create_symlink("loop2", dir() / "loop1");
  fs::create_symlink("loop1", dir() / "loop2");
  const auto loop = loadWith(R"({"imports":["loop1"]})");
  ASSERT_EQ(loop.size(), 1u);
  EXPECT_EQ(loop[0], "Failed to import file \"" + (dir() / "loop1").string() + "\": " +
                         std::make_error_code(std::errc::too_many_symbolic_link_levels).message());

  // Fixed again: the next load goes through.
  writeFile(userFile(), R"({"keybinding":"fixed"})");
  recorder.errors.clear();
  manager.reload();
  EXPECT_TRUE(recorder.errors.empty());
  EXPECT_EQ(manager.value().keybinding, "fixed");
}

// Imports and overrides that are FIFOs, devices or huge files fail the load like unreadable
// files; none of them is waited on or read to its end.
TEST_F(ConfigManagerTest, ImportsThatAreNoRegularFilesFailTheLoadWithoutBlocking) {
  fs::create_directories(dir());
  testsupport::FifoWatchdog fifo(dir() / "fifo.json");
  ASSERT_TRUE(fifo.made());
  fs::create_symlink("/dev/zero", dir() / "zero.json");
  writeFile(dir() / "huge.json", "");
  fs::resize_file(dir() / "huge.json", core::kMaxProfileFileSize + 1); // sparse
  writeFile(dir() / "linked-target.json", R"({"language":"linked"})");
  fs::create_symlink(dir() / "linked-target.json", dir() / "linked.json");

  const auto failure = [](const fs::path &path, const std::string &why) {
    const std::string file = resolved(path);
    return "Failed to import file \"" + file + "\": Failed to read JSONC file at " + file +
           ": file_open_failure " + why;
  };
  const struct {
    std::string userText;
    std::vector<std::string> overrides;
    std::string error;
  } cases[] = {
      {R"({"imports":["fifo.json"]})", {}, failure(dir() / "fifo.json", "not a regular file")},
      {R"({"imports":["zero.json"]})", {}, failure(dir() / "zero.json", "not a regular file")},
      {R"({"imports":["huge.json"]})", {}, failure(dir() / "huge.json", "larger than 4 MiB")},
      {"{}", {"fifo.json"}, failure(dir() / "fifo.json", "not a regular file")},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.userText);
    writeFile(userFile(), c.userText);
    setOverrides(c.overrides);
    testsupport::LogCapture log;
    Manager manager(userFile()); // the first load
    EXPECT_EQ(json(manager.value()), json(ConfigValue{}));
    EXPECT_THAT(log.texts(QtCriticalMsg), ElementsAre("ConfigManager: " + c.error));
    Recorder recorder(manager);
    manager.reload(); // and every later one
    EXPECT_THAT(recorder.errors, ElementsAre(c.error));
  }
  EXPECT_FALSE(fifo.fired()) << "a load blocked on the FIFO";

  // A link to a regular file is read like the file.
  setOverrides({});
  writeFile(userFile(), R"({"imports":["linked.json"]})");
  Manager manager(userFile());
  EXPECT_EQ(manager.value().language, "linked");
}

TEST_F(ConfigManagerTest, LoadsSignalOnlyWhenTheValueChanges) {
  writeFile(userFile(), R"({"keybinding":"one"})");
  Manager manager(userFile());
  Recorder recorder(manager);
  const std::string before = json(manager.value());

  // Same value in another spelling.
  writeFile(userFile(), "// comment\n{ \"keybinding\" : \"one\", \"unknown\": [1, 2] }");
  manager.reload();
  EXPECT_TRUE(recorder.changes.empty());

  writeFile(userFile(), R"({"keybinding":"two"})");
  manager.reload();
  ASSERT_EQ(recorder.changes.size(), 1u);
  EXPECT_EQ(recorder.changes[0].prev, before);
  EXPECT_EQ(recorder.changes[0].next, json(manager.value()));
  EXPECT_EQ(manager.value().keybinding, "two");

  // A snapshot taken earlier keeps its value; a new one shows the load.
  const auto held = manager.snapshot();
  writeFile(userFile(), R"({"keybinding":"three"})");
  manager.reload();
  EXPECT_EQ(held->keybinding, "two");
  EXPECT_EQ(manager.snapshot()->keybinding, "three");

  // Without a user file a load does nothing and the last value stays.
  fs::remove(userFile());
  recorder.changes.clear();
  manager.reload();
  EXPECT_TRUE(recorder.changes.empty());
  EXPECT_TRUE(recorder.errors.empty());
  EXPECT_EQ(manager.value().keybinding, "three");
}

TEST_F(ConfigManagerTest, WatcherLoadsABurstOfChangesOnce) {
  writeFile(userFile(), R"({"keybinding":"one"})");
  Manager manager(userFile());
  Recorder recorder(manager);

  // Invalid texts make every load visible as an error. No events run between the writes.
  for (int i = 0; i < 5; ++i)
    writeFile(userFile(), "{\"keybinding\": " + std::to_string(i));
  ASSERT_TRUE(waitUntil([&] { return !recorder.errors.empty(); }));
  settle(500ms);
  EXPECT_EQ(recorder.errors.size(), 1u);
  EXPECT_EQ(manager.value().keybinding, "one");

  // The watcher also picks up the fix.
  writeFile(userFile(), R"({"keybinding":"fixed"})");
  ASSERT_TRUE(waitUntil([&] { return manager.value().keybinding == "fixed"; }));
  EXPECT_EQ(recorder.changes.size(), 1u);
}

TEST_F(ConfigManagerTest, WatcherWaitsForTheChangesToStop) {
  writeFile(userFile(), R"({"keybinding":"one"})");
  Manager manager(userFile());
  Recorder recorder(manager);
  // A watcher of our own tells when the first change has reached the event loop.
  QFileSystemWatcher probe({QString::fromStdString(userFile().string())});
  bool changed = false;
  QObject::connect(&probe, &QFileSystemWatcher::fileChanged, [&] { changed = true; });

  // A half-written state followed closely by the finished one: only the finished one is loaded.
  writeFile(userFile(), "{\"keybinding\": ");
  ASSERT_TRUE(waitUntil([&] { return changed; }));
  settle(30ms);
  writeFile(userFile(), R"({"keybinding":"two"})");
  ASSERT_TRUE(waitUntil([&] { return manager.value().keybinding == "two"; }));
  settle(500ms);
  EXPECT_TRUE(recorder.errors.empty()) << recorder.errors.front();
  EXPECT_EQ(recorder.changes.size(), 1u);
}

TEST_F(ConfigManagerTest, WatcherSurvivesReplaceByRename) {
  writeFile(userFile(), R"({"keybinding":"one"})");
  Manager manager(userFile());

  const auto replace = [&](const std::string &text) {
    const fs::path fresh = dir() / "settings.json.swp";
    writeFile(fresh, text);
    fs::rename(fresh, userFile());
  };
  replace(R"({"keybinding":"renamed"})");
  ASSERT_TRUE(waitUntil([&] { return manager.value().keybinding == "renamed"; }));
  writeFile(userFile(), R"({"keybinding":"edited"})");
  ASSERT_TRUE(waitUntil([&] { return manager.value().keybinding == "edited"; }));
  replace(R"({"keybinding":"renamed again"})");
  ASSERT_TRUE(waitUntil([&] { return manager.value().keybinding == "renamed again"; }));

  // A file written by the manager itself is replaced too, and stays watched.
  ASSERT_TRUE(manager.mergeWithUser(partialFrom(R"({"language":"de"})")));
  settle(300ms);
  writeFile(userFile(), R"({"keybinding":"after write"})");
  ASSERT_TRUE(waitUntil([&] { return manager.value().keybinding == "after write"; }));
}

// A user file that was deleted, or briefly a folder, and is written again is watched again. Each
// removal is followed by its whole quiet period and the load after it, so that the file comes
// back when no load is due any more.
TEST_F(ConfigManagerTest, WatcherFollowsAUserFileThatIsRemovedAndWrittenAgain) {
  writeFile(userFile(), R"({"keybinding":"one"})");
  Manager manager(userFile());
  Recorder recorder(manager);
  const QString watched = QString::fromStdString(userFile().string());
  ASSERT_TRUE(manager.watchedFiles().contains(watched));
  const auto removalNoticed = [&] { return !manager.watchedFiles().contains(watched) && !manager.reloadPending(); };

  fs::remove(userFile());
  ASSERT_TRUE(waitUntil(removalNoticed));
  writeFile(userFile(), R"({"keybinding":"two"})");
  ASSERT_TRUE(waitUntil([&] { return manager.value().keybinding == "two"; }));
  writeFile(userFile(), R"({"keybinding":"three"})");
  ASSERT_TRUE(waitUntil([&] { return manager.value().keybinding == "three"; }));

  // A folder in its place for a while is not taken for the file.
  fs::remove(userFile());
  ASSERT_TRUE(waitUntil(removalNoticed));
  fs::create_directory(userFile());
  ASSERT_TRUE(waitUntil([&] { return !manager.reloadPending(); }));
  fs::remove(userFile());
  writeFile(userFile(), R"({"keybinding":"four"})");
  ASSERT_TRUE(waitUntil([&] { return manager.value().keybinding == "four"; }));
  writeFile(userFile(), R"({"keybinding":"five"})");
  ASSERT_TRUE(waitUntil([&] { return manager.value().keybinding == "five"; }));

  EXPECT_TRUE(recorder.errors.empty()) << recorder.errors.front();
  EXPECT_EQ(recorder.changes.size(), 4u);
}

TEST_F(ConfigManagerTest, WatcherReloadsOnImportedFileChanges) {
  writeFile(dir() / "a.json", R"({"language":"en"})");
  writeFile(userFile(), R"({"imports":["a.json"]})");
  Manager manager(userFile());
  ASSERT_EQ(manager.value().language, "en");
  writeFile(dir() / "a.json", R"({"language":"fr"})");
  ASSERT_TRUE(waitUntil([&] { return manager.value().language == "fr"; }));
}

TEST_F(ConfigManagerTest, SavingAnUnchangedFileGivesNoSignal) {
  writeFile(userFile(), R"({"keybinding":"one"})");
  Manager manager(userFile());
  Recorder recorder(manager);
  // Every successful load publishes a new snapshot: that tells when the watcher's load ran.
  const auto before = manager.snapshot();
  writeFile(userFile(), R"({"keybinding":"one"})");
  ASSERT_TRUE(waitUntil([&] { return manager.snapshot() != before; }));
  settle(300ms);
  EXPECT_TRUE(recorder.changes.empty());
  EXPECT_TRUE(recorder.errors.empty());
}

TEST_F(ConfigManagerTest, MergeWithUserRewritesTheFileInWriterOrder) {
  writeFile(userFile(), "// my notes\n{\n"
                        "  \"keybinds\": {\"b\": \"ctrl+b\"}, // inline\n"
                        "  \"unknown_thing\": {\"x\": [1, 2]},\n"
                        "  \"favorites\": [\"a:b\", \"c:d\"],\n"
                        "  \"launcher_window\": {\"screen\": \"HDMI-1\", \"opacity\": 0.5},\n"
                        "  \"keybinding\": \"emacs\"\n"
                        "}\n");
  Manager manager(userFile());
  Recorder recorder(manager);

  ASSERT_TRUE(manager.mergeWithUser(partialFrom(R"({"favicon_service":"google","favorites":["e:f"],)"
                                                R"("keybinds":{"a":"ctrl+a"},"theme":{"dark":{}}})")));
  // Loaded inside the call.
  ASSERT_EQ(recorder.changes.size(), 1u);
  EXPECT_EQ(manager.value().favicon_service, "google");
  EXPECT_THAT(manager.value().favorites, ElementsAre("e:f"));

  EXPECT_EQ(readFile(userFile()), kHeader + "{\r\n"
                                            "   \"$schema\": \"" +
                                      std::string(kSchemaUrl) +
                                      "\",\r\n"
                                      "   \"favicon_service\": \"google\",\r\n"
                                      "   \"keybinding\": \"emacs\",\r\n"
                                      "   \"theme\": {\r\n"
                                      "      \"dark\": {}\r\n"
                                      "   },\r\n"
                                      "   \"launcher_window\": {\r\n"
                                      "      \"opacity\": 0.5\r\n"
                                      "   },\r\n"
                                      "   \"keybinds\": {\r\n"
                                      "      \"a\": \"ctrl+a\",\r\n"
                                      "      \"b\": \"ctrl+b\"\r\n"
                                      "   },\r\n"
                                      "   \"favorites\": [\r\n"
                                      "      \"e:f\"\r\n"
                                      "   ]\r\n"
                                      "}");
  EXPECT_TRUE(noTemporaryFiles());

  // A change that changes nothing still writes, and signals nothing.
  recorder.changes.clear();
  EXPECT_TRUE(manager.mergeWithUser(PartialConfig{}));
  EXPECT_TRUE(recorder.changes.empty());
}

TEST_F(ConfigManagerTest, EntrypointAndProviderChangesPruneWhatTheyEmpty) {
  writeFile(userFile(), R"({"providers":{)"
                        R"("p":{"entrypoints":{"e":{"alias":"x","preferences":{"k":1,"m":2}},"f":{"alias":"y"}}},)"
                        R"("q":{"enabled":false}}})");
  Manager manager(userFile());
  const auto providersInFile = [&] {
    const std::string text = json(partialOfFile(userFile()));
    const auto at = text.find("\"providers\"");
    return at == std::string::npos ? std::string() : text.substr(at);
  };
  const auto entry = [](const std::string &text) {
    return partialFrom(R"({"providers":{"p":{"entrypoints":{"e":)" + text + "}}}}")
        .providers->at("p")
        .entrypoints->at("e");
  };

  ASSERT_TRUE(manager.mergeEntrypointConfig({"p", "e"}, entry(R"({"preferences":{"k":null}})")));
  EXPECT_EQ(providersInFile(), R"("providers":{"p":{"entrypoints":{"e":{"alias":"x","preferences":{"m":2}},)"
                               R"("f":{"alias":"y"}}},"q":{"enabled":false}}})");

  ASSERT_TRUE(manager.mergeEntrypointConfig({"p", "e"}, entry(R"({"alias":"","shortcut":""})")));
  EXPECT_EQ(providersInFile(), R"("providers":{"p":{"entrypoints":{"e":{"preferences":{"m":2}},)"
                               R"("f":{"alias":"y"}}},"q":{"enabled":false}}})");

  // The last preference goes, and with it the entry.
  ASSERT_TRUE(manager.mergeEntrypointConfig({"p", "e"}, entry(R"({"preferences":{"m":null}})")));
  EXPECT_EQ(providersInFile(), R"("providers":{"p":{"entrypoints":{"f":{"alias":"y"}}},"q":{"enabled":false}}})");

  // The last entry goes, and with it the provider.
  ASSERT_TRUE(manager.mergeEntrypointConfig({"p", "f"}, entry(R"({"alias":""})")));
  EXPECT_EQ(providersInFile(), R"("providers":{"q":{"enabled":false}}})");
  EXPECT_EQ(manager.value().providers.count("p"), 0u);

  ASSERT_TRUE(manager.mergeProviderConfig("q", providerEnabled(true)));
  ASSERT_TRUE(manager.mergeProviderConfig("r", providerEnabled(false)));
  EXPECT_EQ(providersInFile(), R"("providers":{"q":{"enabled":true},"r":{"enabled":false}}})");
  EXPECT_EQ(manager.value().providers.at("r").enabled, false);
  EXPECT_TRUE(noTemporaryFiles());
}

TEST_F(ConfigManagerTest, UpdateUserWritesWhatTheMutationLeaves) {
  writeFile(userFile(), R"({"favorites":["a:b"],"keybinding":"vim"})");
  Manager manager(userFile());
  ASSERT_TRUE(manager.updateUser([](PartialConfig &partial) {
    EXPECT_THAT(*partial.favorites, ElementsAre("a:b"));
    partial.favorites.reset();
    partial.providers = partialFrom(R"({"providers":{"p":{"preferences":{"gone":null}}}})").providers;
  }));
  // Nothing is pruned here: the null preference is written as it stands.
  EXPECT_EQ(json(partialOfFile(userFile())),
            "{" + kSchemaMember + R"(,"keybinding":"vim","providers":{"p":{"preferences":{"gone":null}}}})");
  EXPECT_EQ(manager.value().favorites, defaultValue(manager).favorites);
}

// Sets the colour scheme that the manager sees for the life of the object.
class SchemeOverride {
public:
  explicit SchemeOverride(Qt::ColorScheme scheme)
      : m_previous(setColorSchemeSource([scheme] { return scheme; })) {}
  ~SchemeOverride() { setColorSchemeSource(std::move(m_previous)); }
  SchemeOverride(const SchemeOverride &) = delete;
  SchemeOverride &operator=(const SchemeOverride &) = delete;

private:
  ColorSchemeSource m_previous;
};

TEST_F(ConfigManagerTest, SetCurrentThemeWritesUnderTheCurrentScheme) {
  const struct {
    Qt::ColorScheme scheme;
    const char *written;
  } cases[] = {
      {Qt::ColorScheme::Light, R"("theme":{"light":{"name":"nord","icon_theme":"papirus"}}})"},
      {Qt::ColorScheme::Dark, R"("theme":{"dark":{"name":"nord","icon_theme":"papirus"}}})"},
      {Qt::ColorScheme::Unknown, R"("theme":{"dark":{"name":"nord","icon_theme":"papirus"}}})"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(static_cast<int>(c.scheme));
    SchemeOverride scheme(c.scheme);
    writeFile(userFile(), "{}");
    Manager manager(userFile());
    ASSERT_TRUE(manager.setCurrentTheme(theme("nord", "papirus")));
    const std::string text = json(partialOfFile(userFile()));
    EXPECT_EQ(text.substr(text.find("\"theme\"")), c.written);
    const ThemeVariant &expected =
        c.scheme == Qt::ColorScheme::Light ? manager.value().theme.light : manager.value().theme.dark;
    EXPECT_EQ(&manager.value().currentThemeName(), &expected);
    EXPECT_EQ(manager.value().currentThemeName().name, "nord");
    EXPECT_EQ(manager.value().currentThemeName().icon_theme, "papirus");
  }
}

// After the scheme changes, the theme is stored for the new scheme and the old one keeps its entry.
TEST_F(ConfigManagerTest, SetCurrentThemeFollowsASchemeChange) {
  writeFile(userFile(), R"({"theme":{"light":{"name":"nord"},"dark":{"name":"nord"}}})");
  Manager manager(userFile());
  {
    SchemeOverride dark(Qt::ColorScheme::Dark);
    ASSERT_TRUE(manager.setCurrentTheme(theme("night")));
    EXPECT_EQ(manager.value().currentThemeName().name, "night");
  }
  SchemeOverride light(Qt::ColorScheme::Light);
  EXPECT_EQ(manager.value().currentThemeName().name, "nord");
  ASSERT_TRUE(manager.setCurrentTheme(theme("day")));
  EXPECT_EQ(manager.value().currentThemeName().name, "day");
  EXPECT_EQ(manager.value().theme.light.name, "day");
  EXPECT_EQ(manager.value().theme.dark.name, "night");
}

// Without a source of its own the manager follows the platform's hints.
TEST(ColorSchemeSourceTest, DefaultsToThePlatformsScheme) {
  EXPECT_EQ(currentColorScheme(), QGuiApplication::styleHints()->colorScheme());
  const ColorSchemeSource previous = setColorSchemeSource([] { return Qt::ColorScheme::Light; });
  EXPECT_FALSE(previous);
  EXPECT_EQ(currentColorScheme(), Qt::ColorScheme::Light);
  EXPECT_TRUE(setColorSchemeSource({}));
  EXPECT_EQ(currentColorScheme(), QGuiApplication::styleHints()->colorScheme());
}

TEST_F(ConfigManagerTest, InvalidUserFileRefusesEveryUpdate) {
  const std::string text = "{\"keybinding\": \"vim\" \"broken\"";
  writeFile(userFile(), text);
  Manager manager(userFile());
  Recorder recorder(manager);
  testsupport::LogCapture log;

  EXPECT_FALSE(manager.mergeWithUser(partialFrom(R"({"language":"de"})")));
  EntrypointConfig disabled;
  disabled.enabled = false;
  EXPECT_FALSE(manager.mergeEntrypointConfig({"p", "e"}, disabled));
  EXPECT_FALSE(manager.mergeProviderConfig("p", providerEnabled(false)));
  EXPECT_FALSE(manager.setCurrentTheme(theme("x")));
  bool called = false;
  EXPECT_FALSE(manager.updateUser([&](PartialConfig &) { called = true; }));
  EXPECT_FALSE(called);

  const std::string mergeWarning = "Failed to read user config as partial, config changes haven't been applied.";
  EXPECT_THAT(log.texts(QtWarningMsg), ElementsAre(mergeWarning, mergeWarning, mergeWarning, mergeWarning,
                                                   "Failed to read user config as partial"));
  EXPECT_EQ(readFile(userFile()), text);
  EXPECT_TRUE(recorder.changes.empty());
  EXPECT_TRUE(noTemporaryFiles());
}

TEST_F(ConfigManagerTest, WritesThroughASymlinkKeepTheLink) {
  const fs::path real = fs::path(m_profile.root().toStdString()) / "dotfiles" / "orvanta.json";
  writeFile(real, R"({"keybinding":"vim"})");
  fs::create_directories(dir());
  fs::create_symlink(real, userFile());

  Manager manager(userFile());
  ASSERT_EQ(manager.value().keybinding, "vim");
  ASSERT_TRUE(manager.mergeWithUser(partialFrom(R"({"language":"de"})")));
  EXPECT_TRUE(fs::is_symlink(userFile()));
  EXPECT_EQ(fs::read_symlink(userFile()), real);
  EXPECT_EQ(json(partialOfFile(real)), "{" + kSchemaMember + R"(,"keybinding":"vim","language":"de"})");
  EXPECT_EQ(manager.value().language, "de");
  EXPECT_TRUE(noTemporaryFiles());
}

// A write-back killed before its rename leaves "settings.json.tmp" (beside a link's target, through
// a link): the next start removes it and loads the file as it stood.
TEST_F(ConfigManagerTest, TheTemporaryFileOfAnUnfinishedWriteGoesAtTheNextStart) {
  writeFile(userFile(), R"({"keybinding":"vim"})");
  writeFile(dir() / "settings.json.tmp", R"({"keybinding":)");
  {
    Manager manager(userFile());
    EXPECT_EQ(manager.value().keybinding, "vim");
    EXPECT_TRUE(noTemporaryFiles());
  }

  const fs::path real = fs::path(m_profile.root().toStdString()) / "dotfiles" / "orvanta.json";
  writeFile(real, R"({"keybinding":"emacs"})");
  writeFile(real.string() + ".tmp", "{");
  fs::remove(userFile());
  fs::create_symlink(real, userFile());
  Manager linked(userFile());
  EXPECT_EQ(linked.value().keybinding, "emacs");
  EXPECT_TRUE(noTemporaryFiles());
}

TEST_F(ConfigManagerTest, DanglingSymlinkIsNeverWritten) {
  fs::create_directories(dir());
  const fs::path nowhere = dir() / "nowhere" / "settings.json";
  fs::create_symlink(nowhere, userFile());

  testsupport::LogCapture log;
  Manager manager(userFile());
  const auto warnings = log.texts(QtWarningMsg);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_THAT(warnings[0], StartsWith("Failed to resolve config symlink " + userFile().string() + " "));
  EXPECT_TRUE(fs::is_symlink(userFile()));
  EXPECT_FALSE(fs::exists(nowhere));
  EXPECT_EQ(json(manager.value()), json(ConfigValue{}));

  EXPECT_FALSE(manager.writeUser(PartialConfig{}));
  EXPECT_FALSE(fs::exists(nowhere));
  EXPECT_TRUE(noTemporaryFiles());
}

// Something other than a regular file in the user file's place, itself or at the end of a link,
// is reported like a file that does not read, is never replaced or written into, and leaves the
// values in force: the built-in ones at start, the last loaded ones later. Links to devices are
// only ever loaded here, never given to a start that might write through them.
TEST_F(ConfigManagerTest, UserFilesThatAreNoRegularFilesAreReportedAndNeverReplaced) {
  const fs::path elsewhere = fs::path(m_profile.root().toStdString()) / "elsewhere";
  fs::create_directories(elsewhere / "folder");
  fs::create_directories(dir());
  testsupport::FifoWatchdog fifo(elsewhere / "fifo");
  ASSERT_TRUE(fifo.made());
  const auto readError = "ConfigManager: Failed to read JSONC file at " + userFile().string() +
                         ": file_open_failure not a regular file";
  const auto refusal = [](const fs::path &target) {
    return "Refusing to write config file " + target.string() + ": not a regular file";
  };
  // Each case puts its thing in place of the user file; `target` is what must stay as it was.
  const struct {
    const char *name;
    std::function<void()> place;
    fs::path target;
  } cases[] = {
      {"folder", [&] { fs::create_directory(userFile()); }, userFile()},
      {"link to a folder", [&] { fs::create_symlink(elsewhere / "folder", userFile()); }, elsewhere / "folder"},
      {"link to a FIFO", [&] { fs::create_symlink(elsewhere / "fifo", userFile()); }, elsewhere / "fifo"},
  };
  const auto unchanged = [&](const fs::path &target) {
    EXPECT_TRUE(fs::is_directory(target) || fs::is_fifo(target)) << target;
    EXPECT_FALSE(fs::exists(fs::path(target.string() + ".tmp")));
    if (fs::is_directory(target)) {
      EXPECT_TRUE(fs::is_empty(target)) << target;
    }
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(userFile());
    c.place();
    {
      testsupport::LogCapture log;
      Manager manager(userFile());
      EXPECT_EQ(json(manager.value()), json(ConfigValue{}));
      EXPECT_THAT(log.texts(QtCriticalMsg), ElementsAre(readError));
      EXPECT_THAT(log.texts(QtWarningMsg), ElementsAre(refusal(c.target)));
      EXPECT_FALSE(manager.writeUser(partialFrom(R"({"language":"de"})")));
      EXPECT_FALSE(manager.mergeWithUser(partialFrom(R"({"language":"de"})")));
      unchanged(c.target);
    }

    fs::remove(userFile());
    writeFile(userFile(), R"({"keybinding":"good"})");
    Manager manager(userFile());
    Recorder recorder(manager);
    fs::remove(userFile());
    c.place();
    manager.reload();
    EXPECT_EQ(manager.value().keybinding, "good");
    EXPECT_THAT(recorder.errors, ElementsAre(readError.substr(std::string("ConfigManager: ").size())));
    EXPECT_TRUE(recorder.changes.empty());
    unchanged(c.target);
  }

  // A link to a device: a load reports it and keeps the value.
  fs::remove(userFile());
  writeFile(userFile(), R"({"keybinding":"good"})");
  Manager manager(userFile());
  Recorder recorder(manager);
  fs::remove(userFile());
  fs::create_symlink("/dev/zero", userFile());
  manager.reload();
  EXPECT_EQ(manager.value().keybinding, "good");
  EXPECT_THAT(recorder.errors, ElementsAre(readError.substr(std::string("ConfigManager: ").size())));
  EXPECT_FALSE(fifo.fired()) << "a load blocked on the FIFO";
}

TEST_F(ConfigManagerTest, AnotherUsersFileIsReadButNeverReplaced) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "giving a file away needs root";
  const fs::path theirs = fs::path(m_profile.root().toStdString()) / "theirs.json";
  const std::string text = R"({"keybinding":"theirs"})";
  writeFile(theirs, text);
  ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
  fs::create_directories(dir());
  fs::create_symlink(theirs, userFile());

  Manager manager(userFile());
  EXPECT_EQ(manager.value().keybinding, "theirs");
  testsupport::LogCapture log;
  EXPECT_FALSE(manager.mergeWithUser(partialFrom(R"({"language":"de"})")));
  EXPECT_THAT(log.texts(QtWarningMsg),
              ElementsAre("Refusing to write config file " + theirs.string() + ": owned by another user"));
  EXPECT_EQ(readFile(theirs), text);
  EXPECT_TRUE(fs::is_symlink(userFile()));
}

// Texts that glaze would take for the defaults without a word: NUL bytes, and nesting far beyond
// what a configuration holds.
TEST_F(ConfigManagerTest, NulBytesAndDeepNestingAreReportedAndKeepTheValue) {
  writeFile(userFile(), R"({"keybinding":"good"})");
  Manager manager(userFile());
  Recorder recorder(manager);
  const std::string deep(100000, '{');
  const struct {
    const char *name;
    std::string text;
    std::string error;
  } cases[] = {
      {"only NUL bytes", std::string(4096, '\0'), "syntax_error NUL byte"},
      {"NUL bytes after an object", "{\"keybinding\":\"x\"}" + std::string(16, '\0'), "syntax_error NUL byte"},
      {"NUL byte in front", std::string(1, '\0') + "{\"keybinding\":\"x\"}", "syntax_error NUL byte"},
      {"100,000 open objects under an unknown key", "{\"x\":" + deep, "exceeded_max_recursive_depth nested deeper than 64 levels"},
      {"100,000 nested objects", [] {
         std::string text;
         for (int i = 0; i < 100000; ++i)
           text += "{\"a\":";
         return text + "1" + std::string(100000, '}');
       }(), "exceeded_max_recursive_depth nested deeper than 64 levels"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(userFile(), c.text);
    recorder.errors.clear();
    testsupport::LogCapture log;
    manager.reload();
    EXPECT_EQ(manager.value().keybinding, "good");
    EXPECT_THAT(recorder.errors, ElementsAre("Failed to read JSONC file at " + userFile().string() + ": " + c.error));
    EXPECT_EQ(log.texts(QtCriticalMsg).size(), 1u);
    EXPECT_TRUE(recorder.changes.empty());
  }
}

// A user file's folder that is moved away, or deleted with the folder above it, and made again
// is watched again: its new user file is loaded, and edits to it too.
TEST_F(ConfigManagerTest, WatcherFollowsAFolderThatIsMovedAwayAndMadeAgain) {
  const fs::path root = fs::path(m_profile.root().toStdString());
  const fs::path folder = root / "outer" / "config";
  const fs::path file = folder / "settings.json";
  writeFile(file, R"({"keybinding":"one"})");
  Manager manager(file);
  ASSERT_EQ(manager.value().keybinding, "one");
  const QString watched = QString::fromStdString(file.string());
  const auto folderLossNoticed = [&] { return !manager.watchedFiles().contains(watched); };

  fs::rename(folder, root / "moved");
  ASSERT_TRUE(waitUntil(folderLossNoticed));
  // The old file, wherever it went, is no longer the configuration.
  writeFile(root / "moved" / "settings.json", R"({"keybinding":"old"})");
  writeFile(file, R"({"keybinding":"two"})");
  ASSERT_TRUE(waitUntil([&] { return manager.value().keybinding == "two"; }));
  writeFile(file, R"({"keybinding":"three"})");
  ASSERT_TRUE(waitUntil([&] { return manager.value().keybinding == "three"; }));

  // Deleted with the folder above it, and both made again one after the other.
  fs::remove_all(root / "outer");
  ASSERT_TRUE(waitUntil(folderLossNoticed));
  fs::create_directory(root / "outer");
  fs::create_directory(folder);
  writeFile(file, R"({"keybinding":"four"})");
  ASSERT_TRUE(waitUntil([&] { return manager.value().keybinding == "four"; }));
  writeFile(file, R"({"keybinding":"five"})");
  ASSERT_TRUE(waitUntil([&] { return manager.value().keybinding == "five"; }));
  EXPECT_EQ(manager.value().keybinding, "five");
}

TEST_F(ConfigManagerTest, FailedWritesLeaveNoTemporaryFile) {
  // The rename fails: the user file path is a folder.
  fs::create_directories(userFile());
  {
    Manager manager(userFile());
    EXPECT_TRUE(fs::is_directory(userFile()));
    EXPECT_EQ(json(manager.value()), json(ConfigValue{}));
    EXPECT_FALSE(manager.writeUser(PartialConfig{}));
    EXPECT_TRUE(noTemporaryFiles());
  }
  fs::remove(userFile());

  // The temporary file cannot be opened: something else is in its place.
  writeFile(userFile(), R"({"keybinding":"vim"})");
  Manager manager(userFile());
  writeFile(dir() / "settings.json.tmp" / "keep", "x");
  EXPECT_FALSE(manager.mergeWithUser(partialFrom(R"({"language":"de"})")));
  EXPECT_EQ(readFile(userFile()), R"({"keybinding":"vim"})");
  EXPECT_EQ(readFile(dir() / "settings.json.tmp" / "keep"), "x");
  EXPECT_FALSE(manager.value().language.has_value());
}

} // namespace

// A change that cannot be written (a folder where the temporary file goes) is refused with the
// system's reason, changes nothing in force and leaves the file as it was; once the place is free
// the same change goes through.
TEST_F(ConfigManagerTest, AChangeThatCannotBeWrittenSaysWhyAndChangesNothing) {
  Manager manager(userFile());
  const std::string before = readFile(userFile());
  fs::path temporary = userFile();
  temporary += ".tmp";
  fs::create_directories(temporary / "keep");
  PartialConfig change;
  change.favorites = std::vector<std::string>{"applications:zed"};
  EXPECT_FALSE(manager.mergeWithUser(change));
  EXPECT_EQ(manager.lastChangeError(), userFile().string() + " could not be written: Is a directory");
  EXPECT_NE(manager.value().favorites, *change.favorites) << "not in force";
  EXPECT_EQ(readFile(userFile()), before);

  fs::remove_all(temporary);
  EXPECT_TRUE(manager.mergeWithUser(change));
  EXPECT_EQ(manager.value().favorites, *change.favorites);
}
