// The fuzzy matcher runs on every keystroke over every item of a list, so it has to stay far
// inside a frame: scored here against 10,000 and 100,000 realistic titles (applications, commands,
// file names) for three typed queries, on one thread and through the parallel scorer, plus a
// root-search-shaped run (title, subtitle and keywords per item) over 10,000 items.
//
// The same lists and queries are written as plain text (items-10000.txt, items-100000.txt,
// queries.txt) into $ORVANTA_FUZZY_BENCH_DIR, or the build folder's bench/fuzzy, so that fzf can be timed
// over exactly the same input, on all cores and on one:
//   fzf --filter 'sys set' < items-100000.txt > /dev/null
//   GOMAXPROCS=1 taskset -c 0 fzf --filter 'sys set' < items-100000.txt > /dev/null
// fzf's time per item is (time for 100,000 - time for 10,000) / 90,000, which leaves out its
// start-up but keeps its reading of the lines. fzf keeps every subsequence match; the lists here
// keep only matches of coverage 60 or more, so the "kept" counts differ.
// BM_SignedTitlesOneThread scores the same titles from a list that keeps each title's signature,
// made when the list is built, as the root search's index does; its results are those of
// BM_TitlesOneThread. On one core, against fzf 0.60 on the same core: 23-26 times fzf's time per
// item for the three queries, from plain titles 5-9 times.
#include "bench/bench_random.h"
#include "server/search/fuzzy_matcher.h"
#include "server/search/fuzzy_scorer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kQueries[] = {"vsc", "chrome", "sys set"};


constexpr std::string_view kApplications[] = {
    "Visual Studio Code", "Visual Studio", "Google Chrome", "Chrome Remote Desktop", "Mozilla Firefox",
    "Microsoft Edge", "System Settings", "System Information", "Settings", "Control Panel", "Slack", "Spotify",
    "Discord", "Microsoft Word", "Microsoft Excel", "Microsoft PowerPoint", "Microsoft Outlook", "Microsoft Teams",
    "OneNote", "OneDrive", "Notepad", "Notepad++", "Paint", "Paint 3D", "Calculator", "Calendar", "Camera",
    "Clock", "Mail", "Maps", "Photos", "Snipping Tool", "Sticky Notes", "Task Manager", "Terminal",
    "Windows PowerShell", "Command Prompt", "File Explorer", "Registry Editor", "Device Manager", "Disk Management",
    "Event Viewer", "Services", "Resource Monitor", "Performance Monitor", "Steam", "Epic Games Launcher", "GIMP",
    "Inkscape", "Blender", "Krita", "Audacity", "OBS Studio", "VLC media player", "7-Zip File Manager", "WinRAR",
    "Zoom", "Skype", "Telegram Desktop", "WhatsApp", "Signal", "Thunderbird", "Obsidian", "Notion", "Figma",
    "Postman", "Docker Desktop", "Git Bash", "GitHub Desktop", "Sublime Text", "IntelliJ IDEA", "PyCharm",
    "Android Studio", "Unity Hub", "Adobe Photoshop", "Adobe Acrobat Reader", "Adobe Illustrator", "Affinity Photo",
    "KeePassXC", "1Password", "Bitwarden", "Dropbox", "Google Drive", "Windows Security", "Xbox", "Microsoft Store",
    "Windows Media Player", "Voice Recorder", "Sound Recorder", "Remote Desktop Connection", "Character Map",
    "On-Screen Keyboard", "Magnifier", "Narrator", "Quick Assist", "Feedback Hub", "Get Help", "Tips",
};

constexpr std::string_view kVerbs[] = {"Search", "Open", "Toggle", "Show", "Copy", "Create", "Manage", "Browse",
                                       "Set", "Clear", "Switch", "Quit", "Restart", "Find", "Paste", "Record"};
constexpr std::string_view kObjects[] = {
    "Clipboard History", "Emoji & Symbols", "Dark Mode", "Wallpaper", "Bluetooth", "Wi-Fi", "Do Not Disturb",
    "System Volume", "Windows", "Workspaces", "Snippets", "Shortcuts", "Extensions", "Files", "Recent Files",
    "Bookmarks", "Browser Tabs", "Downloads", "Screenshots", "Color", "Fonts", "Themes", "AI Chat", "Dictation",
    "Calculator History", "Keybinds", "Processes", "Power Plan", "Display Settings", "Network Settings",
    "Sound Settings", "System Sleep", "Lock Screen", "Trash", "Password", "Current Time", "Notifications",
};
constexpr std::string_view kWords[] = {
    "report", "invoice", "budget", "meeting", "notes", "draft", "final", "summary", "design", "brief", "plan",
    "roadmap", "review", "photo", "scan", "contract", "letter", "resume", "presentation", "backup", "config",
    "settings", "system", "server", "client", "launcher", "matcher", "index", "search", "theme", "window",
    "service", "manager", "utils", "parser", "codec", "schema", "test", "bench", "chrome", "code", "studio",
    "visual", "set", "sync", "cache", "data", "export", "import", "archive", "holiday", "family", "project",
};
constexpr std::string_view kFolders[] = {"~/Documents", "~/Downloads", "~/Pictures", "~/Desktop", "~/Projects",
                                         "~/Music", "~/Videos", "C:/Users/alex/AppData/Local", "D:/Work",
                                         "~/Projects/orvanta/server", "~/Projects/website/src"};
constexpr std::string_view kExtensions[] = {".pdf", ".docx", ".xlsx", ".md", ".txt", ".jpg", ".png", ".cpp",
                                            ".h", ".json", ".zip", ".mp3", ".mp4", ".py", ".ts", ".csv"};
constexpr std::string_view kSeparators[] = {"-", "_", " ", "."};

std::string fileName(BenchRandom &random) {
  std::string name;
  switch (random.below(4)) {
  case 0: // IMG_2034.jpg
    name = random.below(2) ? "IMG_" : "Screenshot ";
    name += std::to_string(1000 + random.below(9000));
    name += random.pick(kExtensions);
    return std::string(random.pick(kFolders)) + "/" + name;
  case 1: // quarterly-report-2024-03.pdf
    name = std::string(random.pick(kWords)) + std::string(random.pick(kSeparators)) +
           std::string(random.pick(kWords)) + std::string(random.pick(kSeparators)) +
           std::to_string(2015 + random.below(11)) + "-" + std::to_string(10 + random.below(3)) +
           std::string(random.pick(kExtensions));
    return std::string(random.pick(kFolders)) + "/" + name;
  default: // ~/Projects/x/src/search_service.cpp
    name = std::string(random.pick(kWords)) + "_" + std::string(random.pick(kWords)) +
           std::string(random.pick(kExtensions));
    return std::string(random.pick(kFolders)) + "/" + std::string(random.pick(kWords)) + "/" + name;
  }
}

// A root item: what the root search matches (title 1.0, subtitle 0.5, keywords 0.6).
struct Item {
  std::string title;
  std::string subtitle;
  std::vector<std::string> keywords;
};

std::vector<Item> makeItems(std::size_t count) {
  BenchRandom random(20240611);
  std::vector<Item> items;
  items.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    Item item;
    const int kind = random.below(20);
    if (kind < 3) { // applications, some with an edition after the name
      item.title = random.pick(kApplications);
      if (random.below(3) == 0)
        item.title += random.below(2) ? " - Insiders" : " (Beta)";
      item.subtitle = "Application";
      item.keywords = {std::string(random.pick(kWords))};
    } else if (kind < 8) { // commands
      item.title = std::string(random.pick(kVerbs)) + " " + std::string(random.pick(kObjects));
      item.subtitle = "Command";
      item.keywords = {std::string(random.pick(kWords)), std::string(random.pick(kWords))};
    } else { // files
      const std::string path = fileName(random);
      const auto slash = path.rfind('/');
      item.title = path.substr(slash + 1);
      item.subtitle = path.substr(0, slash);
    }
    items.push_back(std::move(item));
  }
  return items;
}

// A title with its signature, as a list keeps it when the list is built (the root search's index
// does): a keystroke then reads the text only of titles the signature does not rule out.
struct SignedTitle {
  std::string text;
  fzf::Signature signature = 0;
};

struct Lists {
  std::vector<Item> items = makeItems(100'000);
  std::vector<std::string> titles;
  std::vector<SignedTitle> signedTitles;

  Lists() {
    titles.reserve(items.size());
    for (const Item &item : items)
      titles.push_back(item.title);
    signedTitles.reserve(items.size());
    for (const std::string &title : titles)
      signedTitles.push_back({title, fzf::signatureOf(title)});
    const char *dir = std::getenv("ORVANTA_FUZZY_BENCH_DIR");
    const std::filesystem::path folder = dir && *dir ? dir : ORVANTA_FUZZY_BENCH_DEFAULT_DIR;
    std::filesystem::create_directories(folder);
    for (std::size_t size : {std::size_t{10'000}, std::size_t{100'000}}) {
      std::ofstream out(folder / ("items-" + std::to_string(size) + ".txt"), std::ios::binary);
      for (std::size_t i = 0; i < size; ++i)
        out << titles[i] << '\n';
    }
    std::ofstream queries(folder / "queries.txt", std::ios::binary);
    for (std::string_view query : kQueries)
      queries << query << '\n';
  }
};

const Lists &lists() {
  static const Lists instance;
  return instance;
}

fuzzy::Match byTitle(const std::string &title, const fzf::Query &query) {
  const fzf::WeightedField fields[] = {{title, 1.0}};
  return fzf::Matcher::threadInstance().matchWeighted(fields, query);
}

fuzzy::Match asRootItem(const Item &item, const fzf::Query &query) {
  const fzf::WeightedField fields[] = {{item.title, 1.0}, {item.subtitle, 0.5}};
  return fzf::Matcher::threadInstance().matchWeighted(fields, item.keywords, query);
}

void setCounters(benchmark::State &state, std::size_t items, std::size_t kept) {
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(items));
  state.counters["kept"] = static_cast<double>(kept);
  state.SetLabel(std::string(kQueries[static_cast<std::size_t>(state.range(1))]));
}

// Titles only, the same work fzf does per line: one thread, the whole list, sorted.
void BM_TitlesOneThread(benchmark::State &state) {
  const auto titles = std::span<const std::string>(lists().titles).first(static_cast<std::size_t>(state.range(0)));
  const std::string_view query = kQueries[static_cast<std::size_t>(state.range(1))];
  FuzzyScorer<std::string> scorer;
  std::size_t kept = 0;
  for (auto _ : state) {
    const fzf::Query parsed(query, fzf::Matcher::threadInstance());
    kept = scorer.scoreSequential(titles, parsed, byTitle).size();
    benchmark::DoNotOptimize(kept);
  }
  setCounters(state, titles.size(), kept);
}

// The same, from a list that keeps its titles' signatures.
void BM_SignedTitlesOneThread(benchmark::State &state) {
  const auto titles =
      std::span<const SignedTitle>(lists().signedTitles).first(static_cast<std::size_t>(state.range(0)));
  const std::string_view query = kQueries[static_cast<std::size_t>(state.range(1))];
  FuzzyScorer<SignedTitle> scorer;
  std::size_t kept = 0;
  for (auto _ : state) {
    const fzf::Query parsed(query, fzf::Matcher::threadInstance());
    kept = scorer
               .scoreSequential(titles, parsed,
                                [](const SignedTitle &title, const fzf::Query &q) {
                                  return q.mayMatch(title.signature) ? byTitle(title.text, q) : fuzzy::Match{};
                                })
               .size();
    benchmark::DoNotOptimize(kept);
  }
  setCounters(state, titles.size(), kept);
}

// Titles through the parallel scorer, as the emoji and font lists use it.
void BM_TitlesParallel(benchmark::State &state) {
  const auto titles = std::span<const std::string>(lists().titles).first(static_cast<std::size_t>(state.range(0)));
  const std::string_view query = kQueries[static_cast<std::size_t>(state.range(1))];
  FuzzyScorer<std::string> scorer;
  std::size_t kept = 0;
  for (auto _ : state) {
    kept = scorer.score(titles, query, byTitle).size();
    benchmark::DoNotOptimize(kept);
  }
  setCounters(state, titles.size(), kept);
}

// A root search: every item over title, subtitle and keywords, kept and sorted, on the GUI thread.
void BM_RootSearchOneThread(benchmark::State &state) {
  const auto items = std::span<const Item>(lists().items).first(static_cast<std::size_t>(state.range(0)));
  const std::string_view query = kQueries[static_cast<std::size_t>(state.range(1))];
  FuzzyScorer<Item> scorer;
  std::size_t kept = 0;
  for (auto _ : state) {
    const fzf::Query parsed(query, fzf::Matcher::threadInstance());
    kept = scorer.scoreSequential(items, parsed, asRootItem).size();
    benchmark::DoNotOptimize(kept);
  }
  setCounters(state, items.size(), kept);
}

void BM_RootSearchParallel(benchmark::State &state) {
  const auto items = std::span<const Item>(lists().items).first(static_cast<std::size_t>(state.range(0)));
  const std::string_view query = kQueries[static_cast<std::size_t>(state.range(1))];
  FuzzyScorer<Item> scorer;
  std::size_t kept = 0;
  for (auto _ : state) {
    kept = scorer.score(items, query, asRootItem).size();
    benchmark::DoNotOptimize(kept);
  }
  setCounters(state, items.size(), kept);
}

void listsAndQueries(benchmark::internal::Benchmark *b) {
  b->ArgNames({"items", "query"});
  for (std::int64_t size : {10'000, 100'000})
    for (std::int64_t query = 0; query < 3; ++query)
      b->Args({size, query});
  b->UseRealTime()->Unit(benchmark::kMicrosecond);
}

void rootSearch(benchmark::internal::Benchmark *b) {
  b->ArgNames({"items", "query"});
  for (std::int64_t query = 0; query < 3; ++query)
    b->Args({10'000, query});
  b->UseRealTime()->Unit(benchmark::kMicrosecond);
}

// One entry of 30 MB, as a long dictation or a pasted snippet is, against what a person types to
// find it: a word of its beginning, two of them, a word it never holds and one it holds all along.
// A keystroke filters the list on the GUI thread, so this one entry's time is what the keystroke
// waits before its frame.
constexpr std::string_view kHugeTextQueries[] = {"meeting", "meeting notes", "zebra", "talked"};

void BM_OneHugeText(benchmark::State &state) {
  static const std::string text = [] {
    std::string made = "Meeting notes of the quarterly review ";
    while (made.size() < 30'000'000)
      made += "and then we talked about it ";
    return made;
  }();
  const std::string_view query = kHugeTextQueries[static_cast<std::size_t>(state.range(0))];
  fuzzy::Match match;
  for (auto _ : state) {
    const fzf::Query parsed(query, fzf::Matcher::threadInstance());
    match = byTitle(text, parsed);
    benchmark::DoNotOptimize(match);
  }
  state.counters["coverage"] = match.coverage;
  state.SetLabel(std::string(query));
}

BENCHMARK(BM_TitlesOneThread)->Apply(listsAndQueries);
BENCHMARK(BM_SignedTitlesOneThread)->Apply(listsAndQueries);
BENCHMARK(BM_TitlesParallel)->Apply(listsAndQueries);
BENCHMARK(BM_RootSearchOneThread)->Apply(rootSearch);
BENCHMARK(BM_RootSearchParallel)->Apply(rootSearch);
BENCHMARK(BM_OneHugeText)->DenseRange(0, 3)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
