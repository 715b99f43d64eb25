// What extension actions send when they run, and the submenus: their "onOpen", their panel view and
// the filter text they hand to the extension.
#include "server/extensions/views/extension_action_panel_builder.h"
#include "server/extensions/views/extension_actions.h"
#include "server/extensions/views/tests/views_test_support.h"
#include "server/views/action_panel_model.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <memory>

using namespace viewstest;
using render::ActionModel;

namespace {

using Strings = std::vector<std::string>;

// Every case builds one action and runs it twice. The handler in onAction goes out first, then the
// one in onSubmit with the form's values as its argument. A form that fails, or a view without
// one, drops the second message but not the first.
TEST(ExtensionActionCallback, WhatEachRunSends) {
  struct Case {
    const char *name;
    std::string onAction;
    std::optional<std::string> onSubmit;
    FormValuesProvider form; // empty: a view without a form
    Strings sent;
    Strings critical;
  };
  // QJsonObject keeps its keys sorted, so "done" comes before "title" in the expected text
  // although it is written second here.
  const FormValuesProvider values = [] {
    return std::expected<QJsonObject, QString>(QJsonObject{{"title", "Hello"}, {"done", true}});
  };
  // This also serves the case without onSubmit. If the action read the form there, the error would
  // show up among the critical messages, which that case expects to be empty.
  const FormValuesProvider failing = [] {
    return std::expected<QJsonObject, QString>(std::unexpected(QStringLiteral("field \"due\" is invalid")));
  };
  const Case cases[] = {
      {"plain action", "h1", std::nullopt, {}, {"h1 []"}, {}},
      {"an empty handler id is sent too", "", std::nullopt, {}, {" []"}, {}},
      {"the form is not read without onSubmit", "h1", std::nullopt, failing, {"h1 []"}, {}},
      {"submit with the form's values", "h1", "h2", values, {"h1 []", R"(h2 [{"done":true,"title":"Hello"}])"}, {}},
      {"the form reports an error", "h1", "h2", failing, {"h1 []"},
       {R"(ExtensionAction: Failed to submit action: field "due" is invalid)"}},
      {"submit in a view without a form", "h1", "h2", {}, {"h1 []"}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ActionModel model = act("Run", c.onAction);
    model.onSubmit = c.onSubmit;
    SentHandlers handlers;
    const auto action = ExtensionActionPanelBuilder::createActionFromModel(model, handlers.sender(), c.form);
    ASSERT_NE(dynamic_cast<StaticAction *>(action.get()), nullptr);
    // The capture starts after the action is built, so the messages compared are those of the run
    // itself.
    testsupport::LogCapture log;
    action->execute(nullptr);
    EXPECT_EQ(handlers.sent, c.sent);
    EXPECT_EQ(log.texts(QtCriticalMsg), c.critical);
    // Every run sends again.
    handlers.sent.clear();
    action->execute(nullptr);
    EXPECT_EQ(handlers.sent, c.sent);
  }
}

// Without a stableId the action gets an id of its own, and with one it takes that as its id. Both
// actions are built with an empty sender and an empty form provider.
TEST(ExtensionActionCallback, TitleIconAndId) {
  ActionModel model = act("Copy", "h");
  const auto plain = ExtensionActionPanelBuilder::createActionFromModel(model, {}, {});
  EXPECT_EQ(plain->title(), "Copy");
  EXPECT_FALSE(plain->icon());
  const QString randomId = plain->id();
  EXPECT_FALSE(randomId.isEmpty());
  // Asking twice must give the same id. One made up afresh on each call would not let anything
  // find the action again.
  EXPECT_EQ(plain->id(), randomId);

  model.icon = ExtensionImageDescription{QStringLiteral("copy-clipboard"), {}, {}, {}};
  model.stableId = "copy";
  const auto full = ExtensionActionPanelBuilder::createActionFromModel(model, {}, {});
  EXPECT_EQ(full->icon(), ImageURL::fromImageLike(*model.icon));
  EXPECT_EQ(full->id(), "copy");
  // Without a sender a run is harmless.
  full->execute(nullptr);
}

// The submenu without a handler is opened first, while the record is still empty. The second check
// can then expect exactly one message, "open-1" with an empty argument list.
TEST(ExtensionSubmenu, OnOpenIsSentOnlyWhenSet) {
  auto with = submenu("Tags", {act("a")});
  with->onOpen = "open-1";
  const auto without = submenu("Tags", {act("a")});
  SentHandlers handlers;
  ExtensionActionPanelBuilder::createSubmenuAction(without, handlers.sender(), {})->opened(nullptr);
  EXPECT_TRUE(handlers.sent.empty());
  ExtensionActionPanelBuilder::createSubmenuAction(with, handlers.sender(), {})->opened(nullptr);
  EXPECT_EQ(handlers.sent, Strings{"open-1 []"});
}

// A submenu takes its title, icon and stableId from the model as a plain action does, and in
// addition reports that it is a submenu and that it refreshes an open panel.
TEST(ExtensionSubmenu, TheActionFromTheModel) {
  auto model = submenu("Priority", {act("High")}, "priority");
  model->icon = ExtensionImageDescription{QStringLiteral("flag"), {}, {}, {}};
  const auto action = ExtensionActionPanelBuilder::createSubmenuAction(model, {}, {});
  EXPECT_EQ(action->title(), "Priority");
  EXPECT_EQ(action->icon(), ImageURL::fromImageLike(*model->icon));
  EXPECT_EQ(action->id(), "priority");
  EXPECT_TRUE(action->isSubmenu());
  EXPECT_TRUE(action->refreshesOpenPanel());

  const auto bare = ExtensionActionPanelBuilder::createSubmenuAction(submenu("Bare", {}), {}, {});
  EXPECT_FALSE(bare->icon());
  EXPECT_TRUE(bare->shortcuts.isEmpty());
}

// The submenu's panel, built from a payload that is gone by the time the submenu opens: its
// actions still send to the extension.
TEST(ExtensionSubmenu, ItsPanelOutlivesTheRenderItCameFrom) {
  // Declared before the panel, so it is destroyed after it and is still there when an action in
  // the panel sends.
  SentHandlers handlers;
  std::unique_ptr<ActionPanelState> root;
  {
    // The parsed model lives only in this block. Whatever the submenu needs later has to be held
    // by the built panel, not by a reference into the model.
    const render::ActionPannelModel panel = parsePanel(
        R"({"$t":"action-panel","children":[{"$t":"action-panel-submenu","title":"Status","stableId":"status",)"
        R"("children":[{"$t":"action","title":"Open","onAction":"set-open"},)"
        R"({"$t":"action-panel-section","title":"Closed","children":)"
        R"([{"$t":"action","title":"Done","onAction":"set-done"}]}]}]})");
    root = ExtensionActionPanelBuilder::build(panel, handlers.sender(), 1, {});
  }
  auto *menu = dynamic_cast<ExtensionSubmenuAction *>(root->sections()[0]->actions()[0].get());
  ASSERT_NE(menu, nullptr);

  // The view is created as a child of this object, which deletes it at the end of the test.
  // Declared after the panel, it goes before the panel does.
  QObject parent;
  auto *view = menu->createView(nullptr, &parent);
  auto *list = qobject_cast<ExtensionActionListView *>(view);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->parent(), &parent);
  EXPECT_EQ(list->title(), "Status");
  EXPECT_EQ(list->stateId(), "status");
  // The loose action "Open" lands in an untitled section ahead of "Closed", so "Done" is at
  // section 1, action 0 for the run below.
  EXPECT_EQ(describe(*list->state()), (Strings{": Open*", "Closed: Done"}));
  list->state()->sections()[1]->actions()[0]->execute(nullptr);
  EXPECT_EQ(handlers.sent, Strings{"set-done []"});
}

TEST(ExtensionSubmenu, FilterTextGoesToTheExtensionOnlyWhenItAsks) {
  auto searching = submenu("Labels", {act("bug"), act("feature"), act("question")});
  searching->onSearchTextChange = "search-labels";
  const auto local = submenu("Labels", {act("bug"), act("feature"), act("question")});

  SentHandlers handlers;
  QObject parent;
  // The test keeps no hold on the action, so the view goes on working after the statement that
  // made it.
  auto *asks = qobject_cast<ExtensionActionListView *>(
      ExtensionActionPanelBuilder::createSubmenuAction(searching, handlers.sender(), {})->createView(nullptr, &parent));
  ASSERT_NE(asks, nullptr);
  EXPECT_EQ(asks->searchHandlerId(), "search-labels");
  asks->model()->setFilter("fe");
  asks->model()->setFilter("fe"); // unchanged: not sent again
  asks->model()->setFilter("");
  // Three filter calls make two messages: the repeated "fe" is dropped, while clearing the filter
  // is a change and is sent as an empty string.
  EXPECT_EQ(handlers.sent, (Strings{R"(search-labels ["fe"])", R"(search-labels [""])"}));

  // Both views report to the same record, so it is emptied before the second one is tried.
  handlers.sent.clear();
  auto *keeps = qobject_cast<ExtensionActionListView *>(
      ExtensionActionPanelBuilder::createSubmenuAction(local, handlers.sender(), {})->createView(nullptr, &parent));
  ASSERT_NE(keeps, nullptr);
  keeps->model()->setFilter("feat");
  EXPECT_TRUE(handlers.sent.empty());
  // Filtered here instead.
  ASSERT_EQ(keeps->model()->rowCount(), 1);
  EXPECT_EQ(keeps->model()->data(keeps->model()->index(0), 258).toString(), "feature");
}

} // namespace
