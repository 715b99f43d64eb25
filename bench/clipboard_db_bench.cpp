// The clipboard history's page queries over 100,000 entries in a keyed file, and the store
// transaction that records one clipboard change. Every page query is timed call by call; the
// counters give p50 and p99 in milliseconds. A query has to answer well within a keystroke (a few
// tens of milliseconds) to feel instant.
//
// The history is seeded once per run, deterministically: prose (common words and a long tail of
// made-up ones), web addresses, file paths, code, some accented and some CJK text, a few long
// entries, and a few with keywords and pins.
#include "bench/bench_random.h"
#include "bench/bench_stats.h"
#include "server/clipboard/clipboard_database.h"

#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kEntries = 100'000;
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
  static SeededHistory &instance() {
    static SeededHistory history;
    return history;
  }

  ClipboardDatabase &database() { return *m_database; }
  const fs::path &path() const { return m_path; }
  bool ready() const { return m_ready; }

private:
  SeededHistory() : m_path(fs::path(m_dir.path().toStdString()) / "clipboard.db") {
    m_database = std::make_unique<ClipboardDatabase>(m_path, benchKey());
    m_database->runMigrations();
    BenchRandom random(64);
    std::int64_t time = 1'700'000'000;
    m_ready = true;
    for (int batch = 0; batch < kEntries / 1000 && m_ready; ++batch) {
      m_ready = m_database->transaction([&](ClipboardDatabase &database) {
        for (int i = 0; i < 1000; ++i) {
          if (!store(database, makeEntry(random)))
            return false;
        }
        return true;
      });
      ++time;
    }
    // A few entries carry keywords and pins, as a real history does.
    const ClipboardHistoryPage recent = m_database->listSelections(200, 0, {});
    for (int i = 0; i < recent.data.size(); i += 10)
      m_database->setKeywords(recent.data[i].id, QStringLiteral("receipt %1").arg(i));
    for (int i = 5; i < recent.data.size(); i += 40)
      m_database->setPinned(recent.data[i].id, true);
  }

  QTemporaryDir m_dir;
  fs::path m_path;
  std::unique_ptr<ClipboardDatabase> m_database;
  bool m_ready = false;
};

void pageQuery(benchmark::State &state, std::int32_t offset, const ClipboardListSettings &settings) {
  SeededHistory &history = SeededHistory::instance();
  if (!history.ready()) {
    state.SkipWithError("seeding the history failed");
    return;
  }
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

void BM_FirstPage(benchmark::State &state) { pageQuery(state, 0, {}); }
void BM_LaterPage(benchmark::State &state) { pageQuery(state, 5000, {}); }
void BM_OneWord(benchmark::State &state) { pageQuery(state, 0, {QStringLiteral("invoice"), std::nullopt}); }
void BM_TwoWords(benchmark::State &state) { pageQuery(state, 0, {QStringLiteral("meeting notes"), std::nullopt}); }
void BM_UrlFragment(benchmark::State &state) { pageQuery(state, 0, {QStringLiteral("github.com/rev"), std::nullopt}); }
void BM_TwoLetterTerm(benchmark::State &state) { pageQuery(state, 0, {QStringLiteral("qu"), std::nullopt}); }
void BM_KindFilter(benchmark::State &state) { pageQuery(state, 0, {QString(), ClipboardOfferKind::Link}); }
void BM_NoHit(benchmark::State &state) { pageQuery(state, 0, {QStringLiteral("xylophonist"), std::nullopt}); }

BENCHMARK(BM_FirstPage)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LaterPage)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneWord)->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwoWords)->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UrlFragment)->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwoLetterTerm)->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KindFilter)->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoHit)->Iterations(100)->Unit(benchmark::kMillisecond);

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

