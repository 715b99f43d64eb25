#include "server/config/config_manager.h"
#include "server/themes/theme_service.h"
#include "server/views/action_panel_model.h"
#include "tests/support/temp_profile.h"
#include "tests/support/views/action_fixtures.h"
#include "tests/support/views/list_fixtures.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace launchertest;
using namespace Qt::StringLiterals;

namespace {

// The model under the item model tester, with every signal it sends written down in order.
class Recorded {
public:
  explicit Recorded(const ActionPanelState *state)
      : model(state), tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal) {
    QObject::connect(&model, &QAbstractItemModel::modelReset, [this] { events.push_back("reset"); });
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, [this](const QModelIndex &, int first, int last) {
      events.push_back("insert " + range(first, last));
    });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [this](const QModelIndex &, int first, int last) {
      events.push_back("remove " + range(first, last));
    });
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [this](const QModelIndex &top, const QModelIndex &bottom, const QList<int> &roles) {
                       std::string text = "change " + range(top.row(), bottom.row());
                       for (int role : roles)
                         text += " " + std::to_string(role);
                       events.push_back(text);
                     });
    QObject::connect(&model, &ActionPanelModel::filterChanged,
                     [this](const QString &text) { events.push_back("filter " + text.toStdString()); });
    QObject::connect(&model, &ActionPanelModel::titleChanged, [this] { events.push_back("title"); });
    QObject::connect(&model, &ActionPanelModel::actionExecuted,
                     [this](AbstractAction *action) { events.push_back("executed " + action->title().toStdString()); });
    QObject::connect(&model, &ActionPanelModel::submenuActivated,
                     [this](SubmenuAction *action) { events.push_back("submenu " + action->title().toStdString()); });
    QObject::connect(&model, &ActionPanelModel::closeRequested, [this] { events.push_back("close"); });
  }

  // Each row as "type" or "type:title".
  std::vector<std::string> rows() const {
    std::vector<std::string> result;
    for (int i = 0; i < model.rowCount(); ++i) {
      const QModelIndex index = model.index(i);
      std::string text = index.data(ActionPanelModel::ItemTypeRole).toString().toStdString();
      if (const QVariant title = index.data(ActionPanelModel::TitleRole); title.isValid())
        text += ":" + title.toString().toStdString();
      result.push_back(text);
    }
    return result;
  }

  // The events since the last call.
  Log take() { return std::exchange(events, {}); }

  ActionPanelModel model;
  QAbstractItemModelTester tester;
  Log events;

private:
  static std::string range(int first, int last) { return std::to_string(first) + "-" + std::to_string(last); }
};

using Rows = std::vector<std::string>;

const Keyboard::Shortcut kCtrlK{Qt::Key_K, Qt::ControlModifier};

} // namespace

TEST(ActionPanelModelTest, SectionsFlattenIntoHeadersDividersAndActions) {
  struct Case {
    const char *name;
    QString secondTitle;
    Rows rows;
  };
  const Case cases[] = {
      {"two titled sections",
       u"More"_s,
       {"section:Item", "action:Open", "action:Copy", "divider", "section:More", "action:Remove"}},
      {"second untitled", {}, {"section:Item", "action:Open", "action:Copy", "divider", "action:Remove"}},
  };
  for (const Case &c : cases) {
    const auto state =
        makeState({{u"Item"_s, {action(u"Open"_s), action(u"Copy"_s)}}, {c.secondTitle, {action(u"Remove"_s)}}});
    Recorded recorded(state.get());
    EXPECT_EQ(recorded.rows(), c.rows) << c.name;
  }
}

TEST(ActionPanelModelTest, RolesOfEachKindOfRow) {
  const auto remove =
      std::make_shared<StaticAction>(u"Remove"_s, ImageURL(BuiltinIcon::Trash), StaticAction::Callback());
  remove->style = AbstractAction::Style::Danger;
  remove->primary = true;
  remove->shortcuts = {kCtrlD, kCtrlO};
  const auto submenu = std::make_shared<TestSubmenu>(u"Open with"_s, nullptr);
  const auto state = makeState({{u"Item"_s, {remove}}, {{}, {submenu}}});
  Recorded recorded(state.get());
  const ActionPanelModel &model = recorded.model;
  ASSERT_EQ(recorded.rows(), (Rows{"section:Item", "action:Remove", "divider", "action:Open with"}));

  const auto role = [&model](int row, const char *name) { return model.index(row).data(model.roleNames().key(name)); };
  // A header answers every role with its empty value.
  EXPECT_EQ(role(0, "iconSource"), QVariant(QString()));
  EXPECT_EQ(role(0, "shortcutTokens"), QVariant(QVariantList()));
  EXPECT_EQ(role(0, "isSubmenu"), QVariant(false));
  EXPECT_EQ(role(0, "isPrimary"), QVariant(false));
  EXPECT_EQ(role(0, "isDanger"), QVariant(false));

  EXPECT_EQ(role(1, "iconSource").toString(), ImageURL(BuiltinIcon::Trash).toString());
  EXPECT_EQ(role(1, "shortcutTokens"), QVariant(kCtrlD.tokens())); // the first shortcut only
  EXPECT_EQ(role(1, "isSubmenu"), QVariant(false));
  EXPECT_EQ(role(1, "isPrimary"), QVariant(true));
  EXPECT_EQ(role(1, "isDanger"), QVariant(true));
  EXPECT_EQ(role(1, "shortcutKept"), QVariant(false));

  // A divider answers only its type.
  EXPECT_EQ(role(2, "itemType"), QVariant(u"divider"_s));
  for (const char *name : {"title", "iconSource", "shortcutTokens", "isSubmenu", "isPrimary", "isDanger", "shortcutKept"})
    EXPECT_FALSE(role(2, name).isValid()) << name;

  EXPECT_EQ(role(3, "iconSource"), QVariant(QString()));
  EXPECT_EQ(role(3, "shortcutTokens"), QVariant(QVariantList()));
  EXPECT_EQ(role(3, "isSubmenu"), QVariant(true));
  EXPECT_EQ(role(3, "isPrimary"), QVariant(false));
  EXPECT_EQ(role(3, "isDanger"), QVariant(false));

  EXPECT_FALSE(model.index(1).data(Qt::DisplayRole).isValid());
  EXPECT_FALSE(model.index(1).data(Qt::UserRole + 9).isValid());
  EXPECT_FALSE(model.data(model.index(1).siblingAtRow(9), ActionPanelModel::TitleRole).isValid());
  EXPECT_EQ(model.roleNames().key("itemType"), 257);
  EXPECT_EQ(model.roleNames().key("isDanger"), 263);
}

TEST(ActionPanelModelTest, FilterKeepsMatchingActionsBestFirst) {
  const auto state = makeState({{u"Danger"_s, {action(u"Remove"_s)}},
                                {u"Item"_s, {action(u"Open"_s), action(u"Rename"_s), action(u"Copy Name"_s)}}});
  Recorded recorded(state.get());
  recorded.take();

  recorded.model.setFilter(u"name"_s);
  // The first section shows nothing: neither its header nor a divider. A match at a word's start
  // ranks above one inside a word, against the panel order.
  EXPECT_EQ(recorded.rows(), (Rows{"section:Item", "action:Copy Name", "action:Rename"}));
  EXPECT_EQ(recorded.take(), (Log{"reset", "filter name"}));

  recorded.model.setFilter(u"name"_s);
  EXPECT_EQ(recorded.take(), Log{});

  recorded.model.setFilter(u"   "_s); // no search term
  EXPECT_EQ(recorded.rows(), Rows{});
  recorded.model.setFilter(u"zzz"_s);
  EXPECT_EQ(recorded.rows(), Rows{});
  recorded.model.setFilter(u""_s);
  EXPECT_EQ(recorded.rows().size(), 7u);
}

TEST(ActionPanelModelTest, UpdateStateChangesRowsInPlaceAndKeepsTheFilter) {
  const auto copies = [](int count) {
    std::vector<std::shared_ptr<AbstractAction>> actions;
    for (int i = 0; i < count; ++i)
      actions.push_back(action(u"Copy %1"_s.arg(i)));
    return makeState({{{}, actions}});
  };
  auto initial = copies(2);
  Recorded recorded(initial.get());
  recorded.take();

  struct Step {
    int actions;
    Log events;
  };
  const Step steps[] = {
      {4, {"insert 2-3", "change 0-1", "title"}},
      {1, {"remove 1-3", "change 0-0", "title"}},
      {1, {"change 0-0", "title"}},
      {0, {"reset", "title"}},
      {3, {"reset", "title"}},
  };
  for (const Step &step : steps) {
    const auto next = copies(step.actions);
    recorded.model.updateState(next.get());
    EXPECT_EQ(recorded.take(), step.events) << step.actions;
    EXPECT_EQ(recorded.model.rowCount(), step.actions);
  }

  recorded.model.setFilter(u"copy 2"_s);
  recorded.take();
  const auto next = makeState({{{}, {action(u"Open"_s), action(u"Copy 2"_s)}}});
  recorded.model.updateState(next.get());
  EXPECT_EQ(recorded.rows(), Rows{"action:Copy 2"});
  EXPECT_EQ(recorded.model.filter(), u"copy 2");

  recorded.model.resetState(next.get());
  EXPECT_EQ(recorded.take(), (Log{"change 0-0", "title", "reset", "title"}));
  EXPECT_EQ(recorded.model.filter(), u"");
  EXPECT_EQ(recorded.rows(), (Rows{"action:Open", "action:Copy 2"}));
}

TEST(ActionPanelModelTest, ActivatingARow) {
  Log runs;
  const auto plain = loggingAction(u"Copy"_s, &runs);
  const auto closing = loggingAction(u"Paste"_s, &runs);
  closing->closeWindowOnExecute = true;
  const auto submenu = std::make_shared<TestSubmenu>(u"Open with"_s, nullptr);
  submenu->closeWindowOnExecute = true;
  const auto state = makeState({{u"Item"_s, {plain, closing, submenu}}});
  Recorded recorded(state.get());
  recorded.take();

  struct Case {
    int row;
    Log events;
  };
  const Case cases[] = {
      {1, {"executed Copy"}},
      {2, {"executed Paste", "close"}},
      {3, {"submenu Open with"}},
      {0, {}}, // the header
      {4, {}}, // past the end
      {-1, {}},
  };
  for (const Case &c : cases) {
    recorded.model.activate(c.row);
    EXPECT_EQ(recorded.take(), c.events) << c.row;
  }
  EXPECT_TRUE(runs.empty()); // the model runs nothing itself
}

TEST(ActionPanelModelTest, ActivatingByShortcutSeesOnlyShownActions) {
  const auto copy = action(u"Copy"_s, {kCtrlO, kCtrlK});
  const auto remove = action(u"Remove"_s, {kCtrlD});
  const auto state = makeState({{{}, {copy}}, {{}, {remove}}});
  Recorded recorded(state.get());
  recorded.take();

  const Keyboard::Shortcut second[] = {kCtrlK};
  EXPECT_TRUE(recorded.model.activateShortcut(second));
  EXPECT_EQ(recorded.take(), Log{"executed Copy"});

  recorded.model.setFilter(u"copy"_s);
  recorded.take();
  const Keyboard::Shortcut hidden[] = {kCtrlD};
  EXPECT_FALSE(recorded.model.activateShortcut(hidden));
  EXPECT_EQ(recorded.take(), Log{});
  const Keyboard::Shortcut unknown[] = {kReturn};
  EXPECT_FALSE(recorded.model.activateShortcut(unknown));
}

TEST(ActionPanelModelTest, ThemeChangeRereadsOnlyIcons) {
  // Installed before the model, as the start-up installs its own.
  ThemeService *themes = ThemeService::instance();
  const auto state = makeState({{u"Item"_s, {action(u"Copy"_s), action(u"Open"_s)}}});
  Recorded recorded(state.get());
  recorded.take();
  ASSERT_TRUE(themes->setTheme(themes->theme()->id()));
  EXPECT_EQ(recorded.take(), Log{"change 0-2 259"});

  recorded.model.resetState(nullptr);
  recorded.take();
  ASSERT_TRUE(themes->setTheme(themes->theme()->id()));
  EXPECT_EQ(recorded.take(), Log{}); // nothing to say without rows
}

TEST(ActionPanelModelTest, AnotherFrontmostApplicationRereadsTitlesAndIcons) {
  const auto state = makeState({{u"Item"_s, {action(u"Paste to Editor"_s), action(u"Open"_s)}}});
  Recorded recorded(state.get());
  recorded.take();
  recorded.model.frontmostAppChanged();
  EXPECT_EQ(recorded.take(), Log{"change 0-2 258 259"});

  recorded.model.resetState(nullptr);
  recorded.take();
  recorded.model.frontmostAppChanged();
  EXPECT_EQ(recorded.take(), Log{}); // nothing to say without rows
}

TEST(ActionPanelModelTest, SteppingWithAndWithoutWrapping) {
  // 0 header A, 1 a0, 2 a1, 3 a2, 4 divider, 5 b0, 6 divider, 7 header C, 8 c0, 9 c1
  const auto state = makeState({{u"A"_s, {action(u"a0"_s), action(u"a1"_s), action(u"a2"_s)}},
                                {{}, {action(u"b0"_s)}},
                                {u"C"_s, {action(u"c0"_s), action(u"c1"_s)}}});
  Recorded recorded(state.get());
  ASSERT_EQ(recorded.rows().size(), 10u);
  const ActionPanelModel &model = recorded.model;

  struct Case {
    const char *call;
    int from;
    int direction;
    int plain;   // without wrapping
    int wrapped; // with wrapping
  };
  const Case cases[] = {
      {"row", -1, 1, 1, 1},     {"row", 1, 1, 2, 2},      {"row", 3, 1, 5, 5},      {"row", 5, -1, 3, 3},
      {"row", 9, 1, 9, 1},      {"row", 1, -1, 1, 9},     {"row", -1, -1, -1, 9},   {"row", 8, -1, 5, 5},
      {"section", 1, 1, 5, 5},  {"section", 5, 1, 8, 8},  {"section", 8, 1, 8, 1},  {"section", 3, -1, 1, 1},
      {"section", 1, -1, 1, 8}, {"section", 5, -1, 1, 1}, {"section", 9, -1, 8, 8}, {"section", 8, -1, 5, 5},
      {"section", 0, 1, 5, 5},  {"section", 4, -1, 1, 1}, {"section", -1, 1, 1, 1},
  };
  for (bool wrap : {false, true}) {
    const launchertest::WrapNavigation setting(wrap);
    for (const Case &c : cases) {
      const int answer = std::string_view(c.call) == "row" ? model.nextSelectableIndex(c.from, c.direction)
                                                           : model.nextSectionIndex(c.from, c.direction);
      EXPECT_EQ(answer, wrap ? c.wrapped : c.plain)
          << c.call << " " << c.from << " " << c.direction << " wrap " << wrap;
    }
  }

  EXPECT_EQ(model.scrollTargetIndex(8, -1), 7); // up onto the first item under a header
  EXPECT_EQ(model.scrollTargetIndex(8, 1), 8);
  EXPECT_EQ(model.scrollTargetIndex(5, -1), 5); // a divider above is no header
  EXPECT_EQ(model.scrollTargetIndex(10, -1), 10);

  recorded.model.resetState(nullptr);
  EXPECT_EQ(model.nextSelectableIndex(3, 1), 3);
  EXPECT_EQ(model.nextSectionIndex(3, -1), 3);
}
