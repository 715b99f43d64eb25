// The bounds of what one extension may hand in per text and per render, checked before a payload
// is queued: each as a table of payloads just within and just past it, with texts whose escapes
// or contents look like the syntax the check walks over.
#include "server/extensions/render/render_bounds.h"
#include "server/extensions/render/tests/payload_test_support.h"

#include <gtest/gtest.h>

#include <string>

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

std::string listOf(std::size_t items, std::string_view title = "t") {
  std::string children;
  for (std::size_t i = 0; i < items; ++i)
    children += std::string(i ? "," : "") + R"({"$t":"list-item","title":")" + std::string(title) + R"("})";
  return withRoot(R"({"$t":"list","children":[)" + children + "]}");
}

std::string formOf(std::size_t fields) {
  std::string children;
  for (std::size_t i = 0; i < fields; ++i)
    children += std::string(i ? "," : "") + R"({"$t":"text-field","id":"f)" + std::to_string(i) + R"("})";
  return withRoot(R"({"$t":"form","children":[)" + children + "]}");
}

std::string detailOf(const std::string &markdown) {
  return withRoot(R"({"$t":"detail","markdown":")" + markdown + R"("})");
}

// "ok" or the error the extension is answered with.
std::string verdict(std::string_view payload) {
  const auto checked = render::checkRenderBounds(payload);
  return checked ? std::string("ok") : checked.error();
}

const std::string kTextTooLong = "Text too long: at most 1048576 bytes may stand in one text";
const std::string kTooManyNodes = "Too many nodes: at most 100000 may stand in one render";
const std::string kTooManyFields = "Too many form fields: at most 256 may stand in one render";

TEST(RenderBounds, PayloadsAtAndPastEachBound) {
  const std::size_t maxText = render::kMaxTextBytes;
  struct Row {
    const char *name;
    std::string payload;
    std::string expected;
  };
  const Row rows[] = {
      {"a detail of the longest text", detailOf(std::string(maxText, 'a')), "ok"},
      {"a detail one byte longer", detailOf(std::string(maxText + 1, 'a')), kTextTooLong},
      {"a list title past the bound", listOf(1, std::string(maxText + 1, 'x')), kTextTooLong},
      // Escaped quotes and backslashes do not end the text early.
      {"a text of escaped quotes", detailOf(repeated(R"(\")", maxText / 2 + 1)), kTextTooLong},
      {"a text of escaped backslashes", detailOf(repeated(R"(\\)", maxText / 2 + 1)), kTextTooLong},
      {"many long texts within the bound", listOf(12, std::string(maxText, 'y')), "ok"},
      // The last text of a payload cut short is still measured.
      {"an unclosed text", R"({"views":[{"root":{"$t":"detail","markdown":")" + std::string(maxText + 1, 'z'),
       kTextTooLong},
      {"the most nodes", listOf(render::kMaxNodes - 1), "ok"}, // and the list itself
      {"one node more", listOf(render::kMaxNodes), kTooManyNodes},
      // "$t" as a text, not a key, is no tag.
      {"tags spelled in texts", listOf(render::kMaxNodes - 1, R"(\"$t\":\"x\")"), "ok"},
      {"the most form fields", formOf(render::kMaxFormFields), "ok"},
      {"one form field more", formOf(render::kMaxFormFields + 1), kTooManyFields},
      {"no JSON at all", "not json", "ok"},
      {"empty", "", "ok"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(verdict(row.payload), row.expected);
  }
}

// What the check lets pass reads as before: it never refuses a payload the reader takes apart
// from its size, and it leaves the reader's own errors to the reader.
TEST(RenderBounds, WhatPassesIsReadAsBefore) {
  const std::string big = listOf(2000, "an item with a modest title");
  EXPECT_EQ(verdict(big), "ok");
  EXPECT_EQ(outcomeOf(big), "ok");
  EXPECT_EQ(verdict(formOf(render::kMaxFormFields)), "ok");
  EXPECT_EQ(outcomeOf(formOf(render::kMaxFormFields)), "ok");
  EXPECT_EQ(verdict(R"({"views":[{"root":{"$t":"nope"}}]})"), "ok");
  EXPECT_NE(outcomeOf(R"({"views":[{"root":{"$t":"nope"}}]})"), "ok");
}

// The views the same pass finds and which of them are marked dirty; texts and nested keys that
// look like the envelope's do not count, and a form other than the writer's concludes nothing.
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
  }
}

TEST(RenderBounds, MethodTexts) {
  EXPECT_TRUE(render::checkText(std::string(render::kMaxTextBytes, 'h')));
  EXPECT_EQ(render::checkText(std::string(render::kMaxTextBytes + 1, 'h')).error(), kTextTooLong);
  EXPECT_TRUE(render::checkText(""));
}

} // namespace
} // namespace renderboundstest
