// An extension's open submenus across renders: the action panel controller follows a view on a
// real navigation controller, and each render hands the view a new panel built from a payload.
#include "server/core/application_context.h"
#include "server/extensions/views/extension_action_panel_builder.h"
#include "server/extensions/views/tests/views_test_support.h"
#include "server/views/action_panel_controller.h"
#include "server/views/action_panel_model.h"
#include "server/views/base_view.h"
#include "server/views/navigation_controller.h"
#include "tests/support/wait_until.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

using namespace viewstest;

namespace {

using Strings = std::vector<std::string>;

std::string action(const std::string &title) {
  return R"({"$t":"action","title":")" + title + R"(","onAction":")" + title + R"("})";
}

// A submenu; an empty id leaves "stableId" out.
std::string menu(const std::string &title, const std::string &id, const std::string &children,
                 const std::string &extra = {}) {
  std::string text = R"({"$t":"action-panel-submenu","title":")" + title + '"';
  if (!id.empty())
    text += R"(,"stableId":")" + id + '"';
  return text + extra + R"(,"children":[)" + children + "]}";
}

std::string panel(const std::string &children) { return R"({"$t":"action-panel","children":[)" + children + "]}"; }

// A list submenu of the launcher's own, not an extension's, counting its builds.
class PlainSubmenu : public ListSubmenuAction {
public:
  explicit PlainSubmenu(const QString &id) : ListSubmenuAction(QStringLiteral("Plain")) { setId(id); }
  std::unique_ptr<ActionPanelState> buildState(ApplicationContext *) override {
    ++builds;
    auto state = std::make_unique<ActionPanelState>();
    state->addSection()->addAction(std::make_shared<StaticAction>(QStringLiteral("plain"), std::nullopt, [] {}));
    return state;
  }
  int builds = 0;
};

struct RefreshBench {
  RefreshBench() {
    application.navigation = nav.get();
    QObject::connect(nav.get(), &NavigationController::activeActionPanelChanged, &controller,
                     [this] { controller.setView(nav->currentView()); });
    QObject::connect(&controller, &ActionPanelController::panelPushRequested,
                     [this](const QUrl &, const QVariantMap &properties) {
                       QObject *model = properties.value("model").value<QObject *>();
                       pages.push_back(qobject_cast<ActionListView *>(model ? model->parent() : nullptr));
                     });
    nav->pushView(view);
  }
  ~RefreshBench() {
    nav.reset();
    testsupport::settle(std::chrono::milliseconds(20));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  void render(const std::string &panelJson) {
    view->setActions(ExtensionActionPanelBuilder::build(parsePanel(panelJson), handlers.sender(), 1, {}));
  }

  // Activates the action titled `title` on the top page, as a click would.
  void choose(const QString &title) {
    ActionPanelModel *model = pages.back()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
      if (model->data(model->index(row), 258).toString() == title) {
        model->activate(row);
        return;
      }
    }
    ADD_FAILURE() << "no action " << title.toStdString();
  }

  SentHandlers handlers;
  ApplicationContext application;
  std::unique_ptr<NavigationController> nav = std::make_unique<NavigationController>(&application);
  ActionPanelController controller{&application};
  BaseView *view = new BaseView;
  std::vector<ActionListView *> pages; // every page pushed, root first
};

TEST(SubmenuRefresh, OpenSubmenusWithAStableIdShowTheNewEntriesInPlace) {
  RefreshBench b;
  b.render(panel(action("Edit") + "," +
                 menu("Status", "status", action("Open") + "," + menu("More", "more", action("Archived")),
                      R"(,"onOpen":"status-opened")")));
  b.controller.open();
  b.choose("Status");
  b.choose("More");
  ASSERT_EQ(b.pages.size(), 3u);
  ActionListView *status = b.pages[1];
  ActionListView *more = b.pages[2];
  EXPECT_EQ(describe(*status->state()), (Strings{": Open* More"}));
  status->model()->setFilter("review"); // typed into the open submenu before the render
  EXPECT_EQ(status->model()->rowCount(), 0);
  b.handlers.sent.clear();

  b.render(panel(action("Edit") + "," +
                 menu("Status", "status",
                      action("Open") + "," + action("In review") + "," +
                          menu("More", "more", action("Archived") + "," + action("Deleted")),
                      R"(,"onOpen":"status-opened")")));

  EXPECT_EQ(b.pages.size(), 3u); // nothing pushed again
  EXPECT_EQ(b.controller.depth(), 3);
  EXPECT_EQ(describe(*status->state()), (Strings{": Open* In review More"}));
  EXPECT_EQ(describe(*more->state()), (Strings{": Archived* Deleted"}));
  // The filter stays and applies to the new entries.
  ASSERT_EQ(status->model()->rowCount(), 1);
  EXPECT_EQ(status->model()->data(status->model()->index(0), 258).toString(), "In review");
  // A refresh is no opening.
  EXPECT_EQ(b.handlers.sent, Strings{});

  // The new entries run against the new render.
  b.choose("Deleted");
  EXPECT_EQ(b.handlers.sent, Strings{"Deleted []"});
  EXPECT_FALSE(b.controller.isOpen());
}

// Text typed into an open submenu goes to the search handler of the render that shows it now, not
// to the one of the render it was opened in; a render without one keeps the filter local.
TEST(SubmenuRefresh, TheFilterFollowsTheSearchHandlerOfTheLatestRender) {
  struct Row {
    const char *name;
    std::string after; // the submenu's extra properties in the second render
    Strings sent;
  };
  const Row rows[] = {
      {"another handler", R"(,"onSearchTextChange":"search-2")", {R"(search-2 ["x"])"}},
      {"no handler", "", {}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    RefreshBench b;
    b.render(panel(menu("Labels", "labels", action("Bug"), R"(,"onSearchTextChange":"search-1")")));
    b.controller.open();
    b.choose("Labels");
    ASSERT_EQ(b.pages.size(), 2u);
    ActionListView *labels = b.pages[1];
    labels->model()->setFilter("b");
    EXPECT_EQ(b.handlers.sent, Strings{R"(search-1 ["b"])"});
    b.handlers.sent.clear();

    b.render(panel(menu("Labels", "labels", action("Bug") + "," + action("Build"), row.after)));
    ASSERT_EQ(b.pages.size(), 2u);
    labels->model()->setFilter("x");
    EXPECT_EQ(b.handlers.sent, row.sent);
  }
}

TEST(SubmenuRefresh, TheWalkStopsAtTheFirstOpenSubmenuItCannotMatch) {
  struct Case {
    const char *name;
    std::string first;  // Outer holds Inner; both are opened
    std::string second;
    Strings outer;      // the open panels after the second render
    Strings inner;
  };
  const std::string inner1 = menu("Inner", "inner", action("i1"));
  const std::string inner2 = menu("Inner", "inner", action("i2"));
  const Case cases[] = {
      {"both matched", panel(menu("Outer", "outer", action("o1") + "," + inner1)),
       panel(menu("Outer", "outer", action("o2") + "," + inner2)), {": o2* Inner"}, {": i2*"}},
      {"the outer submenu has no stableId", panel(menu("Outer", "", action("o1") + "," + inner1)),
       panel(menu("Outer", "", action("o2") + "," + inner2)), {": o1* Inner"}, {": i1*"}},
      {"the outer submenu is gone", panel(menu("Outer", "outer", action("o1") + "," + inner1)),
       panel(action("x") + "," + menu("Other", "other", action("o2") + "," + inner2)), {": o1* Inner"},
       {": i1*"}},
      {"the inner submenu has no stableId",
       panel(menu("Outer", "outer", action("o1") + "," + menu("Inner", "", action("i1")))),
       panel(menu("Outer", "outer", action("o2") + "," + menu("Inner", "", action("i2")))), {": o2* Inner"},
       {": i1*"}},
      {"the inner submenu is looked for in the outer one, not in the root",
       panel(menu("Outer", "outer", action("o1") + "," + inner1)),
       panel(inner2 + "," + menu("Outer", "outer", action("o2"))), {": o2*"}, {": i1*"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    RefreshBench b;
    b.render(c.first);
    b.controller.open();
    b.choose("Outer");
    b.choose("Inner");
    ASSERT_EQ(b.pages.size(), 3u);
    b.render(c.second);
    EXPECT_EQ(b.controller.depth(), 3);
    EXPECT_EQ(describe(*b.pages[1]->state()), c.outer);
    EXPECT_EQ(describe(*b.pages[2]->state()), c.inner);
  }
}

TEST(SubmenuRefresh, AMatchThatIsNoExtensionSubmenuStopsTheWalk) {
  RefreshBench b;
  b.render(panel(menu("Status", "status", action("Open"))));
  b.controller.open();
  b.choose("Status");
  ASSERT_EQ(b.pages.size(), 2u);

  // The new panel holds a submenu of the same id that is no extension's.
  auto plain = std::make_shared<PlainSubmenu>(QStringLiteral("status"));
  auto state = std::make_unique<ActionPanelState>();
  state->addSection()->addAction(plain);
  b.view->setActions(std::move(state));

  EXPECT_EQ(b.controller.depth(), 2);
  EXPECT_EQ(plain->builds, 0);
  EXPECT_EQ(describe(*b.pages[1]->state()), Strings{": Open*"});
}

} // namespace
