// Action panels: entries, sections, submenus and actions with their quicklinks.
#include "server/extensions/render/tests/render_test_support.h"

#include <QJsonObject>

#include <gtest/gtest.h>

#include <string>

using namespace render;
using rendertest::firstAction;
using rendertest::listWithAction;
using rendertest::panel;
using rendertest::rootOf;

namespace {

// Reads a panel with these children through a detail root, the shortest way to a panel. `children`
// is the inside of a JSON array, without its brackets. The model is returned by value, as the
// detail it belongs to ends here.
ActionPannelModel panelOf(const std::string &children) {
  const RootDetailModel detail =
      rootOf<RootDetailModel>(std::string(R"({"$t":"detail","children":[)") + panel(children) + "]}");
  // A missing panel must not be dereferenced. The failure is recorded and an empty panel returned,
  // because a function with a result cannot use ASSERT.
  if (!detail.actions) {
    ADD_FAILURE() << "no panel";
    return {};
  }
  return *detail.actions;
}

// "action", "section" or "submenu" per entry.
template <class Entries>
std::vector<std::string> kindsOf(const Entries &entries) {
  // Each entry becomes its kind and title, such as "action:a", so one comparison checks kind,
  // order and title together.
  std::vector<std::string> kinds;
  for (const auto &entry : entries) {
    std::visit(
        [&](const auto &value) {
          using T = std::decay_t<decltype(value)>;
          // The branches must be chosen at compile time: an action is held by value and the other
          // two through pointers, so `value.title` and `value->title` do not both compile for one
          // type. The last branch takes whatever is left, so a further kind of entry would need a
          // branch before it.
          if constexpr (std::is_same_v<T, ActionModel>)
            kinds.push_back("action:" + value.title);
          else if constexpr (std::is_same_v<T, ActionPannelSectionPtr>)
            kinds.push_back("section:" + value->title);
          else
            kinds.push_back("submenu:" + value->title);
        },
        entry);
  }
  return kinds;
}

TEST(ActionPannelModel, EntriesKeepTheirKindAndOrder) {
  const ActionPannelModel model = panelOf(
      R"({"$t":"action","title":"a"},{"$t":"action-panel-section","title":"s"},)"
      R"({"$t":"action-panel-submenu","title":"m","children":[{"$t":"action-panel-submenu","title":"m2"},)"
      R"({"$t":"action","title":"a2"},{"$t":"action-panel-section","title":"s2"},null]})");
  EXPECT_EQ(kindsOf(model.children), (std::vector<std::string>{"action:a", "section:s", "submenu:m"}));
  const auto &submenu = std::get<ActionPannelSubmenuPtr>(model.children[2]);
  // Four children went in and three come out: the null leaves no entry and no gap, and a submenu
  // may hold another submenu.
  EXPECT_EQ(kindsOf(submenu->children), (std::vector<std::string>{"submenu:m2", "action:a2", "section:s2"}));
}

TEST(ActionPannelModel, ASectionInsideASectionIsDroppedWithItsActions) {
  const ActionPannelModel model = panelOf(
      R"({"$t":"action-panel-section","title":"outer","children":[{"$t":"action","title":"kept"},null,)"
      R"({"$t":"action-panel-section","title":"inner","children":[{"$t":"action","title":"x"},{"$t":"action","title":"y"}]},)"
      R"({"$t":"action-panel-submenu","title":"sub"}]})");
  // Fatal, because the next line takes the first entry.
  ASSERT_EQ(model.children.size(), 1u);
  const auto &section = std::get<ActionPannelSectionPtr>(model.children[0]);
  // Of the four children the null and the inner section are gone. Its actions x and y are not
  // moved up into the outer section, and the submenu after it is still read.
  EXPECT_EQ(kindsOf(section->children), (std::vector<std::string>{"action:kept", "submenu:sub"}));
}

TEST(ActionPannelModel, PanelAndSubmenuFields) {
  // Written out in full, since `panelOf` takes children only and this test needs a title and a
  // stable id on the panel itself.
  const RootDetailModel detail = rootOf<RootDetailModel>(
      R"({"$t":"detail","children":[{"$t":"action-panel","title":"P","stableId":"p1","children":[)"
      R"({"$t":"action-panel-submenu","title":"plain"},)"
      R"({"$t":"action-panel-submenu","title":"full","icon":"star","shortcut":"Copy","autoFocus":true,)"
      R"("filtering":{"keepSectionOrder":true},"isLoading":true,"throttle":false,"onOpen":"o","onSearchTextChange":"s",)"
      R"("stableId":"m1"}]}]})");
  ASSERT_TRUE(detail.actions);
  EXPECT_EQ(detail.actions->title, "P");
  EXPECT_EQ(detail.actions->stableId, "p1");
  ASSERT_EQ(detail.actions->children.size(), 2u);

  // Unlike a view's, a submenu's filtering stays as the payload gave it: here, absent.
  const auto &plain = *std::get<ActionPannelSubmenuPtr>(detail.actions->children[0]);
  EXPECT_FALSE(plain.filtering);
  EXPECT_FALSE(plain.icon);
  EXPECT_FALSE(plain.shortcut);
  EXPECT_FALSE(plain.autoFocus);
  // An absent handler reads as an empty text here.
  EXPECT_TRUE(plain.onOpen.empty());

  const auto &full = *std::get<ActionPannelSubmenuPtr>(detail.actions->children[1]);
  ASSERT_TRUE(full.filtering);
  // `std::get` throws if the filtering was read as another alternative, so this also checks that
  // the object form was kept.
  EXPECT_TRUE(std::get<FilteringObject>(*full.filtering).keepSectionOrder);
  EXPECT_TRUE(full.icon);
  // An unusable shortcut is still attached, as an invalid one.
  ASSERT_TRUE(full.shortcut);
  EXPECT_FALSE(full.shortcut->valid);
  EXPECT_EQ(full.autoFocus, true);
  EXPECT_EQ(full.isLoading, true);
  EXPECT_EQ(full.throttle, false);
  EXPECT_EQ(full.onOpen, "o");
  EXPECT_EQ(full.onSearchTextChange, "s");
  EXPECT_EQ(full.stableId, "m1");
}

TEST(ActionModel, Fields) {
  const ActionModel plain = firstAction(rootOf<ListModel>(listWithAction("")));
  // An action that names no type is a callback.
  EXPECT_EQ(plain.type, "callback");
  EXPECT_TRUE(plain.onAction.empty());
  // Unlike `onAction`, which is empty when absent, `onSubmit` is an optional, so a missing handler
  // can be told from an empty one.
  EXPECT_FALSE(plain.onSubmit);
  EXPECT_FALSE(plain.icon);
  EXPECT_FALSE(plain.shortcut);
  EXPECT_TRUE(plain.quicklink.isEmpty());
  EXPECT_FALSE(plain.stableId);
  EXPECT_TRUE(plain.style.empty());

  const ActionModel full = firstAction(rootOf<ListModel>(listWithAction(
      R"("onAction":"a","onSubmit":"s","icon":{"source":"x.png"},"shortcut":{"key":"k"},"type":"create-quicklink",)"
      R"("stableId":"id","style":"destructive")")));
  // The title is not among the keys given above; `listWithAction` supplies it.
  EXPECT_EQ(full.title, "A");
  EXPECT_EQ(full.onAction, "a");
  EXPECT_EQ(full.onSubmit, "s");
  EXPECT_TRUE(full.icon);
  ASSERT_TRUE(full.shortcut);
  // The lower-case "k" of the payload gives the Qt key, which has one code for both cases.
  EXPECT_EQ(full.shortcut->key, Qt::Key_K);
  EXPECT_EQ(full.type, "create-quicklink");
  EXPECT_EQ(full.stableId, "id");
  EXPECT_EQ(full.style, "destructive");
}

// A quicklink that is an object is kept as one; any other value, or an object a JSON parser would
// not take, leaves none, and the action reads on after it.
TEST(ActionModel, Quicklink) {
  // `value` is pasted unquoted after the key, so a text has to bring its own quotes. An empty
  // `expected` stands for no quicklink, which makes `{}` and a refused value look the same.
  struct Case {
    const char *value;
    QJsonObject expected;
  };
  const QJsonObject linkAndName{{"link", QStringLiteral("https://x/{q}")}, {"name", QStringLiteral("X")}};
  // Every bracket is closed, yet 300 nested arrays are expected to leave no quicklink. It must be
  // a named string that outlives `cases`, which keeps only a pointer to its characters.
  const std::string deep = std::string(R"({"link":"l","n":)") + std::string(300, '[') + std::string(300, ']') + "}";
  const Case cases[] = {
      {R"({"link":"https://x/{q}","name":"X"})", linkAndName},
      {"null", {}},
      {R"("a text")", {}},
      {R"([1,2])", {}},
      {"{}", {}},
      // Texts and keys decoded; a repeated key keeps its last value.
      {R"({"li\u006ek":"https:\/\/x\/{q}","name":"\u0058"})", linkAndName},
      {R"({"link":"l","link":"https://x/{q}","name":"X"})", linkAndName},
      {R"({"link":"https://x/{q}","link":5,"name":"X"})", QJsonObject{{"link", 5}, {"name", QStringLiteral("X")}}},
      // Faulty objects: walked over, as a parser would have given none.
      {R"({"link":"https://x/{q}",})", {}},
      {R"({"link":"https://x/{q}" })", {}},
      {R"({"link":"https://x/{q}","name":"\x"})", {}},
      {R"({"link":"a""name":"X"})", {}},
      {R"({"link":"https://x/{q}","x":tru})", {}},
      {deep.c_str(), {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value);
    // The stable id comes after the quicklink on purpose: it is found only if the reader stopped
    // exactly at the end of the value, also when that value was faulty or deep.
    const ActionModel action = firstAction(
        rootOf<ListModel>(listWithAction(std::string(R"("quicklink":)") + c.value + R"(,"stableId":"after")")));
    EXPECT_EQ(action.quicklink, c.expected);
    EXPECT_EQ(action.stableId, "after");
  }
}

} // namespace
