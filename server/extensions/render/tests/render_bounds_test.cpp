// The bounds of what one extension may hand in per text and per render: checked before a payload
// is queued, as the writer spells it, and counted by the reader as it builds, however it is
// spelled. Each as a table of payloads just within and just past it, with texts whose escapes or
// contents look like the syntax the check walks over, and nodes whose kind no plain "$t" tells.
#include "server/extensions/render/parse_render_payload.h"
#include "server/extensions/render/render_bounds.h"
#include "server/extensions/render/tests/payload_test_support.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace renderboundstest {
namespace {

using namespace payloadtest;

std::string repeated(std::string_view part, std::size_t times) {
  std::string text;
  text.reserve(part.size() * times);
  for (std::size_t i = 0; i < times; ++i)
    text += part;
  return text;
}

// `count` copies of `node`, comma-separated.
std::string nodes(std::string_view node, std::size_t count) {
  std::string text;
  text.reserve((node.size() + 1) * count);
  for (std::size_t i = 0; i < count; ++i) {
    if (i)
      text += ',';
    text += node;
  }
  return text;
}

std::string listOf(std::size_t items, std::string_view title = "t") {
  return withRoot(R"({"$t":"list","children":[)" +
                  nodes(R"({"$t":"list-item","title":")" + std::string(title) + R"("})", items) + "]}");
}

std::string gridOf(std::size_t items) {
  return withRoot(R"({"$t":"grid","children":[)" + nodes(R"({"$t":"grid-item","title":"t"})", items) + "]}");
}

std::string formOf(std::size_t fields) {
  std::string children;
  for (std::size_t i = 0; i < fields; ++i)
    children += std::string(i ? "," : "") + R"({"$t":"text-field","id":"f)" + std::to_string(i) + R"("})";
  return withRoot(R"({"$t":"form","children":[)" + children + "]}");
}

// A root of kind `tag` with these children.
std::string rootWith(std::string_view tag, std::string_view children) {
  return withRoot(R"({"$t":")" + std::string(tag) + R"(","children":[)" + std::string(children) + "]}");
}

std::string detailOf(const std::string &markdown) {
  return withRoot(R"({"$t":"detail","markdown":")" + markdown + R"("})");
}

// "ok" or the error the extension is answered with as the render arrives.
std::string verdict(std::string_view payload, const render::RenderLimits &limits = {}) {
  const auto checked = render::checkRenderBounds(payload, limits);
  return checked ? std::string("ok") : checked.error();
}

const std::string kTextTooLong = "Text too long: at most 1048576 bytes may stand in one text";
const std::string kTooManyNodes = "Too many nodes: at most 100000 may stand in one render";
const std::string kTooManyRows =
    "Too many form rows: at most 256 fields, descriptions and separators may stand in one render";

// Small bounds for the tables of spellings, so that a payload just past one stays small. The real
// bounds run the same code with other numbers; each is met at its edge in the first test.
constexpr render::RenderLimits kSmall{.textBytes = 64, .nodes = 40, .formRows = 8};
const std::string kSmallTextTooLong = render::boundError(render::Bound::Text, kSmall);
const std::string kSmallTooManyNodes = render::boundError(render::Bound::Nodes, kSmall);
const std::string kSmallTooManyRows = render::boundError(render::Bound::FormRows, kSmall);

// Who refuses a payload: the check as the render arrives (and the reader alike, as both count the
// writer's spelling the same), or only the reader, which sees what the spelling hides from the
// check; "none" for a payload within every bound.
enum class By { Check, Reader, None };

struct BoundRow {
  const char *name;
  std::string payload;
  std::string expected; // the error, or "ok"
  By by;
};

void expectRefusals(std::span<const BoundRow> rows, const render::RenderLimits &limits) {
  for (const BoundRow &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(verdict(row.payload, limits), row.by == By::Check ? row.expected : "ok");
    EXPECT_EQ(outcomeOf(row.payload, limits), row.expected);
  }
}

// `count` texts made by `text(i)`, each quoted, comma-separated.
std::string texts(std::size_t count, const std::function<std::string(std::size_t)> &text) {
  std::string list;
  for (std::size_t i = 0; i < count; ++i)
    list += std::string(i ? "," : "") + '"' + text(i) + '"';
  return list;
}

// One list item with these keywords.
std::string itemWithKeywords(std::string_view keywords) {
  return rootWith("list", R"({"$t":"list-item","title":"t","keywords":[)" + std::string(keywords) + "]}");
}

// List items of one-letter keywords, as many to an item as one may carry, `count` in all.
std::string itemsWithKeywords(std::size_t count, std::size_t perItem = render::kMaxKeywords) {
  std::string items;
  for (std::size_t given = 0; given < count;) {
    const std::size_t here = std::min(perItem, count - given);
    items += std::string(given ? "," : "") + R"({"$t":"list-item","title":"t","keywords":[)" +
             nodes(R"("k")", here) + "]}";
    given += here;
  }
  return rootWith("list", items);
}

// An item of kind `tag` that offers `count` URLs to drag, after the other drag content `before`.
std::string dragging(std::size_t count, std::string_view tag = "list-item", std::string_view before = "") {
  return R"({"$t":")" + std::string(tag) + R"(","dragContent":{)" + std::string(before) + R"("urls":[)" +
         texts(count, [](std::size_t i) { return "file:///tmp/f" + std::to_string(i); }) + "]}}";
}

// A detail whose metadata has these children.
std::string metadataOf(std::string_view rows) {
  return rootWith("detail", R"({"$t":"metadata","children":[)" + std::string(rows) + "]}");
}

// A detail whose metadata has one tag list with these children.
std::string tagsOf(std::string_view tags) {
  return metadataOf(R"({"$t":"tag-list","title":"Tags","children":[)" + std::string(tags) + "]}");
}

// A detail of `lists` tag lists as long as one may be, and `after` them.
std::string fullTagLists(std::size_t lists, std::string_view after = "") {
  const std::string list = R"({"$t":"tag-list","title":"Tags","children":[)" + nodes(R"({"text":"t"})", render::kMaxTags) + "]}";
  return metadataOf(nodes(list, lists) + std::string(after));
}

// The bounds as the launcher applies them, each at its edge.
TEST(RenderBounds, TheRealBoundsAtTheirEdges) {
  const std::size_t maxText = render::kMaxTextBytes;
  const std::size_t mostChildren = render::kMaxNodes - 1; // of one list: the view and its list are one
  const auto keyword = [](std::size_t) { return std::string("k"); };
  const auto longKeyword = [](std::size_t) { return std::string(render::kMaxKeywordBytes / 4, 'k'); };
  const std::string label = R"({"$t":"metadata-label","title":"t","text":"v"})";
  const std::string tag = R"({"text":"t"})";
  const std::string tooManyKeywords = render::boundError(render::Bound::Keywords);
  const BoundRow rows[] = {
      {"a detail of the longest text", detailOf(std::string(maxText, 'a')), "ok", By::None},
      {"a detail one byte longer", detailOf(std::string(maxText + 1, 'a')), kTextTooLong, By::Check},
      {"many long texts within the bound", listOf(12, std::string(maxText, 'y')), "ok", By::None},
      // The text is measured, not its escaping.
      {"600 KB of escaped quotes", detailOf(repeated(R"(\")", 600 * 1024)), "ok", By::None},
      {"one escaped quote more than the longest text", detailOf(repeated(R"(\")", maxText + 1)), kTextTooLong,
       By::Check},
      {"the most nodes", listOf(mostChildren), "ok", By::None},
      {"one node more", listOf(mostChildren + 1), kTooManyNodes, By::Check},
      {"the most grid items", gridOf(mostChildren), "ok", By::None},
      {"one grid item more", gridOf(mostChildren + 1), kTooManyNodes, By::Check},
      {"one untagged node more", rootWith("list", nodes("{}", mostChildren + 1)), kTooManyNodes, By::Reader},
      {"the most form fields", formOf(render::kMaxFormRows), "ok", By::None},
      {"one form field more", formOf(render::kMaxFormRows + 1), kTooManyRows, By::Check},
      {"one untagged form field more", rootWith("form", nodes(R"({"id":"f"})", render::kMaxFormRows + 1)),
       kTooManyRows, By::Reader},
      {"the most keywords", itemWithKeywords(texts(render::kMaxKeywords, keyword)), "ok", By::None},
      {"one keyword more", itemWithKeywords(texts(render::kMaxKeywords + 1, keyword)), tooManyKeywords, By::Reader},
      {"keywords of the most bytes", itemWithKeywords(texts(4, longKeyword)), "ok", By::None},
      {"keywords of one byte more", itemWithKeywords(texts(4, longKeyword) + R"(,"k")"),
       render::boundError(render::Bound::KeywordBytes), By::Reader},
      {"the most keywords of one render", itemsWithKeywords(render::kMaxRenderKeywords), "ok", By::None},
      {"one keyword more in one render", itemsWithKeywords(render::kMaxRenderKeywords + 1),
       render::boundError(render::Bound::RenderKeywords), By::Reader},
      {"the most URLs to drag", rootWith("list", dragging(render::kMaxDragUrls)), "ok", By::None},
      {"one URL to drag more", rootWith("list", dragging(render::kMaxDragUrls + 1)),
       render::boundError(render::Bound::DragUrls), By::Reader},
      {"the most metadata rows", metadataOf(nodes(label, render::kMaxMetadataRows)), "ok", By::None},
      {"one metadata row more", metadataOf(nodes(label, render::kMaxMetadataRows + 1)),
       render::boundError(render::Bound::MetadataRows), By::Reader},
      {"the most tags", tagsOf(nodes(tag, render::kMaxTags)), "ok", By::None},
      {"one tag more", tagsOf(nodes(tag, render::kMaxTags + 1)), render::boundError(render::Bound::Tags),
       By::Reader},
      {"the most tags of one render", fullTagLists(render::kMaxRenderTags / render::kMaxTags), "ok", By::None},
      {"one tag more in one render", fullTagLists(render::kMaxRenderTags / render::kMaxTags, R"(,{"$t":"tag-list","children":[{"text":"t"}]})"),
       render::boundError(render::Bound::RenderTags), By::Reader},
  };
  expectRefusals(rows, {});
  // Accessories past what a row shows are let go.
  const Read read = readText(rootWith(
      "list", R"({"$t":"list-item","accessories":[)" + nodes(R"({"text":"a"})", render::kMaxAccessories + 1) + "]}"));
  const auto *item = firstEntry<render::ListItemViewModel>(rootAs<render::ListModel>(read).items);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->accessories.size(), render::kMaxAccessories);
  // The last text of a payload cut short is still measured.
  EXPECT_EQ(verdict(R"({"views":[{"root":{"$t":"detail","markdown":")" + std::string(maxText + 1, 'z')), kTextTooLong);
}

TEST(RenderBounds, TextsAtAndPastTheirBound) {
  const std::size_t maxText = kSmall.textBytes;
  const BoundRow rows[] = {
      {"a detail of the longest text", detailOf(std::string(maxText, 'a')), "ok", By::None},
      {"a detail one byte longer", detailOf(std::string(maxText + 1, 'a')), kSmallTextTooLong, By::Check},
      {"a list title past the bound", listOf(1, std::string(maxText + 1, 'x')), kSmallTextTooLong, By::Check},
      {"a keyword past the bound", withRoot(R"({"$t":"list","children":[{"$t":"list-item","keywords":["k",")" +
                                            std::string(maxText + 1, 'k') + R"("]}]})"),
       kSmallTextTooLong, By::Check},
      // The text is measured, not its escaping: escaped quotes and backslashes count one byte each
      // and do not end the text early, \u escapes their UTF-8 bytes (a surrogate pair four).
      {"escaped quotes longer than the bound as written", detailOf(repeated(R"(\")", maxText * 3 / 4)), "ok",
       By::None},
      {"the longest text of escaped quotes", detailOf(repeated(R"(\")", maxText)), "ok", By::None},
      {"one escaped quote more", detailOf(repeated(R"(\")", maxText + 1)), kSmallTextTooLong, By::Check},
      {"one escaped backslash more", detailOf(repeated(R"(\\)", maxText + 1)), kSmallTextTooLong, By::Check},
      {"the longest text of two-byte escapes", detailOf(repeated(R"(\u00e9)", maxText / 2)), "ok", By::None},
      {"one two-byte escape more", detailOf(repeated(R"(\u00e9)", maxText / 2 + 1)), kSmallTextTooLong, By::Check},
      {"the longest text of three-byte escapes", detailOf(repeated(R"(\u20ac)", maxText / 3) + "a"), "ok", By::None},
      {"the longest text of surrogate pairs", detailOf(repeated(R"(\ud83d\ude00)", maxText / 4)), "ok", By::None},
      {"one surrogate pair more", detailOf(repeated(R"(\ud83d\ude00)", maxText / 4 + 1)), kSmallTextTooLong,
       By::Check},
      // A quote inside a skipped word is no quote to the reader, which walks the word to the next
      // comma: what follows is text to the check and syntax to the reader, and the long markdown
      // is none of the check's texts.
      {"a text behind a quote in a skipped word",
       withRoot(R"({"$t":"detail","x":a","markdown":")" + std::string(maxText + 1, 'q') + R"("})"), kSmallTextTooLong,
       By::Reader},
      // A quicklink's texts are texts like any other.
      {"a quicklink's link past the bound",
       withRoot(R"({"$t":"detail","children":[{"$t":"action-panel","children":[{"$t":"action","quicklink":{"link":")" +
                std::string(maxText + 1, 'q') + R"("}}]}]})"),
       kSmallTextTooLong, By::Check},
      {"a quicklink's name past the bound behind a quote in a skipped word",
       withRoot(R"({"$t":"detail","x":a","children":[{"$t":"action-panel","children":[{"$t":"action",)"
                R"("quicklink":{"link":"l","name":")" +
                std::string(maxText + 1, 'q') + R"("}}]}]})"),
       kSmallTextTooLong, By::Reader},
      {"a free-form text behind a quote in a skipped word",
       withRoot(R"({"$t":"form","x":a","children":[{"$t":"text-field","id":"v","defaultValue":{"k":")" +
                std::string(maxText + 1, 'q') + R"("}}]})"),
       kSmallTextTooLong, By::Reader},
  };
  expectRefusals(rows, kSmall);
}

// Every node the reader builds counts, whatever tells its kind; a view and its root count as one.
TEST(RenderBounds, NodesAtAndPastTheirBoundHoweverTheyAreSpelled) {
  const std::size_t most = kSmall.nodes - 1; // children of the list of one view
  const std::string &tooMany = kSmallTooManyNodes;
  const auto list = [](std::string_view children) { return rootWith("list", children); };
  const auto grid = [](std::string_view children) { return rootWith("grid", children); };
  const BoundRow rows[] = {
      {"the most nodes, tagged", listOf(most), "ok", By::None},
      {"one tagged node more", listOf(most + 1), tooMany, By::Check},
      // "$t" as a text, not a key, is no tag.
      {"tags spelled in texts", listOf(most, R"(\"$t\":\"x\")"), "ok", By::None},
      {"the most nodes, untagged", list(nodes(R"({"id":"i"})", most)), "ok", By::None},
      {"one untagged node more", list(nodes(R"({"id":"i"})", most + 1)), tooMany, By::Reader},
      {"empty objects", list(nodes("{}", most + 1)), tooMany, By::Reader},
      // Keys are compared as they stand between their quotes: an escaped "$t" is no tag to the
      // reader either, which takes the node as untagged.
      {"the tag under an escaped key", list(nodes(R"({"\u0024t":"list-item","title":"t"})", most + 1)), tooMany,
       By::Reader},
      {"the tag under a key escaped otherwise", list(nodes(R"({"$\u0074":"list-item","id":"i"})", most + 1)),
       tooMany, By::Reader},
      {"the tag under a key escaped throughout", list(nodes(R"({"\u0024\u0074":"list-item"})", most + 1)), tooMany,
       By::Reader},
      // A section's children are read as items whatever their "$t" says.
      {"items of a section without tags",
       list(R"({"$t":"list-section","title":"S","children":[)" + nodes(R"({"title":"t"})", most) + "]}"), tooMany,
       By::Reader},
      {"grid items without tags", grid(nodes(R"({"id":"g"})", most + 1)), tooMany, By::Reader},
      {"grid items of a section without tags",
       grid(R"({"$t":"grid-section","children":[)" + nodes(R"({"title":"t"})", most) + "]}"), tooMany, By::Reader},
      {"dropdown items of a section without tags",
       list(R"({"$t":"dropdown","children":[{"$t":"dropdown-section","children":[)" +
            nodes(R"({"title":"t","value":"v"})", most - 1) + "]}]}"),
       tooMany, By::Reader},
      {"tags of a tag list without tags",
       withRoot(R"({"$t":"detail","children":[{"$t":"metadata","children":[{"$t":"tag-list","children":[)" +
                nodes(R"({"text":"t"})", most - 1) + "]}]}]}"),
       tooMany, By::Reader},
      // The check loses its place behind the quote; the reader does not.
      {"tagged nodes behind a quote in a skipped word",
       withRoot(R"({"$t":"list","x":a","children":[)" + nodes(R"({"$t":"list-item","title":"t"})", most + 1) + "]}"),
       tooMany, By::Reader},
      // A view is a model of its own, with a root or without.
      {"the most views", R"({"views":[)" + nodes("{}", kSmall.nodes) + "]}", "ok", By::None},
      {"one view more", R"({"views":[)" + nodes("{}", kSmall.nodes + 1) + "]}", tooMany, By::Check},
      {"the most views with roots", R"({"views":[)" + nodes(R"({"root":{"$t":"list"}})", kSmall.nodes) + "]}", "ok",
       By::None},
      {"one view with a root more", R"({"views":[)" + nodes(R"({"root":{"$t":"list"}})", kSmall.nodes + 1) + "]}",
       tooMany, By::Check},
      {"the most views with untagged roots", R"({"views":[)" + nodes(R"({"root":{}})", kSmall.nodes) + "]}", "ok",
       By::None},
  };
  expectRefusals(rows, kSmall);
}

// Every row of a form counts, field or not, however its kind is told; what stands beside the rows
// does not.
TEST(RenderBounds, FormRowsAtAndPastTheirBoundHoweverTheyAreSpelled) {
  const std::size_t most = kSmall.formRows;
  const std::string &tooMany = kSmallTooManyRows;
  const auto form = [](std::string_view children) { return rootWith("form", children); };
  const std::string beside =
      R"({"$t":"link-accessory","text":"Docs","target":"https://example.org"},{"$t":"action-panel","children":[]})";
  const BoundRow rows[] = {
      {"the most fields", formOf(most), "ok", By::None},
      {"one field more", formOf(most + 1), tooMany, By::Check},
      {"the most fields and what stands beside them",
       form(nodes(R"({"$t":"text-field","id":"f"})", most) + "," + beside), "ok", By::None},
      {"one separator more", form(nodes(R"({"$t":"text-field","id":"f"})", most) + R"(,{"$t":"separator"})"),
       tooMany, By::Check},
      {"descriptions", form(nodes(R"({"$t":"form-description","text":"d"})", most + 1)), tooMany, By::Check},
      {"tag pickers", form(nodes(R"({"$t":"tag-picker-field","id":"p"})", most + 1)), tooMany, By::Check},
      {"the most fields, untagged", form(nodes(R"({"id":"f"})", most)), "ok", By::None},
      {"one untagged field more", form(nodes(R"({"id":"f"})", most + 1)), tooMany, By::Reader},
      {"untagged separators", form(nodes("{}", most + 1)), tooMany, By::Reader},
      {"untagged descriptions", form(nodes(R"({"text":"d"})", most + 1)), tooMany, By::Reader},
      {"fields under an escaped key", form(nodes(R"({"\u0024t":"text-field","id":"f"})", most + 1)), tooMany,
       By::Reader},
      // The rows of all views of one render together.
      {"two forms past the bound together",
       R"({"views":[{"root":{"$t":"form","children":[)" + nodes(R"({"id":"f"})", most / 2 + 1) +
           R"(]}},{"root":{"$t":"form","children":[)" + nodes(R"({"id":"f"})", most / 2) + "]}}]}",
       tooMany, By::Reader},
  };
  expectRefusals(rows, kSmall);
}

// Small bounds of what one item carries and what a detail lays out at once, for the tables below.
constexpr render::RenderLimits kSmallItems{.textBytes = 64,
                                           .nodes = 40,
                                           .formRows = 8,
                                           .accessories = 4,
                                           .keywords = 4,
                                           .keywordBytes = 16,
                                           .renderKeywords = 10,
                                           .dragUrls = 3,
                                           .metadataRows = 4,
                                           .tags = 4,
                                           .renderTags = 10};

// Keywords, metadata rows and tags past their bounds are refused by the reader, which counts them
// whatever kind of item or position holds them; the check as the render arrives does not count
// them.
TEST(RenderBounds, WhatOneItemCarriesAtAndPastItsBound) {
  const std::string tooManyKeywords = render::boundError(render::Bound::Keywords, kSmallItems);
  const std::string keywordsTooLong = render::boundError(render::Bound::KeywordBytes, kSmallItems);
  const std::string keywordsInRender = render::boundError(render::Bound::RenderKeywords, kSmallItems);
  const std::string tooManyUrls = render::boundError(render::Bound::DragUrls, kSmallItems);
  const std::string tooManyRows = render::boundError(render::Bound::MetadataRows, kSmallItems);
  const std::string tooManyTags = render::boundError(render::Bound::Tags, kSmallItems);
  const std::string tagsInRender = render::boundError(render::Bound::RenderTags, kSmallItems);
  const auto numbered = [](std::size_t i) { return "k" + std::to_string(i); };
  // The keywords of each kind of item that has them, `count` of them.
  const auto holders = [&](std::size_t count) {
    const std::string keywords = R"("keywords":[)" + texts(count, numbered) + "]";
    return std::vector<std::pair<std::string, std::string>>{
        {"an untagged item of a section",
         rootWith("list", R"({"$t":"list-section","children":[{"title":"t",)" + keywords + "}]}")},
        {"a grid item", rootWith("grid", R"({"$t":"grid-item","id":"g",)" + keywords + "}")},
        {"a dropdown item",
         rootWith("list", R"({"$t":"dropdown","children":[{"$t":"dropdown-item","title":"t",)" + keywords + "}]}")},
        {"an untagged dropdown item of a section",
         rootWith("list", R"({"$t":"dropdown","children":[{"$t":"dropdown-section","children":[{"title":"t",)" +
                              keywords + "}]}]}")},
    };
  };
  const auto within = holders(4);
  const auto past = holders(5);
  std::vector<BoundRow> held;
  for (const auto &[holder, payload] : within)
    held.push_back({holder.c_str(), payload, "ok", By::None});
  for (const auto &[holder, payload] : past)
    held.push_back({holder.c_str(), payload, tooManyKeywords, By::Reader});
  const std::string label = R"({"$t":"metadata-label","title":"t","text":"v"})";
  const std::string tag = R"({"text":"t"})";
  const BoundRow rows[] = {
      {"the most keywords", itemWithKeywords(texts(4, numbered)), "ok", By::None},
      {"one keyword more", itemWithKeywords(texts(5, numbered)), tooManyKeywords, By::Reader},
      {"empty keywords count too", itemWithKeywords(texts(5, [](std::size_t) { return std::string(); })),
       tooManyKeywords, By::Reader},
      {"keywords of the most bytes", itemWithKeywords(R"("12345678","abcdefgh")"), "ok", By::None},
      {"keywords of one byte more", itemWithKeywords(R"("12345678","abcdefghi")"), keywordsTooLong, By::Reader},
      // Measured as decoded, as every text is: 8 two-byte escapes are 16 bytes, written as 48.
      {"escaped keywords of the most bytes", itemWithKeywords('"' + repeated(R"(\u00e9)", 8) + '"'), "ok",
       By::None},
      {"escaped keywords of one byte more", itemWithKeywords('"' + repeated(R"(\u00e9)", 8) + R"(","x")"),
       keywordsTooLong, By::Reader},
      {"the most keywords of one render", itemsWithKeywords(10, 4), "ok", By::None},
      {"one keyword more in one render", itemsWithKeywords(11, 4), keywordsInRender, By::Reader},
      {"one keyword more across kinds of item and views",
       R"({"views":[{"dirty":true,"root":{"$t":"grid","children":[{"$t":"grid-item","keywords":["1","2","3","4"]},)"
       R"({"$t":"dropdown","children":[{"$t":"dropdown-item","keywords":["5","6","7","8"]}]}]}},)"
       R"({"dirty":true,"root":{"$t":"list","children":[{"$t":"list-item","keywords":["9","10","11"]}]}}]})",
       keywordsInRender, By::Reader},
      {"the most URLs to drag", rootWith("list", dragging(3)), "ok", By::None},
      {"one URL to drag more", rootWith("list", dragging(4)), tooManyUrls, By::Reader},
      {"one URL to drag more on a grid item", rootWith("grid", dragging(4, "grid-item")), tooManyUrls, By::Reader},
      {"one URL to drag more beside HTML, which is dragged instead",
       rootWith("list", dragging(4, "list-item", R"("html":"<b>x</b>",)")), tooManyUrls, By::Reader},
      {"the most URLs to drag on each item", rootWith("list", dragging(3) + "," + dragging(3)), "ok", By::None},
      {"the most metadata rows", metadataOf(nodes(label, 4)), "ok", By::None},
      {"one metadata row more", metadataOf(nodes(label, 5)), tooManyRows, By::Reader},
      {"one row more of every kind",
       metadataOf(R"({"$t":"metadata-link","title":"l","text":"t","target":"x"},{"$t":"metadata-separator"},)" +
                  label + R"(,{"$t":"tag-list","title":"g"},)" + label),
       tooManyRows, By::Reader},
      {"untagged metadata rows", metadataOf(nodes("{}", 5)), tooManyRows, By::Reader},
      {"the rows of one block, given twice", rootWith("detail", R"({"$t":"metadata","children":[)" +
                                                                  nodes(label, 4) + R"(],"children":[)" +
                                                                  nodes(label, 4) + "]}"),
       "ok", By::None},
      {"the most rows in each item's detail",
       rootWith("list", nodes(R"({"$t":"list-item","children":[{"$t":"list-item-detail","children":[)"
                              R"({"$t":"metadata","children":[)" +
                                  nodes(label, 4) + "]}]}]}",
                              2)),
       "ok", By::None},
      {"one row more in an item's detail",
       rootWith("list", R"({"$t":"list-item","children":[{"$t":"list-item-detail","children":[)"
                        R"({"$t":"metadata","children":[)" +
                            nodes(label, 5) + "]}]}]}"),
       tooManyRows, By::Reader},
      {"the most tags", tagsOf(nodes(tag, 4)), "ok", By::None},
      {"one tag more", tagsOf(nodes(tag, 5)), tooManyTags, By::Reader},
      {"the most tags in each of two lists",
       metadataOf(nodes(R"({"$t":"tag-list","children":[)" + nodes(tag, 4) + "]}", 2)), "ok", By::None},
      {"the most tags of one render", metadataOf(nodes(R"({"$t":"tag-list","children":[)" + nodes(tag, 3) + "]}", 3) +
                                                 R"(,{"$t":"tag-list","children":[)" + nodes(tag, 1) + "]}"),
       "ok", By::None},
      {"one tag more in one render", metadataOf(nodes(R"({"$t":"tag-list","children":[)" + nodes(tag, 3) + "]}", 3) +
                                                R"(,{"$t":"tag-list","children":[)" + nodes(tag, 2) + "]}"),
       tagsInRender, By::Reader},
      {"one tag more across the details of items",
       rootWith("list", nodes(R"({"$t":"list-item","children":[{"$t":"list-item-detail","children":[)"
                              R"({"$t":"metadata","children":[{"$t":"tag-list","children":[)" +
                                  nodes(tag, 4) + "]}]}]}]}",
                              2) +
                            R"(,{"$t":"list-item","children":[{"$t":"list-item-detail","children":[)"
                            R"({"$t":"metadata","children":[{"$t":"tag-list","children":[)" +
                            nodes(tag, 3) + "]}]}]}]}"),
       tagsInRender, By::Reader},
  };
  expectRefusals(rows, kSmallItems);
  expectRefusals(held, kSmallItems);
}

// An item keeps the accessories a row can show, the first ones; those after them are read as any
// others, so a fault or a text past its bound among them still ends the read.
TEST(RenderBounds, AnItemKeepsTheAccessoriesARowCanShow) {
  const auto accessories = [](std::size_t count, std::string_view last = "") {
    std::string list;
    for (std::size_t i = 0; i < count; ++i)
      list += std::string(i ? "," : "") + R"({"text":"a)" + std::to_string(i) + R"("})";
    return list + std::string(last);
  };
  const auto item = [](const std::string &list) { return R"({"$t":"list-item","accessories":[)" + list + "]}"; };
  // The item whose accessories a payload gives, and the texts of those it keeps.
  const auto kept = [](const Read &read, bool inSection) {
    std::vector<std::string> shown;
    const auto &items = rootAs<render::ListModel>(read).items;
    const render::ListItemViewModel *listItem = nullptr;
    if (inSection) {
      const auto *section = firstEntry<render::ListSectionModel>(items);
      listItem = section && !section->items.empty() ? &section->items.front() : nullptr;
    } else {
      listItem = firstEntry<render::ListItemViewModel>(items);
    }
    if (!listItem) {
      ADD_FAILURE() << "no item";
      return shown;
    }
    for (const render::AccessoryModel &accessory : listItem->accessories)
      shown.push_back(std::visit(
          [](const auto &content) -> std::string {
            if constexpr (requires { content.text; })
              return content.text;
            else
              return content.time.toString(Qt::ISODate).toStdString();
          },
          accessory.content));
    return shown;
  };
  const std::vector<std::string> firstFour{"a0", "a1", "a2", "a3"};
  EXPECT_EQ(kept(readText(rootWith("list", item(accessories(4))), kSmallItems), false), firstFour);
  EXPECT_EQ(kept(readText(rootWith("list", item(accessories(200))), kSmallItems), false), firstFour);
  EXPECT_EQ(kept(readText(rootWith("list", R"({"$t":"list-section","children":[{"accessories":[)" +
                                                accessories(9) + "]}]}"),
                          kSmallItems),
                 true),
            firstFour);
  // Dates count as any other accessory does, also one left out for naming no time.
  EXPECT_EQ(kept(readText(rootWith("list", item(R"({"date":"no time"},{"text":"a0"},{"date":"2026-03-01T09:00:00Z"},)" +
                                                accessories(3))),
                          kSmallItems),
                 false),
            (std::vector<std::string>{"a0", "2026-03-01T09:00:00Z", "a0"}));

  EXPECT_EQ(outcomeOf(rootWith("list", item(accessories(6, R"(,{"text":5})"))), kSmallItems),
            "no_matching_variant_type");
  EXPECT_EQ(outcomeOf(rootWith("list", item(accessories(6, R"(,{"tooltip":")" + std::string(65, 't') + R"("})"))),
                      kSmallItems),
            render::boundError(render::Bound::Text, kSmallItems));
}

// What the check lets pass reads as before: it never refuses a payload the reader takes apart
// from its size, and it leaves the reader's own errors to the reader.
TEST(RenderBounds, WhatPassesIsReadAsBefore) {
  const std::string big = listOf(2000, "an item with a modest title");
  EXPECT_EQ(verdict(big), "ok");
  EXPECT_EQ(outcomeOf(big), "ok");
  EXPECT_EQ(verdict(R"({"views":[{"root":{"$t":"nope"}}]})"), "ok");
  EXPECT_NE(outcomeOf(R"({"views":[{"root":{"$t":"nope"}}]})"), "ok");
  EXPECT_EQ(verdict("not json"), "ok");
  EXPECT_EQ(verdict(""), "ok");
}

// A payload the reader refuses, past a bound or for a fault, gives no views and says why, for the
// person to see; neither that nor the log, which names where the reader stopped, holds the
// payload's text.
TEST(RenderBounds, TheReadersRefusalIsReportedWithoutThePayload) {
  testsupport::LogCapture log;
  const std::string payload =
      rootWith("form", nodes(R"({"id":"f","value":"hunter2-secret"})", render::kMaxFormRows + 1));
  const render::ParsedRenderData data =
      render::parseRenderPayload(QByteArrayView(payload.data(), qsizetype(payload.size())));
  EXPECT_TRUE(data.views.empty());
  EXPECT_TRUE(data.refused);
  EXPECT_EQ(data.refusal.toStdString(), kTooManyRows);
  // A fault refuses the payload too, and its refusal names the error and the byte, not the text.
  const std::string faulty = rootWith("list", R"({"$t":"list-item","subtitle":"hunter2-secret","title":5})");
  const render::ParsedRenderData fault =
      render::parseRenderPayload(QByteArrayView(faulty.data(), qsizetype(faulty.size())));
  EXPECT_TRUE(fault.refused);
  EXPECT_TRUE(fault.refusal.startsWith("The view it sent could not be read (no_matching_variant_type at byte "))
      << fault.refusal.toStdString();
  EXPECT_FALSE(fault.refusal.contains("hunter2"));
  const auto warnings = log.texts(QtWarningMsg);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_TRUE(warnings[0].starts_with("parseRenderPayload: failed: \"" + kTooManyRows + " at byte ")) << warnings[0];
  EXPECT_EQ(warnings[0].find("hunter2"), std::string::npos) << warnings[0];
  EXPECT_EQ(warnings[1].find("hunter2"), std::string::npos) << warnings[1];

  const std::string within = rootWith("form", R"({"id":"f"})");
  const render::ParsedRenderData read =
      render::parseRenderPayload(QByteArrayView(within.data(), qsizetype(within.size())));
  EXPECT_FALSE(read.refused);
  EXPECT_TRUE(read.refusal.isEmpty());
}

// The views the same pass finds and which of them are marked dirty; texts and nested keys that
// look like the envelope's do not count, and a form other than the writer's concludes nothing.
// Whatever it concludes is what the reader reads: the shape decides which queued renders a newer
// one makes moot, so a shape the reader does not share would drop a view's update.
TEST(RenderBounds, ShapeOfTheViews) {
  struct Row {
    const char *payload;
    const char *shape; // one letter per view, D dirty and c clean; "?" when not known
  };
  const Row rows[] = {
      {R"({"views":[]})", ""},
      {R"({"views":[{"dirty":true,"root":null},{"dirty":false}]})", "Dc"},
      {R"({"views":[{"root":{"$t":"list"}},{"dirty":false},{}]})", "DcD"},
      {R"({"views":[{"dirty":false,"root":{"$t":"list","children":[{"$t":"list-item","title":"dirty"}]}}]})", "c"},
      // Keys of the same name deeper down, and a "views" that is no envelope key.
      {R"({"views":[{"root":{"$t":"form","children":[{"dirty":false,"views":[{"dirty":false}]}]}}]})", "D"},
      {R"({"other":{"views":[{"dirty":false}]},"views":[{"dirty":false}]})", "c"},
      {R"({"views":[{"dirty":false}],"views":[{"dirty":true},{"dirty":true}]})", "DD"}, // the last "views" counts
      {R"({"views":[{"dirty":false,"root":{"$t":"detail","markdown":"]}],\"views\":[{"}}]})", "c"},
      // Skipped values of every kind: texts with escaped quotes and backslashes, brackets in texts,
      // nested arrays and objects.
      {R"({"views":[{"x":"a\"b\\","dirty":false},{"x":"\\\"}]","dirty":false}]})", "cc"},
      {R"({"views":[{"x":[{"dirty":true},[[{}]],"]"],"y":{"views":[{}]},"dirty":false}]})", "c"},
      {R"({"views":[{"x":-1.5e3,"y":null,"z":true,"dirty":false}]})", "c"},
      // The reader looks no further than the envelope's closing brace.
      {R"({"views":[{"dirty":false}]}{"views":[{"dirty":true}]})", "c"},
      {"{\"views\":[{\"dirty\":false}]}\n{ ", "c"},
      // A quote or a bracket inside a word, or a bracket that closes one of the other kind: the
      // reader walks such a value by the way it skips it, which this pass cannot tell.
      {R"({"views":[{"x":a","dirty":false,"y":b"}]})", "?"},
      {R"({"views":[{"x":a[,"dirty":false,"y":b]}]})", "?"},
      {R"({"views":[{"x":{[},"dirty":false,"y":[}]}]})", "?"},
      {R"({"views":[{"x":[{]],"dirty":false}]})", "?"},
      {R"({ "views":[{"dirty":false}]})", "?"},
      {R"({"views":[{"dirty":0}]})", "?"},
      {R"({"views":[{"dirty":"false"}]})", "?"},
      {R"({"views":[{"dirty":false})", "?"}, // cut short
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.payload);
    const auto scanned = render::scanRender(row.payload);
    ASSERT_TRUE(scanned);
    std::string shape;
    for (const bool dirty : scanned->dirty)
      shape += dirty ? 'D' : 'c';
    EXPECT_EQ(scanned->known ? shape : std::string("?"), row.shape);
    const Read read = readText(row.payload);
    if (scanned->known && read.ok) {
      std::string readShape;
      for (const render::RenderedView &view : read.views)
        readShape += view.dirty ? 'D' : 'c';
      EXPECT_EQ(readShape, shape) << "the reader's own";
    }
  }
}

TEST(RenderBounds, MethodTexts) {
  EXPECT_TRUE(render::checkText(std::string(render::kMaxTextBytes, 'h')));
  EXPECT_EQ(render::checkText(std::string(render::kMaxTextBytes + 1, 'h')).error(), kTextTooLong);
  EXPECT_TRUE(render::checkText(""));
}

} // namespace
} // namespace renderboundstest
