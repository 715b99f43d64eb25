#include "server/core/application_context.h"
#include "server/views/action_panel_model.h"
#include "server/views/action_panel_state.h"
#include "server/views/action_panel_view.h"
#include "server/views/shortcut_recorder_panel.h"
#include "tests/support/views/action_fixtures.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace launchertest;
using namespace Qt::StringLiterals;

using Shortcuts = QList<Keyboard::Shortcut>;

TEST(ActionListViewTest, PresetGoesInFrontOfTheFirstActionsOwnShortcut) {
  const auto open = action(u"Open"_s, {kCtrlO, kCtrlD});
  const auto copy = action(u"Copy"_s);
  const auto remove = action(u"Remove"_s, {kCtrlD});
  ActionListView view;
  view.setState(makeState({{{}, {open, copy, remove}}}, ActionPanelState::ReturnShortcutPreset));

  EXPECT_EQ(open->shortcuts, (Shortcuts{kReturn, kCtrlO})); // a second own shortcut is dropped
  EXPECT_EQ(copy->shortcuts, Shortcuts{kShiftReturn});
  EXPECT_EQ(remove->shortcuts, Shortcuts{kCtrlD});
  EXPECT_EQ(view.primaryAction(), open.get());
  EXPECT_TRUE(open->primary);
  EXPECT_FALSE(copy->primary);
}

TEST(ActionListViewTest, PrimaryActionAndTheSectionThatGetsThePreset) {
  struct Case {
    const char *name;
    bool firstIsPrimary;
    int marked;     // index into the four actions below, -1: none marked
    int primary;    // expected, -1: none
    int getsReturn; // the action that answers Return, -1: none
  };
  // Sections: [a0, a1] and [a2, a3]; preset 2 (Ctrl+Return) to the primary section's first action.
  const Case cases[] = {
      {"marked in the second section", true, 3, 3, 2},
      {"marked in the first section", true, 1, 1, 0},
      {"none marked, flag on", true, -1, 0, 0},
      {"none marked, flag off", false, -1, -1, 0},
      {"marked, flag off", false, 2, 2, 2},
  };
  for (const Case &c : cases) {
    std::vector<std::shared_ptr<StaticAction>> actions;
    for (int i = 0; i < 4; ++i)
      actions.push_back(action(QString::number(i)));
    if (c.marked >= 0)
      actions[c.marked]->primary = true;
    auto state = makeState({{{}, {actions[0], actions[1]}}, {u"More"_s, {actions[2], actions[3]}}},
                           ActionPanelState::CtrlReturnShortcutPreset);
    state->firstActionIsPrimary = c.firstIsPrimary;
    ActionListView view;
    view.setState(std::move(state));

    EXPECT_EQ(view.primaryAction(), c.primary < 0 ? nullptr : actions[c.primary].get()) << c.name;
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(actions[i]->primary, i == c.primary) << c.name << " " << i;
      EXPECT_EQ(actions[i]->shortcuts, i == c.getsReturn ? Shortcuts{kCtrlReturn} : Shortcuts{}) << c.name << " " << i;
    }
  }
}

TEST(ActionListViewTest, NoStateGivesNoRowsNoPrimaryAndNoActions) {
  ActionListView view;
  view.setState(makeState({{{}, {action(u"Open"_s)}}}));
  ASSERT_TRUE(view.hasActions());
  QSignalSpy content(&view, &ActionPanelView::contentChanged);

  view.setState(nullptr);
  EXPECT_EQ(content.count(), 1);
  ASSERT_NE(view.state(), nullptr);
  EXPECT_TRUE(view.state()->firstActionIsPrimary);
  EXPECT_TRUE(view.state()->shortcutPreset().empty());
  EXPECT_EQ(view.model()->rowCount(), 0);
  EXPECT_EQ(view.primaryAction(), nullptr);
  EXPECT_FALSE(view.hasActions());
  EXPECT_FALSE(view.hasMultipleActions());
}

TEST(ActionListViewTest, CountsTitleIdAndOwners) {
  const auto open = action(u"Open"_s);
  const auto copy = action(u"Copy"_s);
  auto state = makeState({{{}, {open}}, {{}, {}}});
  state->title = u"Safari"_s;
  state->id = u"submenu-7"_s;
  ActionListView view;
  view.setState(std::move(state));
  EXPECT_EQ(view.title(), u"Safari");
  EXPECT_EQ(view.stateId(), u"submenu-7");
  EXPECT_EQ(view.model()->title(), u"Safari");
  EXPECT_TRUE(view.hasActions());
  EXPECT_FALSE(view.hasMultipleActions());
  EXPECT_EQ(view.ownerOf(open.get()), open);
  EXPECT_EQ(view.ownerOf(copy.get()), nullptr);

  view.setState(makeState({{{}, {open}}, {{}, {copy}}}));
  EXPECT_TRUE(view.hasMultipleActions());
  EXPECT_EQ(view.componentUrl(), QUrl(u"qrc:/qt/qml/Orvanta/actions/ActionListPanel.qml"_s));
  EXPECT_EQ(view.properties().value(u"model"_s).value<QObject *>(), view.model());
}

TEST(ActionListViewTest, BoundActionIsTheFirstHolderOfTheFirstMatchingCandidate) {
  const auto first = action(u"First"_s, {kCtrlD});
  const auto second = action(u"Second"_s, {kCtrlO, kCtrlD});
  const auto third = action(u"Third"_s, {kCtrlO});
  ActionListView view;
  view.setState(makeState({{{}, {first}}, {{}, {second, third}}}));

  const Keyboard::Shortcut ctrlD[] = {kCtrlD};
  EXPECT_EQ(view.boundAction(ctrlD), first.get());
  const Keyboard::Shortcut ctrlO[] = {kCtrlO};
  EXPECT_EQ(view.boundAction(ctrlO), second.get());
  // Candidates are tried in their order, each over the whole panel.
  const Keyboard::Shortcut oThenD[] = {kCtrlO, kCtrlD};
  EXPECT_EQ(view.boundAction(oThenD), second.get());
  // The keypad bit does not count.
  const Keyboard::Shortcut keypad[] = {Keyboard::Shortcut(Qt::Key_D, Qt::ControlModifier | Qt::KeypadModifier)};
  EXPECT_EQ(view.boundAction(keypad), first.get());
  const Keyboard::Shortcut other[] = {kShiftReturn};
  EXPECT_EQ(view.boundAction(other), nullptr);
  EXPECT_EQ(view.boundAction({}), nullptr);
}

TEST(ActionListViewTest, RelaysTheModelsSignalsAndResetClearsTheFilter) {
  ActionListView view;
  const auto close = action(u"Close window"_s);
  close->closeWindowOnExecute = true;
  view.setState(makeState({{{}, {close, action(u"Copy"_s)}}}));
  QSignalSpy executed(&view, &ActionPanelView::actionExecuted);
  QSignalSpy closing(&view, &ActionPanelView::closeRequested);

  view.model()->activate(0);
  EXPECT_EQ(executed.count(), 1);
  EXPECT_EQ(closing.count(), 1);

  view.model()->setFilter(u"copy"_s);
  EXPECT_EQ(view.model()->rowCount(), 1);
  view.setState(makeState({{{}, {action(u"Copy"_s), action(u"Close"_s)}}}));
  EXPECT_EQ(view.model()->rowCount(), 1); // the filter stays for a new state
  view.reset();
  EXPECT_EQ(view.model()->filter(), u"");
  EXPECT_EQ(view.model()->rowCount(), 2);
}

TEST(ActionListViewTest, PreparingTwiceHandsOutNoShortcutTwice) {
  const auto open = action(u"Open"_s);
  auto state = makeState({{{}, {open}}}, ActionPanelState::ReturnShortcutPreset);
  state->prepare();
  state->prepare();
  EXPECT_EQ(open->shortcuts, Shortcuts{kReturn});
}

TEST(ListSubmenuActionTest, MakesAListPanelOnlyWhenTheBuilderGivesAState) {
  ApplicationContext context;
  QObject parent;
  TestSubmenu empty(u"Open with"_s, nullptr);
  EXPECT_TRUE(empty.isSubmenu());
  EXPECT_EQ(empty.createView(&context, &parent), nullptr);
  EXPECT_TRUE(parent.children().isEmpty());

  TestSubmenu full(u"Open with"_s, [] {
    auto state = makeState({{{}, {action(u"Editor"_s), action(u"Browser"_s)}}});
    state->title = u"Open with"_s;
    return state;
  });
  ActionPanelView *view = full.createView(&context, &parent);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->parent(), &parent);
  EXPECT_EQ(view->title(), u"Open with");
  EXPECT_TRUE(view->hasMultipleActions());
  ASSERT_NE(view->primaryAction(), nullptr);
  EXPECT_EQ(view->primaryAction()->title(), u"Editor");
}

TEST(ShortcutRecorderPanelTest, AcceptAndClearHandTheTextToTheCallback) {
  ShortcutRecorderPanelView panel(u"Record"_s, ImageURL(BuiltinIcon::Pencil), u"clipboard:history"_s, u"control+H"_s);
  std::vector<QString> reported;
  panel.setChangeCallback([&reported](const QString &text) { reported.push_back(text); });
  QSignalSpy changed(&panel, &ShortcutRecorderPanelView::currentShortcutChanged);

  EXPECT_EQ(panel.currentShortcut(), u"control+H");
  panel.accept(Qt::Key_K, (Qt::ControlModifier | Qt::ShiftModifier).toInt());
  const QString recorded = Keyboard::Shortcut(Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier).toString();
  EXPECT_EQ(recorded, u"control+shift+K");
  EXPECT_EQ(panel.currentShortcut(), recorded);
  panel.clear();
  EXPECT_EQ(panel.currentShortcut(), u"");
  EXPECT_EQ(reported, (std::vector<QString>{recorded, QString()}));
  EXPECT_EQ(changed.count(), 2);

  QSignalSpy closing(&panel, &ActionPanelView::closeRequested);
  panel.requestClose();
  EXPECT_EQ(closing.count(), 1);
}

TEST(ShortcutRecorderPanelTest, DescribesItselfAndHoldsNoActions) {
  ShortcutRecorderPanelView panel(u"Record"_s, ImageURL(BuiltinIcon::Pencil), u"id"_s, {});
  panel.clear(); // without a callback
  EXPECT_EQ(panel.title(), u"Record");
  EXPECT_EQ(panel.property("icon").toString(), ImageURL(BuiltinIcon::Pencil).toString());
  EXPECT_EQ(panel.property("shortcutId").toString(), u"id");
  EXPECT_EQ(panel.componentUrl(), QUrl(u"qrc:/qt/qml/Orvanta/actions/ShortcutRecorderPanel.qml"_s));
  EXPECT_EQ(panel.properties().value(u"view"_s).value<QObject *>(), &panel);
  const Keyboard::Shortcut any[] = {kReturn};
  EXPECT_EQ(panel.boundAction(any), nullptr);
  EXPECT_EQ(panel.primaryAction(), nullptr);
  EXPECT_FALSE(panel.hasActions());
}
