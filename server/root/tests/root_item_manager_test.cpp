// The root item manager over test providers, with the real configuration manager on a user file
// of the test and the visit store in the test's profile: the index rows, frecency, the ranking
// rules, the settings search, provider registration and visits; preference values, their
// passwords in the local storage of the profile's real main database.
#include "server/root/root_item_manager.h"

#include "server/commands/builtin_command_repository.h"
#include "server/config/config_manager.h"
#include "server/core/directories.h"
#include "server/core/local_storage_service.h"
#include "tests/support/core/profile_database.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_profile.h"
#include "tests/support/test_files.h"

#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <glaze/glaze.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace Qt::StringLiterals;

namespace {

constexpr std::int64_t kNow = 1735689600; // 2025-01-01 00:00 UTC
constexpr std::int64_t kDay = 86400;

struct ItemRecipe {
  std::string id;
  QString title;
  QStringList keywords = {};
  QString subtitle = {};
  std::optional<QString> alternateName = std::nullopt;
  bool defaultDisabled = false;
  std::vector<Preference> preferences = {};
  double baseScore = 1.0;
  // Every value set handed to any item object of this id, across reloads.
  std::shared_ptr<std::vector<PreferenceValues>> handed = std::make_shared<std::vector<PreferenceValues>>();
};

class TestItem : public RootItem {
public:
  TestItem(std::string provider, ItemRecipe recipe) : m_id{std::move(provider), recipe.id}, m_recipe(std::move(recipe)) {}

  EntrypointId uniqueId() const override { return m_id; }
  QString displayName() const override { return m_recipe.title; }
  ImageURL iconUrl() const override { return {}; }
  QString typeDisplayName() const override { return QStringLiteral("Test"); }
  QString subtitle() const override { return m_recipe.subtitle; }
  QStringList keywords() const override { return m_recipe.keywords; }
  std::optional<QString> alternateName() const override { return m_recipe.alternateName; }
  bool isDefaultDisabled() const override { return m_recipe.defaultDisabled; }
  std::vector<Preference> preferences() const override { return m_recipe.preferences; }
  double baseScore() const override { return m_recipe.baseScore; }
  void setPreferenceValues(const PreferenceValues &values) override { m_recipe.handed->push_back(values); }
  std::vector<ListItemAccessory> accessories() const override { return {}; }
  std::unique_ptr<ActionPanelState> actionPanel(ApplicationContext *) const override {
    return std::make_unique<ActionPanelState>();
  }

private:
  EntrypointId m_id;
  ItemRecipe m_recipe;
};

class TestProvider : public RootProvider {
public:
  TestProvider(QString id, QString name, std::vector<ItemRecipe> items, bool transient = false)
      : items(std::move(items)), m_id(std::move(id)), m_name(std::move(name)), m_transient(transient) {}

  bool isTransient() const override { return m_transient; }
  QString uniqueId() const override { return m_id; }
  QString displayName() const override { return m_name; }
  ImageURL icon() const override { return {}; }
  std::vector<Preference> preferences() const override { return declared; }
  void setPreferenceValues(const PreferenceValues &values) override { handed.push_back(values); }
  void preferencesLoaded(const PreferenceValues &values) override { loaded.push_back(values); }
  std::vector<std::shared_ptr<RootItem>> loadItems() override {
    ++loads;
    if (duringLoad)
      duringLoad();
    std::vector<std::shared_ptr<RootItem>> result;
    for (const ItemRecipe &recipe : items)
      result.push_back(std::make_shared<TestItem>(m_id.toStdString(), recipe));
    return result;
  }

  std::vector<ItemRecipe> items;
  std::vector<Preference> declared;
  std::vector<PreferenceValues> handed;
  std::vector<PreferenceValues> loaded;
  std::function<void()> duringLoad;
  int loads = 0;

private:
  QString m_id;
  QString m_name;
  bool m_transient;
};

std::string valuesJson(const PreferenceValues &values) {
  std::string text;
  EXPECT_FALSE(glz::write_json(values, text));
  return text;
}

class RootItemManagerTest : public ::testing::Test {
protected:
  RootItemManagerTest() { fs::create_directories(core::dataDir()); }

  fs::path settingsPath() const { return fs::path(profile.root().toStdString()) / "settings.json"; }
  fs::path visitsPath() const { return core::dataDir() / "metadata.json"; }

  // Built on first use, so that a test can lay out the user file and the visits first.
  RootItemManager &manager() {
    if (!m_manager) {
      m_config = std::make_unique<config::Manager>(settingsPath());
      m_manager = std::make_unique<RootItemManager>(*m_config, localStorage, [this] { return now; });
    }
    return *m_manager;
  }
  config::Manager &configManager() {
    manager();
    return *m_config;
  }

  TestProvider *add(const QString &id, const QString &name, std::vector<ItemRecipe> items, bool transient = false) {
    auto provider = std::make_unique<TestProvider>(id, name, std::move(items), transient);
    TestProvider *raw = provider.get();
    manager().addProvider(std::move(provider));
    return raw;
  }

  std::vector<ScoredRootItem> search(const QString &query, RootSearchOptions options = {}) {
    return manager().search(query, options);
  }

  static std::vector<QString> titles(const std::vector<ScoredRootItem> &results) {
    std::vector<QString> result;
    for (const ScoredRootItem &scored : results)
      result.push_back(scored.entry->item->displayName());
    return result;
  }

  double frecencyOf(const EntrypointId &id) { return RootItemManager::frecency(manager().itemMetadata(id), now); }

  testsupport::TempProfile profile;
  std::int64_t now = kNow;
  // Handed to the manager when it is built; none unless a test sets it first.
  LocalStorageService *localStorage = nullptr;

private:
  std::unique_ptr<config::Manager> m_config;
  std::unique_ptr<RootItemManager> m_manager;
};

// Frecency from a record: visits and the time since the last one.
struct FrecencyCase {
  const char *name;
  std::int32_t visits;
  std::optional<std::int64_t> lastVisitAgo; // seconds before now; negative: in the future
  double expected;
  double tolerance;
};

TEST(RootItemFrecencyTest, FollowsVisitsAndRecency) {
  const FrecencyCase cases[] = {
      {"never launched", 0, std::nullopt, 0.0, 0.0},
      {"one launch just now", 1, 0, 0.4191, 0.0001},
      {"one launch in the future counts as now", 1, -10 * kDay, 0.4191, 0.0001},
      {"one launch a month ago", 1, 30 * kDay, (5 * std::log(1.1) + 10 / std::exp(1.0)) / 25, 1e-12},
      {"visits without a last visit", 9, std::nullopt, 5 * std::log(1.9) / 25, 1e-12},
      {"190 launches stay below the cap", 190, 0, (5 * std::log(20.0) + 10) / 25, 1e-12},
      {"191 launches reach the cap", 191, 0, 1.0, 0.0},
      {"a negative count from the file counts as none", -20, 0, 0.4, 1e-12},
  };
  for (const FrecencyCase &c : cases) {
    RootItemMetadata metadata;
    metadata.visitCount = c.visits;
    if (c.lastVisitAgo)
      metadata.lastVisitedAt = kNow - *c.lastVisitAgo;
    EXPECT_NEAR(RootItemManager::frecency(metadata, kNow), c.expected, c.tolerance) << c.name;
  }
  RootItemMetadata oneNow;
  oneNow.visitCount = 1;
  oneNow.lastVisitedAt = kNow;
  RootItemMetadata noVisits;
  noVisits.lastVisitedAt = kNow;
  EXPECT_DOUBLE_EQ(RootItemManager::frecency(noVisits, kNow), 0.4) << "the recency part of one launch now";
  EXPECT_LT(RootItemManager::frecency(oneNow, kNow), 0.42);
}

TEST_F(RootItemManagerTest, IndexRowsKeepASecondNameOnlyWhenItDiffers) {
  add("apps", "Applications",
      {{.id = "same", .title = "Firefox", .alternateName = "Firefox"},
       {.id = "case", .title = "Firefox", .alternateName = "firefox"},
       {.id = "other", .title = "Code", .keywords = {"editor", "ide"}, .subtitle = "Microsoft",
        .alternateName = "Visual Studio Code"},
       {.id = "none", .title = "Notes"}});
  manager().reloadProviders();

  const std::vector<RootItemIndexEntry> &rows = manager().indexedItems();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].secondName, "");
  EXPECT_EQ(rows[1].secondName, "firefox");
  EXPECT_EQ(rows[2].title, "Code");
  EXPECT_EQ(rows[2].secondName, "Visual Studio Code");
  EXPECT_EQ(rows[2].subtitle, "Microsoft");
  EXPECT_EQ(rows[2].keywords, (std::vector<std::string>{"editor", "ide"}));
  EXPECT_EQ(rows[3].secondName, "");
  // The second name is searched like the title.
  EXPECT_EQ(titles(search("visual studio")), std::vector<QString>{"Code"});
}

TEST_F(RootItemManagerTest, TwoItemsWithOneIdShareTheirRecordAndAreBothIndexed) {
  testsupport::writeFile(visitsPath(), R"({"visited":{"apps:dup":{"last_visited_at":1735689600,"visit_count":2}}})");
  add("apps", "Applications", {{.id = "dup", .title = "First"}, {.id = "dup", .title = "Second"}});
  manager().reloadProviders();

  const std::vector<RootItemIndexEntry> &rows = manager().indexedItems();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].metadata, rows[1].metadata);
  EXPECT_EQ(rows[0].metadata->visitCount, 2);
  EXPECT_EQ(manager().findItemById({"apps", "dup"})->displayName(), "Second") << "the last one indexed";
  EXPECT_EQ(titles(search("")), (std::vector<QString>{"First", "Second"}));
}

TEST_F(RootItemManagerTest, AnEmptyOrBlankQueryRanksByFrecencyThenIndexOrder) {
  testsupport::writeFile(visitsPath(), R"({"visited":{
      "apps:often":{"last_visited_at":1734825600,"visit_count":3},
      "apps:now":{"last_visited_at":1735689600,"visit_count":1},
      "apps:future":{"last_visited_at":1736553600,"visit_count":1}}})");
  add("apps", "Applications",
      {{.id = "never", .title = "Never"},
       {.id = "often", .title = "Often"},
       {.id = "now", .title = "Now"},
       {.id = "future", .title = "Future"},
       {.id = "unused", .title = "Unused"}});
  add("clipboard", "Clipboard", {{.id = "history", .title = "Clipboard History"}}); // a favourite by default
  manager().reloadProviders();

  for (const QString &query : {QString(), QStringLiteral("   ")}) {
    const std::vector<ScoredRootItem> results = search(query);
    EXPECT_EQ(titles(results), (std::vector<QString>{"Now", "Future", "Often", "Never", "Unused"})) << query.size();
    for (const ScoredRootItem &result : results)
      EXPECT_DOUBLE_EQ(result.score, 6 * RootItemManager::frecency(*result.metadata, now) + 94);
  }
  EXPECT_DOUBLE_EQ(search("").back().score, 94.0);
  EXPECT_DOUBLE_EQ(frecencyOf({"apps", "future"}), frecencyOf({"apps", "now"})) << "a visit in the future is now";

  RootSearchOptions withFavorites;
  withFavorites.includeFavorites = true;
  EXPECT_EQ(search("", withFavorites).size(), 6u);
}

TEST_F(RootItemManagerTest, EveryWordOfAQueryMustMatchSomewhere) {
  add("apps", "Applications",
      {{.id = "vsc", .title = "Visual Studio Code"},
       {.id = "vb", .title = "Visual Basic"},
       {.id = "kw", .title = "Visual", .keywords = {"code"}},
       {.id = "ce", .title = "Code Editor"}});
  manager().reloadProviders();

  std::vector<QString> found = titles(search("visual code"));
  std::ranges::sort(found);
  EXPECT_EQ(found, (std::vector<QString>{"Visual", "Visual Studio Code"}));
  EXPECT_TRUE(search("visual zebra").empty());
}

TEST_F(RootItemManagerTest, AKeywordMatchRanksBelowAnEqualTitleMatch) {
  add("apps", "Applications",
      {{.id = "console", .title = "Console", .keywords = {"terminal"}}, {.id = "terminal", .title = "Terminal"}});
  manager().reloadProviders();

  const std::vector<ScoredRootItem> results = search("terminal");
  ASSERT_EQ(titles(results), (std::vector<QString>{"Terminal", "Console"}));
  EXPECT_DOUBLE_EQ(results[0].score, 100);
  // "terminal" scores 218 against itself; as a keyword trunc(218 x 0.6f) = 130, and
  // 130 x 100 / 218 truncates to 59.
  EXPECT_DOUBLE_EQ(results[1].score, 59);
}

TEST_F(RootItemManagerTest, MatchesBelowTheCoverageAreLeftOut) {
  add("apps", "Applications", {{.id = "chrome", .title = "Google Chrome"}});
  manager().reloadProviders();
  EXPECT_TRUE(search("gc").empty()) << "coverage 59";
  EXPECT_EQ(search("chrome").size(), 1u);
}

TEST_F(RootItemManagerTest, AliasesThatBeginWithTheQueryComeFirstTheShorterFirst) {
  testsupport::writeFile(settingsPath(), R"({"providers":{"apps":{"entrypoints":{
      "yak":{"alias":"gh"},"zebra":{"alias":"g"},"gallery":{"alias":"Gx"}}}}})");
  add("apps", "Applications",
      {{.id = "go", .title = "g"},
       {.id = "gallery", .title = "Gallery"},
       {.id = "yak", .title = "Yak"},
       {.id = "zebra", .title = "Zebra"}});
  manager().reloadProviders();

  RootSearchOptions options;
  options.aliasPrefixFirst = true;
  const std::vector<QString> ranked = titles(search("g", options));
  ASSERT_GE(ranked.size(), 3u);
  EXPECT_EQ(ranked[0], "Zebra");
  EXPECT_EQ(ranked[1], "Yak");
  // "Gx" begins with "G", not "g": no precedence for Gallery.
  EXPECT_EQ(std::vector<QString>(ranked.begin() + 2, ranked.end()), (std::vector<QString>{"g", "Gallery"}));

  // Without the rule the exact title wins.
  EXPECT_EQ(titles(search("g")).front(), "g");
  EXPECT_EQ(manager().itemMetadata({"apps", "gallery"}).alias, "Gx");
}

// A name typed whole comes first, folded as the matcher folds (case, accents, runs of spaces),
// whatever the use and the base score; the start of several names puts the shorter first unless
// the longer was used more.
TEST_F(RootItemManagerTest, ANameTypedWholeComesFirstAndTheShorterOfTwoBegunNames) {
  testsupport::writeFile(visitsPath(), R"({"visited":{
      "ai:last-chat":{"last_visited_at":1735689540,"visit_count":1},
      "tools:start":{"last_visited_at":1735689000,"visit_count":4},
      "links:from-tab":{"last_visited_at":1735600000,"visit_count":2}}})");
  testsupport::writeFile(settingsPath(), R"({"providers":{"tools":{"entrypoints":{"lap":{"alias":"Lap Time"}}}}})");
  add("links", "Links", {{.id = "from-tab", .title = "Create Shortcut from Active Tab", .baseScore = 1.1},
                         {.id = "window", .title = "Create Shortcut Window", .baseScore = 1.4}});
  add("shortcuts", "Shortcuts", {{.id = "create", .title = "Create Shortcut", .baseScore = 1.1}});
  add("ai", "AI", {{.id = "last-chat", .title = "Open Last AI Chat", .keywords = {"ai chat"}, .baseScore = 1.1},
                   {.id = "chat", .title = "AI Chat", .baseScore = 1.1}});
  add("tools", "Tools", {{.id = "start", .title = "Start Stopwatch"},
                         {.id = "stop", .title = "Stop Stopwatch"},
                         {.id = "lap", .title = "Record"},
                         {.id = "cafe", .title = "Caf\u00e9 Finder"}});
  manager().reloadProviders();

  const struct {
    const char *query;
    QString first;
    std::optional<QString> second = std::nullopt;
  } cases[] = {
      {"Create Shortcut", "Create Shortcut"},
      {"create  shortcut ", "Create Shortcut"},
      {"AI Chat", "AI Chat", "Open Last AI Chat"},
      {"Stop Stopwatch", "Stop Stopwatch"},
      {"lap time", "Record"},
      {"CAFE FINDER", "Caf\u00e9 Finder"},
      {"caf\u00e9", "Caf\u00e9 Finder"},
      // Begun names: the unused shorter before the unused longer, which a higher base score alone
      // does not lift; the used longer one before both.
      {"create sh", "Create Shortcut from Active Tab", "Create Shortcut"},
  };
  RootSearchOptions options;
  options.aliasPrefixFirst = true;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.query);
    const std::vector<QString> ranked = titles(search(QString::fromUtf8(c.query), options));
    ASSERT_GE(ranked.size(), c.second ? 2u : 1u);
    EXPECT_EQ(ranked[0], c.first);
    if (c.second)
      EXPECT_EQ(ranked[1], *c.second);
  }
  EXPECT_EQ(titles(search("create sh", options)),
            (std::vector<QString>{"Create Shortcut from Active Tab", "Create Shortcut", "Create Shortcut Window"}));
  // Without the alias rule the whole name comes first too.
  EXPECT_EQ(titles(search("ai chat")).front(), "AI Chat");
}

// The base score weighs the match of each kind of item: a saved link that matches as well as an
// application registered before it ranks first, a command between them. Frecency is added
// unweighted, and a query without words ranks by frecency alone.
TEST_F(RootItemManagerTest, TheBaseScoreWeighsTheMatchButNeitherFrecencyNorTheEmptyQuery) {
  testsupport::writeFile(visitsPath(), R"({"visited":{"apps:mail":{"last_visited_at":1735689600,"visit_count":1}}})");
  add("apps", "Applications", {{.id = "mail", .title = "Mail"}});
  add("core", "Commands", {{.id = "mail", .title = "Mail", .baseScore = 1.1}});
  add("shortcuts", "Shortcuts", {{.id = "mail", .title = "Mail", .baseScore = 1.4}});
  manager().reloadProviders();
  const double visited = 6 * frecencyOf({"apps", "mail"});
  ASSERT_GT(visited, 2.0);

  const std::vector<ScoredRootItem> results = search("mail");
  ASSERT_EQ(results.size(), 3u);
  std::vector<std::string> providers;
  for (const ScoredRootItem &result : results)
    providers.push_back(result.metadata->providerId);
  EXPECT_EQ(providers, (std::vector<std::string>{"shortcuts", "core", "apps"}));
  EXPECT_DOUBLE_EQ(results[0].score, 140);
  EXPECT_DOUBLE_EQ(results[1].score, 110);
  EXPECT_DOUBLE_EQ(results[2].score, 100 + visited);

  // The weight also ranks the settings window's groups.
  RootSearchOptions both;
  both.includeDisabled = true;
  both.includeFavorites = true;
  const std::vector<ProviderMatchGroup> groups = manager().searchSettingsEntries("mail", both);
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].provider->uniqueId(), "shortcuts");
  EXPECT_DOUBLE_EQ(groups[0].score, 140);

  const std::vector<ScoredRootItem> empty = search("");
  ASSERT_EQ(empty.size(), 3u);
  EXPECT_EQ(empty[0].metadata->providerId, "apps") << "the visited one";
  EXPECT_DOUBLE_EQ(empty[0].score, 94 + visited);
  EXPECT_DOUBLE_EQ(empty[1].score, 94);
  EXPECT_DOUBLE_EQ(empty[2].score, 94);
}

// A weight that is no positive number counts as 1.0: NaN or a negative score would leave the
// ranking's order undefined.
TEST_F(RootItemManagerTest, AWeightThatIsNoPositiveNumberCountsAsOne) {
  const double weights[] = {0.0, -2.0, std::nan(""), HUGE_VAL};
  std::vector<ItemRecipe> items;
  for (const double weight : weights)
    items.push_back({.id = std::to_string(items.size()), .title = "Notes", .baseScore = weight});
  add("odd", "Odd", items);
  manager().reloadProviders();

  const std::vector<ScoredRootItem> results = search("notes");
  ASSERT_EQ(results.size(), std::size(weights));
  for (std::size_t i = 0; i < results.size(); ++i) {
    EXPECT_EQ(results[i].entry->item->uniqueId().entrypoint, std::to_string(i)) << "index order kept";
    EXPECT_DOUBLE_EQ(results[i].score, 100) << weights[i];
  }
}

TEST_F(RootItemManagerTest, EqualScoresKeepTheIndexOrder) {
  add("first", "First", {{.id = "a", .title = "Notes"}, {.id = "b", .title = "Notes"}});
  add("second", "Second", {{.id = "a", .title = "Notes"}});
  manager().reloadProviders();

  const std::vector<ScoredRootItem> results = search("notes");
  ASSERT_EQ(results.size(), 3u);
  std::vector<EntrypointId> ids;
  for (const ScoredRootItem &result : results)
    ids.push_back(result.entry->item->uniqueId());
  EXPECT_EQ(ids, (std::vector<EntrypointId>{{"first", "a"}, {"first", "b"}, {"second", "a"}}));
}

TEST_F(RootItemManagerTest, FiltersByProviderEnabledStateAndFavourites) {
  testsupport::writeFile(settingsPath(), R"({"favorites":["notes:pinned"],"providers":{
      "off":{"enabled":false},
      "notes":{"entrypoints":{"hidden":{"enabled":false},"wanted":{"enabled":true}}}}})");
  add("notes", "Notes",
      {{.id = "plain", .title = "Note Plain"},
       {.id = "pinned", .title = "Note Pinned"},
       {.id = "hidden", .title = "Note Hidden"},
       {.id = "wanted", .title = "Note Wanted", .defaultDisabled = true},
       {.id = "dormant", .title = "Note Dormant", .defaultDisabled = true}});
  add("off", "Off", {{.id = "x", .title = "Note Off"}});
  manager().reloadProviders();

  const auto sorted = [](std::vector<QString> list) {
    std::ranges::sort(list);
    return list;
  };
  EXPECT_EQ(sorted(titles(search("note"))), (std::vector<QString>{"Note Plain", "Note Wanted"}));

  RootSearchOptions all;
  all.includeDisabled = true;
  all.includeFavorites = true;
  EXPECT_EQ(search("note", all).size(), 6u);

  RootSearchOptions onlyOff = all;
  onlyOff.providerId = "off";
  EXPECT_EQ(titles(search("note", onlyOff)), std::vector<QString>{"Note Off"});
  onlyOff.providerId = "Off";
  EXPECT_TRUE(search("note", onlyOff).empty()) << "provider ids compare exactly";

  EXPECT_EQ(manager().itemMetadata({"notes", "pinned"}).favoriteIndex, 0u);
  EXPECT_FALSE(manager().itemMetadata({"off", "x"}).enabled);
}

TEST_F(RootItemManagerTest, SearchRootItemsRefillsTheCallersList) {
  add("apps", "Applications", {{.id = "a", .title = "Alpha"}, {.id = "b", .title = "Beta"}});
  manager().reloadProviders();
  std::vector<ScoredRootItem> results(5);
  manager().searchRootItems("beta", results, {});
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].entry->title, "Beta");
}

TEST_F(RootItemManagerTest, SettingsSearchGroupsByProviderAndKeepsAMatchingProviderWhole) {
  testsupport::writeFile(visitsPath(), R"({"visited":{"apps:backup":{"last_visited_at":1735689600,"visit_count":5}}})");
  add("apps", "Applications", {{.id = "firefox", .title = "Firefox"}, {.id = "backup", .title = "Notes Backup"}});
  add("notes", "Notes", {{.id = "daily", .title = "Daily"}, {.id = "todo", .title = "Todo"}});
  add("tabs", "Browser Tabs", {{.id = "t1", .title = "Notes - Wiki"}}, /*transient=*/true);
  manager().reloadProviders();

  RootSearchOptions both;
  both.includeDisabled = true;
  both.includeFavorites = true;
  const std::vector<ProviderMatchGroup> groups = manager().searchSettingsEntries("notes", both);
  ASSERT_EQ(groups.size(), 2u) << "no group for the transient provider";
  // The provider's name weighs as a command's title, 110, above "Notes Backup"'s 100 plus the
  // frecency of its five visits.
  EXPECT_EQ(groups[0].provider->uniqueId(), "notes");
  EXPECT_DOUBLE_EQ(groups[0].score, 110);
  ASSERT_EQ(groups[0].items.size(), 2u) << "its name matched, so every item is kept";
  EXPECT_EQ(groups[1].provider->uniqueId(), "apps");
  ASSERT_EQ(groups[1].items.size(), 1u);
  EXPECT_EQ(groups[1].items[0].item->displayName(), "Notes Backup");
  EXPECT_GT(groups[1].score, 100);
  EXPECT_LT(groups[1].score, 110);

  const std::vector<ProviderMatchGroup> everything = manager().searchSettingsEntries("", both);
  ASSERT_EQ(everything.size(), 2u);
  EXPECT_EQ(everything[0].items.front().item->displayName(), "Notes Backup") << "the visited item first";
}

// A provider is found by its name, or by the titles of its settings, also while it has no item
// (Script Commands before any script is saved); one found by a setting ranks below one found by its
// name, and keeps only the items that match themselves.
TEST_F(RootItemManagerTest, SettingsSearchFindsAProviderByItsNameOrItsSettingsTitlesWithoutItems) {
  add("core", "Orvanta", {{.id = "reload", .title = "Reload Script Directories"}});
  add("scripts", "Script Commands", {});
  TestProvider *folders = add("folders", "Folders", {{.id = "open", .title = "Open Folder"}});
  Preference directories;
  directories.name = "custom_directories";
  directories.title = QStringLiteral("Custom script directories");
  folders->declared = {directories};
  add("apps", "Applications", {{.id = "mail", .title = "Mail"}});
  manager().reloadProviders();

  RootSearchOptions both;
  both.includeDisabled = true;
  both.includeFavorites = true;
  const std::vector<ProviderMatchGroup> groups = manager().searchSettingsEntries("script", both);
  std::vector<QString> found;
  for (const ProviderMatchGroup &group : groups)
    found.push_back(group.provider->uniqueId());
  // The provider its name found goes before the one an item of the same score found.
  EXPECT_EQ(found, (std::vector<QString>{"scripts", "core", "folders"}));
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_TRUE(groups[0].items.empty());
  EXPECT_GE(groups[0].score, groups[1].score);
  EXPECT_GT(groups[1].score, groups[2].score);
  EXPECT_TRUE(groups[2].items.empty()) << "a setting's title keeps none of the items";

  EXPECT_TRUE(manager().searchSettingsEntries("zzqx", both).empty());
  EXPECT_EQ(manager().searchSettingsEntries("", both).size(), 3u) << "the providers with items, as before";
}

TEST_F(RootItemManagerTest, ProvidersReceiveTheirValuesWhenRegistered) {
  testsupport::writeFile(settingsPath(), R"({"providers":{"apps":{"preferences":{"mode":"fast","extra":1}}}})");
  auto provider = std::make_unique<TestProvider>("apps", "Applications", std::vector<ItemRecipe>{});
  Preference mode;
  mode.name = "mode";
  mode.setDefaultValue(QStringLiteral("slow"));
  Preference limit;
  limit.name = "limit";
  Preference folder;
  folder.name = "folder";
  folder.setDefaultValue(QStringLiteral("~"));
  provider->declared = {mode, limit, folder};
  TestProvider *raw = provider.get();
  manager().addProvider(std::move(provider));

  ASSERT_EQ(raw->handed.size(), 1u);
  ASSERT_EQ(raw->loaded.size(), 1u);
  EXPECT_EQ(valuesJson(raw->handed[0]), R"({"mode":"fast","extra":1,"limit":null,"folder":"~"})");
  EXPECT_EQ(valuesJson(raw->loaded[0]), valuesJson(raw->handed[0]));
}

TEST_F(RootItemManagerTest, AReplacedProviderKeepsItsPlaceAndIsTreatedLikeANewOne) {
  add("a", "A", {{.id = "1", .title = "A one"}});
  QPointer<TestProvider> old = add("b", "B", {{.id = "1", .title = "B old"}});
  add("c", "C", {{.id = "1", .title = "C one"}});
  manager().reloadProviders();

  TestProvider *replacement = add("b", "B updated", {{.id = "1", .title = "B new"}, {.id = "2", .title = "B two"}});
  EXPECT_TRUE(old.isNull()) << "the old provider is deleted";
  std::vector<QString> names;
  for (RootProvider *provider : manager().providers())
    names.push_back(provider->displayName());
  EXPECT_EQ(names, (std::vector<QString>{"A", "B updated", "C"}));
  EXPECT_EQ(manager().findProvider(QStringLiteral("b")), replacement);
  EXPECT_EQ(manager().findProvider(std::string_view("b")), replacement);
  EXPECT_EQ(replacement->handed.size(), 1u);
  EXPECT_EQ(replacement->loaded.size(), 1u);

  // The replacement's itemsChanged reloads the index, in the registration order.
  QSignalSpy reloaded(&manager(), &RootItemManager::itemsChanged);
  emit replacement->itemsChanged();
  EXPECT_EQ(reloaded.count(), 1);
  EXPECT_EQ(titles(search("")), (std::vector<QString>{"A one", "B new", "B two", "C one"}));
}

TEST_F(RootItemManagerTest, AVisitCountsAtOnceAlsoForAnIdThatIsNotIndexed) {
  add("apps", "Applications", {{.id = "a", .title = "Alpha"}, {.id = "b", .title = "Beta"}});
  manager().reloadProviders();

  EXPECT_TRUE(manager().registerVisit({"apps", "b"}));
  EXPECT_EQ(titles(search("")), (std::vector<QString>{"Beta", "Alpha"}));

  const EntrypointId ghost{"gone", "item"};
  EXPECT_TRUE(manager().registerVisit(ghost));
  const RootItemMetadata record = manager().itemMetadata(ghost);
  EXPECT_EQ(record.visitCount, 1);
  EXPECT_EQ(record.lastVisitedAt, kNow);
  EXPECT_EQ(record.item, nullptr);
  EXPECT_EQ(manager().findItemById(ghost), nullptr);
  EXPECT_EQ(manager().visitStore().lookup(ghost), (VisitStats{std::uint64_t(kNow), 1}));
  EXPECT_NE(testsupport::readFile(visitsPath()).find(R"("gone:item":{"last_visited_at":1735689600,"visit_count":1})"),
            std::string::npos);
}

TEST_F(RootItemManagerTest, UnknownIdsGiveNothingAndAFreshRecord) {
  add("apps", "Applications", {{.id = "a", .title = "Alpha"}});
  manager().reloadProviders();
  EXPECT_EQ(manager().findProvider(QStringLiteral("APPS")), nullptr);
  EXPECT_EQ(manager().findItemById({"apps", "A"}), nullptr);
  const RootItemMetadata fresh = manager().itemMetadata({"apps", "A"});
  EXPECT_TRUE(fresh.enabled);
  EXPECT_EQ(fresh.visitCount, 0);
  EXPECT_FALSE(fresh.lastVisitedAt);
  EXPECT_EQ(manager().findItemById({"apps", "a"})->displayName(), "Alpha");
}

TEST_F(RootItemManagerTest, AReloadAskedForDuringAReloadIsRefusedOnce) {
  TestProvider *provider = add("apps", "Applications", {{.id = "a", .title = "Alpha"}});
  provider->duringLoad = [provider] { emit provider->itemsChanged(); };
  QSignalSpy reloaded(&manager(), &RootItemManager::itemsChanged);
  testsupport::LogCapture log;
  manager().reloadProviders();

  EXPECT_EQ(reloaded.count(), 1);
  EXPECT_EQ(provider->loads, 1);
  EXPECT_EQ(log.texts(QtWarningMsg), std::vector<std::string>{"nested reloadProviders() detected, ignoring."});
}

TEST_F(RootItemManagerTest, TheMetadataFollowsAConfigurationChange) {
  add("apps", "Applications", {{.id = "a", .title = "Alpha"}});
  manager().reloadProviders();
  QSignalSpy changed(&manager(), &RootItemManager::metadataChanged);

  config::EntrypointConfig entry;
  entry.alias = "al";
  entry.enabled = false;
  ASSERT_TRUE(configManager().mergeEntrypointConfig({"apps", "a"}, entry));
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(manager().itemMetadata({"apps", "a"}).alias, "al");
  EXPECT_FALSE(manager().itemMetadata({"apps", "a"}).enabled);
}

// The user file's member at the path (the file opens with comments), as compact JSON; "absent" when a member is missing.
std::string userMember(const fs::path &file, std::initializer_list<const char *> path) {
  glz::generic value;
  const std::string text = testsupport::readFile(file);
  EXPECT_FALSE(glz::read_jsonc(value, text)) << text;
  const glz::generic *at = &value;
  for (const char *key : path) {
    if (!at->is_object() || !at->get_object().contains(key))
      return "absent";
    at = &at->get_object().at(key);
  }
  std::string out;
  EXPECT_FALSE(glz::write_json(*at, out));
  return out;
}

class RootItemSettingsTest : public RootItemManagerTest {
protected:
  void SetUp() override {
    add("apps", "Applications", {{.id = "a", .title = "Alpha"}, {.id = "b", .title = "Beta"}});
    add("clipboard", "Clipboard", {{.id = "history", .title = "Clipboard History"}});
    manager().reloadProviders();
  }
  std::string member(std::initializer_list<const char *> path) { return userMember(settingsPath(), path); }
  static std::vector<QString> names(const std::vector<std::shared_ptr<RootItem>> &items) {
    std::vector<QString> result;
    for (const auto &item : items)
      result.push_back(item->displayName());
    return result;
  }
};

TEST_F(RootItemSettingsTest, FavouritesGoFirstAndAreRemovedByFirstOccurrence) {
  QSignalSpy favourite(&manager(), &RootItemManager::itemFavoriteChanged);
  QSignalSpy changed(&manager(), &RootItemManager::metadataChanged);
  ASSERT_TRUE(manager().setFavorite({"apps", "a"}, true));
  ASSERT_TRUE(manager().setFavorite({"apps", "b"}, true));
  EXPECT_EQ(member({"favorites"}), R"(["apps:b","apps:a","clipboard:history"])");
  ASSERT_EQ(favourite.count(), 2);
  EXPECT_EQ(favourite.at(1).at(0).value<EntrypointId>(), (EntrypointId{"apps", "b"}));
  EXPECT_TRUE(favourite.at(1).at(1).toBool());
  // The configuration handler and the operation itself, each time.
  EXPECT_EQ(changed.count(), 4);
  EXPECT_EQ(manager().itemMetadata({"apps", "b"}).favoriteIndex, 0u);
  EXPECT_EQ(manager().itemMetadata({"apps", "a"}).favoriteIndex, 1u);
  EXPECT_EQ(names(manager().favoriteItems()), (std::vector<QString>{"Beta", "Alpha", "Clipboard History"}));

  // Listed twice: the first goes, the item stays a favourite at its later place.
  ASSERT_TRUE(manager().setFavorite({"apps", "a"}, true));
  ASSERT_TRUE(manager().setFavorite({"apps", "a"}, false));
  EXPECT_EQ(member({"favorites"}), R"(["apps:b","apps:a","clipboard:history"])");
  ASSERT_TRUE(manager().setFavorite({"apps", "a"}, false));
  EXPECT_EQ(member({"favorites"}), R"(["apps:b","clipboard:history"])");
  EXPECT_FALSE(manager().itemMetadata({"apps", "a"}).favoriteIndex);
  EXPECT_EQ(titles(search("")).size(), 1u) << "an item no longer a favourite is listed again";

  const int before = favourite.count();
  EXPECT_FALSE(manager().setFavorite({"apps", "a"}, false));
  EXPECT_EQ(favourite.count(), before);
}

TEST_F(RootItemSettingsTest, FavouritesMoveButNotPastTheEnds) {
  ASSERT_TRUE(manager().setFavorite({"apps", "a"}, true)); // a, history
  QSignalSpy moved(&manager(), &RootItemManager::favoriteOrderChanged);
  EXPECT_FALSE(manager().moveFavoriteUp({"apps", "a"}));
  EXPECT_FALSE(manager().moveFavoriteDown({"clipboard", "history"}));
  EXPECT_FALSE(manager().moveFavoriteUp({"apps", "b"})) << "not listed";
  EXPECT_EQ(moved.count(), 0);
  ASSERT_TRUE(manager().moveFavoriteDown({"apps", "a"}));
  EXPECT_EQ(member({"favorites"}), R"(["clipboard:history","apps:a"])");
  ASSERT_TRUE(manager().moveFavoriteUp({"apps", "a"}));
  EXPECT_EQ(member({"favorites"}), R"(["apps:a","clipboard:history"])");
  EXPECT_EQ(moved.count(), 2);

  ASSERT_TRUE(manager().setFavorite({"clipboard", "history"}, false));
  EXPECT_FALSE(manager().moveFavoriteUp({"apps", "a"})) << "a sole favourite";
  EXPECT_FALSE(manager().moveFavoriteDown({"apps", "a"}));
}

TEST_F(RootItemSettingsTest, ConfiguredListsResolveToIndexedItemsOnly) {
  testsupport::writeFile(settingsPath(), R"({"favorites":["gone:x","apps:b","bad","apps:b"],
      "fallbacks":["apps:a","gone:y"],"providers":{"apps":{"enabled":false}}})");
  configManager().reload();
  EXPECT_EQ(manager().favoriteCount(), 4u);
  // Disabled items are kept; a text listed twice gives the item twice.
  EXPECT_EQ(names(manager().favoriteItems()), (std::vector<QString>{"Beta", "Beta"}));
  EXPECT_EQ(names(manager().fallbackItems()), std::vector<QString>{"Alpha"});
}

TEST_F(RootItemSettingsTest, FallbacksGoFirstOnceAndAreRemovedOnlyWhenListed) {
  QSignalSpy enabled(&manager(), &RootItemManager::fallbackEnabled);
  QSignalSpy disabled(&manager(), &RootItemManager::fallbackDisabled);
  ASSERT_TRUE(manager().enableFallback({"apps", "a"}));
  EXPECT_EQ(member({"fallbacks"}), R"(["apps:a","files:search"])");
  EXPECT_TRUE(manager().itemMetadata({"apps", "a"}).isFallback);
  EXPECT_FALSE(manager().enableFallback({"apps", "a"}));
  EXPECT_EQ(enabled.count(), 1);

  ASSERT_TRUE(manager().disableFallback({"apps", "a"}));
  EXPECT_FALSE(manager().itemMetadata({"apps", "a"}).isFallback);
  EXPECT_FALSE(manager().disableFallback({"apps", "a"}));
  EXPECT_EQ(disabled.count(), 1);
  EXPECT_EQ(member({"fallbacks"}), R"(["files:search"])");
}

TEST_F(RootItemSettingsTest, ADisabledItemLeavesTheResultsButStaysAFavourite) {
  ASSERT_TRUE(manager().setFavorite({"apps", "a"}, true));
  ASSERT_TRUE(manager().disableItem({"apps", "a"}));
  EXPECT_EQ(member({"providers", "apps", "entrypoints", "a", "enabled"}), "false");
  EXPECT_EQ(member({"favorites"}), R"(["apps:a","clipboard:history"])");
  EXPECT_FALSE(manager().itemMetadata({"apps", "a"}).enabled);
  RootSearchOptions withFavourites;
  withFavourites.includeFavorites = true;
  EXPECT_EQ(titles(search("alpha", withFavourites)), std::vector<QString>{});
  EXPECT_EQ(names(manager().favoriteItems()), (std::vector<QString>{"Alpha", "Clipboard History"}));
}

TEST_F(RootItemSettingsTest, AProviderFalseBeatsAnItemTrueButItsTrueEnablesNothing) {
  ASSERT_TRUE(manager().setItemEnabled({"apps", "a"}, true));
  ASSERT_TRUE(manager().setItemEnabled({"apps", "b"}, false));
  ASSERT_TRUE(manager().setProviderEnabled("apps", false));
  EXPECT_EQ(member({"providers", "apps", "enabled"}), "false");
  EXPECT_FALSE(manager().itemMetadata({"apps", "a"}).enabled);
  EXPECT_FALSE(manager().itemMetadata({"apps", "b"}).enabled);
  ASSERT_TRUE(manager().setProviderEnabled("apps", true));
  EXPECT_TRUE(manager().itemMetadata({"apps", "a"}).enabled);
  EXPECT_FALSE(manager().itemMetadata({"apps", "b"}).enabled);
}

TEST_F(RootItemSettingsTest, AliasesAndShortcutsAreWrittenAndMirrored) {
  ASSERT_TRUE(manager().setAlias({"apps", "a"}, "al"));
  ASSERT_TRUE(manager().setShortcut({"apps", "a"}, "Ctrl+Alt+A"));
  EXPECT_EQ(member({"providers", "apps", "entrypoints", "a"}), R"({"alias":"al","shortcut":"Ctrl+Alt+A"})");
  EXPECT_EQ(manager().itemMetadata({"apps", "a"}).shortcut, "Ctrl+Alt+A");

  // The configuration manager drops an empty text from the file, so the member goes; the
  // record must not keep the old shortcut meanwhile.
  ASSERT_TRUE(manager().setShortcut({"apps", "a"}, ""));
  EXPECT_EQ(member({"providers", "apps", "entrypoints", "a", "shortcut"}), "absent");
  EXPECT_FALSE(manager().itemMetadata({"apps", "a"}).shortcut);

  // An empty alias is kept, and neither matches nor sorts first.
  ASSERT_TRUE(manager().setAlias({"apps", "a"}, ""));
  EXPECT_EQ(manager().itemMetadata({"apps", "a"}).alias, "");
  RootSearchOptions aliasFirst;
  aliasFirst.aliasPrefixFirst = true;
  EXPECT_EQ(titles(search("b", aliasFirst)), std::vector<QString>{"Beta"});

  // Gone from the file altogether: kept until the next reload.
  ASSERT_TRUE(manager().setAlias({"apps", "b"}, "bee"));
  testsupport::writeFile(settingsPath(), "{}");
  configManager().reload();
  EXPECT_EQ(manager().itemMetadata({"apps", "b"}).alias, "bee");
  manager().reloadProviders();
  EXPECT_FALSE(manager().itemMetadata({"apps", "b"}).alias);
}

TEST_F(RootItemSettingsTest, ARankingResetForgetsTheVisits) {
  ASSERT_TRUE(manager().registerVisit({"apps", "a"}));
  ASSERT_GT(frecencyOf({"apps", "a"}), 0);
  ASSERT_TRUE(manager().resetRanking({"apps", "a"}));
  EXPECT_EQ(frecencyOf({"apps", "a"}), 0);
  EXPECT_EQ(manager().visitStore().lookup({"apps", "a"}), VisitStats{});
  manager().reloadProviders();
  EXPECT_EQ(frecencyOf({"apps", "a"}), 0);
}

// Each writer with the temporary file's place taken by a folder, so the write fails.
TEST_F(RootItemSettingsTest, AFailedWriteReportsFalseSignalsNothingAndChangesNoMetadata) {
  ASSERT_TRUE(manager().setFavorite({"apps", "b"}, true));
  ASSERT_TRUE(manager().enableFallback({"apps", "b"}));
  ASSERT_TRUE(manager().setAlias({"apps", "b"}, "bee"));
  ASSERT_TRUE(manager().setShortcut({"apps", "b"}, "Ctrl+B"));
  const std::string before = testsupport::readFile(settingsPath());
  const RootItemMetadata kept = manager().itemMetadata({"apps", "b"});
  testsupport::writeFile(fs::path(settingsPath()).concat(".tmp") / "keep", "x");

  QSignalSpy changed(&manager(), &RootItemManager::metadataChanged);
  QSignalSpy favourite(&manager(), &RootItemManager::itemFavoriteChanged);
  QSignalSpy moved(&manager(), &RootItemManager::favoriteOrderChanged);
  QSignalSpy fallbackOn(&manager(), &RootItemManager::fallbackEnabled);
  QSignalSpy fallbackOff(&manager(), &RootItemManager::fallbackDisabled);
  testsupport::LogCapture log;
  const std::vector<std::pair<const char *, std::function<bool()>>> writers = {
      {"setFavorite true", [&] { return manager().setFavorite({"apps", "a"}, true); }},
      {"setFavorite false", [&] { return manager().setFavorite({"apps", "b"}, false); }},
      {"moveFavoriteDown", [&] { return manager().moveFavoriteDown({"apps", "b"}); }},
      {"moveFavoriteUp", [&] { return manager().moveFavoriteUp({"clipboard", "history"}); }},
      {"enableFallback", [&] { return manager().enableFallback({"apps", "a"}); }},
      {"disableFallback", [&] { return manager().disableFallback({"apps", "b"}); }},
      {"setAlias", [&] { return manager().setAlias({"apps", "b"}, "other"); }},
      {"setShortcut", [&] { return manager().setShortcut({"apps", "b"}, ""); }},
      {"setItemEnabled", [&] { return manager().setItemEnabled({"apps", "b"}, false); }},
      {"setProviderEnabled", [&] { return manager().setProviderEnabled("apps", false); }},
  };
  for (const auto &[name, write] : writers)
    EXPECT_FALSE(write()) << name;

  EXPECT_EQ(changed.count() + favourite.count() + moved.count() + fallbackOn.count() + fallbackOff.count(), 0);
  EXPECT_EQ(testsupport::readFile(settingsPath()), before);
  const RootItemMetadata now = manager().itemMetadata({"apps", "b"});
  EXPECT_EQ(now.alias, kept.alias);
  EXPECT_EQ(now.shortcut, kept.shortcut);
  EXPECT_EQ(now.enabled, kept.enabled);
  EXPECT_EQ(now.favoriteIndex, kept.favoriteIndex);
  EXPECT_EQ(now.isFallback, kept.isFallback);
}

// An object's members by name, as compact JSON: the stored and handed objects keep member order,
// which is not what these tests are about.
std::string sortedText(const std::string &text) {
  std::map<std::string, glz::generic> members;
  EXPECT_FALSE(glz::read_json(members, text)) << text;
  std::string out;
  EXPECT_FALSE(glz::write_json(members, out));
  return out;
}

std::string sortedText(const PreferenceValues &values) { return sortedText(valuesJson(values)); }

Preference declared(const char *name, std::optional<glz::generic> defaultValue = std::nullopt, bool password = false) {
  Preference preference;
  preference.name = QString::fromUtf8(name);
  preference.defaultValue = std::move(defaultValue);
  if (password)
    preference.data = Preference::PasswordData{};
  return preference;
}

PreferenceValues values(const char *text) {
  PreferenceValues result;
  EXPECT_FALSE(glz::read_json(result, std::string(text)));
  return result;
}

class RootPreferenceTest : public RootItemManagerTest {
protected:
  void SetUp() override {
    item.id = "cmd";
    item.title = "Command";
    item.preferences = {declared("shared", "item default"), declared("own")};
    provider = add("ext", "Extension", {item});
    provider->declared = {declared("shared", "provider default"), declared("token", std::nullopt, true),
                          declared("level", 1.0)};
    manager().reloadProviders();
  }
  std::string member(std::initializer_list<const char *> path) { return userMember(settingsPath(), path); }

  ItemRecipe item;
  TestProvider *provider = nullptr;
};

TEST_F(RootPreferenceTest, EffectiveValuesCompleteDeclarationsAndTheItemWins) {
  EXPECT_EQ(sortedText(manager().providerPreferenceValues("ext")), R"({"level":1,"shared":"provider default","token":null})");
  EXPECT_EQ(sortedText(manager().resolveItemPreferenceValues({"ext", "cmd"})), R"({"own":null,"shared":"item default"})");
  EXPECT_EQ(sortedText(manager().itemPreferenceValues({"ext", "cmd"})),
            R"({"level":1,"own":null,"shared":"item default","token":null})");
  EXPECT_EQ(sortedText(manager().resolveItemPreferenceValues({"ext", "none"})), "{}");
  EXPECT_EQ(manager().itemPreferences({"ext", "cmd"}).size(), 5u);
  EXPECT_TRUE(manager().itemPreferences({"other", "cmd"}).empty());
  // The first reload handed the item its values once.
  EXPECT_EQ(item.handed->size(), 1u);
}

TEST_F(RootPreferenceTest, OnlyDeclaredNonPasswordValuesAreStoredAndEqualOnesNotHandedAgain) {
  const std::size_t providerCalls = provider->handed.size();
  ASSERT_TRUE(manager().setPreferenceValues(
      {"ext", "cmd"}, values(R"({"shared":"mine","level":3,"own":true,"token":"secret","stray":1})")));
  EXPECT_EQ(sortedText(member({"providers", "ext", "preferences"})), R"({"level":3,"shared":"mine"})");
  EXPECT_EQ(sortedText(member({"providers", "ext", "entrypoints", "cmd", "preferences"})), R"({"own":true,"shared":"mine"})");
  EXPECT_EQ(testsupport::readFile(settingsPath()).find("secret"), std::string::npos);
  EXPECT_EQ(provider->handed.size(), providerCalls + 1);
  EXPECT_EQ(item.handed->size(), 2u);
  EXPECT_EQ(sortedText(item.handed->back()), R"({"own":true,"shared":"mine"})");

  // The same values again, and a reload that makes new item objects: nothing handed again.
  ASSERT_TRUE(manager().setPreferenceValues({"ext", "cmd"}, values(R"({"own":true,"level":3,"shared":"mine"})")));
  manager().reloadProviders();
  EXPECT_EQ(provider->handed.size(), providerCalls + 1);
  EXPECT_EQ(item.handed->size(), 2u);

  ASSERT_TRUE(manager().mergePreferenceValues({"ext", "cmd"}, values(R"({"own":false})")));
  EXPECT_EQ(sortedText(item.handed->back()), R"({"own":false,"shared":"mine"})");
  EXPECT_FALSE(manager().mergePreferenceValues({"ext", "none"}, values(R"({"own":false})")));
  testsupport::LogCapture log;
  EXPECT_FALSE(manager().setPreferenceValues({"ext", "none"}, values("{}")));
  EXPECT_EQ(log.texts(QtWarningMsg), std::vector<std::string>{"setPreferenceValues: no item with id ext:none"});
}

TEST_F(RootPreferenceTest, ProviderAndToolValuesCreateTheirEntries) {
  ASSERT_EQ(member({"providers"}), "absent");
  ASSERT_TRUE(manager().setProviderPreferenceValues("ext", values(R"({"level":2,"stray":0})")));
  EXPECT_EQ(sortedText(member({"providers", "ext", "preferences"})), R"({"level":2})");
  EXPECT_EQ(sortedText(provider->handed.back()), R"({"level":2,"shared":"provider default","token":null})");
  EXPECT_FALSE(manager().setProviderPreferenceValues("gone", values(R"({"level":2})")));

  const std::vector<Preference> tool = {declared("depth", 4.0)};
  ASSERT_TRUE(manager().setToolPreferenceValues({"ext", "search"}, tool, values(R"({"depth":9,"x":1})")));
  EXPECT_EQ(member({"providers", "ext", "tools", "search", "preferences"}), R"({"depth":9})");
  EXPECT_EQ(sortedText(manager().toolPreferenceValues({"ext", "search"}, tool)), R"({"depth":9})");
  EXPECT_EQ(sortedText(manager().toolPreferenceValues({"ext", "other"}, tool)), R"({"depth":4})");
  EXPECT_FALSE(manager().setToolPreferenceValues({"gone", "search"}, tool, values(R"({"depth":1})")));
}

// The provider and tool writers change their own members and keep the rest of the user file.
TEST_F(RootPreferenceTest, ProviderAndToolWritersKeepWhatTheFileHolds) {
  ASSERT_TRUE(manager().setPreferenceValues({"ext", "cmd"}, values(R"({"level":3,"own":true})")));
  ASSERT_TRUE(configManager().mergeProviderConfig("other", {.enabled = false}));
  const std::vector<Preference> tool = {declared("depth", 4.0), declared("mode")};
  ASSERT_TRUE(manager().setToolPreferenceValues({"ext", "search"}, tool, values(R"({"mode":"fast"})")));

  ASSERT_TRUE(manager().setProviderPreferenceValues("ext", values(R"({"shared":"mine"})")));
  ASSERT_TRUE(manager().setToolPreferenceValues({"ext", "search"}, tool, values(R"({"depth":9})")));
  EXPECT_EQ(sortedText(member({"providers", "ext", "preferences"})), R"({"level":3,"shared":"mine"})");
  EXPECT_EQ(member({"providers", "ext", "entrypoints", "cmd", "preferences"}), R"({"own":true})");
  EXPECT_EQ(sortedText(member({"providers", "ext", "tools", "search", "preferences"})), R"({"depth":9,"mode":"fast"})");
  EXPECT_EQ(member({"providers", "other", "enabled"}), "false");
}

TEST_F(RootPreferenceTest, APrunedProviderLeavesItsListEntriesResolvingToNothing) {
  ASSERT_TRUE(manager().setProviderPreferenceValues("ext", values(R"({"level":2})")));
  ASSERT_TRUE(manager().setFavorite({"ext", "cmd"}, true));
  ASSERT_TRUE(manager().enableFallback({"ext", "cmd"}));
  manager().pruneProvider("ext");
  EXPECT_EQ(member({"providers", "ext"}), "absent");
  EXPECT_EQ(member({"favorites"}), R"(["ext:cmd","clipboard:history"])");
  EXPECT_EQ(member({"fallbacks"}), R"(["ext:cmd","files:search"])");
  EXPECT_EQ(manager().findProvider(QStringLiteral("ext")), nullptr);
  EXPECT_EQ(manager().favoriteItems().size(), 1u) << "indexed until the next reload";
  manager().reloadProviders();
  EXPECT_TRUE(manager().favoriteItems().empty());
  EXPECT_TRUE(manager().fallbackItems().empty());
  manager().removeProvider("ext"); // unknown now: nothing happens
}

TEST_F(RootPreferenceTest, AFailedWriteHandsNothingOn) {
  const std::size_t providerCalls = provider->handed.size();
  testsupport::writeFile(fs::path(settingsPath()).concat(".tmp") / "keep", "x");
  testsupport::LogCapture log;
  EXPECT_FALSE(manager().setPreferenceValues({"ext", "cmd"}, values(R"({"own":true,"level":3})")));
  EXPECT_FALSE(manager().mergePreferenceValues({"ext", "cmd"}, values(R"({"own":true})")));
  EXPECT_FALSE(manager().setProviderPreferenceValues("ext", values(R"({"level":3})")));
  EXPECT_FALSE(manager().setToolPreferenceValues({"ext", "t"}, {declared("depth")}, values(R"({"depth":1})")));
  EXPECT_EQ(provider->handed.size(), providerCalls);
  EXPECT_EQ(item.handed->size(), 1u);
}

// Passwords in the local storage of the profile's main database, beside the configuration.
class RootPasswordTest : public RootItemManagerTest {
protected:
  RootPasswordTest() : m_opened(testsupport::openProfileMainDatabase()) {}

  void SetUp() override {
    ASSERT_TRUE(m_opened.database) << m_opened.database.error();
    m_storage.emplace(m_opened.database.connection());
    localStorage = &*m_storage;
    item.id = "cmd";
    item.title = "Command";
    item.preferences = {declared("secret", "item fallback", true), declared("own")};
    provider = add("ext", "Extension", {item});
    provider->declared = {declared("token", std::nullopt, true), declared("level", 1.0)};
    manager().reloadProviders();
  }

  QJsonObject rows(const char *namespaceId) { return m_storage->listNamespaceItems(namespaceId); }
  std::string settingsText() const { return testsupport::readFile(settingsPath()); }

  ItemRecipe item;
  TestProvider *provider = nullptr;
  const std::vector<Preference> tool = {declared("apiKey", std::nullopt, true), declared("depth", 4.0)};

private:
  testsupport::ProfileMainDatabase m_opened;
  std::optional<LocalStorageService> m_storage;
};

TEST_F(RootPasswordTest, PasswordsLiveInLocalStorageAndNeverInTheFile) {
  ASSERT_TRUE(manager().setPreferenceValues(
      {"ext", "cmd"}, values(R"({"token":"provider-secret","secret":"item-secret","own":true,"level":2})")));
  ASSERT_TRUE(manager().setToolPreferenceValues({"ext", "search"}, tool, values(R"({"apiKey":"tool-secret","depth":9})")));

  const std::string file = settingsText();
  for (const char *secret : {"provider-secret", "item-secret", "tool-secret"})
    EXPECT_EQ(file.find(secret), std::string::npos) << secret << " in " << file;
  EXPECT_EQ(sortedText(userMember(settingsPath(), {"providers", "ext", "preferences"})), R"({"level":2})");
  EXPECT_EQ(userMember(settingsPath(), {"providers", "ext", "entrypoints", "cmd", "preferences"}), R"({"own":true})");
  EXPECT_EQ(userMember(settingsPath(), {"providers", "ext", "tools", "search", "preferences"}), R"({"depth":9})");

  EXPECT_EQ(rows("ext:preferences"), (QJsonObject{{"token", "provider-secret"}, {"cmd.secret", "item-secret"}}));
  EXPECT_EQ(rows("ext:tool-preferences"), (QJsonObject{{"search.apiKey", "tool-secret"}}));

  EXPECT_EQ(sortedText(manager().providerPreferenceValues("ext")), R"({"level":2,"token":"provider-secret"})");
  EXPECT_EQ(sortedText(manager().itemPreferenceValues({"ext", "cmd"})),
            R"({"level":2,"own":true,"secret":"item-secret","token":"provider-secret"})");
  EXPECT_EQ(sortedText(manager().toolPreferenceValues({"ext", "search"}, tool)), R"({"apiKey":"tool-secret","depth":9})");
  // Handed on like any other value.
  EXPECT_EQ(sortedText(provider->handed.back()), R"({"level":2,"token":"provider-secret"})");
  EXPECT_EQ(sortedText(item.handed->back()), R"({"own":true,"secret":"item-secret"})");

  // The other writers keep them there too.
  ASSERT_TRUE(manager().setProviderPreferenceValues("ext", values(R"({"token":"rotated-secret"})")));
  ASSERT_TRUE(manager().mergePreferenceValues({"ext", "cmd"}, values(R"({"secret":"merged-secret"})")));
  EXPECT_EQ(rows("ext:preferences"), (QJsonObject{{"token", "rotated-secret"}, {"cmd.secret", "merged-secret"}}));
  EXPECT_EQ(sortedText(provider->handed.back()), R"({"level":2,"token":"rotated-secret"})");
  EXPECT_EQ(sortedText(item.handed->back()), R"({"own":true,"secret":"merged-secret"})");
  EXPECT_EQ(settingsText().find("rotated-secret"), std::string::npos);
  EXPECT_EQ(settingsText().find("merged-secret"), std::string::npos);
}

TEST_F(RootPasswordTest, APasswordWithoutStoredValueFallsBackToItsDefaultThenNull) {
  EXPECT_EQ(sortedText(manager().itemPreferenceValues({"ext", "cmd"})),
            R"({"level":1,"own":null,"secret":"item fallback","token":null})");
  EXPECT_EQ(sortedText(manager().toolPreferenceValues({"ext", "search"}, tool)), R"({"apiKey":null,"depth":4})");

  // A null given for a stored password removes it, so the default applies again.
  ASSERT_TRUE(manager().setPreferenceValues({"ext", "cmd"}, values(R"({"secret":"set","token":"set"})")));
  ASSERT_TRUE(manager().setPreferenceValues({"ext", "cmd"}, values(R"({"secret":null,"token":null})")));
  EXPECT_TRUE(rows("ext:preferences").isEmpty());
  EXPECT_EQ(sortedText(manager().itemPreferenceValues({"ext", "cmd"})),
            R"({"level":1,"own":null,"secret":"item fallback","token":null})");
}

TEST_F(RootPasswordTest, PasswordsStayWhenTheConfigurationCannotBeWritten) {
  testsupport::writeFile(fs::path(settingsPath()).concat(".tmp") / "keep", "x");
  testsupport::LogCapture log;
  EXPECT_FALSE(manager().setPreferenceValues({"ext", "cmd"}, values(R"({"token":"kept","own":true})")));
  EXPECT_EQ(rows("ext:preferences"), (QJsonObject{{"token", "kept"}}));
  for (const testsupport::LogLine &line : log.lines)
    EXPECT_EQ(line.text.find("kept"), std::string::npos) << line.text;
}

// Without a main database the passwords typed go to the session's store: the commands get them
// until the exit, the configuration never holds them, and each one taken is told.
class RootSessionPasswordTest : public RootItemManagerTest {
protected:
  void SetUp() override {
    m_storage = LocalStorageService::inMemory();
    ASSERT_TRUE(m_storage);
    m_storage->setWriteObserver([this](const QString &namespaceId) { told.push_back(namespaceId); });
    localStorage = m_storage.get();
    item.id = "cmd";
    item.title = "Command";
    item.preferences = {declared("secret", std::nullopt, true), declared("own")};
    provider = add("ext", "Extension", {item});
    provider->declared = {declared("token", std::nullopt, true)};
    manager().reloadProviders();
  }

  ItemRecipe item;
  TestProvider *provider = nullptr;
  std::vector<QString> told;

private:
  std::unique_ptr<LocalStorageService> m_storage;
};

TEST_F(RootSessionPasswordTest, TypedPasswordsAreUsedAndToldAboutButNeverWritten) {
  ASSERT_TRUE(manager().setPreferenceValues({"ext", "cmd"}, values(R"({"token":"t1","secret":"s1","own":true})")));
  EXPECT_EQ(sortedText(provider->handed.back()), R"({"token":"t1"})");
  EXPECT_EQ(sortedText(item.handed->back()), R"({"own":true,"secret":"s1"})");
  EXPECT_EQ(told, (std::vector<QString>{"ext:preferences", "ext:preferences"}));

  const std::vector<Preference> tool = {declared("apiKey", std::nullopt, true)};
  ASSERT_TRUE(manager().setToolPreferenceValues({"ext", "search"}, tool, values(R"({"apiKey":"k1"})")));
  EXPECT_EQ(sortedText(manager().toolPreferenceValues({"ext", "search"}, tool)), R"({"apiKey":"k1"})");
  EXPECT_EQ(told.size(), 3u);

  const std::string file = testsupport::readFile(settingsPath());
  for (const char *secret : {"t1", "s1", "k1"})
    EXPECT_EQ(file.find(secret), std::string::npos) << secret << " in " << file;
}

TEST_F(RootPasswordTest, PruningAProviderClearsItsNamespacesOnly) {
  ASSERT_TRUE(manager().setPreferenceValues({"ext", "cmd"}, values(R"({"token":"t","secret":"s"})")));
  ASSERT_TRUE(manager().setToolPreferenceValues({"ext", "search"}, tool, values(R"({"apiKey":"k"})")));
  LocalStorageService &storage = *localStorage;
  ASSERT_TRUE(storage.setItem("ext:data", "cache", 1));
  ASSERT_TRUE(storage.setItem("ext:stored-values", "compose/field/title", QStringLiteral(R"(["Plans"])")));
  ASSERT_TRUE(storage.setItem("ext", "view", 2));
  ASSERT_TRUE(storage.setItem("other:preferences", "token", QStringLiteral("other")));
  ASSERT_TRUE(storage.setItem("other:data", "cache", 3));

  manager().pruneProvider("ext");
  for (const char *gone : {"ext:preferences", "ext:tool-preferences", "ext:data", "ext:stored-values"})
    EXPECT_TRUE(rows(gone).isEmpty()) << gone;
  EXPECT_EQ(rows("ext"), (QJsonObject{{"view", 2}}));
  EXPECT_EQ(rows("other:preferences"), (QJsonObject{{"token", "other"}}));
  EXPECT_EQ(rows("other:data"), (QJsonObject{{"cache", 3}}));
  EXPECT_EQ(userMember(settingsPath(), {"providers", "ext"}), "absent");
}

// An extension of no commands, known by its id.
class NamedExtension : public BuiltinCommandRepository {
public:
  explicit NamedExtension(QString id) : m_id(std::move(id)) {}
  QString id() const override { return m_id; }
  QString displayName() const override { return m_id; }
  QString description() const override { return {}; }
  ImageURL iconUrl() const override { return {}; }

private:
  QString m_id;
};

// The built-in extensions stand first in their catalogue order, whatever order the features add
// them in and wherever the other providers were added; one added again keeps its place, and one
// that goes takes its place with it.
TEST_F(RootItemManagerTest, BuiltinExtensionsStandFirstInTheirOrder) {
  const auto ids = [this] {
    std::vector<QString> result;
    for (const RootProvider *provider : manager().providers())
      result.push_back(provider->uniqueId());
    return result;
  };
  const auto addBuiltin = [this](const char *id) {
    manager().addBuiltinExtension(std::make_shared<NamedExtension>(QString::fromLatin1(id)));
  };
  manager().setBuiltinExtensionOrder({u"clipboard"_s, u"files"_s, u"calculator"_s, u"ai"_s, u"media"_s});
  add(u"first-plain"_s, u"First"_s, {});
  addBuiltin("media");
  addBuiltin("clipboard");
  add(u"second-plain"_s, u"Second"_s, {});
  addBuiltin("calculator");
  addBuiltin("files");
  EXPECT_EQ(ids(), (std::vector<QString>{u"clipboard"_s, u"files"_s, u"calculator"_s, u"media"_s, u"first-plain"_s,
                                         u"second-plain"_s}));

  addBuiltin("calculator");
  manager().pruneProvider(u"files"_s);
  addBuiltin("ai");
  EXPECT_EQ(ids(), (std::vector<QString>{u"clipboard"_s, u"calculator"_s, u"ai"_s, u"media"_s, u"first-plain"_s,
                                         u"second-plain"_s}));

  // Those the order does not name follow the named ones, in the order added, each said in the log.
  const testsupport::LogCapture log;
  addBuiltin("unlisted-b");
  addBuiltin("unlisted-a");
  addBuiltin("clipboard");
  const std::vector<std::string> warnings = log.texts(QtWarningMsg);
  EXPECT_EQ(std::ranges::count_if(warnings, [](const std::string &line) {
              return line.find("has no place in the catalogue's order") != std::string::npos;
            }),
            2);
  EXPECT_EQ(ids(), (std::vector<QString>{u"clipboard"_s, u"calculator"_s, u"ai"_s, u"media"_s, u"unlisted-b"_s,
                                         u"unlisted-a"_s, u"first-plain"_s, u"second-plain"_s}));
}

} // namespace
