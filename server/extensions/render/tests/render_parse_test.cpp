// parseRenderPayload as a whole, and the list and grid models.
#include "server/extensions/render/tests/render_test_support.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <string>

using namespace render;
using rendertest::modelOf;
using rendertest::oneView;
using rendertest::parse;
using rendertest::rootOf;

namespace {

// Feeds whole payload texts to the parser and checks the views, their dirty flags, the list and
// grid models and the warning logged for a text that can't be read. Tests about the envelope call
// parse on a complete text and pick a model with modelOf; tests about a single root use rootOf,
// which wraps it as one dirty view. A LogCapture has to exist before the parse whose warnings it
// is to hold. The failure cases pair a label for the trace with a text and the error name that its
// warning must contain.
struct FailureCase {
  const char *name;
  std::string text;
  const char *error;
};

// A password value that must never reach the log.
constexpr const char *kSecret = "hunter2-secret";

TEST(ParseRenderPayload, AnUnreadablePayloadGivesNoViewsAndOneWarningWithoutItsText) {
  // The three texts fail at different depths: with nothing to read, between two views, and at a
  // root kind that matches no model. In the second, the blank after the comma is the only fault:
  // the reader wants the next brace directly after it, so payloads must come without whitespace
  // between tokens.
  const FailureCase cases[] = {
      {"empty text", "", "no_read_input"},
      {"blank between tokens",
       std::string(R"({"views":[{"dirty":true,"root":{"$t":"form","children":[{"$t":"password-field","id":"p","value":")") +
           kSecret + R"("}]}}, {"dirty":true}]})",
       "expected_brace"},
      {"unknown root", std::string(R"({"views":[{"root":{"$t":"table","secret":")") + kSecret + R"("}}]})",
       "no_matching_variant_type"},
  };
  for (const FailureCase &c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::LogCapture log;
    const ParsedRenderData data = parse(c.text);
    // A failure drops the whole payload. In the second case the first view is complete before the
    // error, and still it is not handed out.
    EXPECT_TRUE(data.views.empty());
    const auto warnings = log.texts(QtWarningMsg);
    // An assertion and not an expectation, because the lines below index the first warning.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(warnings[0].starts_with("parseRenderPayload: failed: \"")) << warnings[0];
    EXPECT_NE(warnings[0].find(c.error), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find(" at byte "), std::string::npos) << warnings[0];
    EXPECT_EQ(warnings[0].find(kSecret), std::string::npos) << warnings[0];
    // "views" opens both of the non-empty texts, so finding it in the warning would mean that
    // payload text had been quoted around the error position.
    EXPECT_EQ(warnings[0].find("views"), std::string::npos) << warnings[0];
  }
}

TEST(ParseRenderPayload, ViewsWithoutRootAndDirtyFlags) {
  // Captures both parses below, so the last check covers them together: a view without a root is
  // an ordinary result and logs nothing.
  testsupport::LogCapture log;
  EXPECT_TRUE(parse(R"({"views":[]})").views.empty());

  const ParsedRenderData data = parse(R"({"views":[{"dirty":false},{"dirty":true},{"root":{"$t":"list"}},)"
                                      R"({"dirty":false,"root":{"$t":"grid"}},{"root":null}]})");
  // A view without a root keeps its place as an InvalidModel, so an index in the payload is the
  // same index in the result. A null root counts as a missing one.
  ASSERT_EQ(data.views.size(), 5u);
  EXPECT_FALSE(data.views[0].dirty);
  EXPECT_EQ(modelOf<InvalidModel>(data, 0).message, QStringLiteral("Empty view root"));
  EXPECT_TRUE(data.views[1].dirty);
  EXPECT_EQ(modelOf<InvalidModel>(data, 1).message, QStringLiteral("Empty view root"));
  // Without "dirty" a view is dirty, and so is its list; a clean view's grid says so too.
  EXPECT_TRUE(data.views[2].dirty);
  EXPECT_TRUE(modelOf<ListModel>(data, 2).dirty);
  EXPECT_FALSE(data.views[3].dirty);
  EXPECT_FALSE(modelOf<GridModel>(data, 3).dirty);
  EXPECT_EQ(modelOf<InvalidModel>(data, 4).message, QStringLiteral("Empty view root"));
  EXPECT_TRUE(log.texts(QtWarningMsg).empty());
}

TEST(ParseRenderPayload, ViewsKeepTheirOrderAndKind) {
  // Each view has its own kind and its own text, so views that changed places would fail the test
  // on either.
  const ParsedRenderData data = parse(R"({"views":[{"root":{"$t":"list","navigationTitle":"L"}},)"
                                      R"({"root":{"$t":"form","navigationTitle":"F"}},)"
                                      R"({"root":{"$t":"detail","markdown":"D"}}]})");
  ASSERT_EQ(data.views.size(), 3u);
  EXPECT_EQ(modelOf<ListModel>(data, 0).navigationTitle, "L");
  EXPECT_EQ(modelOf<FormModel>(data, 1).navigationTitle, "F");
  EXPECT_EQ(modelOf<RootDetailModel>(data, 2).markdown, "D");
}

// The views list is reused per thread: nothing of one payload may show in the next.
TEST(ParseRenderPayload, ASecondCallOnTheSameThreadSeesNothingOfTheFirst) {
  const ParsedRenderData first =
      parse(R"({"views":[{"root":{"$t":"list","children":[{"$t":"list-item","id":"a","title":"A"}]}},)"
            R"({"root":{"$t":"detail","markdown":"first"}}]})");
  ASSERT_EQ(first.views.size(), 2u);

  // The second payload is smaller in both ways, one view after two and a bare list after a filled
  // one, so leftovers would show as an extra view or as item "a".
  const ParsedRenderData second = parse(R"({"views":[{"root":{"$t":"list"}}]})");
  ASSERT_EQ(second.views.size(), 1u);
  EXPECT_TRUE(modelOf<ListModel>(second).items.empty());

  // A failing call in between leaves nothing behind either.
  EXPECT_TRUE(parse(R"({"views":[{"root":{"$t":"list"}}] )").views.empty());
  // The call before this one breaks off after a complete list view. Exactly one view here means
  // that this list was not carried over.
  EXPECT_TRUE(parse(R"({"views":[{"dirty":false}]})").views.size() == 1u);

  // The first result is a value of its own: the later calls did not touch it.
  const auto &items = std::get<ListModel>(first.views[0].model).items;
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(std::get<ListItemViewModel>(items[0]).title, "A");
}

TEST(ListModel, FilteringRule) {
  struct Case {
    const char *props;
    bool filtering;
  };
  // An explicit "filtering" decides, and an object counts as on, even with keepSectionOrder false.
  // Without one, a search handler turns filtering off, since the extension then gets the search
  // text.
  const Case cases[] = {
      {"", true},
      {R"(,"onSearchTextChange":"h")", false},
      {R"(,"filtering":false)", false},
      {R"(,"filtering":true,"onSearchTextChange":"h")", true},
      {R"(,"filtering":{"keepSectionOrder":true})", true},
      {R"(,"filtering":{"keepSectionOrder":false},"onSearchTextChange":"h")", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.props);
    // List and grid run through the same table because both must follow the same rule.
    EXPECT_EQ(rootOf<ListModel>(std::string(R"({"$t":"list")") + c.props + "}").filtering, c.filtering);
    EXPECT_EQ(rootOf<GridModel>(std::string(R"({"$t":"grid")") + c.props + "}").filtering, c.filtering);
  }
}

TEST(ListModel, FallbackIdsCountEveryChild) {
  // A child without an id gets its position among all children of its parent, those that become no
  // item included. Here the action panel is 0, so the first item is "1", the section takes 2, the
  // next item is "3", and "x" keeps its own id.
  const ListModel list = rootOf<ListModel>(
      R"({"$t":"list","children":[{"$t":"action-panel"},{"$t":"list-item"},)"
      R"({"$t":"list-section","children":[{"$t":"list-item"},{"$t":"list-item","id":"own"},{"$t":"list-item"}]},)"
      R"({"$t":"list-item"},{"$t":"list-item","id":"x"}]})");
  ASSERT_EQ(list.items.size(), 4u);
  EXPECT_EQ(std::get<ListItemViewModel>(list.items[0]).id, "1");
  const auto &section = std::get<ListSectionModel>(list.items[1]);
  ASSERT_EQ(section.items.size(), 3u);
  // Counting starts again at 0 inside a section. The item with the id "own" still uses up position
  // 1, so the one after it is "2".
  EXPECT_EQ(section.items[0].id, "0");
  EXPECT_EQ(section.items[1].id, "own");
  EXPECT_EQ(section.items[2].id, "2");
  EXPECT_EQ(std::get<ListItemViewModel>(list.items[2]).id, "3");
  EXPECT_EQ(std::get<ListItemViewModel>(list.items[3]).id, "x");

  // The grid counts in the same way, with the dropdown as 0. Since sections count for themselves,
  // "1" occurs twice here, outside and inside the section: fallback ids are not unique across the
  // whole grid.
  const GridModel grid = rootOf<GridModel>(
      R"({"$t":"grid","children":[{"$t":"dropdown"},{"$t":"grid-item"},)"
      R"({"$t":"grid-section","children":[{"$t":"grid-item"},{"$t":"grid-item"}]},{"$t":"grid-item"}]})");
  ASSERT_EQ(grid.items.size(), 3u);
  EXPECT_EQ(std::get<GridItemViewModel>(grid.items[0]).id, "1");
  EXPECT_EQ(std::get<GridSectionModel>(grid.items[1]).items[1].id, "1");
  EXPECT_EQ(std::get<GridItemViewModel>(grid.items[2]).id, "3");
}

TEST(ListModel, TheLastChildOfAKindWins) {
  // Children that fill a single slot are sent twice at three levels: in the list, in its empty
  // view and in an item. At each level the later one replaces the earlier.
  const ListModel list = rootOf<ListModel>(
      R"({"$t":"list","children":[{"$t":"action-panel","title":"first"},{"$t":"empty-view","title":"e1"},)"
      R"({"$t":"dropdown","id":"d1"},{"$t":"action-panel","title":"second"},{"$t":"empty-view","title":"e2",)"
      R"("children":[{"$t":"action-panel","title":"p1"},{"$t":"action-panel","title":"p2"}]},{"$t":"dropdown","id":"d2"},)"
      R"({"$t":"list-item","children":[{"$t":"action-panel","title":"i1"},{"$t":"list-item-detail","markdown":"m1"},)"
      R"({"$t":"action-panel","title":"i2"},{"$t":"list-item-detail","markdown":"m2"}]}]})");
  ASSERT_TRUE(list.actions);
  EXPECT_EQ(list.actions->title, "second");
  ASSERT_TRUE(list.emptyView);
  EXPECT_EQ(list.emptyView->title, "e2");
  ASSERT_TRUE(list.emptyView->actions);
  EXPECT_EQ(list.emptyView->actions->title, "p2");
  ASSERT_TRUE(list.searchBarAccessory);
  EXPECT_EQ(std::get<DropdownModel>(*list.searchBarAccessory).id, "d2");
  // Of the seven children only the list item becomes a row; the panels, empty views and dropdowns
  // fill slots of the list itself.
  ASSERT_EQ(list.items.size(), 1u);
  const auto &item = std::get<ListItemViewModel>(list.items[0]);
  EXPECT_EQ(item.actions->title, "i2");
  EXPECT_EQ(item.detail->markdown, "m2");
}

TEST(ListModel, PlainFieldsAndPagination) {
  // The payload also carries selectedItemId, which no check here reads for a list; it must not
  // make the parse fail.
  const ListModel list = rootOf<ListModel>(
      R"({"$t":"list","isLoading":true,"throttle":true,"isShowingDetail":true,"navigationTitle":"N",)"
      R"("searchBarPlaceholder":"P","onSelectionChange":"s","searchText":{"value":"abc","eventCount":7},)"
      R"("paginationOnLoadMore":"more","paginationHasMore":true,"selectedItemId":"ignored"})");
  EXPECT_TRUE(list.isLoading);
  EXPECT_TRUE(list.throttle);
  EXPECT_TRUE(list.isShowingDetail);
  EXPECT_EQ(list.navigationTitle, "N");
  EXPECT_EQ(list.searchBarPlaceholder, "P");
  EXPECT_EQ(list.onSelectionChange, "s");
  ASSERT_TRUE(list.searchText);
  EXPECT_EQ(list.searchText->value, "abc");
  EXPECT_EQ(list.searchText->eventCount, 7u);
  ASSERT_TRUE(list.pagination);
  EXPECT_EQ(list.pagination->onLoadMore, "more");
  EXPECT_TRUE(list.pagination->hasMore);

  // The load-more handler decides whether there is pagination at all. hasMore without a handler
  // gives none, and a handler without hasMore gives pagination with nothing more to load.
  EXPECT_FALSE(rootOf<ListModel>(R"({"$t":"list","paginationHasMore":true})").pagination);
  const auto pagination = rootOf<GridModel>(R"({"$t":"grid","paginationOnLoadMore":"m"})").pagination;
  ASSERT_TRUE(pagination);
  EXPECT_FALSE(pagination->hasMore);
}

TEST(GridModel, LayoutSectionsAndItems) {
  // Cells are square unless the payload gives a ratio.
  EXPECT_EQ(rootOf<GridModel>(R"({"$t":"grid"})").aspectRatio, 1.0);
  const GridModel grid = rootOf<GridModel>(
      R"({"$t":"grid","aspectRatio":1.5,"columns":4,"inset":"large","fit":"fill","selectedItemId":"b","children":[)"
      R"({"$t":"grid-section","title":"S","subtitle":"s","columns":2,"fit":"stretch","children":[)"
      R"({"$t":"grid-item","id":"b","title":"B","subtitle":"b","content":{"color":{"raw":"red"},"value":"x.png"},)"
      R"("accessory":{"icon":"star"},"keywords":["k"],"tooltip":"outer"}]},)"
      R"({"$t":"grid-item","id":"c","content":{"value":"c.png","tooltip":"inner"}}]})");
  EXPECT_EQ(grid.aspectRatio, 1.5);
  EXPECT_EQ(grid.columns, 4);
  EXPECT_EQ(grid.inset, GridInset::Large);
  EXPECT_EQ(grid.fit, GridFit::Fill);
  EXPECT_EQ(grid.selectedItemId, "b");
  ASSERT_EQ(grid.items.size(), 2u);

  const auto &section = std::get<GridSectionModel>(grid.items[0]);
  EXPECT_EQ(section.title, "S");
  // A section's layout values are optional. What it does not send stays empty here instead of
  // being filled with the grid's 1.5 and large, so a section that sets nothing can be told from
  // one that repeats the grid's value.
  EXPECT_FALSE(section.aspectRatio);
  EXPECT_EQ(section.columns, 2);
  EXPECT_EQ(section.fit, GridFit::Stretch);
  EXPECT_FALSE(section.inset);
  ASSERT_EQ(section.items.size(), 1u);
  const GridItemViewModel &swatch = section.items[0];
  // A colour beside a value makes a swatch.
  ASSERT_TRUE(std::holds_alternative<ColorLike>(swatch.content));
  // The name "red" becomes a theme role, and the "x.png" next to the colour is not used as an
  // image.
  EXPECT_EQ(std::get<ThemeColorRole>(std::get<ColorLike>(swatch.content)), ThemeColorRole::AccentRed);
  // This tooltip comes from the item itself, while the second item's comes from inside its
  // content; both end up in the same field.
  EXPECT_EQ(swatch.tooltip, "outer");
  EXPECT_EQ(swatch.keywords, std::vector<std::string>{"k"});

  const auto &image = std::get<GridItemViewModel>(grid.items[1]);
  ASSERT_TRUE(std::holds_alternative<ImageLike>(image.content));
  const auto &description = std::get<ExtensionImageDescription>(std::get<ImageLike>(image.content));
  EXPECT_EQ(std::get<QString>(description.source), QStringLiteral("c.png"));
  EXPECT_EQ(image.tooltip, "inner");
}

TEST(ListModel, SearchBarDropdown) {
  const ListModel list = rootOf<ListModel>(
      R"({"$t":"list","children":[{"$t":"dropdown","tooltip":"T","onSearchTextChange":"h","storeValue":false,)"
      R"("children":[{"$t":"dropdown-item","title":"A","value":"a","icon":"star","keywords":["x"]},)"
      R"({"$t":"dropdown-section","title":"S","children":[{"$t":"dropdown-item","title":"B","value":"b"}]}]}]})");
  // The dropdown child is not among the list's items: it fills the accessory slot, a variant,
  // hence the std::get.
  const auto &dropdown = std::get<DropdownModel>(*list.searchBarAccessory);
  EXPECT_EQ(dropdown.tooltip, "T");
  // Unlike a view, a dropdown filters unless told otherwise, search handler or not.
  EXPECT_TRUE(dropdown.filtering);
  EXPECT_FALSE(dropdown.storeValue);
  ASSERT_EQ(dropdown.items.size(), 2u);
  const auto &item = std::get<DropdownItemModel>(dropdown.items[0]);
  EXPECT_EQ(item.value, "a");
  EXPECT_TRUE(item.icon);
  EXPECT_EQ(item.keywords, std::vector<std::string>{"x"});
  const auto &section = std::get<DropdownSectionModel>(dropdown.items[1]);
  // Sections hold their items directly, so no variant access is needed below this level.
  ASSERT_EQ(section.items.size(), 1u);
  EXPECT_EQ(section.items[0].title, "B");
}

} // namespace
