// The root search ranks every indexed item on every keystroke, synchronously on the GUI thread,
// so one search must stay well inside a 16 ms frame. Timed here: RootItemManager::search over
// 10,000 and 50,000 generated root items (applications, commands and saved links, each with a
// subtitle, some with a second name, keywords or visits) for a three-letter query, a word and a
// two-word query, and a reload that indexes 10,000 items. RootSearchModel::setFilter, which runs
// that search and rebuilds the eight sections of the root list on every keystroke, is timed typing
// a word letter by letter over 10,000 and 30,000 items.
#include "bench/bench_random.h"
#include "server/config/config_manager.h"
#include "server/core/application_context.h"
#include "server/core/directories.h"
#include "server/core/service_registry.h"
#include "server/root/root_item_manager.h"
#include "server/root/root_search_model.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kQueries[] = {"fir", "terminal", "sys set"};


constexpr std::string_view kApplications[] = {
    "Visual Studio Code", "Google Chrome", "Mozilla Firefox", "Microsoft Edge", "System Settings", "Control Panel",
    "Slack", "Spotify", "Discord", "Microsoft Word", "Microsoft Excel", "Notepad", "Paint", "Calculator",
    "Calendar", "Camera", "Mail", "Photos", "Snipping Tool", "Task Manager", "Terminal", "Windows PowerShell",
    "Command Prompt", "File Explorer", "Registry Editor", "Device Manager", "Event Viewer", "Steam", "GIMP",
    "Inkscape", "Blender", "OBS Studio", "VLC media player", "Zoom", "Thunderbird", "Obsidian", "Figma",
    "Postman", "Docker Desktop", "GitHub Desktop", "Sublime Text", "Android Studio", "KeePassXC", "Dropbox"};
constexpr std::string_view kVerbs[] = {"Search", "Open", "Toggle", "Show", "Copy", "Create", "Manage", "Browse",
                                       "Set", "Clear", "Switch", "Quit", "Restart", "Find", "Paste", "Record"};
constexpr std::string_view kObjects[] = {
    "Clipboard History", "Emoji & Symbols", "Dark Mode", "Wallpaper", "Bluetooth", "Wi-Fi", "Do Not Disturb",
    "System Volume", "Windows", "Workspaces", "Snippets", "Shortcuts", "Extensions", "Files", "Recent Files",
    "Bookmarks", "Browser Tabs", "Downloads", "Screenshots", "Fonts", "Themes", "AI Chat", "Dictation",
    "Keybinds", "Processes", "Power Plan", "Display Settings", "Network Settings", "Sound Settings", "Trash"};
constexpr std::string_view kWords[] = {
    "report", "invoice", "budget", "meeting", "notes", "draft", "summary", "design", "plan", "roadmap", "review",
    "photo", "contract", "letter", "backup", "config", "settings", "system", "server", "client", "search", "theme",
    "window", "service", "manager", "export", "import", "archive", "project", "wiki", "dashboard", "ticket"};

class GeneratedItem : public RootItem {
public:
  GeneratedItem(EntrypointId id, QString title, QString subtitle, QStringList keywords, std::optional<QString> second)
      : m_id(std::move(id)), m_title(std::move(title)), m_subtitle(std::move(subtitle)),
        m_keywords(std::move(keywords)), m_second(std::move(second)) {}

  EntrypointId uniqueId() const override { return m_id; }
  QString displayName() const override { return m_title; }
  ImageURL iconUrl() const override { return {}; }
  QString typeDisplayName() const override { return QStringLiteral("Item"); }
  QString subtitle() const override { return m_subtitle; }
  QStringList keywords() const override { return m_keywords; }
  std::optional<QString> alternateName() const override { return m_second; }
  std::vector<ListItemAccessory> accessories() const override { return {}; }
  std::unique_ptr<ActionPanelState> actionPanel(ApplicationContext *) const override { return nullptr; }

private:
  EntrypointId m_id;
  QString m_title;
  QString m_subtitle;
  QStringList m_keywords;
  std::optional<QString> m_second;
};

// Hands out the same items on every reload, so a reload times the indexing, not the building.
class GeneratedProvider : public RootProvider {
public:
  explicit GeneratedProvider(std::size_t count) {
    BenchRandom random(20250101);
    m_items.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      const EntrypointId id{"generated", std::to_string(i)};
      const int kind = random.below(10);
      QString title;
      QString subtitle;
      QStringList keywords;
      std::optional<QString> second;
      if (kind < 3) {
        title = random.pickText(kApplications);
        subtitle = QStringLiteral("Application");
        if (random.below(4) == 0)
          second = title + QStringLiteral(" (Preview)");
      } else if (kind < 7) {
        title = random.pickText(kVerbs) + ' ' + random.pickText(kObjects);
        subtitle = random.pickText(kWords) + QStringLiteral(" extension");
        keywords = {random.pickText(kWords), random.pickText(kWords)};
      } else {
        title = random.pickText(kWords) + ' ' + random.pickText(kWords) + ' ' + QString::number(random.below(1000));
        subtitle = QStringLiteral("https://example.test/") + random.pickText(kWords);
        keywords = {random.pickText(kWords)};
      }
      m_items.push_back(std::make_shared<GeneratedItem>(id, title, subtitle, keywords, second));
    }
  }

  QString uniqueId() const override { return QStringLiteral("generated"); }
  QString displayName() const override { return QStringLiteral("Generated"); }
  ImageURL icon() const override { return {}; }
  std::vector<std::shared_ptr<RootItem>> loadItems() override { return m_items; }

private:
  std::vector<std::shared_ptr<RootItem>> m_items;
};

// The manager needs an event dispatcher for its configuration watcher, and a profile of its own.
struct Fixture {
  explicit Fixture(std::size_t count) {
    if (!QCoreApplication::instance()) {
      static int argc = 1;
      static char name[] = "bench_root_search";
      static char *argv[] = {name, nullptr};
      static QCoreApplication application(argc, argv);
    }
    if (!folder.isValid())
      throw std::runtime_error("no temporary folder");
    qputenv("LOCALAPPDATA", folder.path().toUtf8());
    std::filesystem::create_directories(core::dataDir());
    // Some items were launched before, so frecency takes part as it does in real use.
    std::ofstream visits(core::dataDir() / "metadata.json", std::ios::binary);
    visits << R"({"visited":{)";
    for (std::size_t i = 0; i < count; i += 97)
      visits << (i ? "," : "") << "\"generated:" << i << R"(":{"last_visited_at":1735689600,"visit_count":)"
             << (i % 13 + 1) << "}";
    visits << "}}";
    visits.close();
    services.setConfig(
        std::make_unique<config::Manager>(std::filesystem::path(folder.path().toStdString()) / "settings.json"));
    services.setRootItemManager(std::make_unique<RootItemManager>(*services.config(), nullptr));
    config = services.config();
    manager = services.rootItemManager();
    manager->addProvider(std::make_unique<GeneratedProvider>(count));
    manager->reloadProviders();
    context.services = &services;
  }

  QTemporaryDir folder;
  ServiceRegistry services;
  ApplicationContext context; // services only: no window to drive
  config::Manager *config = nullptr;
  RootItemManager *manager = nullptr;
};

// Made on first use, one per size.
Fixture &fixture(std::size_t count) {
  static std::map<std::size_t, std::unique_ptr<Fixture>> made;
  std::unique_ptr<Fixture> &slot = made[count];
  if (!slot)
    slot = std::make_unique<Fixture>(count);
  return *slot;
}

// The root search model's call: a fresh list each time, favourites and aliases as it asks.
void BM_Search(benchmark::State &state) {
  Fixture &f = fixture(static_cast<std::size_t>(state.range(0)));
  const std::string_view text = kQueries[static_cast<std::size_t>(state.range(1))];
  const QString query = QString::fromUtf8(text.data(), qsizetype(text.size()));
  RootSearchOptions options;
  options.includeFavorites = true;
  options.aliasPrefixFirst = true;
  std::size_t found = 0;
  for (auto _ : state) {
    std::vector<ScoredRootItem> results;
    f.manager->searchRootItems(query, results, options);
    found = results.size();
    benchmark::DoNotOptimize(results.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["results"] = static_cast<double>(found);
  state.SetLabel(std::string(text));
}
BENCHMARK(BM_Search)
    ->ArgsProduct({{10'000, 50'000}, {0, 1, 2}})
    ->ArgNames({"items", "query"})
    ->Unit(benchmark::kMillisecond);

// Every provider's itemsChanged rebuilds the whole index.
void BM_Reload(benchmark::State &state) {
  Fixture &f = fixture(10'000);
  for (auto _ : state)
    f.manager->reloadProviders();
  state.SetItemsProcessed(state.iterations() * 10'000);
}
BENCHMARK(BM_Reload)->Unit(benchmark::kMillisecond);

// Typing a word into the root search: one setFilter per letter, each a full rebuild (search,
// link and path checks, results copied into their section, rows reset). "keystroke" is the
// average time of one of them; going back to the empty query between words is not timed.
void BM_TypeWord(benchmark::State &state) {
  Fixture &f = fixture(static_cast<std::size_t>(state.range(0)));
  const std::string_view word = kQueries[static_cast<std::size_t>(state.range(1))];
  RootSearchModel model(&f.context, nullptr);
  std::vector<QString> prefixes;
  for (std::size_t n = 1; n <= word.size(); ++n)
    prefixes.push_back(QString::fromUtf8(word.data(), qsizetype(n)));
  int results = 0;
  for (auto _ : state) {
    for (const QString &prefix : prefixes)
      model.setFilter(prefix);
    results = model.resultsSection().count();
    state.PauseTiming();
    model.setFilter(QString());
    state.ResumeTiming();
  }
  state.counters["keystroke"] = benchmark::Counter(static_cast<double>(state.iterations() * prefixes.size()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["results"] = results;
  state.SetLabel(std::string(word));
}
BENCHMARK(BM_TypeWord)
    ->ArgsProduct({{10'000, 30'000}, {1}})
    ->ArgNames({"items", "query"})
    ->Unit(benchmark::kMillisecond);

} // namespace
