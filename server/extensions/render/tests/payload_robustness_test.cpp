// What a render payload from a faulty or hostile extension cannot do: nest deeper than the counter
// allows, run the stack out through skipped or free-form values, or make the reader look past the
// end of its buffer. The sanitized build runs these with AddressSanitizer, which reports any read
// past an exactly sized buffer.
#include "server/extensions/render/tests/payload_test_support.h"

#include <QJsonArray>
#include <QThread>

#include <algorithm>
#include <memory>
#include <random>
#include <set>

using namespace payloadtest;

namespace {

std::string repeated(std::string_view part, std::size_t times) {
  std::string text;
  text.reserve(part.size() * times);
  for (std::size_t i = 0; i < times; ++i)
    text += part;
  return text;
}

// A detail root with an action panel and `depth` submenus nested inside one another; the innermost
// gets `innermost` as its props.
std::string nestedSubmenus(std::size_t depth, std::string_view innermost = R"("title":"last")") {
  return withRoot(R"({"$t":"detail","children":[{"$t":"action-panel","children":[)" +
                  repeated(R"({"$t":"action-panel-submenu","children":[)", depth - 1) +
                  R"({"$t":"action-panel-submenu",)" + std::string(innermost) + "}" + repeated("]}", depth - 1) +
                  "]}]}");
}

// A text field whose "value" is `depth` arrays nested inside one another.
std::string nestedValue(std::size_t depth) {
  return withRoot(R"({"$t":"form","children":[{"$t":"text-field","id":"v","value":)" + repeated("[", depth) +
                  repeated("]", depth) + "}]}");
}

// Reads `text` from a buffer of exactly its size, with no terminator after it.
Read readExactly(std::string_view text) {
  Read result;
  std::unique_ptr<char[]> buffer(new char[std::max<std::size_t>(text.size(), 1)]);
  std::copy(text.begin(), text.end(), buffer.get());
  const QByteArray bytes = QByteArray::fromRawData(buffer.get(), static_cast<qsizetype>(text.size()));
  const auto outcome = readViews(bytes, result.views);
  result.ok = outcome.has_value();
  if (!outcome)
    result.error = outcome.error();
  return result;
}

// The names the reader may give; anything else would be a fault of its own.
const std::set<std::string> &knownErrors() {
  static const std::set<std::string> names{
      "no_read_input",        "expected_brace",          "expected_bracket",
      "expected_quote",       "expected_comma",          "expected_colon",
      "syntax_error",         "unexpected_end",          "no_matching_variant_type",
      "exceeded_max_recursive_depth", "expected_true_or_false", "parse_number_failure",
      "unexpected_enum",      "invalid_escape",          "unicode_escape_conversion_failure",
      "invalid_utf8",
  };
  return names;
}

} // namespace

// Nodes of tagged positions and object forms of values with several forms share one counter:
// 256 such values may nest, the 257th fails.
TEST(RenderPayloadRobustnessTest, NestedNodesStopAtTheLimit) {
  // The detail root and the action panel count as two.
  const Read deepest = readText(nestedSubmenus(254));
  ASSERT_TRUE(deepest.ok) << render::errorName(deepest.error.code);
  const auto &panel = rootAs<render::RootDetailModel>(deepest).actions;
  ASSERT_TRUE(panel.has_value());
  const auto *entry = firstEntry<render::ActionPannelSubmenuPtr>(panel->children);
  ASSERT_TRUE(entry && *entry);
  const render::ActionPannelSubmenuModel *submenu = entry->get();
  std::size_t depth = 1;
  while (!submenu->children.empty()) {
    entry = firstEntry<render::ActionPannelSubmenuPtr>(submenu->children);
    ASSERT_TRUE(entry && *entry) << "at depth " << depth;
    submenu = entry->get();
    ++depth;
  }
  EXPECT_EQ(depth, 254u);
  EXPECT_EQ(submenu->title, "last");

  EXPECT_EQ(outcomeOf(nestedSubmenus(255)), "exceeded_max_recursive_depth");
  // An image object and a shortcut's key form count too; a plain string does not.
  EXPECT_EQ(outcomeOf(nestedSubmenus(254, R"("icon":{"source":"x"})")), "exceeded_max_recursive_depth");
  EXPECT_EQ(outcomeOf(nestedSubmenus(254, R"("shortcut":{"key":"k"})")), "exceeded_max_recursive_depth");
  EXPECT_EQ(outcomeOf(nestedSubmenus(253, R"("icon":{"source":{"raw":"x"}})")), "exceeded_max_recursive_depth");
  EXPECT_EQ(outcomeOf(nestedSubmenus(253, R"("icon":{"source":"x"})")), "ok");
  EXPECT_EQ(outcomeOf(nestedSubmenus(254, R"("icon":"x","tintColor":{"raw":"red"})")), "ok");
  // A bracket where a node should begin is refused either way; at the limit for its depth.
  EXPECT_EQ(outcomeOf(nestedSubmenus(254, R"("children":[[]])")), "exceeded_max_recursive_depth");
  EXPECT_EQ(outcomeOf(nestedSubmenus(253, R"("children":[[]])")), "no_matching_variant_type");
}

// Free-form values count every array and object: with the form and its field, 254 nested arrays
// make 256 and are read; one more fails, however deep the text goes on.
TEST(RenderPayloadRobustnessTest, FreeFormValuesCountTheirDepth) {
  const Read deepest = readText(nestedValue(254));
  ASSERT_TRUE(deepest.ok) << render::errorName(deepest.error.code);
  const auto *field = firstEntry<render::FormFieldModel>(rootAs<render::FormModel>(deepest).items);
  ASSERT_TRUE(field && field->value);
  QJsonValue value = field->value->value;
  std::size_t depth = 0;
  while (value.isArray()) {
    ++depth;
    value = value.toArray().isEmpty() ? QJsonValue() : value.toArray().at(0);
  }
  EXPECT_EQ(depth, 254u);

  EXPECT_EQ(outcomeOf(nestedValue(255)), "exceeded_max_recursive_depth");
  EXPECT_EQ(outcomeOf(nestedValue(200000)), "exceeded_max_recursive_depth");
  const std::string deepDefault = withRoot(R"({"$t":"form","children":[{"$t":"checkbox-field","defaultValue":)" +
                                           repeated(R"({"a":)", 300) + "1" + repeated("}", 300) + "}]}");
  EXPECT_EQ(outcomeOf(deepDefault), "exceeded_max_recursive_depth");
}

// Pool threads on Windows get 1 MiB of stack: the deepest payloads the limits let through are read
// into their models, and let go, in half of that, the sanitized build's larger frames included.
TEST(RenderPayloadRobustnessTest, DeepestPayloadsFitASmallStack) {
  const std::string payloads[] = {nestedSubmenus(253, R"("shortcut":{"key":"k"})"), nestedValue(254)};
  for (const std::string &payload : payloads) {
    bool read = false;
    const std::unique_ptr<QThread> thread(QThread::create([&] {
      std::vector<render::RenderedView> views;
      read = readViews(QByteArray::fromStdString(payload), views).has_value();
    }));
    thread->setStackSize(512 * 1024);
    thread->start();
    thread->wait();
    EXPECT_TRUE(read);
  }
}

// Skipped values are walked by counting, so no nesting of them costs stack: a long run of brackets
// under an undeclared key, in a "$t" scan, or in a quicklink, which is no object and so is left
// empty; the key after it is read.
TEST(RenderPayloadRobustnessTest, SkippedValuesNeedNoStack) {
  constexpr std::size_t kRun = 1'000'000;
  const std::string open = repeated("[", kRun);
  const std::string closed = open + repeated("]", kRun);
  EXPECT_EQ(outcomeOf(withRoot(R"({"$t":"list","unknown":)" + open + "}")), "unexpected_end");
  EXPECT_EQ(outcomeOf(withRoot(R"({"$t":"list","unknown":)" + closed + "}")), "ok");
  EXPECT_EQ(outcomeOf(withRoot(R"({"unknown":)" + closed + R"(,"$t":"list"})")), "ok");
  EXPECT_EQ(outcomeOf(R"({"other":)" + repeated("{", kRun) + "}"), "unexpected_end");

  const std::string quicklink =
      withRoot(R"({"$t":"detail","children":[{"$t":"action-panel","children":[{"$t":"action","quicklink":)" + closed +
               R"(,"title":"after"}]}]})");
  const Read read = readText(quicklink);
  ASSERT_TRUE(read.ok) << render::errorName(read.error.code);
  const auto &panel = rootAs<render::RootDetailModel>(read).actions;
  ASSERT_TRUE(panel.has_value());
  const auto *action = firstEntry<render::ActionModel>(panel->children);
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->title, "after");
  EXPECT_TRUE(action->quicklink.isEmpty());
}

// Choosing the kind of a node that no leading "$t" tells walks the values of its members, its
// children among them, and the nodes below are then chosen inside what was walked: they must not
// walk it again. Nested to the bound, a read walks each byte a few times at most, not once per
// level above it.
TEST(RenderPayloadRobustnessTest, ChoosingKindsWalksNoByteOncePerLevel) {
  // A detail root, its action panel and 253 sections one inside the other, each opened by `open`
  // and closed by `close`, with 40 actions in the innermost, 256 nodes deep.
  const auto nested = [](std::string_view open, std::string_view close) {
    std::string actions;
    for (int i = 0; i < 40; ++i)
      actions += std::string(i ? "," : "") + R"({"$t":"action","title":"Action )" + std::to_string(i) + R"("})";
    return withRoot(R"({"$t":"detail","children":[{"$t":"action-panel","children":[)" + repeated(open, 253) +
                    actions + repeated(close, 253) + "]}]}");
  };
  const struct {
    const char *name;
    std::string payload;
  } cases[] = {
      {"untagged", nested(R"({"children":[)", "]}")},
      {"tagged after the children", nested(R"({"title":"s","children":[)", R"(],"$t":"action-panel-section"})")},
      {"tagged last, after a skipped value",
       nested(R"({"children":[)", R"(],"extra":{"kind":[1,2,3],"children":[4]},"$t":"action-panel-submenu"})")},
      {"untagged, with skipped values beside the children",
       nested(R"({"x":[[1,2],{"y":"]"}],"children":[)", R"(],"z":"children"})")},
      {"submenus told by their keys", nested(R"({"onOpen":"h","children":[)", "]}")},
      {"tagged first, as the writer sends it", nested(R"({"$t":"action-panel-section","children":[)", "]}")},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(outcomeOf(c.payload), "ok");
    const std::optional<std::size_t> walked = walkedBytesOf(c.payload);
    ASSERT_TRUE(walked.has_value());
    EXPECT_LE(*walked, 3 * c.payload.size());
  }
}

// The text needs no terminator: every prefix of a payload that uses every kind, each in a buffer
// of exactly its size, ends in an error and never in a read past its end; the whole of it reads.
TEST(RenderPayloadRobustnessTest, EveryPrefixFailsWithinItsBuffer) {
  const std::string payload = everyKindPayload();
  for (std::size_t size = 0; size < payload.size(); ++size) {
    const Read read = readExactly(std::string_view(payload).substr(0, size));
    ASSERT_FALSE(read.ok) << "prefix of " << size << " bytes";
    EXPECT_TRUE(read.views.empty());
    EXPECT_LE(read.error.offset, size);
    EXPECT_TRUE(knownErrors().contains(std::string(render::errorName(read.error.code))))
        << render::errorName(read.error.code);
  }
  EXPECT_TRUE(readExactly(payload).ok);
}

// Random bytes written over the payload give a result or a named error, never a crash or a read
// past the buffer. The seed is fixed, so a failure repeats.
TEST(RenderPayloadRobustnessTest, FlippedBytesNeverCrash) {
  const std::string payload = everyKindPayload();
  std::mt19937 random(20240611);
  std::uniform_int_distribution<std::size_t> place(0, payload.size() - 1);
  std::uniform_int_distribution<int> flips(1, 3);
  // Bytes that change a payload's structure, besides any byte at all.
  constexpr char kStructural[] = "{}[]\",:\\ntfu0-\0\x1f\xff";
  const std::string_view structural(kStructural, sizeof kStructural - 1);
  std::uniform_int_distribution<std::size_t> pick(0, structural.size() - 1);
  std::uniform_int_distribution<int> anyByte(0, 255);
  std::size_t read = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string text = payload;
    for (int flip = flips(random); flip > 0; --flip) {
      const bool structuralByte = anyByte(random) < 160;
      text[place(random)] = structuralByte ? structural[pick(random)] : static_cast<char>(anyByte(random));
    }
    // Now and then cut the text short as well.
    if (round % 5 == 0)
      text.resize(place(random));
    const Read result = readExactly(text);
    if (result.ok) {
      ++read;
      continue;
    }
    EXPECT_LE(result.error.offset, text.size());
    EXPECT_TRUE(result.views.empty());
    EXPECT_TRUE(knownErrors().contains(std::string(render::errorName(result.error.code))))
        << render::errorName(result.error.code);
  }
  // Some flips land in texts and leave a payload that still reads.
  EXPECT_GT(read, 0u);
}

// Bytes that are not UTF-8, wherever they stand in the envelope (a title, a key, a free-form
// value), are refused with the reader's error and their place, not handed on to Qt.
TEST(RenderPayloadRobustnessTest, BytesThatAreNotUtf8AreRefusedWithTheirPlace) {
  const struct {
    const char *name;
    std::string bad;
  } cases[] = {
      {"a lone continuation byte", "\x80"}, {"a cut two-byte form", "\xc3"},
      {"an overlong slash", "\xc0\xaf"},  {"a surrogate", "\xed\xa0\x80"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80"}, {"a byte never used", "\xff"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string &bad = c.bad;
    for (const std::string &payload :
         {withRoot(R"({"$t":"detail","markdown":"caf)" + bad + R"("})"),
          withRoot(R"({"$t":"form","children":[{"$t":"text-field","id":"v","value":{"k)" + bad + R"(":1}}]})")}) {
      const Read read = readExactly(payload);
      ASSERT_FALSE(read.ok);
      EXPECT_EQ(render::errorName(read.error.code), "invalid_utf8");
      EXPECT_EQ(read.error.offset, payload.find(bad));
      EXPECT_TRUE(read.views.empty());
    }
  }
  // Well-formed text of every length reads.
  EXPECT_TRUE(readExactly(withRoot(R"({"$t":"detail","markdown":"é € 𝄞"})")).ok);
  // And after the envelope nothing is looked at, UTF-8 or not.
  EXPECT_TRUE(readExactly(everyKindPayload() + "\n\xff").ok);
}

TEST(RenderPayloadRobustnessTest, BytesAfterTheEnvelopeAreNotRead) {
  const std::string payload = everyKindPayload();
  for (const std::string &tail : {std::string("\n"), std::string("\r\n"), std::string("\n\0garbage{[", 11), std::string(" }")}) {
    const Read read = readExactly(payload + tail);
    ASSERT_TRUE(read.ok) << render::errorName(read.error.code);
    EXPECT_EQ(read.views.size(), 5u);
  }
}

// The output list is emptied by every read, a failed one too; nothing of one read reaches another.
TEST(RenderPayloadRobustnessTest, ReadsShareNothing) {
  std::vector<render::RenderedView> views;
  const QByteArray everything = QByteArray::fromStdString(everyKindPayload());
  ASSERT_TRUE(readViews(everything, views).has_value());
  ASSERT_EQ(views.size(), 5u);

  ASSERT_TRUE(readViews(QByteArrayLiteral(R"({"views":[{"dirty":false}]})"), views).has_value());
  ASSERT_EQ(views.size(), 1u);
  EXPECT_FALSE(views[0].dirty);
  EXPECT_TRUE(std::holds_alternative<render::InvalidModel>(views[0].model));

  const auto failed = readViews(QByteArrayLiteral(R"({"views":[{"root":{"$t":"list"}},{"root":5}]})"), views);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(render::errorName(failed.error().code), "no_matching_variant_type");
  EXPECT_TRUE(views.empty());

  // A read after a failed one starts afresh: no error, no nesting left over.
  ASSERT_TRUE(readViews(QByteArray::fromStdString(nestedSubmenus(254)), views).has_value());
  ASSERT_TRUE(readViews(QByteArray::fromStdString(nestedSubmenus(254)), views).has_value());
  ASSERT_TRUE(readViews(everything, views).has_value());
  ASSERT_EQ(views.size(), 5u);
  ASSERT_TRUE(std::holds_alternative<render::ListModel>(views[1].model));
  const auto &list = std::get<render::ListModel>(views[1].model);
  EXPECT_EQ(list.navigationTitle, "Files");
  EXPECT_EQ(list.items.size(), 1u);
  EXPECT_TRUE(list.searchBarAccessory.has_value());
  EXPECT_TRUE(list.emptyView.has_value());
  EXPECT_FALSE(list.actions.has_value());
}

// Lists are gathered per thread before they are handed over; a read that fails inside a list must
// leave nothing there for the next read's list at the same depth.
TEST(RenderPayloadRobustnessTest, ListsCutShortByAFaultLeaveNothingBehind) {
  const auto payload = [](std::string_view item) {
    return std::string(R"({"views":[{"root":{"$t":"list","children":[)") + std::string(item) + "]}}]}";
  };
  const std::string good = payload(
      R"({"$t":"list-item","title":"A","keywords":["k"],"accessories":[{"text":"t"}],)"
      R"("children":[{"$t":"action-panel","children":[{"$t":"action","title":"Go"}]}]})");
  const std::string kItem =
      R"({"$t":"list-item","title":"X","keywords":["x","y"],"accessories":[{"text":"x"},{"text":"y"}],)"
      R"("children":[{"$t":"action-panel","children":[{"$t":"action","title":"X"},)"
      R"({"$t":"action","title":"Y"}]}]})";
  const struct {
    const char *where;
    std::string text;
  } faulty[] = {
      {"second item", payload(kItem + R"(,{"$t":"list-item","title":5})")},
      {"second keyword", payload(R"({"$t":"list-item","keywords":["x",5]})")},
      {"second accessory", payload(R"({"$t":"list-item","accessories":[{"text":"x"},5]})")},
      {"second action",
       payload(R"({"$t":"list-item","children":[{"$t":"action-panel","children":[{"$t":"action"},5]}]})")},
      {"text ends in a list", payload(kItem + "," + kItem).substr(0, payload(kItem).size() + 60)},
      {"second keyword past the bound of one text",
       payload(kItem + R"(,{"$t":"list-item","keywords":["x",")" + std::string(render::kMaxTextBytes + 1, 'k') +
               R"("]})")},
      {"second item past the bound of one render",
       payload(kItem + R"(,{"$t":"list-section","children":[)" + repeated(R"({"title":"t"},)", render::kMaxNodes) +
               R"({"title":"t"}]})")},
  };
  std::vector<render::RenderedView> views;
  for (const auto &c : faulty) {
    SCOPED_TRACE(c.where);
    ASSERT_FALSE(readViews(QByteArray::fromStdString(c.text), views).has_value());
    ASSERT_TRUE(readViews(QByteArray::fromStdString(good), views).has_value());
    ASSERT_EQ(views.size(), 1u);
    ASSERT_TRUE(std::holds_alternative<render::ListModel>(views[0].model));
    const auto &list = std::get<render::ListModel>(views[0].model);
    ASSERT_EQ(list.items.size(), 1u);
    const auto *item = firstEntry<render::ListItemViewModel>(list.items);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->title, "A");
    EXPECT_EQ(item->keywords, std::vector<std::string>{"k"});
    ASSERT_EQ(item->accessories.size(), 1u);
    const auto *text = std::get_if<render::AccessoryText>(&item->accessories[0].content);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, "t");
    EXPECT_FALSE(item->detail);
    ASSERT_TRUE(item->actions.has_value());
    ASSERT_EQ(item->actions->children.size(), 1u);
    const auto *go = firstEntry<render::ActionModel>(item->actions->children);
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->title, "Go");
  }
}
