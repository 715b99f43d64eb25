#include "server/config/keyboard_shortcut.h"
#include "server/core/text_preview.h"
#include "server/themes/theme_service.h"
#include "server/views/action_panel_view.h"
#include "server/views/list_view_host.h"
#include "server/views/section_list_model.h"
#include "server/views/tests/drag_fixtures.h"
#include "tests/support/views/list_fixtures.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace launchertest;
using Rows = std::vector<std::string>;

namespace {

// Runs what the controller queued (a panel's primary action runs on the next turn).
void runQueued() { QCoreApplication::sendPostedEvents(); }

// A section that adds role 307 "isActive" (true for its first item, default false) and gives
// each item an accessory and a shortcut.
class RoleSection : public NamedSection {
public:
  using NamedSection::NamedSection;

  QVariant data(int item, int role) const override {
    if (role == 307 && item == 0)
      return true;
    return {};
  }
  QHash<int, QByteArray> roleNames() const override { return {{307, "isActive"}, {308, "kind"}}; }
  QHash<int, QVariant> defaultRoleValues() const override { return {{307, false}, {308, kind}}; }
  std::vector<ListItemAccessory> itemAccessories(int item) const override {
    ListItemAccessory accessory;
    accessory.text = QString::number(item);
    accessory.tooltip = "tip";
    accessory.isTag = true;
    return {accessory};
  }
  Keyboard::Shortcut itemShortcut(int) const override { return {Qt::Key_K, Qt::ControlModifier}; }
  bool isDraggable(int item) const override { return item == 1; }

  QString kind = "role";
};

// Its items have no drag data.
class NoDataSection : public NamedSection {
public:
  using NamedSection::NamedSection;
  std::unique_ptr<QMimeData> createMimeData(int) override { return nullptr; }
};

} // namespace

TEST(SectionListModelTest, SectionsFlattenIntoHeadersAndItems) {
  NamedSection empty("Empty", {});
  NamedSection untitled("", {"one", "two"});
  NamedSection bookmarks("Bookmarks ({count})", {"docs", "code", "mail", "tools", "wiki"});
  NamedSection recent("Recent", {"photo"});
  NamedSection twice("{count}/{count}", {"zoo", "cat"});
  ListBench bench({&empty, &untitled, &bookmarks, &recent, &twice});

  EXPECT_EQ(bench.rows(), (Rows{"one", "two", "# Bookmarks (5)", "docs", "code", "mail", "tools", "wiki", "# Recent",
                                "photo", "# 2/2", "zoo", "cat"}));
  // The count in a header is the section's count after its filter.
  bench.model.setFilter("o");
  EXPECT_EQ(bench.rows(), (Rows{"one", "two", "# Bookmarks (3)", "docs", "code", "tools", "# Recent", "photo",
                                "# 1/1", "zoo"}));
}

TEST(SectionListModelTest, RolesOfHeadersAndItems) {
  RoleSection first("First", {"a0", "a1"});
  NamedSection plain("", {"p0"});
  RoleSection last("", {"z0"});
  last.kind = "later"; // a later section's default wins
  ListBench bench({&first, &plain, &last});
  ASSERT_EQ(bench.rows(), (Rows{"# First", "a0", "a1", "p0", "z0"}));
  const SectionListModel &model = bench.model;
  const auto at = [&](int row, int role) { return model.index(row).data(role); };

  const QHash<int, QByteArray> names = model.roleNames();
  EXPECT_EQ(names.value(257), "isSection");
  EXPECT_EQ(names.value(266), "quickAccessIndex");
  EXPECT_EQ(names.value(307), "isActive");
  EXPECT_EQ(names.value(308), "kind");

  // Header row.
  EXPECT_EQ(at(0, SectionListModel::IsSectionRole), true);
  EXPECT_EQ(at(0, SectionListModel::IsSelectableRole), false);
  EXPECT_EQ(at(0, SectionListModel::SectionNameRole), "First");
  EXPECT_EQ(at(0, SectionListModel::TitleRole), "");
  EXPECT_EQ(at(0, SectionListModel::IconSourceRole), "");
  EXPECT_FALSE(at(0, SectionListModel::ItemAccessoryRole).isValid());
  EXPECT_EQ(at(0, SectionListModel::ShortcutTokensRole).toList().size(), 0);
  EXPECT_EQ(at(0, SectionListModel::QuickAccessIndexRole), -1);
  EXPECT_EQ(at(0, 307), false);
  EXPECT_EQ(at(0, 308), "later");

  // Item rows: the section's answers, its added roles, the defaults where it gives none.
  EXPECT_EQ(at(1, SectionListModel::IsSectionRole), false);
  EXPECT_EQ(at(1, SectionListModel::IsSelectableRole), true);
  EXPECT_EQ(at(1, SectionListModel::SectionNameRole), "");
  EXPECT_EQ(at(1, SectionListModel::TitleRole), "a0");
  EXPECT_EQ(at(1, SectionListModel::SubtitleRole), "about a0");
  EXPECT_EQ(at(1, SectionListModel::IconSourceRole), ""); // no icon
  EXPECT_EQ(at(2, SectionListModel::IconSourceRole), ImageURL(BuiltinIcon::Hammer).toString());
  EXPECT_EQ(at(1, SectionListModel::IsDraggableRole), false);
  EXPECT_EQ(at(2, SectionListModel::IsDraggableRole), true);
  const QVariantList accessories = at(2, SectionListModel::ItemAccessoryRole).toList();
  ASSERT_EQ(accessories.size(), 1);
  EXPECT_EQ(accessories[0].toMap(), (QVariantMap{{"text", "1"}, {"fill", true}, {"tooltip", "tip"}}));
  EXPECT_EQ(at(2, SectionListModel::ShortcutTokensRole).toList().size(), 2); // Ctrl, K
  EXPECT_EQ(at(3, SectionListModel::ShortcutTokensRole).toList().size(), 0); // no shortcut
  EXPECT_EQ(at(3, SectionListModel::ItemAccessoryRole).toList().size(), 0);
  EXPECT_EQ(at(1, 307), true);
  EXPECT_EQ(at(2, 307), false);
  EXPECT_EQ(at(3, 307), false); // a section without the role
  EXPECT_EQ(at(3, 308), "later");

  // Nothing outside the rows.
  EXPECT_FALSE(at(5, SectionListModel::TitleRole).isValid());
  EXPECT_FALSE(model.index(-1).data(SectionListModel::TitleRole).isValid());
}

// A row or header is handed one line of a title or subtitle of megabytes, as a script's may be: laid
// out whole, it held the GUI thread for over half a second at each keystroke of the root search.
// The section keeps the text whole for what its actions do with it.
TEST(SectionListModelTest, RowsAreHandedOneLineOfAHugeTitle) {
  const QString huge = QString("Huge ").repeated(200'000);
  NamedSection section(huge + "({count})", {huge, "short"});
  ListBench bench({&section});
  const auto at = [&](int row, int role) { return bench.model.index(row).data(role).toString(); };
  EXPECT_EQ(at(0, SectionListModel::SectionNameRole).size(), core::kMaxShownLineChars);
  const QString title = at(1, SectionListModel::TitleRole);
  EXPECT_EQ(title.size(), core::kMaxShownLineChars);
  EXPECT_TRUE(title.endsWith(QChar(0x2026)));
  EXPECT_TRUE(huge.startsWith(title.chopped(1)));
  EXPECT_EQ(at(1, SectionListModel::SubtitleRole).size(), core::kMaxShownLineChars);
  EXPECT_EQ(at(2, SectionListModel::TitleRole), "short");
  EXPECT_EQ(at(2, SectionListModel::SubtitleRole), "about short");
  EXPECT_EQ(section.itemTitle(0), huge);
}

// A section's defaults are asked for once, as it is added, so what a section costs does not grow
// with the sections before it (an extension may send ten thousand); a later section's value still
// replaces an earlier one.
TEST(SectionListModelTest, EachSectionsDefaultsAreMergedOnce) {
  class CountingSection : public NamedSection {
  public:
    CountingSection(int n, int *asked) : NamedSection("S" + QString::number(n), {"i"}), m_n(n), m_asked(asked) {}
    QHash<int, QVariant> defaultRoleValues() const override {
      ++*m_asked;
      return {{307, m_n}, {308 + m_n % 2, m_n}};
    }

  private:
    int m_n;
    int *m_asked;
  };
  constexpr int kSections = 500;
  int asked = 0;
  std::vector<std::unique_ptr<CountingSection>> sections;
  SectionListModel model;
  for (int n = 0; n < kSections; ++n) {
    sections.push_back(std::make_unique<CountingSection>(n, &asked));
    model.addSource(sections.back().get());
  }
  model.reload();
  EXPECT_EQ(asked, kSections);
  ASSERT_EQ(model.rowCount(), 2 * kSections);
  EXPECT_EQ(model.index(0).data(307), kSections - 1);
  EXPECT_EQ(model.index(0).data(308), kSections - 2);
  EXPECT_EQ(model.index(0).data(309), kSections - 1);
}

TEST(SectionListModelTest, QuickAccessIndexCoversTheFirstTenItemRows) {
  NamedSection a("A", names("a", 6));
  NamedSection b("B", names("b", 6));
  ListBench bench({&a, &b});
  std::vector<int> indexes;
  for (int row = 0; row < bench.model.rowCount(); ++row)
    indexes.push_back(bench.model.index(row).data(SectionListModel::QuickAccessIndexRole).toInt());
  // # A, a0..a5, # B, b0..b5: the eleventh and twelfth items have none, nor do headers.
  EXPECT_EQ(indexes, (std::vector<int>{-1, 0, 1, 2, 3, 4, 5, -1, 6, 7, 8, 9, -1, -1}));
}

TEST(SectionListModelTest, RowsFollowReloadNotAddSource) {
  NamedSection a("A", {"a0"});
  NamedSection b("", {"b0"});
  SectionListModel model;
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  Log log;
  recordModel(model, log);
  QObject::connect(&model, &SectionListModel::awaitingDataChanged, [&] { log.push_back("awaitingDataChanged"); });

  EXPECT_TRUE(model.awaitingData());
  model.addSource(&a);
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_TRUE(model.awaitingData());
  model.reload();
  model.reload();
  EXPECT_FALSE(model.awaitingData());
  EXPECT_EQ(log, (Log{"awaitingDataChanged", "reset", "reset"}));
  EXPECT_EQ(model.rowCount(), 2);

  // Replacing the sections: nothing changes until the reload; a cleared section reaches nobody.
  log.clear();
  model.clearSources();
  model.addSource(&b);
  EXPECT_EQ(log, Log{});
  model.reload();
  EXPECT_EQ(model.rowCount(), 1);
  log.clear();
  a.setItems({"a0", "a1"}, false);
  EXPECT_EQ(log, Log{});
  EXPECT_EQ(model.rowCount(), 1);
}

TEST(SectionListModelTest, FilterGoesToEverySectionAsUtf8AndAlwaysRebuilds) {
  Log calls;
  NamedSection a("A", {"café", "tea"}, &calls);
  NamedSection b("", {"Café au lait"}, &calls);
  ListBench bench({&a, &b});
  calls.clear();
  bench.log.clear();
  bench.model.setFilter(QStringLiteral("café"));
  bench.model.setFilter(QStringLiteral("café"));
  EXPECT_EQ(bench.model.filter(), QStringLiteral("café"));
  EXPECT_EQ(bench.rows(), (Rows{"# A", "café", "Café au lait"}));
  EXPECT_EQ(calls, (Log{"filter café", "filter café", "filter café", "filter café"}));
  EXPECT_EQ(bench.take(), (Log{"reset", "reset"}));
}

TEST(SectionListModelTest, RebuildWithSelectFirstOnResetResetsAndForgetsTheSelection) {
  NamedSection a("A", {"a0", "a1"});
  ListBench bench({&a});
  bench.model.setSelectedIndex(2);
  bench.take();
  bench.model.reload();
  EXPECT_EQ(bench.take(), Log{"reset"});
  EXPECT_EQ(bench.model.selectedIndex(), -1);

  // Turned off, the same rebuild is in place.
  int flagChanges = 0;
  QObject::connect(&bench.model, &SectionListModel::selectFirstOnResetChanged, [&] { ++flagChanges; });
  bench.model.setSelectFirstOnReset(false);
  bench.model.setSelectFirstOnReset(false);
  EXPECT_EQ(flagChanges, 1);
  bench.model.setFilter("a1");
  EXPECT_EQ(bench.take(), (Log{"remove 2-2", "change 0-1"}));
}

TEST(SectionListModelTest, ChangeKeepingTheSelectionRepairsItInPlace) {
  struct Case {
    const char *name;
    std::vector<QString> first;  // items of the untitled first section
    int selected;                // row selected before the change
    std::vector<QString> after;  // the first section's items after the change
    Log events;                  // the model's signals during the change
    int row;                     // selected row after it
    std::string panel;           // the view's panel after it
    Log calls;                   // the sections' calls during it
  };
  // Rows: the first section's items, then "# B", b0, b1.
  const Case cases[] = {
      {"the item moved", {"a", "b", "c", "d"}, 2, {"c", "a", "b", "d"},
       {"change 0-6", "selectedIndex 0", "itemSelected 0"}, 0, "open c", {"panel c"}},
      {"the item is gone, its row past the end", {"a", "b", "c", "d"}, 3, {},
       {"remove 3-6", "change 0-2", "selectedIndex 2", "itemSelected 1"}, 2, "open b1", {"selected b1", "panel b1"}},
      {"a header where the item was", {"a", "b"}, 1, {"a"},
       {"remove 4-4", "change 0-3", "selectedIndex 2", "itemSelected 0"}, 2, "open b0", {"selected b0", "panel b0"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Log calls;
    NamedSection first("", c.first, &calls);
    NamedSection second("B", {"b0", "b1"}, &calls);
    ListBench bench({&first, &second});
    bench.model.setSelectedIndex(c.selected);
    bench.take();
    calls.clear();

    first.setItems(c.after, true);
    EXPECT_EQ(bench.take(), c.events);
    EXPECT_EQ(bench.model.selectedIndex(), c.row);
    EXPECT_EQ(bench.panel(), c.panel);
    EXPECT_EQ(calls, c.calls);
  }
}

TEST(SectionListModelTest, ChangeWithoutKeepingTheSelectionRebuildsAsConfigured) {
  NamedSection a("", {"a", "b"});
  ListBench bench({&a});
  bench.model.setSelectedIndex(1);
  bench.take();
  a.setItems({"b", "c"}, false);
  EXPECT_EQ(bench.take(), Log{"reset"});
  EXPECT_EQ(bench.model.selectedIndex(), -1);
  // The list selects again; the panel follows.
  bench.model.setSelectedIndex(0);
  EXPECT_EQ(bench.panel(), "open b");
}

TEST(SectionListModelTest, SteppingWithAndWithoutWrapping) {
  NamedSection a("A", {"a0", "a1", "a2"});
  NamedSection b("B", {"b0"});
  NamedSection c("", {"c0", "c1"});
  ListBench bench({&a, &b, &c});
  // 0 # A, 1 a0, 2 a1, 3 a2, 4 # B, 5 b0, 6 c0, 7 c1
  ASSERT_EQ(bench.rows(), (Rows{"# A", "a0", "a1", "a2", "# B", "b0", "c0", "c1"}));
  const SectionListModel &model = bench.model;

  struct Step {
    const char *call;
    int from;
    int direction;
    int plain;   // without wrapping
    int wrapped; // with wrapping
  };
  const Step steps[] = {
      {"row", -1, 1, 1, 1},     {"row", 7, 1, 7, 1},      {"row", 1, -1, 1, 7},     {"row", -1, -1, -1, 7},
      {"row", 3, 1, 5, 5},      {"row", 5, -1, 3, 3},     {"section", 3, -1, 1, 1}, {"section", 1, -1, 1, 6},
      {"section", 5, -1, 1, 1}, {"section", 6, -1, 5, 5}, {"section", 7, -1, 6, 6}, {"section", 1, 1, 5, 5},
      {"section", 5, 1, 6, 6},  {"section", 6, 1, 6, 1},  {"section", 0, 1, 5, 5},  {"section", -1, 1, 1, 1},
  };
  for (bool wrap : {false, true}) {
    const WrapNavigation setting(wrap);
    for (const Step &s : steps) {
      const int answer = std::string_view(s.call) == "row" ? model.nextSelectableIndex(s.from, s.direction)
                                                           : model.nextSectionIndex(s.from, s.direction);
      EXPECT_EQ(answer, wrap ? s.wrapped : s.plain) << s.call << " " << s.from << " " << s.direction << " wrap " << wrap;
    }
  }

  EXPECT_EQ(model.scrollTargetIndex(5, -1), 4); // up onto the first item under a header shows the header
  EXPECT_EQ(model.scrollTargetIndex(5, 1), 5);
  EXPECT_EQ(model.scrollTargetIndex(6, -1), 6);
  EXPECT_EQ(model.scrollTargetIndex(8, -1), 8);

  // No rows: every step stays where it is.
  a.setItems({}, false);
  b.setItems({}, false);
  c.setItems({}, false);
  ASSERT_EQ(model.rowCount(), 0);
  EXPECT_EQ(model.nextSelectableIndex(-1, 1), -1);
  EXPECT_EQ(model.nextSectionIndex(2, -1), 2);
}

TEST(SectionListModelTest, SelectingItemsHandsTheirPanelToTheView) {
  Log calls;
  NamedSection a("A", {"a0", "a1"}, &calls);
  NamedSection b("", {"b0"}, &calls);
  ListBench bench({&a, &b});
  calls.clear();

  bench.model.setSelectedIndex(1);
  EXPECT_EQ(bench.take(), (Log{"selectedIndex 1", "itemSelected 0"}));
  EXPECT_EQ(calls, (Log{"selected a0", "panel a0"}));
  EXPECT_EQ(bench.panel(), "open a0");

  // The same row again (as when the view becomes current again): the panel is built anew, the
  // section hears of no new selection.
  calls.clear();
  bench.model.reapplySelection();
  EXPECT_EQ(bench.take(), Log{"itemSelected 0"});
  EXPECT_EQ(calls, Log{"panel a0"});

  // An item without actions leaves the view without a panel.
  b.withoutActions = true;
  calls.clear();
  bench.model.setSelectedIndex(3);
  EXPECT_EQ(calls, (Log{"selected b0", "panel b0"}));
  EXPECT_EQ(bench.panel(), "-");

  // A header, a row past the end, or none: the selection is cleared everywhere.
  for (int row : {0, 4, -1}) {
    SCOPED_TRACE(row);
    bench.model.setSelectedIndex(1);
    bench.take();
    calls.clear();
    bench.model.setSelectedIndex(row);
    EXPECT_EQ(bench.take(), (Log{"selectedIndex " + std::to_string(row), "selectionCleared"}));
    EXPECT_EQ(calls, (Log{"cleared A", "cleared "}));
    EXPECT_EQ(bench.host->actionPanelView(), nullptr);
  }

  // After a cleared selection the same item counts as newly selected.
  calls.clear();
  bench.model.setSelectedIndex(1);
  EXPECT_EQ(calls, (Log{"selected a0", "panel a0"}));

  int section = -2, item = -2;
  EXPECT_TRUE(bench.model.itemAtRow(3, section, item));
  EXPECT_EQ(section, 1);
  EXPECT_EQ(item, 0);
  EXPECT_FALSE(bench.model.itemAtRow(0, section, item));
  EXPECT_FALSE(bench.model.itemAtRow(9, section, item));
}

TEST(SectionListModelTest, HostOffersItsOwnPanelWithoutASelection) {
  NamedSection a("", {"a0"});
  ListBench bench({&a});
  bench.host->emptyPanelAction = "Create";
  bench.model.setSelectedIndex(0);
  EXPECT_EQ(bench.panel(), "open a0");
  bench.model.setSelectedIndex(-1);
  EXPECT_EQ(bench.panel(), "Create");
}

// No row is left for the view to hand back, so the model clears the selection itself: in place,
// after a reset, and for a list that was empty from the start.
TEST(SectionListModelTest, ARebuildWithoutRowsClearsTheSelection) {
  for (const bool keepSelection : {true, false}) {
    SCOPED_TRACE(keepSelection);
    NamedSection a("", {"a0"});
    ListBench bench({&a});
    bench.host->emptyPanelAction = "Create";
    bench.model.setSelectedIndex(0);
    EXPECT_EQ(bench.panel(), "open a0");
    bench.take();
    a.setItems({}, keepSelection);
    EXPECT_EQ(bench.model.selectedIndex(), -1);
    EXPECT_EQ(bench.take().back(), "selectionCleared");
    EXPECT_EQ(bench.panel(), "Create");
  }
  NamedSection none("", {});
  ListBench bench({&none});
  bench.host->emptyPanelAction = "Create";
  bench.model.reload();
  EXPECT_EQ(bench.panel(), "Create");
}

TEST(SectionListModelTest, ActivatingRunsTheSelectedItemsPrimaryAction) {
  Log calls;
  NamedSection a("", {"a0", "a1"}, &calls);
  ListBench bench({&a});
  bench.model.setSelectedIndex(1);
  calls.clear();
  bench.model.activateSelected();
  runQueued();
  EXPECT_EQ(calls, Log{"run open a1"});
}

namespace {

// A layout whose digit keys give a symbol unshifted and the digit shifted, as on a French keyboard.
class SymbolFirstLayout : public Keyboard::LayoutResolver {
public:
  Keyboard::LayoutKeys resolve(int key, quint32) const override {
    if (key == Qt::Key_Ampersand)
      return {Qt::Key_Ampersand, Qt::Key_1};
    return {};
  }
};

} // namespace

TEST(SectionListModelTest, ControlWithADigitRunsAQuickAccessRow) {
  Log calls;
  NamedSection a("A", names("n", 12), &calls);
  ListBench bench({&a});

  struct Press {
    const char *name;
    QEvent::Type type;
    int key;
    Qt::KeyboardModifiers modifiers;
    bool autoRepeat;
    const char *runs; // null: not consumed
  };
  const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
  const Press presses[] = {
      {"Ctrl+1", QEvent::KeyPress, Qt::Key_1, ctrl, false, "run open n0"},
      {"Ctrl+0", QEvent::KeyPress, Qt::Key_0, ctrl, false, "run open n9"},
      {"Ctrl+keypad 1", QEvent::KeyPress, Qt::Key_1, ctrl | Qt::KeypadModifier, false, "run open n0"},
      {"Ctrl+9", QEvent::KeyPress, Qt::Key_9, ctrl, false, "run open n8"},
      {"Ctrl+Shift+1", QEvent::KeyPress, Qt::Key_1, ctrl | Qt::ShiftModifier, false, nullptr},
      {"Ctrl+Alt+1", QEvent::KeyPress, Qt::Key_1, ctrl | Qt::AltModifier, false, nullptr},
      {"1", QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, false, nullptr},
      {"Ctrl+1 repeating", QEvent::KeyPress, Qt::Key_1, ctrl, true, nullptr},
      {"Ctrl+1 released", QEvent::KeyRelease, Qt::Key_1, ctrl, false, nullptr},
      {"Ctrl+A", QEvent::KeyPress, Qt::Key_A, ctrl, false, nullptr},
  };
  for (const Press &p : presses) {
    SCOPED_TRACE(p.name);
    calls.clear();
    QKeyEvent event(p.type, p.key, p.modifiers, QString(), p.autoRepeat);
    EXPECT_EQ(bench.host->inputFilter(&event), p.runs != nullptr);
    runQueued();
    if (p.runs) {
      EXPECT_EQ(calls.back(), p.runs);
      EXPECT_EQ(bench.model.index(bench.model.selectedIndex()).data(SectionListModel::QuickAccessIndexRole),
                p.key == Qt::Key_0 ? 9 : p.key - Qt::Key_1);
    } else {
      EXPECT_EQ(calls, Log{});
    }
  }

  // The layout's second candidate counts when the first is no digit.
  Keyboard::setLayoutResolver(std::make_unique<SymbolFirstLayout>());
  calls.clear();
  QKeyEvent symbol(QEvent::KeyPress, Qt::Key_Ampersand, ctrl, QString(), false);
  EXPECT_TRUE(bench.host->inputFilter(&symbol));
  Keyboard::setLayoutResolver(nullptr);
  runQueued();
  EXPECT_EQ(calls.back(), "run open n0");

  // A slot without an item row is not consumed.
  a.setItems(names("n", 3), false);
  QKeyEvent four(QEvent::KeyPress, Qt::Key_4, ctrl, QString(), false);
  EXPECT_FALSE(bench.host->inputFilter(&four));
  a.setItems({}, false);
  QKeyEvent one(QEvent::KeyPress, Qt::Key_1, ctrl, QString(), false);
  EXPECT_FALSE(bench.host->inputFilter(&one));
  EXPECT_FALSE(bench.model.activateQuickAccess(-1));
}

TEST(SectionListModelTest, ThemeChangeRereadsOnlyIcons) {
  NamedSection a("A", {"a0", "a1"});
  ListBench bench({&a});
  ThemeService *themes = ThemeService::instance();
  ASSERT_TRUE(themes->setTheme(themes->theme()->id()));
  EXPECT_EQ(bench.take(), Log{"change 0-2 262"});

  a.setItems({}, false);
  bench.take();
  ASSERT_TRUE(themes->setTheme(themes->theme()->id()));
  EXPECT_EQ(bench.take(), Log{}); // nothing to say without rows
}

TEST(SectionListModelTest, DragStartsFromAnItemRowWithItsDataAndIcon) {
  RecordedDrags drags;
  drags->ratio = 1.5;
  Log calls;
  NamedSection a("A", {"a0", "a1"}, &calls);
  ListBench bench({&a});
  QObject item;
  const ImageURL text(BuiltinIcon::Text);
  const ImageURL hammer(BuiltinIcon::Hammer);
  ASSERT_TRUE(cacheImage(text));
  ASSERT_TRUE(cacheImage(hammer));
  calls.clear();
  bench.model.startDrag(1, nullptr);
  bench.model.startDrag(0, &item); // a header
  bench.model.startDrag(3, &item);
  bench.model.startDrag(-1, &item);
  EXPECT_EQ(calls, Log{});
  EXPECT_TRUE(drags->drags.empty());

  // a0 has no icon: its text data is shown with the text icon; a1 shows its own.
  bench.model.startDrag(1, &item);
  bench.model.startDrag(2, &item);
  ASSERT_EQ(drags->drags.size(), 2u);
  for (const DragRecord &drag : drags->drags) {
    EXPECT_EQ(drag.parent, &item);
    EXPECT_EQ(drag.pixmap.size(), QSize(60, 60));
    EXPECT_EQ(drag.hotSpot, QPoint(20, 20));
  }
  EXPECT_EQ(drags->drags[0].text, "a0");
  EXPECT_TRUE(showsCachedImage(drags->drags[0], text, 60));
  EXPECT_EQ(drags->drags[1].text, "a1");
  EXPECT_TRUE(showsCachedImage(drags->drags[1], hammer, 60));
  EXPECT_TRUE(waitForDeletion([&] { return calls.size() == 2; }));
  EXPECT_EQ(calls, (Log{"mime data deleted", "mime data deleted"}));
}

TEST(SectionListModelTest, RowWithoutDragDataStartsNothing) {
  RecordedDrags drags;
  NoDataSection a("A", {"a0"});
  ListBench bench({&a});
  QObject item;
  bench.model.startDrag(1, &item);
  EXPECT_TRUE(drags->drags.empty());
}

TEST(SectionListModelTest, ListHostWiresTextKeysAndReturn) {
  Log calls;
  NamedSection a("", {"alpha", "beta"}, &calls);
  ListBench bench({&a});
  ListViewHost &host = *bench.host;

  EXPECT_EQ(host.qmlComponentUrl(), QUrl("qrc:/qt/qml/Orvanta/lists/CommandListView.qml"));
  EXPECT_EQ(host.qmlProperties().value("cmdModel").value<QObject *>(), &bench.model);
  EXPECT_EQ(host.property("listModel").value<SectionListModel *>(), &bench.model);
  EXPECT_EQ(bench.model.owningView(), &host);
  EXPECT_EQ(a.owningView(), &host);
  EXPECT_EQ(a.applicationContext(), &bench.navigation.application);

  // Typed text reaches the sections through the controller.
  bench.navigation.nav.setSearchText("bet");
  EXPECT_EQ(bench.rows(), Rows{"beta"});

  // Back on top after a pop, the view offers its selected item's panel again.
  bench.model.setSelectedIndex(0);
  bench.navigation.push("on top");
  bench.navigation.nav.popCurrentView();
  calls.clear();
  host.reactivated();
  EXPECT_EQ(calls, Log{"panel beta"});
  EXPECT_EQ(bench.panel(), "open beta");
}
