// A keystroke in a built-in list view costs one setFilter of its section list model: every section
// filters its records again with the fuzzy matcher and the model rebuilds its rows. A refreshed
// data source costs an in-place rebuild instead (rows updated, the selected item found again by
// id). Both are measured here over 10,000 and 50,000 records in five fuzzy-filtered sections, the
// size of a large history or bookmark list; a keystroke over 10,000 records has to stay well
// inside one 16 ms frame.
#include "bench/bench_random.h"
#include "server/views/fuzzy_section.h"
#include "server/views/section_list_model.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kQueries[] = {"c", "ch", "chr", "chro", "chrome", "sys set", "doc"};

constexpr std::string_view kSites[] = {
    "GitHub", "Google Docs", "Stack Overflow", "Chrome Web Store", "YouTube", "Wikipedia", "Reddit",
    "Hacker News", "Gmail", "Google Calendar", "Notion", "Figma", "Jira", "Confluence", "Slack",
    "System Settings", "Documentation", "Release Notes", "Pull Requests", "Issues", "Dashboard",
};
constexpr std::string_view kWords[] = {"home", "project", "docs", "search", "settings", "report", "draft",
                                       "review", "meeting", "budget", "design", "chrome", "system", "notes"};

struct Record {
  QString title;
  QString url;
};

// Bookmarks: title 1.0, address 0.6.
class RecordSection : public FuzzySection<Record> {
public:
  explicit RecordSection(QString name) : m_name(std::move(name)) {}

  QString title() const override { return m_name + " ({count})"; }
  QString title(const Record &item) const override { return item.title; }
  QString subtitle(const Record &item) const override { return item.url; }
  ImageURL icon(const Record &) const override { return {}; }
  QString id(const Record &item) const override { return item.url; }
  std::unique_ptr<ActionPanelState> buildActionPanel(const Record &) override { return nullptr; }
  fuzzy::Match match(const Record &item, const fzf::Query &query, fzf::Matcher &matcher) const override {
    const fzf::WeightedField fields[] = {{fzf::toUtf8(item.title, m_title), 1.0}, {fzf::toUtf8(item.url, m_url), 0.6}};
    return matcher.matchWeighted(fields, query);
  }
  // The data source refreshed: the model keeps the selected record.
  void refreshed() { notifyChanged(true); }

private:
  QString m_name;
  mutable std::string m_title, m_url;
};

// The model reaches the theme service when it is made, which wants the application first.
struct Application {
  Application() {
    if (!QCoreApplication::instance()) {
      static int argc = 1;
      static char name[] = "bench_section_list";
      static char *argv[] = {name, nullptr};
      static QCoreApplication application(argc, argv);
    }
  }
};

struct Fixture {
  explicit Fixture(int total) {
    BenchRandom random(0x5EC7);
    for (int s = 0; s < 5; ++s) {
      sections[s] = std::make_unique<RecordSection>("Section " + QString::number(s));
      std::vector<Record> records;
      for (int i = s; i < total; i += 5) {
        const QString site = random.pickText(kSites);
        records.push_back({site + " - " + random.pickText(kWords) + " " + random.pickText(kWords),
                           "https://" + site.toLower().remove(' ') + ".example/" + random.pickText(kWords) + "/" +
                               QString::number(i)});
      }
      sections[s]->setItems(std::move(records), false);
      model.addSource(sections[s].get());
    }
    model.reload();
  }

  Application application;
  std::array<std::unique_ptr<RecordSection>, 5> sections;
  SectionListModel model;
};

void BM_SetFilter(benchmark::State &state) {
  Fixture fixture(int(state.range(0)));
  std::size_t next = 0;
  for (auto _ : state) {
    const std::string_view query = kQueries[next++ % std::size(kQueries)];
    fixture.model.setFilter(QString::fromUtf8(query.data(), qsizetype(query.size())));
    benchmark::DoNotOptimize(fixture.model.rowCount());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SetFilter)->Arg(10'000)->Arg(50'000)->Unit(benchmark::kMillisecond);

// A refresh of the last section under a filter, with an item selected near the end: in-place row
// updates and the search for the selected id.
void BM_InPlaceRebuild(benchmark::State &state) {
  Fixture fixture(int(state.range(0)));
  fixture.model.setFilter(QStringLiteral("doc"));
  fixture.model.setSelectedIndex(fixture.model.nextSelectableIndex(fixture.model.rowCount(), -1));
  for (auto _ : state) {
    fixture.sections[4]->refreshed();
    benchmark::DoNotOptimize(fixture.model.selectedIndex());
  }
  state.counters["rows"] = fixture.model.rowCount();
}
BENCHMARK(BM_InPlaceRebuild)->Arg(10'000)->Arg(50'000)->Unit(benchmark::kMillisecond);

} // namespace
