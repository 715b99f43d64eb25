#include "server/core/service_registry.h"
#include "server/desktop/app_runtime.h"
#include "server/desktop/window_manager.h"
#include "server/quick/key_target.h"
#include "server/views/action_panel_controller.h"
#include "server/views/action_panel_model.h"
#include "server/views/action_panel_view.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/views/action_fixtures.h"
#include "tests/support/views/navigation_fixtures.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

using namespace launchertest;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A list panel that writes its hooks and its deletion into the journal.
class RecordingPanel : public ActionListView {
public:
  RecordingPanel(std::string name, Journal *journal) : m_name(std::move(name)), m_journal(journal) {
    connect(this, &QObject::destroyed, [journal, name = m_name] { journal->push_back(name + ": deleted"); });
  }
  void attached() override { note("attached"); }
  void opened() override { note("opened"); }
  void closed() override { note("closed"); }
  void detached() override { note("detached"); }

private:
  void note(const char *what) { m_journal->push_back(m_name + ": " + what); }
  std::string m_name;
  Journal *m_journal;
};

// A submenu whose panel is a RecordingPanel named after it, listing `actions`.
class RecordingSubmenu : public SubmenuAction {
public:
  RecordingSubmenu(const QString &title, Journal *journal, std::vector<std::shared_ptr<AbstractAction>> actions = {})
      : SubmenuAction(title), m_journal(journal), m_actions(std::move(actions)) {}

  void opened(ApplicationContext *) override { m_journal->push_back("submenu opened " + title().toStdString()); }
  ActionPanelView *createView(ApplicationContext *, QObject *parent) override {
    auto *panel = new RecordingPanel(title().toStdString(), m_journal);
    panel->setParent(parent);
    std::vector<std::shared_ptr<AbstractAction>> actions = m_actions;
    if (actions.empty())
      actions.push_back(action(u"Leaf"_s));
    panel->setState(makeState({{{}, actions}}));
    return panel;
  }

private:
  Journal *m_journal;
  std::vector<std::shared_ptr<AbstractAction>> m_actions;
};

// A controller following a view on the navigation bench; the controller's signals and the
// panels' hooks go into the bench's journal. The clock is the test's.
struct PanelBench {
  PanelBench() {
    controller.setClock([this] { return now; });
    Journal *j = &bench.journal;
    ActionPanelController *c = &controller;
    QObject::connect(c, &ActionPanelController::openChanged, [j, c] { j->push_back("open" + flag(c->isOpen())); });
    QObject::connect(c, &ActionPanelController::actionsChanged, [j] { j->push_back("actionsChanged"); });
    QObject::connect(c, &ActionPanelController::primaryActionChanged, [j] { j->push_back("primaryActionChanged"); });
    QObject::connect(c, &ActionPanelController::depthChanged,
                     [j, c] { j->push_back("depth " + std::to_string(c->depth())); });
    QObject::connect(c, &ActionPanelController::panelPushRequested, [j](const QUrl &url, const QVariantMap &) {
      j->push_back("pushRequested " + url.fileName().toStdString());
    });
    QObject::connect(c, &ActionPanelController::panelPopRequested, [j] { j->push_back("popRequested"); });
    QObject::connect(c, &ActionPanelController::stackClearRequested, [j] { j->push_back("stackClearRequested"); });
  }

  // A view on the stack whose panel is a RecordingPanel named `panelName` over the sections; the
  // controller follows it.
  TestView *follow(const QString &viewName, const std::vector<SectionRecipe> &sections,
                   const std::string &panelName = "panel") {
    TestView *view = bench.push(viewName);
    auto *panel = new RecordingPanel(panelName, &bench.journal);
    panel->setState(makeState(sections, ActionPanelState::ReturnShortcutPreset));
    view->setActionPanelView(panel);
    controller.setView(view);
    bench.journal.clear();
    return view;
  }

  // Opens and lets QML report the page, as the pop-up does.
  void openAsQml() {
    controller.open();
    controller.onPanelPushed(&page);
  }

  Journal take() { return std::exchange(bench.journal, {}); }

  NavigationBench bench;
  ActionPanelController controller{&bench.application};
  std::chrono::milliseconds now{100000};
  QObject page; // the QML page on top
};

} // namespace

TEST(ActionPanelControllerTest, OpenWithoutActionsStaysClosedAndSaysNothing) {
  PanelBench b;
  b.controller.open(); // no view at all
  b.follow(u"empty"_s, {});
  b.controller.open();
  b.controller.toggle();
  EXPECT_FALSE(b.controller.isOpen());
  EXPECT_FALSE(b.controller.hasActions());
  EXPECT_EQ(b.take(), Journal{});
}

TEST(ActionPanelControllerTest, OpenResetsThePanelAndAsksQmlToPushIt) {
  PanelBench b;
  b.follow(u"files"_s, {{{}, {action(u"Open"_s), action(u"Copy"_s)}}});
  auto *panel = static_cast<ActionListView *>(b.controller.panelView());
  panel->model()->setFilter(u"copy"_s);
  b.controller.open();
  EXPECT_EQ(b.take(), (Journal{"open(1)", "panel: opened", "pushRequested ActionListPanel.qml"}));
  EXPECT_EQ(panel->model()->filter(), QString()) << "the panel starts unfiltered";
  EXPECT_EQ(b.controller.depth(), 1);
  b.controller.open();
  EXPECT_EQ(b.take(), Journal{}) << "open twice";
}

TEST(ActionPanelControllerTest, AClickRightAfterACloseDoesNotReopen) {
  struct Case {
    const char *name;
    bool fromClick;
    std::chrono::milliseconds after;
    bool opens;
  };
  const Case cases[] = {
      {"click 200 ms after", true, 200ms, false},
      {"click 299 ms after", true, 299ms, false},
      {"click 300 ms after", true, 300ms, true},
      {"key toggle at once", false, 0ms, true},
  };
  for (const Case &c : cases) {
    PanelBench b;
    b.follow(u"files"_s, {{{}, {action(u"Open"_s)}}});
    b.controller.toggle(true);
    ASSERT_TRUE(b.controller.isOpen()) << c.name << ": a first click opens";
    b.controller.toggle(c.fromClick);
    ASSERT_FALSE(b.controller.isOpen()) << c.name;
    b.now += c.after;
    b.controller.toggle(c.fromClick);
    EXPECT_EQ(b.controller.isOpen(), c.opens) << c.name;
  }
}

TEST(ActionPanelControllerTest, SubmenusStackAndPopThroughQml) {
  PanelBench b;
  const auto more = std::make_shared<RecordingSubmenu>(u"More"_s, &b.bench.journal);
  b.follow(u"files"_s, {{{}, {action(u"Open"_s), more}}});
  b.openAsQml();
  b.take();

  auto *panel = static_cast<ActionListView *>(b.controller.panelView());
  panel->model()->activate(1); // the submenu row
  EXPECT_EQ(b.take(), (Journal{"submenu opened More", "More: attached", "pushRequested ActionListPanel.qml"}));
  QObject submenuPage;
  b.controller.onPanelPushed(&submenuPage);
  EXPECT_EQ(b.controller.depth(), 2);
  EXPECT_EQ(b.take(), Journal{"depth 2"});

  b.controller.pop();
  EXPECT_EQ(b.take(), Journal{"popRequested"});
  EXPECT_EQ(b.controller.depth(), 2) << "until QML reports the pop";
  b.controller.onPanelPopped(&b.page);
  EXPECT_EQ(b.take(), (Journal{"More: detached", "depth 1"}));
  settleDeletions();
  EXPECT_EQ(b.take(), Journal{"More: deleted"});

  b.controller.pop();
  EXPECT_FALSE(b.controller.isOpen()) << "pop at depth 1 closes";
  EXPECT_EQ(b.take(), (Journal{"open(0)", "stackClearRequested", "panel: closed", "depth 0"}));
}

TEST(ActionPanelControllerTest, ClosingDetachesTheSubmenusTopFirstAndDeletesThemLater) {
  PanelBench b;
  const auto inner = std::make_shared<RecordingSubmenu>(u"Inner"_s, &b.bench.journal);
  const auto outer = std::make_shared<RecordingSubmenu>(u"Outer"_s, &b.bench.journal,
                                                        std::vector<std::shared_ptr<AbstractAction>>{inner});
  b.follow(u"files"_s, {{{}, {outer}}});
  b.openAsQml();
  ASSERT_TRUE(b.controller.runShortcut(std::vector{kReturn})) << "Return opens the outer submenu";
  auto *outerPanel = qobject_cast<ActionListView *>(b.controller.findChildren<ActionPanelView *>().back());
  ASSERT_NE(outerPanel, nullptr);
  outerPanel->model()->activate(0);
  ASSERT_EQ(b.controller.depth(), 3);
  b.take();

  b.controller.close();
  EXPECT_EQ(b.take(), (Journal{"open(0)", "stackClearRequested", "panel: closed", "Inner: detached",
                               "Outer: detached", "depth 0"}));
  EXPECT_EQ(b.controller.depth(), 0);
  settleDeletions();
  Journal deleted = b.take();
  std::ranges::sort(deleted);
  EXPECT_EQ(deleted, (Journal{"Inner: deleted", "Outer: deleted"}));
}

TEST(ActionPanelControllerTest, ExecutePrimaryActionRunsThenCloses) {
  PanelBench b;
  // An own list runs its action at once; a followed view's panel, on the next turn.
  b.bench.push(u"root"_s);
  b.controller.setActionState(makeState({{{}, {loggingAction(u"Open"_s, &b.bench.journal)}}}));
  b.openAsQml();
  b.take();
  EXPECT_TRUE(b.controller.executePrimaryAction());
  EXPECT_EQ(b.take(), (Journal{"root: executing", "run Open", "open(0)", "stackClearRequested", "depth 0"}));

  b.follow(u"files"_s, {{{}, {loggingAction(u"Copy"_s, &b.bench.journal)}}});
  b.openAsQml();
  b.take();
  EXPECT_TRUE(b.controller.executePrimaryAction());
  EXPECT_FALSE(b.controller.isOpen());
  settleDeletions();
  EXPECT_EQ(b.take(), (Journal{"open(0)", "stackClearRequested", "panel: closed", "depth 0", "files: executing",
                               "run Copy"}));

  // Without a primary action: false, and the pop-up stays as it was.
  auto state = makeState({{{}, {loggingAction(u"Rename"_s, &b.bench.journal)}}});
  state->firstActionIsPrimary = false;
  b.controller.setActionState(std::move(state));
  b.openAsQml();
  b.take();
  EXPECT_FALSE(b.controller.executePrimaryAction());
  EXPECT_TRUE(b.controller.isOpen());
  EXPECT_EQ(b.take(), Journal{});
}

TEST(ActionPanelControllerTest, PrimaryActionTitleAndShortcutTokens) {
  const Keyboard::Shortcut ctrlE{Qt::Key_E, Qt::ControlModifier};
  struct Case {
    const char *name;
    bool primary;
    QList<Keyboard::Shortcut> shortcuts;
    QString title;
    QVariantList tokens;
  };
  const Case cases[] = {
      {"with a shortcut", true, {ctrlE, kCtrlO}, u"Edit"_s, ctrlE.tokens()},
      {"without shortcut", true, {}, u"Edit"_s, kReturn.tokens()},
      {"no primary action", false, {}, {}, {}},
  };
  for (const Case &c : cases) {
    PanelBench b;
    auto edit = action(u"Edit"_s);
    auto state = makeState({{{}, {edit, action(u"Copy"_s)}}});
    state->firstActionIsPrimary = c.primary;
    b.controller.setActionState(std::move(state));
    edit->shortcuts = c.shortcuts; // after the state was prepared, which gives none here
    EXPECT_EQ(b.controller.primaryActionTitle(), c.title) << c.name;
    EXPECT_EQ(b.controller.primaryActionShortcutTokens(), c.tokens) << c.name;
    EXPECT_TRUE(b.controller.hasMultipleActions()) << c.name;
  }
  PanelBench b;
  EXPECT_EQ(b.controller.primaryActionTitle(), QString()) << "no panel view";
  EXPECT_EQ(b.controller.primaryActionShortcutTokens(), QVariantList());
  EXPECT_FALSE(b.controller.hasActions());
}

TEST(ActionPanelControllerTest, AShortcutOfAFilteredOutActionWorksOnlyFromTheWindow) {
  PanelBench b;
  b.follow(u"files"_s, {{{},
                          {loggingAction(u"Copy"_s, &b.bench.journal),
                           loggingAction(u"Delete"_s, &b.bench.journal, {kCtrlD})}}});
  auto *panel = static_cast<ActionListView *>(b.controller.panelView());
  b.page.setProperty("boundActions", QVariant::fromValue<QObject *>(panel->model()));
  b.openAsQml();
  panel->model()->setFilter(u"copy"_s);
  b.take();

  EXPECT_FALSE(b.controller.tryShortcut(Qt::Key_D, Qt::ControlModifier, 0));
  EXPECT_TRUE(b.controller.isOpen());
  EXPECT_EQ(b.take(), Journal{});

  EXPECT_TRUE(b.controller.runShortcut(std::vector{kCtrlD}));
  settleDeletions();
  EXPECT_EQ(b.take(), (Journal{"open(0)", "stackClearRequested", "panel: closed", "depth 0", "files: executing",
                               "run Delete"}));
  EXPECT_FALSE(b.controller.runShortcut(std::vector{kCtrlO})) << "no action holds it";

  // A shown action answers inside the pop-up.
  b.openAsQml();
  b.take();
  EXPECT_TRUE(b.controller.tryShortcut(Qt::Key_D, Qt::ControlModifier, 0));
  EXPECT_FALSE(b.controller.isOpen());
  settleDeletions();
  EXPECT_EQ(b.take().back(), "run Delete");

  // Closed, or a page without a model: nothing.
  EXPECT_FALSE(b.controller.tryShortcut(Qt::Key_D, Qt::ControlModifier, 0));
  b.openAsQml();
  b.page.setProperty("boundActions", QVariant());
  EXPECT_FALSE(b.controller.tryShortcut(Qt::Key_D, Qt::ControlModifier, 0));
}

// The footer shows Return for a primary action without a shortcut of its own; Return runs it,
// and only it: a panel whose primary action holds another key leaves Return alone.
TEST(ActionPanelControllerTest, ReturnRunsAPrimaryActionWithoutShortcut) {
  const struct {
    const char *name;
    int preset;
    bool firstIsPrimary;
    QList<Keyboard::Shortcut> pressed;
    const char *ran; // nullptr: the key is not taken
  } cases[] = {
      {"no preset: the first action", ActionPanelState::NoShortcutPreset, true, {kReturn}, "run Pick"},
      {"Return preset", ActionPanelState::ReturnShortcutPreset, true, {kReturn}, "run Pick"},
      {"Shift+Return preset", ActionPanelState::ReturnShortcutPreset, true, {kShiftReturn}, "run Pass"},
      {"no preset, Shift+Return", ActionPanelState::NoShortcutPreset, true, {kShiftReturn}, nullptr},
      {"form preset keeps Return for the fields", ActionPanelState::CtrlReturnShortcutPreset, true, {kReturn}, nullptr},
      {"no primary action", ActionPanelState::NoShortcutPreset, false, {kReturn}, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    PanelBench b;
    b.bench.push(u"picker"_s);
    auto state = makeState(
        {{{}, {loggingAction(u"Pick"_s, &b.bench.journal), loggingAction(u"Pass"_s, &b.bench.journal)}}}, c.preset);
    state->firstActionIsPrimary = c.firstIsPrimary;
    b.controller.setActionState(std::move(state));
    b.take();
    EXPECT_EQ(b.controller.runShortcut(std::span(c.pressed.constData(), std::size_t(c.pressed.size()))),
              c.ran != nullptr);
    const Journal ran = b.take();
    if (c.ran)
      EXPECT_NE(std::ranges::find(ran, std::string(c.ran)), ran.end());
    else
      EXPECT_EQ(ran, Journal{});
  }
}

TEST(ActionPanelControllerTest, FollowingAnotherView) {
  PanelBench b;
  TestView *files = b.follow(u"files"_s, {{{}, {action(u"Open"_s)}}}, "files panel");
  b.openAsQml();
  b.take();

  // To a view with actions: the pop-up stays open.
  TestView *mail = b.bench.push(u"mail"_s);
  auto *mailPanel = new RecordingPanel("mail panel", &b.bench.journal);
  mailPanel->setState(makeState({{{}, {action(u"Reply"_s)}}}));
  mail->setActionPanelView(mailPanel);
  b.take();
  b.controller.setView(mail);
  EXPECT_EQ(b.take(), (Journal{"files panel: detached", "mail panel: attached", "actionsChanged",
                               "primaryActionChanged"}));
  EXPECT_TRUE(b.controller.isOpen());
  EXPECT_EQ(b.controller.primaryActionTitle(), u"Reply"_s);

  // The same view again: no hooks.
  b.controller.setView(mail);
  EXPECT_EQ(b.take(), (Journal{"actionsChanged", "primaryActionChanged"}));

  // To a view without actions: closes.
  TestView *empty = b.bench.push(u"empty"_s);
  b.controller.setView(empty);
  EXPECT_EQ(b.take(), (Journal{"mail panel: detached", "actionsChanged", "open(0)", "stackClearRequested", "depth 0",
                               "primaryActionChanged"}));
  EXPECT_FALSE(b.controller.isOpen());
  static_cast<void>(files);
}

TEST(ActionPanelControllerTest, AStateOfItsOwnReplacesTheFollowedView) {
  PanelBench b;
  b.follow(u"files"_s, {{{}, {action(u"Open"_s)}}});
  b.openAsQml();
  b.take();

  b.controller.setActionState(makeState({{u"Orvanta"_s, {action(u"Settings"_s), action(u"Quit"_s)}}}));
  EXPECT_EQ(b.take(), (Journal{"open(0)", "stackClearRequested", "panel: closed", "depth 0", "panel: detached",
                               "actionsChanged", "primaryActionChanged"}));
  auto *own = qobject_cast<ActionListView *>(b.controller.panelView());
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->parent(), &b.controller);
  EXPECT_EQ(own->state()->actionCount(), 2);
  EXPECT_EQ(b.controller.primaryActionTitle(), u"Settings"_s);

  // A new state deletes the previous own list at once; following a view again deletes it too.
  QPointer<ActionListView> first = own;
  b.controller.setActionState(nullptr);
  EXPECT_TRUE(first.isNull());
  EXPECT_FALSE(b.controller.hasActions()) << "no state gives an empty list";
  QPointer<ActionPanelView> second = b.controller.panelView();
  b.controller.setView(b.bench.nav.currentView());
  EXPECT_TRUE(second.isNull());
  EXPECT_EQ(b.controller.primaryActionTitle(), u"Open"_s);
}

TEST(ActionPanelControllerTest, ActionsFromTheOpenPanelRunAndClose) {
  PanelBench b;
  b.bench.push(u"root"_s);
  b.controller.setActionState(
      makeState({{{}, {loggingAction(u"Settings"_s, &b.bench.journal), loggingAction(u"Quit"_s, &b.bench.journal)}}}));
  b.openAsQml();
  b.take();
  auto *own = static_cast<ActionListView *>(b.controller.panelView());
  own->model()->activate(1);
  EXPECT_EQ(b.take(), (Journal{"root: executing", "run Quit", "open(0)", "stackClearRequested", "depth 0"}));

  // After a close the old panel's signals reach the controller no more.
  emit own->closeRequested();
  EXPECT_EQ(b.take(), Journal{});
}

TEST(ActionPanelControllerTest, CapturesAllKeysWhenTheOpenPageSaysSo) {
  PanelBench b;
  b.follow(u"files"_s, {{{}, {action(u"Open"_s)}}});
  KeyTarget::attach(&b.page)->setCapturesAllKeys(true);
  EXPECT_FALSE(b.controller.capturesAllKeys()) << "closed";
  b.controller.open();
  EXPECT_FALSE(b.controller.capturesAllKeys()) << "QML has not reported the page yet";
  b.controller.onPanelPushed(&b.page);
  EXPECT_TRUE(b.controller.capturesAllKeys());
  KeyTarget::attach(&b.page)->setCapturesAllKeys(false);
  EXPECT_FALSE(b.controller.capturesAllKeys());
}

// And the titles and icons of the panel shown.
TEST(ActionPanelControllerTest, AnotherFrontmostApplicationRereadsThePrimaryAction) {
  if (!ServiceRegistry::instance()) {
    // Never cleared once made, so it lives with the application.
    auto *registry = new ServiceRegistry;
    registry->setParent(QCoreApplication::instance());
  }
  ServiceRegistry *registry = ServiceRegistry::instance();
  WindowManager windowManager;
  testsupport::TestAppRuntime *runtime = nullptr;
  registry->setAppRuntime(std::make_unique<AppRuntime>(windowManager, [&runtime] {
    auto made = std::make_unique<testsupport::TestAppRuntime>();
    runtime = made.get();
    return made;
  }));
  {
    PanelBench b;
    b.bench.application.services = registry;
    ActionPanelController controller(&b.bench.application);
    controller.setActionState(makeState({{u"Item"_s, {action(u"Paste to Editor"_s), action(u"Open"_s)}}}));
    auto *panel = qobject_cast<ActionListView *>(controller.panelView());
    ASSERT_NE(panel, nullptr);
    int changes = 0;
    QObject::connect(&controller, &ActionPanelController::primaryActionChanged, [&changes] { ++changes; });
    std::vector<QList<int>> reread;
    QObject::connect(panel->model(), &QAbstractItemModel::dataChanged,
                     [&reread](const QModelIndex &, const QModelIndex &, const QList<int> &roles) { reread.push_back(roles); });
    runtime->changeFrontmost(std::make_shared<testsupport::TestApplication>(u"win32:mail"_s, u"Mail"_s));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(reread, (std::vector<QList<int>>{{ActionPanelModel::TitleRole, ActionPanelModel::IconSourceRole}}));
  }
  registry->setAppRuntime(std::unique_ptr<AppRuntime>());
}
