#include "server/core/text_preview.h"
#include "server/themes/theme_service.h"
#include "server/views/grid_source.h"
#include "server/views/section_grid_model.h"
#include "server/views/tests/drag_fixtures.h"
#include "tests/support/views/list_fixtures.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace launchertest;

namespace {

// A section of `count` cells named "<title><i>". Every call with an item outside the cells it has
// now is written down as "stale ...", so a test sees any stale index that reaches it.
class CellSection : public GridSource {
public:
  CellSection(QString title, int count, std::optional<int> columns = std::nullopt, Log *log = nullptr)
      : m_title(std::move(title)), m_count(count), m_columns(columns), m_log(log) {}

  QString title() const override { return m_title; }
  int count() const override { return m_count; }
  std::optional<int> columns() const override { return m_columns; }
  std::optional<double> aspectRatio() const override { return ratio; }
  std::optional<double> inset() const override { return cellInset; }
  QString cellTitle(int item) const override { return inRange("title", item) ? name(item) : QString(); }
  QString cellSubtitle(int item) const override { return inRange("subtitle", item) ? "sub " + name(item) : QString(); }
  QString cellTooltip(int item) const override { return inRange("tooltip", item) ? "tip" : QString(); }
  std::optional<ImageURL> cellIcon(int item) const override {
    if (!inRange("icon", item) || item % 2 == 1)
      return std::nullopt;
    return ImageURL(BuiltinIcon::Hammer);
  }
  std::optional<QString> cellColor(int item) const override {
    if (!inRange("color", item) || item != 1)
      return std::nullopt;
    return QString("#ff0000");
  }
  bool isDraggable(int item) const override { return inRange("draggable", item) && item == 2; }
  std::unique_ptr<QMimeData> createMimeData(int item) override {
    if (!inRange("mime", item))
      return nullptr;
    auto mime = std::make_unique<QMimeData>();
    QObject::connect(mime.get(), &QObject::destroyed, [log = m_log] {
      if (log)
        log->push_back("mime data deleted");
    });
    return mime;
  }
  std::unique_ptr<ActionPanelState> actionPanel(int item) override {
    if (!inRange("panel", item))
      return nullptr;
    note("panel " + name(item));
    return makeState({{{}, {loggingAction("open " + name(item), m_log)}}});
  }
  void onItemSelected(int item) override {
    if (inRange("selected", item))
      note("selected " + name(item));
  }
  void onSelectionCleared() override { note("cleared " + m_title); }
  void setFilter(std::string_view text) override { note("filter " + QString::fromUtf8(text.data(), qsizetype(text.size()))); }

  // The content changed by itself: fewer (or more) cells, and the model told.
  void resize(int count) {
    m_count = count;
    notifyChanged();
  }

  std::optional<double> ratio;
  std::optional<double> cellInset;

private:
  QString name(int item) const { return m_title + QString::number(item); }
  bool inRange(const char *what, int item) const {
    if (item >= 0 && item < m_count)
      return true;
    note(QString("stale ") + what + " " + QString::number(item));
    return false;
  }
  void note(const QString &what) const {
    if (m_log)
      m_log->push_back(what.toStdString());
  }

  QString m_title;
  int m_count;
  std::optional<int> m_columns;
  Log *m_log;
};

// A grid model that can replace its content wholesale.
class ReplacingGridModel : public SectionGridModel {
public:
  void replaceAll() {
    resetOnReload = true;
    reload();
    resetOnReload = false;
  }
};

// A grid model owned by a view on a navigation controller, its signals and its sections' calls in
// one log.
struct GridBench {
  explicit GridBench(std::vector<GridSource *> sections)
      : view(navigation.push("grid")), tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal) {
    recordModel(model, log);
    QObject::connect(&model, &SectionGridModel::selectionChanged, [this] {
      log.push_back("selection " + std::to_string(model.selectedSection()) + "," +
                    std::to_string(model.selectedItem()));
    });
    model.setContext(&navigation.application, view);
    for (GridSource *section : sections)
      model.addSource(section);
    model.reload();
    log.clear();
  }

  // Rows as "# title" or "section:start+count".
  std::vector<std::string> rows() const {
    std::vector<std::string> result;
    for (int i = 0; i < model.rowCount(); ++i) {
      const QModelIndex index = model.index(i);
      if (index.data(SectionGridModel::IsSectionRole).toBool())
        result.push_back("# " + index.data(SectionGridModel::SectionNameRole).toString().toStdString());
      else
        result.push_back(std::to_string(index.data(SectionGridModel::RowSectionIdxRole).toInt()) + ":" +
                         std::to_string(index.data(SectionGridModel::RowStartItemRole).toInt()) + "+" +
                         std::to_string(index.data(SectionGridModel::RowItemCountRole).toInt()));
    }
    return result;
  }
  std::pair<int, int> selection() const { return {model.selectedSection(), model.selectedItem()}; }
  std::string panel() const {
    ActionPanelView *panelView = view->actionPanelView();
    AbstractAction *primary = panelView ? panelView->primaryAction() : nullptr;
    return primary ? primary->title().toStdString() : "-";
  }
  Log take() { return std::exchange(log, {}); }

  Log log;
  NavigationBench navigation;
  TestView *view; // owned by the controller
  ReplacingGridModel model;
  QAbstractItemModelTester tester;
};

using Rows = std::vector<std::string>;
using Cell = std::pair<int, int>;

} // namespace

TEST(SectionGridModelTest, SectionsLayOutIntoRowsOfCells) {
  CellSection seven("A", 7, 3);
  CellSection empty("Empty", 0);
  CellSection untitled("", 2);
  untitled.ratio = 1.5;
  untitled.cellInset = 0.1;
  GridBench bench({&seven, &empty, &untitled});
  // Seven cells in three columns: rows of 3, 3 and 1; no rows at all for a section without cells,
  // and none of a header for an untitled one.
  EXPECT_EQ(bench.rows(), (Rows{"# A", "0:0+3", "0:3+3", "0:6+1", "2:0+2"}));

  const auto at = [&](int row, int role) { return bench.model.index(row).data(role); };
  // Each row carries its section's layout, its own values where it gives them, else the model's.
  EXPECT_EQ(at(0, SectionGridModel::RowColumnsRole), 3);
  EXPECT_EQ(at(1, SectionGridModel::RowColumnsRole), 3);
  EXPECT_EQ(at(1, SectionGridModel::RowAspectRatioRole), 1.0);
  EXPECT_EQ(at(1, SectionGridModel::RowInsetRole), 0.0);
  EXPECT_EQ(at(4, SectionGridModel::RowColumnsRole), 8);
  EXPECT_EQ(at(4, SectionGridModel::RowAspectRatioRole), 1.5);
  EXPECT_EQ(at(4, SectionGridModel::RowInsetRole), 0.1);

  // Header rows: the title, the section, no cells.
  EXPECT_EQ(at(0, SectionGridModel::IsSectionRole), true);
  EXPECT_EQ(at(0, SectionGridModel::SectionNameRole), "A");
  EXPECT_EQ(at(0, SectionGridModel::RowSectionIdxRole), 0);
  EXPECT_EQ(at(0, SectionGridModel::RowStartItemRole), 0);
  EXPECT_EQ(at(0, SectionGridModel::RowItemCountRole), 0);
  EXPECT_EQ(at(0, SectionGridModel::RowCellsRole).toList(), QVariantList());
  EXPECT_EQ(at(1, SectionGridModel::SectionNameRole), "");
  EXPECT_FALSE(at(9, SectionGridModel::IsSectionRole).isValid());
  EXPECT_FALSE(at(1, Qt::DisplayRole).isValid());

  // Cells are read from the section when the row is asked for.
  const QVariantList cells = at(1, SectionGridModel::RowCellsRole).toList();
  ASSERT_EQ(cells.size(), 3);
  std::vector<GridCellData> read;
  for (const QVariant &cell : cells)
    read.push_back(cell.value<GridCellData>());
  const QString hammer = ImageURL(BuiltinIcon::Hammer).toString();
  EXPECT_EQ(read[0], (GridCellData{"A0", "sub A0", "tip", hammer, "", false}));
  EXPECT_EQ(read[1], (GridCellData{"A1", "sub A1", "tip", "", "#ff0000", false}));
  EXPECT_EQ(read[2], (GridCellData{"A2", "sub A2", "tip", hammer, "", true}));
  EXPECT_EQ(at(3, SectionGridModel::RowCellsRole).toList().size(), 1);

  EXPECT_EQ(bench.model.roleNames().value(SectionGridModel::RowCellsRole), "rowCells");
}

// A cell and a header are handed one line of a huge title, as a list's rows are.
TEST(SectionGridModelTest, CellsAreHandedOneLineOfAHugeTitle) {
  CellSection huge(QString("Huge ").repeated(200'000), 1);
  GridBench bench({&huge});
  const QVariantList cells = bench.model.index(1).data(SectionGridModel::RowCellsRole).toList();
  ASSERT_EQ(cells.size(), 1);
  const GridCellData cell = cells[0].value<GridCellData>();
  EXPECT_EQ(cell.title.size(), core::kMaxShownLineChars);
  EXPECT_TRUE(cell.title.endsWith(QChar(0x2026)));
  EXPECT_EQ(cell.subtitle.size(), core::kMaxShownLineChars);
  EXPECT_EQ(bench.model.index(0).data(SectionGridModel::SectionNameRole).toString().size(), core::kMaxShownLineChars);
}

TEST(SectionGridModelTest, LayoutSettersClampAndAnnounceOnlyChanges) {
  CellSection own("A", 4, 2);
  CellSection shared("B", 4);
  GridBench bench({&own, &shared});
  Log announced;
  QObject::connect(&bench.model, &SectionGridModel::columnsChanged, [&] { announced.push_back("columns"); });
  QObject::connect(&bench.model, &SectionGridModel::aspectRatioChanged, [&] { announced.push_back("aspectRatio"); });
  QObject::connect(&bench.model, &SectionGridModel::insetChanged, [&] { announced.push_back("inset"); });

  struct Case {
    const char *name;
    std::function<void(SectionGridModel &)> set;
    Log announced;
    double value; // the stored value afterwards
    std::function<double(const SectionGridModel &)> read;
  };
  const auto columns = [](const SectionGridModel &m) { return double(m.columns()); };
  const auto ratio = [](const SectionGridModel &m) { return m.aspectRatio(); };
  const auto inset = [](const SectionGridModel &m) { return m.inset(); };
  const Case cases[] = {
      {"columns 0", [](SectionGridModel &m) { m.setColumns(0); }, {"columns"}, 1, columns},
      {"columns 1 again", [](SectionGridModel &m) { m.setColumns(1); }, {}, 1, columns},
      {"columns 3", [](SectionGridModel &m) { m.setColumns(3); }, {"columns"}, 3, columns},
      {"ratio 2", [](SectionGridModel &m) { m.setAspectRatio(2); }, {"aspectRatio"}, 2, ratio},
      {"ratio 0", [](SectionGridModel &m) { m.setAspectRatio(0); }, {"aspectRatio"}, 1, ratio},
      {"ratio -1", [](SectionGridModel &m) { m.setAspectRatio(-1); }, {}, 1, ratio},
      {"ratio nearly 1", [](SectionGridModel &m) { m.setAspectRatio(1 + 1e-14); }, {}, 1, ratio},
      {"inset -0.2", [](SectionGridModel &m) { m.setInset(-0.2); }, {}, 0, inset},
      {"inset 0.25", [](SectionGridModel &m) { m.setInset(0.25); }, {"inset"}, 0.25, inset},
      {"inset 0.25 again", [](SectionGridModel &m) { m.setInset(0.25); }, {}, 0.25, inset},
      {"inset -0.2 from 0.25", [](SectionGridModel &m) { m.setInset(-0.2); }, {"inset"}, 0, inset},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    announced.clear();
    c.set(bench.model);
    EXPECT_EQ(announced, c.announced);
    EXPECT_EQ(c.read(bench.model), c.value);
  }

  // The defaults reach the rows of the section without its own columns, laid out again in place.
  bench.take();
  bench.model.setColumns(2);
  EXPECT_EQ(bench.take(), (Log{"change 0-5"}));
  EXPECT_EQ(bench.rows(), (Rows{"# A", "0:0+2", "0:2+2", "# B", "1:0+2", "1:2+2"}));
  bench.model.setColumns(4);
  EXPECT_EQ(bench.take(), (Log{"remove 5-5", "change 0-4"}));
  EXPECT_EQ(bench.rows(), (Rows{"# A", "0:0+2", "0:2+2", "# B", "1:0+4"}));
}

namespace {

// 0 "A" 7 cells in 3 columns: [0 1 2] [3 4 5] [6]; 1 untitled, 8 cells in 4 columns: [0 1 2 3]
// [4 5 6 7]; 2 "C" without cells; 3 "D" 2 cells in 2 columns: [0 1].
struct Layout {
  Log calls;
  CellSection a{"A", 7, 3, &calls};
  CellSection b{"", 8, 4, &calls};
  CellSection c{"C", 0, std::nullopt, &calls};
  CellSection d{"D", 2, 2, &calls};
};

enum class Move { Up, Down, Left, Right, SectionUp, SectionDown };

void run(SectionGridModel &model, Move move) {
  switch (move) {
  case Move::Up:
    return model.navigateUp();
  case Move::Down:
    return model.navigateDown();
  case Move::Left:
    return model.navigateLeft();
  case Move::Right:
    return model.navigateRight();
  case Move::SectionUp:
    return model.navigateSectionUp();
  case Move::SectionDown:
    return model.navigateSectionDown();
  }
}

const char *name(Move move) {
  constexpr const char *names[] = {"up", "down", "left", "right", "section up", "section down"};
  return names[int(move)];
}

} // namespace

TEST(SectionGridModelTest, KeyboardMovesWithAndWithoutWrapping) {
  Layout layout;
  GridBench bench({&layout.a, &layout.b, &layout.c, &layout.d});
  ASSERT_EQ(bench.rows(), (Rows{"# A", "0:0+3", "0:3+3", "0:6+1", "1:0+4", "1:4+4", "# D", "3:0+2"}));

  const Cell none{-1, -1};
  struct Step {
    Move move;
    Cell from;
    Cell plain;   // without wrapping
    Cell wrapped; // with wrapping
  };
  const Step steps[] = {
      // Down: the next row of the section, clamped to its last cell; from the last row the same
      // column of the next section with cells, clamped to its first row.
      {Move::Down, {0, 1}, {0, 4}, {0, 4}},
      {Move::Down, {0, 4}, {0, 6}, {0, 6}},
      {Move::Down, {0, 6}, {1, 0}, {1, 0}},
      {Move::Down, {1, 7}, {3, 1}, {3, 1}},
      {Move::Down, {1, 5}, {3, 1}, {3, 1}},
      {Move::Down, {3, 1}, {3, 1}, {0, 1}},
      // Up: the previous row; from the first row the same column of the previous section's last
      // row, clamped to its last cell.
      {Move::Up, {0, 4}, {0, 1}, {0, 1}},
      {Move::Up, {1, 2}, {0, 6}, {0, 6}},
      {Move::Up, {3, 0}, {1, 4}, {1, 4}},
      {Move::Up, {3, 1}, {1, 5}, {1, 5}},
      {Move::Up, {1, 6}, {1, 2}, {1, 2}},
      {Move::Up, {0, 1}, {0, 1}, {3, 1}},
      // Left and right: all cells as one sequence.
      {Move::Left, {1, 0}, {0, 6}, {0, 6}},
      {Move::Left, {3, 0}, {1, 7}, {1, 7}},
      {Move::Right, {0, 6}, {1, 0}, {1, 0}},
      {Move::Right, none, {0, 0}, {0, 0}},
      {Move::Left, none, none, {3, 1}},
      {Move::Right, {3, 1}, {3, 1}, {0, 0}},
      {Move::Left, {0, 0}, {0, 0}, {3, 1}},
      // Section moves: item 0 of the next section with cells; up goes to the top of the current
      // section first.
      {Move::SectionDown, {0, 4}, {1, 0}, {1, 0}},
      {Move::SectionDown, {1, 3}, {3, 0}, {3, 0}},
      {Move::SectionDown, {3, 1}, {3, 1}, {0, 0}},
      {Move::SectionUp, {1, 4}, {1, 0}, {1, 0}},
      {Move::SectionUp, {1, 0}, {0, 0}, {0, 0}},
      {Move::SectionUp, {3, 0}, {1, 0}, {1, 0}},
      {Move::SectionUp, {0, 0}, {0, 0}, {3, 0}},
      {Move::SectionUp, none, none, none},
      {Move::Up, none, none, none},
      {Move::Down, none, none, none},
  };
  for (bool wrap : {false, true}) {
    const WrapNavigation setting(wrap);
    for (const Step &s : steps) {
      bench.model.select(s.from.first, s.from.second);
      run(bench.model, s.move);
      EXPECT_EQ(bench.selection(), wrap ? s.wrapped : s.plain)
          << name(s.move) << " from " << s.from.first << "," << s.from.second << " wrap " << wrap;
    }
  }
  EXPECT_EQ(std::ranges::count_if(layout.calls, [](const std::string &call) { return call.starts_with("stale"); }), 0);
}

TEST(SectionGridModelTest, SectionMovesRevealTheHeaderAtTheTop) {
  Layout layout;
  GridBench bench({&layout.a, &layout.b, &layout.c, &layout.d});
  SectionGridModel &model = bench.model;

  model.select(0, 4);
  EXPECT_EQ(model.flatRowForSelection(), 2);
  EXPECT_EQ(model.flatRowForSelection(true), 2); // not in the first row: no header to show
  EXPECT_FALSE(model.alignSelectionScrollToTop());

  model.navigateSectionUp(); // the top of the same section
  EXPECT_EQ(bench.selection(), (Cell{0, 0}));
  EXPECT_TRUE(model.alignSelectionScrollToTop());
  EXPECT_EQ(model.flatRowForSelection(), 0); // its header

  model.navigateRight(); // any other move forgets the header and the alignment
  EXPECT_FALSE(model.alignSelectionScrollToTop());
  EXPECT_EQ(model.flatRowForSelection(), 1);
  EXPECT_EQ(model.flatRowForSelection(true), 0);

  model.select(3, 1);
  model.navigateSectionUp();
  model.navigateSectionUp(); // item 0 already: the previous section with cells, untitled
  EXPECT_EQ(bench.selection(), (Cell{1, 0}));
  EXPECT_TRUE(model.alignSelectionScrollToTop());
  EXPECT_EQ(model.flatRowForSelection(), 4);

  model.navigateSectionDown();
  EXPECT_EQ(bench.selection(), (Cell{3, 0}));
  EXPECT_EQ(model.flatRowForSelection(), 6);

  // Nothing further down: the selection stays and the alignment is off.
  model.navigateSectionDown();
  EXPECT_EQ(bench.selection(), (Cell{3, 0}));
  EXPECT_FALSE(model.alignSelectionScrollToTop());

  model.select(-1, 3);
  EXPECT_EQ(model.flatRowForSelection(), -1);
  model.select(2, 0); // a section without cells has no row
  EXPECT_EQ(model.flatRowForSelection(), -1);
}

// Page moves go by whole rows of cells in the same column, across sections, and stop at the first
// and the last row whatever wrap_navigation says; Home and End go to the first and the last cell.
TEST(SectionGridModelTest, PageMovesStopAtTheEndsAndHomeAndEndReachThem) {
  Layout layout;
  GridBench bench({&layout.a, &layout.b, &layout.c, &layout.d});
  SectionGridModel &model = bench.model;
  // Rows of cells: 0:0+3, 0:3+3, 0:6+1, 1:0+4, 1:4+4, 3:0+2.
  const Cell none{-1, -1};
  const struct {
    Cell from;
    int rows;
    Cell to;
  } pages[] = {
      {{0, 1}, 2, {0, 6}},   // into a shorter row: its last cell
      {{0, 1}, 3, {1, 1}},   // into the next section, same column
      {{0, 2}, 10, {3, 1}},  // past the end: the last row, clamped to its cells
      {{1, 6}, -2, {0, 6}},
      {{1, 3}, -10, {0, 2}}, // past the start: the first row, clamped
      {{3, 1}, 1, {3, 1}},   // the last row stays
      {{0, 0}, -1, {0, 0}},  // the first row stays
      {{1, 5}, 0, {1, 5}},
      {none, 3, none},
  };
  for (bool wrap : {false, true}) {
    const WrapNavigation setting(wrap);
    for (const auto &page : pages) {
      model.select(page.from.first, page.from.second);
      model.navigateRows(page.rows);
      EXPECT_EQ(bench.selection(), page.to)
          << page.rows << " rows from " << page.from.first << "," << page.from.second << " wrap " << wrap;
      EXPECT_FALSE(model.alignSelectionScrollToTop());
    }
  }

  model.select(1, 5);
  model.navigateFirst();
  EXPECT_EQ(bench.selection(), (Cell{0, 0}));
  EXPECT_EQ(model.flatRowForSelection(), 0) << "the first section's header comes along";
  EXPECT_TRUE(model.alignSelectionScrollToTop());
  model.navigateLast();
  EXPECT_EQ(bench.selection(), (Cell{3, 1}));
  EXPECT_EQ(model.flatRowForSelection(), 7);
  EXPECT_FALSE(model.alignSelectionScrollToTop());

  // The last section has no cells: End stops in the one before it.
  Layout trailing;
  GridBench empty({&trailing.a, &trailing.b, &trailing.c});
  empty.model.select(0, 0);
  empty.model.navigateLast();
  EXPECT_EQ(empty.selection(), (Cell{1, 7}));
  CellSection nothing{"N", 0};
  GridBench bare({&nothing});
  bare.model.navigateFirst();
  bare.model.navigateLast();
  EXPECT_EQ(bare.selection(), none);
  EXPECT_EQ(std::ranges::count_if(layout.calls, [](const std::string &call) { return call.starts_with("stale"); }), 0);
}

TEST(SectionGridModelTest, SelectingRunsTheHookAndHandsThePanelOver) {
  Layout layout;
  GridBench bench({&layout.a, &layout.b, &layout.c, &layout.d});
  layout.calls.clear();

  // The same cell twice: one signal, the hook and the panel both times.
  bench.model.select(0, 2);
  bench.model.select(0, 2);
  EXPECT_EQ(bench.take(), Log{"selection 0,2"});
  EXPECT_EQ(layout.calls, (Log{"selected A2", "panel A2", "selected A2", "panel A2"}));
  EXPECT_EQ(bench.panel(), "open A2");

  // Coming back to the view: the panel again, no hook, no signal.
  layout.calls.clear();
  bench.model.refreshActions();
  EXPECT_EQ(layout.calls, Log{"panel A2"});
  EXPECT_EQ(bench.take(), Log{});

  // An invalid section is stored and announced, but asks no source.
  layout.calls.clear();
  bench.model.select(7, 0);
  EXPECT_EQ(bench.take(), Log{"selection 7,0"});
  EXPECT_EQ(layout.calls, Log{});
  bench.model.refreshActions();
  EXPECT_EQ(layout.calls, Log{});

  // The primary action of the selected cell runs.
  bench.model.select(3, 1);
  layout.calls.clear();
  bench.model.activateSelected();
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(layout.calls, Log{"run open D1"});

  // After the columns change the selection is announced again, so the view can reveal the cell.
  bench.take();
  layout.calls.clear();
  bench.model.setColumns(5);
  const Log events = bench.take();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), "selection 3,1");
  EXPECT_EQ(layout.calls, (Log{"selected D1", "panel D1"}));

  int source = -1, item = -1;
  EXPECT_TRUE(bench.model.resolveCell(3, 9, source, item));
  EXPECT_EQ(source, 3);
  EXPECT_EQ(item, 9);
  EXPECT_FALSE(bench.model.resolveCell(4, 0, source, item));
}

TEST(SectionGridModelTest, SelectFirstOnAGridWithoutCellsClearsEveryTime) {
  Log calls;
  CellSection empty("E", 0, std::nullopt, &calls);
  CellSection other("F", 1, std::nullopt, &calls);
  GridBench bench({&empty, &other});
  bench.model.selectFirst();
  EXPECT_EQ(bench.selection(), (Cell{1, 0}));
  EXPECT_EQ(bench.panel(), "open F0");

  other.resize(0);
  bench.take();
  calls.clear();
  bench.model.selectFirst();
  bench.model.selectFirst();
  EXPECT_EQ(bench.take(), (Log{"selection -1,-1", "selection -1,-1"}));
  EXPECT_EQ(calls, (Log{"cleared E", "cleared F", "cleared E", "cleared F"}));
  EXPECT_EQ(bench.view->actionPanelView(), nullptr);
}

TEST(SectionGridModelTest, ReloadUpdatesInPlaceOrResetsWhenReplacing) {
  CellSection tall("", 10, 1);
  GridBench bench({&tall});
  bench.model.select(0, 8);
  bench.take();

  // In place: the tail goes, the rest is changed, the selection is the owner's to fix.
  tall.resize(4);
  EXPECT_EQ(bench.take(), (Log{"remove 4-9", "change 0-3"}));
  EXPECT_EQ(bench.selection(), (Cell{0, 8}));
  tall.resize(6);
  EXPECT_EQ(bench.take(), (Log{"insert 4-5", "change 0-3"}));

  // Replacing the content resets the model and the selection, silently.
  bench.model.replaceAll();
  EXPECT_EQ(bench.take(), Log{"reset"});
  EXPECT_EQ(bench.selection(), (Cell{-1, -1}));
  bench.model.reload();
  EXPECT_EQ(bench.take(), (Log{"change 0-5"}));
}

TEST(SectionGridModelTest, AStaleSelectionReachesNoSource) {
  Layout layout;
  GridBench bench({&layout.a, &layout.b, &layout.c, &layout.d});
  QObject dragged;
  for (bool wrap : {false, true}) {
    const WrapNavigation setting(wrap);
    for (const Cell &from : {Cell{0, 6}, Cell{1, 7}, Cell{3, 1}}) {
      SCOPED_TRACE(std::to_string(from.first) + "," + std::to_string(from.second) + " wrap " + std::to_string(wrap));
      layout.a.resize(7);
      layout.b.resize(8);
      layout.d.resize(2);
      bench.model.select(from.first, from.second);
      // Every section shrinks by itself under the selection; the owner does not select again.
      layout.a.resize(2);
      layout.b.resize(1);
      layout.d.resize(1);
      layout.calls.clear();

      bench.model.refreshActions();
      bench.model.startDrag(from.first, from.second, &dragged);
      EXPECT_EQ(bench.model.flatRowForSelection(true), -1);
      bench.model.select(from.first, from.second);
      for (Move move : {Move::Up, Move::Down, Move::Left, Move::Right, Move::SectionUp, Move::SectionDown}) {
        bench.model.select(from.first, from.second);
        run(bench.model, move);
        EXPECT_LT(bench.model.selectedSection(), 4) << name(move);
      }
      for (int row = 0; row < bench.model.rowCount(); ++row)
        bench.model.index(row).data(SectionGridModel::RowCellsRole);
      EXPECT_EQ(std::ranges::count_if(layout.calls, [](const std::string &c) { return c.starts_with("stale"); }), 0)
          << testing::PrintToString(layout.calls);
    }
  }

  // Sections dropped without a reload: the rows still name them, but read as empty.
  bench.model.clearSources();
  for (int row = 0; row < bench.model.rowCount(); ++row)
    EXPECT_EQ(bench.model.index(row).data(SectionGridModel::RowCellsRole).toList(), QVariantList());
  layout.calls.clear();
  layout.a.resize(5); // reaches nobody
  bench.model.startDrag(0, 0, &dragged);
  bench.model.refreshActions();
  EXPECT_EQ(layout.calls, Log{});
}

TEST(SectionGridModelTest, SourcesFiltersAndWaitingForData) {
  Log calls;
  CellSection a("A", 3, std::nullopt, &calls);
  CellSection b("", 2, std::nullopt, &calls);
  SectionGridModel model;
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  int waiting = 0;
  QObject::connect(&model, &SectionGridModel::awaitingDataChanged, [&] { ++waiting; });

  model.addSource(&a);
  model.addSource(&b);
  EXPECT_EQ(model.rowCount(), 0); // adding reloads nothing
  model.setColumns(2);            // nor does a relayout end the wait
  EXPECT_TRUE(model.awaitingData());
  model.setFilter(QStringLiteral("é"));
  EXPECT_EQ(calls, (Log{"filter é", "filter é"}));
  EXPECT_FALSE(model.awaitingData());
  model.reload();
  EXPECT_EQ(waiting, 1);
  EXPECT_EQ(model.rowCount(), 4); // # A, [a0 a1], [a2], [b0 b1]

  EXPECT_EQ(model.emptyTitle(), "");
  EXPECT_EQ(model.property("emptyIcon"), "");
}

TEST(SectionGridModelTest, ThemeChangeRereadsOnlyTheCells) {
  CellSection a("A", 3);
  GridBench bench({&a});
  ThemeService *themes = ThemeService::instance();
  ASSERT_TRUE(themes->setTheme(themes->theme()->id()));
  EXPECT_EQ(bench.take(), Log{"change 0-1 265"});

  a.resize(0);
  bench.take();
  ASSERT_TRUE(themes->setTheme(themes->theme()->id()));
  EXPECT_EQ(bench.take(), Log{});
}

TEST(SectionGridModelTest, DragStartsFromACellWithItsDataAndIcon) {
  RecordedDrags drags;
  drags->ratio = 1.5;
  Log calls;
  CellSection a("A", 3, std::nullopt, &calls);
  GridBench bench({&a});
  QObject dragged;
  const ImageURL hammer(BuiltinIcon::Hammer);
  ASSERT_TRUE(cacheImage(hammer));
  calls.clear();
  bench.model.startDrag(0, 1, nullptr);
  bench.model.startDrag(1, 0, &dragged);
  bench.model.startDrag(-1, 0, &dragged);
  bench.model.startDrag(0, 3, &dragged);
  EXPECT_EQ(calls, Log{});
  EXPECT_TRUE(drags->drags.empty());

  bench.model.startDrag(0, 2, &dragged);
  ASSERT_EQ(drags->drags.size(), 1u);
  const DragRecord &drag = drags->drags[0];
  EXPECT_EQ(drag.parent, &dragged);
  EXPECT_EQ(drag.actions, Qt::DropActions(Qt::CopyAction));
  EXPECT_EQ(drag.pixmap.size(), QSize(60, 60));
  EXPECT_EQ(drag.hotSpot, QPoint(20, 20));
  EXPECT_TRUE(showsCachedImage(drag, hammer, 60));
  EXPECT_TRUE(waitForDeletion([&] { return !calls.empty(); }));
  EXPECT_EQ(calls, Log{"mime data deleted"});

  // A cell without an icon and with empty data shows the blank document.
  calls.clear();
  bench.model.startDrag(0, 1, &dragged);
  ASSERT_TRUE(testsupport::waitUntil([&] { return drags->drags.size() == 2; }));
  EXPECT_TRUE(showsCachedImage(drags->drags[1], BuiltinIcon::BlankDocument, 60));
  EXPECT_TRUE(waitForDeletion([&] { return !calls.empty(); }));
}
