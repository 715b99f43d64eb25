// The clipboard history's page queries over 100,000 entries in a keyed file, and the store
// transaction that records one clipboard change. Every page query is timed call by call; the
// counters give p50 and p99 in milliseconds. The history view queries on every keystroke, so a
// page has to come back within a frame or two: p99 at most 10 ms, the first page at most 5 ms.
//
// The history is seeded once per run, deterministically: prose (common words and a long tail of
// made-up ones), web addresses, file paths, code, some accented and some CJK text, a few long
// entries, and a few with keywords and pins, recent and old. Every entry is recorded one second
// after the one before.
//
// The same forms over 1,000,000 entries run only when ORVANTA_CLIPBOARD_BENCH_LARGE is set:
// seeding that history takes minutes. ORVANTA_CLIPBOARD_BENCH_DIR keeps the seeded files in that
// folder and reuses them on the next run (the store benchmark adds its entries to them).
#include "bench/bench_random.h"
#include "bench/bench_stats.h"
#include "server/clipboard/clipboard_database.h"

#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <format>
#include <map>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kEntries = 100'000;
constexpr int kLargeEntries = 1'000'000;
constexpr int kPageSize = 50;
const QString kText = QStringLiteral("text/plain;charset=utf-8");

constexpr std::string_view kWords[] = {
    "the",     "meeting", "notes",    "invoice", "project", "deadline", "review",  "budget",  "quarter", "report",
    "please",  "send",    "attached", "draft",   "final",   "version",  "call",    "tomorrow", "client", "update",
    "weekly",  "summary", "design",   "release", "plan",    "and",      "for",     "with",    "about",   "team",
    "schedule", "agenda", "contract", "address", "password", "reminder", "order",  "shipping", "number", "total",
};
constexpr std::string_view kAccented[] = {"café", "crème brûlée", "naïve", "Zürich", "São Paulo", "façade",
                                          "résumé", "Málaga", "smörgåsbord", "Ærøskøbing"};
constexpr std::string_view kCjk[] = {"東京都庁", "会議の議事録", "请发送发票", "프로젝트 일정", "明日の予定",
                                     "北京市朝阳区", "ありがとうございます", "季度报告"};
constexpr std::string_view kHosts[] = {"github.com", "example.com", "docs.qt.io", "en.wikipedia.org",
                                       "stackoverflow.com", "news.ycombinator.com", "mail.example.org"};
constexpr std::string_view kCode[] = {
    "for (int i = 0; i < n; ++i) { total += values[i]; }",
    "SELECT id, name FROM users WHERE created_at > ?1 ORDER BY name;",
    "def parse(line):\n    key, _, value = line.partition('=')\n    return key.strip(), value.strip()",
    "const result = await fetch(url, { method: 'POST', body: JSON.stringify(data) });",
    "git rebase -i HEAD~3 && git push --force-with-lease",
};

// Made-up words of three syllables (8,000 of them) stand for the long tail of a real vocabulary.
constexpr std::string_view kSyllables[] = {"ka", "lo", "mer", "tin", "sa", "ve", "dor", "pu", "ren", "chi",
                                           "bal", "no", "fi", "gus", "ta", "wel", "zo", "mi", "rak", "ley"};

QString word(BenchRandom &random) {
  if (random.below(2) == 0)
    return random.pickText(kWords);
  return random.pickText(kSyllables) + random.pickText(kSyllables) + random.pickText(kSyllables);
}

QString sentence(BenchRandom &random, int words) {
  QStringList parts;
  for (int i = 0; i < words; ++i)
    parts.append(word(random));
  return parts.join(u' ');
}

struct SeedEntry {
  QString text;
  ClipboardOfferKind kind;
};

SeedEntry makeEntry(BenchRandom &random) {
  switch (random.below(20)) {
  case 0:
  case 1:
  case 2:
    return {QStringLiteral("https://%1/%2/%3?id=%4")
                .arg(random.pickText(kHosts), random.pickText(kWords), random.pickText(kWords))
                .arg(random.below(100000)),
            ClipboardOfferKind::Link};
  case 3:
  case 4:
    return {QStringLiteral("C:\\Users\\sam\\Documents\\%1\\%2_%3.docx")
                .arg(random.pickText(kWords), random.pickText(kWords))
                .arg(random.below(1000)),
            ClipboardOfferKind::Text};
  case 5:
  case 6:
    return {random.pickText(kCode), ClipboardOfferKind::Text};
  case 7:
    return {sentence(random, 4) + u' ' + random.pickText(kAccented) + u' ' + sentence(random, 3),
            ClipboardOfferKind::Text};
  case 8:
    return {random.pickText(kCjk) + random.pickText(kCjk), ClipboardOfferKind::Text};
  case 9:
    // A long paste: a page of prose.
    return {sentence(random, 300 + random.below(300)), ClipboardOfferKind::Text};
  default:
    return {sentence(random, 3 + random.below(25)), ClipboardOfferKind::Text};
  }
}

db::Key benchKey() {
  db::Key key;
  for (std::size_t i = 0; i < key.size(); ++i)
    key[i] = std::uint8_t(0x5A ^ (i * 13));
  return key;
}

// Stores one selection with its one text offer and index row, as the clipboard service does.
bool store(ClipboardDatabase &database, const SeedEntry &entry) {
  const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  const QByteArray bytes = entry.text.toUtf8();
  const QString hash = clipboard::md5Hex(bytes);
  return database.insertSelection({id, 1, hash, kText, entry.kind, QStringLiteral("org.example.editor")}) &&
         database.insertOffer({QUuid::createUuid().toString(QUuid::WithoutBraces), id, kText,
                               clipboard::textPreview(entry.kind, bytes), hash, ClipboardEncryptionType::Encrypted,
                               entry.kind, bytes.size(), clipboard::urlHost(entry.kind, bytes)}) &&
         database.indexText(id, entry.text);
}

class SeededHistory {
public:
  // One history per size, seeded on first use.
  static SeededHistory &instance(int entries = kEntries) {
    static std::map<int, std::unique_ptr<SeededHistory>> histories;
    std::unique_ptr<SeededHistory> &history = histories[entries];
    if (!history)
      history.reset(new SeededHistory(entries));
    return *history;
  }

  ClipboardDatabase &database() { return *m_database; }
  const fs::path &path() const { return m_path; }
  bool ready() const { return m_ready; }

private:
  explicit SeededHistory(int entries) {
    const char *keep = std::getenv("ORVANTA_CLIPBOARD_BENCH_DIR");
    const fs::path folder = keep && *keep ? fs::path(keep) : fs::path(m_dir.path().toStdString());
    m_path = folder / std::format("clipboard-{}.db", entries);
    const bool reused = fs::exists(m_path);
    m_database = std::make_unique<ClipboardDatabase>(m_path, benchKey(), [this] { return m_time; });
    m_database->runMigrations();
    m_ready = true;
    if (!reused)
      seed(entries);
  }

  void seed(int entries) {
    BenchRandom random(64);
    for (int batch = 0; batch < entries / 1000 && m_ready; ++batch) {
      m_ready = m_database->transaction([&](ClipboardDatabase &database) {
        for (int i = 0; i < 1000; ++i) {
          ++m_time;
          if (!store(database, makeEntry(random)))
            return false;
        }
        return true;
      });
    }
    // Keywords and pins on some recent entries, as a real history has, and pins on a few old ones.
    ++m_time;
    const ClipboardHistoryPage recent = m_database->listSelections(200, 0, {});
    for (int i = 0; i < recent.data.size(); i += 10)
      m_database->setKeywords(recent.data[i].id, QStringLiteral("receipt %1").arg(i));
    for (int i = 5; i < recent.data.size(); i += 40)
      m_database->setPinned(recent.data[i].id, true);
    for (int offset = entries / 2; offset < entries; offset += entries / 10) {
      const ClipboardHistoryPage old = m_database->listSelections(1, offset, {});
      if (!old.data.isEmpty()) {
        m_database->setKeywords(old.data[0].id, QStringLiteral("receipt old"));
        m_database->setPinned(old.data[0].id, true);
      }
    }
  }

  QTemporaryDir m_dir;
  fs::path m_path;
  std::int64_t m_time = 1'700'000'000;
  std::unique_ptr<ClipboardDatabase> m_database;
  bool m_ready = false;
};

void pageQuery(benchmark::State &state, int entries, std::int32_t offset, const ClipboardListSettings &settings) {
  SeededHistory &history = SeededHistory::instance(entries);
  if (!history.ready()) {
    state.SkipWithError("seeding the history failed");
    return;
  }
  // The first query after opening reads the pages it needs from the file; the figures are those
  // of a history in use.
  benchmark::DoNotOptimize(history.database().listSelections(kPageSize, offset, settings));
  std::vector<double> samples;
  std::int64_t matches = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    ClipboardHistoryPage page = history.database().listSelections(kPageSize, offset, settings);
    samples.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    matches = page.totalCount;
    benchmark::DoNotOptimize(page);
  }
  state.counters["p50_ms"] = percentile(samples, 0.50);
  state.counters["p99_ms"] = percentile(samples, 0.99);
  state.counters["matches"] = double(matches);
}

struct QueryForm {
  const char *name;
  std::int32_t offset;
  const char *query;
  std::optional<ClipboardOfferKind> kind;
};

// "receipt" is the keyword of the tagged entries, pinned ones among them; "review" stands in
// web addresses and prose alike, so with the link kind both filters cut.
const QueryForm kForms[] = {
    {"FirstPage", 0, "", std::nullopt},
    {"LaterPage", 5000, "", std::nullopt},
    {"OneWord", 0, "invoice", std::nullopt},
    {"TwoWords", 0, "meeting notes", std::nullopt},
    {"UrlFragment", 0, "github.com/rev", std::nullopt},
    {"TwoLetterTerm", 0, "qu", std::nullopt},
    {"KindFilter", 0, "", ClipboardOfferKind::Link},
    {"Pinned", 0, "receipt", std::nullopt},
    {"WordAndKind", 0, "review", ClipboardOfferKind::Link},
    {"NoHit", 0, "xylophonist", std::nullopt},
};

void registerForms(int entries, const char *prefix, int iterations) {
  for (const QueryForm &form : kForms) {
    const ClipboardListSettings settings{QString::fromUtf8(form.query), form.kind};
    benchmark::RegisterBenchmark(std::format("{}{}", prefix, form.name),
                                 [=](benchmark::State &state) { pageQuery(state, entries, form.offset, settings); })
        ->Iterations(iterations)
        ->Unit(benchmark::kMillisecond);
  }
}

const bool kRegistered = [] {
  registerForms(kEntries, "BM_", 100);
  if (const char *large = std::getenv("ORVANTA_CLIPBOARD_BENCH_LARGE"); large && *large)
    registerForms(kLargeEntries, "BM_Large_", 50);
  return true;
}();

// One clipboard change stored the service's way: its own connection and transaction with the
// selection, the offer and the index row, into the keyed history of 100,000 entries.
void BM_StoreTransaction(benchmark::State &state) {
  SeededHistory &history = SeededHistory::instance();
  if (!history.ready()) {
    state.SkipWithError("seeding the history failed");
    return;
  }
  ClipboardDatabase database(history.path(), benchKey());
  BenchRandom random(65);
  for (auto _ : state) {
    const SeedEntry entry = makeEntry(random);
    if (!database.transaction([&](ClipboardDatabase &d) { return store(d, entry); })) {
      state.SkipWithError("store failed");
      break;
    }
  }
  state.counters["inserts_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StoreTransaction)->Iterations(2000)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

