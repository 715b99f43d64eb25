// The emoji picker is the largest grid the launcher shows: 5,059 cells in 8 columns, in the nine
// groups of the emoji set. Measured here: a reload of the whole grid (every section read, rows
// laid out and updated in place), a filter that keeps 300 cells, and reading "rowCells" for the 20
// rows a grid view shows at once, which happens whenever the view binds its delegates.
#include "server/views/action_panel_state.h"
#include "server/views/grid_source.h"
#include "server/views/section_grid_model.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>
#include <vector>

namespace {

constexpr int kCells = 5'059;
// Roughly the emoji set's group sizes, and what a typed word keeps of each: 300 cells in all.
constexpr std::array<int, 9> kGroupSizes = {168, 386, 153, 187, 132, 268, 266, 1'449, 2'050};
constexpr std::array<int, 9> kKeptByFilter = {10, 23, 9, 11, 8, 16, 16, 86, 121};
constexpr int sum(const std::array<int, 9> &values) {
  int total = 0;
  for (int value : values)
    total += value;
  return total;
}
static_assert(sum(kGroupSizes) == kCells && sum(kKeptByFilter) == 300);

// A group of emoji; a filter keeps a fixed part of it, as a typed word does.
class EmojiGroup : public GridSource {
public:
  EmojiGroup(QString title, int size, int kept)
      : m_title(std::move(title)), m_size(size), m_kept(kept), m_shown(size) {
    for (int i = 0; i < size; ++i)
      m_names.push_back(m_title + QStringLiteral(" face ") + QString::number(i));
  }

  QString title() const override { return m_title; }
  int count() const override { return m_shown; }
  QString cellTitle(int item) const override { return valid(item) ? QStringLiteral("\U0001F600") : QString(); }
  QString cellTooltip(int item) const override { return valid(item) ? m_names[std::size_t(item)] : QString(); }
  bool isDraggable(int item) const override { return valid(item); }
  std::unique_ptr<ActionPanelState> actionPanel(int) override { return nullptr; }
  void setFilter(std::string_view text) override {
    m_shown = text.empty() ? m_size : m_kept;
  }

private:
  bool valid(int item) const { return item >= 0 && item < m_shown; }

  QString m_title;
  int m_size;
  int m_kept;
  int m_shown;
  std::vector<QString> m_names;
};

// The model reaches the theme service when it is made, which wants the application first.
struct Application {
  Application() {
    if (!QCoreApplication::instance()) {
      static int argc = 1;
      static char name[] = "bench_section_grid";
      static char *argv[] = {name, nullptr};
      static QCoreApplication application(argc, argv);
    }
  }
};

struct Fixture {
  Fixture() {
    for (std::size_t g = 0; g < kGroupSizes.size(); ++g) {
      groups.push_back(std::make_unique<EmojiGroup>("Group " + QString::number(g), kGroupSizes[g], kKeptByFilter[g]));
      model.addSource(groups.back().get());
    }
    model.setColumns(8);
    model.reload();
  }

  Application application;
  std::vector<std::unique_ptr<EmojiGroup>> groups;
  SectionGridModel model;
};

void BM_GridReload(benchmark::State &state) {
  Fixture fixture;
  for (auto _ : state) {
    fixture.model.reload();
    benchmark::DoNotOptimize(fixture.model.rowCount());
  }
  state.counters["rows"] = fixture.model.rowCount();
}
BENCHMARK(BM_GridReload)->Unit(benchmark::kMicrosecond);

// A typed word and its removal: down to 300 cells and back to all of them.
void BM_GridFilter(benchmark::State &state) {
  Fixture fixture;
  for (auto _ : state) {
    fixture.model.setFilter(QStringLiteral("smile"));
    benchmark::DoNotOptimize(fixture.model.rowCount());
    fixture.model.setFilter(QString());
  }
}
BENCHMARK(BM_GridFilter)->Unit(benchmark::kMicrosecond);

void BM_GridVisibleRowCells(benchmark::State &state) {
  Fixture fixture;
  const int first = fixture.model.rowCount() / 2;
  for (auto _ : state) {
    for (int row = first; row < first + 20; ++row)
      benchmark::DoNotOptimize(fixture.model.index(row).data(SectionGridModel::RowCellsRole));
  }
}
BENCHMARK(BM_GridVisibleRowCells)->Unit(benchmark::kMicrosecond);

} // namespace
