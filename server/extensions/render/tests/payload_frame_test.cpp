// The frame of a render payload: the envelope and view entries, the error each fault is named by,
// and the kind a node is read as in every position, with and without "$t".
#include "server/extensions/render/tests/payload_test_support.h"

#include <glaze/core/reflect.hpp>

#include <optional>
#include <string>
#include <vector>

using namespace payloadtest;

namespace {

// A node inside a root of the given kind, as the single child of its "children".
std::string childOf(std::string_view root, std::string_view child) {
  // The child text goes in verbatim, so a caller may pass a malformed node, or several nodes
  // joined by commas, as UndeclaredKeysAreSkipped does with two form fields. The tail "]}" closes
  // the children array and the root node, so a child text has to close its own braces for the
  // payload to stay well formed. Nothing is escaped either: the root kind lands between the quotes
  // exactly as given.
  return withRoot(std::string(R"({"$t":")") + std::string(root) + R"(","children":[)" + std::string(child) + "]}");
}

// Gives an empty join a visible name, so that a table row can expect "(nothing)" and a failure
// message shows more than an empty string. The form position in KindChosenInEveryPosition compares
// against this exact text, so the two have to change together.
std::string orNothing(std::string tags) { return tags.empty() ? std::string("(nothing)") : tags; }

// Every place of a container that holds a child's model, by the kind of that model.
template <class Model>
std::string placesOf(const Model &model) {
  // The tags are collected in a fixed order: items, detail, metadata, empty view, accessory,
  // actions. The positions table puts one node in each container, so one tag is the normal result;
  // a node that landed in two places would show up as two tags with a comma between them.
  std::vector<std::string> tags;
  // The requires expression depends on the template parameter, so a model without the member makes
  // it false and drops the block instead of failing to compile. That lets one helper serve
  // ListModel, which has items, an empty view and an accessory, as well as GridItemViewModel,
  // which has none of these.
  if constexpr (requires { model.items; }) {
    if (!model.items.empty())
      tags.push_back(tagsOf(model.items));
  }
  if constexpr (requires { model.detail; }) {
    if (model.detail)
      tags.push_back(tagOf(*model.detail));
  }
  // The tag is written out because the model keeps a plain list of entries here, with no type of
  // its own to name. The test is on the optional and not on its length: a "metadata" node without
  // children engages it with an empty list, and that is how "{}" under a detail root is seen to be
  // read as metadata. A model passed here must hold its metadata in an optional, not in a bare
  // vector as ListItemDetailModel does.
  if constexpr (requires { model.metadata; }) {
    if (model.metadata)
      tags.push_back("metadata");
  }
  if constexpr (requires { model.emptyView; }) {
    if (model.emptyView)
      tags.push_back(tagOf(*model.emptyView));
  }
  // The accessory is a variant of dropdown and link, so the tag of the held alternative is taken
  // rather than a fixed word. In the form rows it is what tells a link accessory from a node that
  // became a row.
  if constexpr (requires { model.searchBarAccessory; }) {
    if (model.searchBarAccessory)
      tags.push_back(tagOf(*model.searchBarAccessory));
  }
  // No requires guard here: each model passed to this helper has an optional actions member, and a
  // model without one would fail to compile.
  if (model.actions)
    tags.push_back(tagOf(*model.actions));
  std::string text;
  // The comma goes in front of a tag once some text is there, so a single tag comes out bare and
  // can be compared with a kind name directly.
  for (const std::string &tag : tags)
    text += (text.empty() ? "" : ",") + tag;
  return orNothing(text);
}

} // namespace

// Covers what a payload may leave out without being refused: the views key, the entries, the dirty
// flag and the root. The two later blocks depend on counts asserted first, since they index into
// the views.
TEST(RenderPayloadFrameTest, EnvelopeAndViewEntries) {
  // The third text hides a closing brace in a string under an unknown key. Skipping that value has
  // to respect quotes; counting brackets alone would end the object too early and lose the "views"
  // key behind it.
  for (const char *text : {"{}", R"({"views":[]})", R"({"other":[1,{"a":"}"}],"views":[]})"}) {
    const Read read = readText(text);
    EXPECT_TRUE(read.ok) << text;
    EXPECT_TRUE(read.views.empty()) << text;
  }

  // Four entries without a usable root: an empty one, one with only "dirty", one with a null root
  // and one with an unknown key. All are read without an error, and only the entry that says false
  // loses the default dirty state.
  const Read entries = readText(R"({"views":[{},{"dirty":false},{"root":null},{"dirty":true,"extra":{"x":[]}}]})");
  ASSERT_TRUE(entries.ok);
  ASSERT_EQ(entries.views.size(), 4u);
  EXPECT_TRUE(entries.views[0].dirty);
  EXPECT_FALSE(entries.views[1].dirty);
  EXPECT_TRUE(entries.views[2].dirty);
  EXPECT_TRUE(entries.views[3].dirty);
  for (const render::RenderedView &view : entries.views) {
    // Asserted before the std::get below, which throws on another alternative and would hide which
    // model was found; the tag in the message names it.
    ASSERT_TRUE(std::holds_alternative<render::InvalidModel>(view.model)) << tagOf(view.model);
    EXPECT_EQ(std::get<render::InvalidModel>(view.model).message, QStringLiteral("Empty view root"));
  }

  // Roots in stack order; a later "root": null clears an earlier root. A list or grid model also
  // carries its view's "dirty".
  const Read roots = readText(R"({"views":[{"dirty":false,"root":{"$t":"list"}},{"root":{"$t":"form"}},)"
                              R"({"root":{"$t":"detail"}},{"root":{"$t":"grid"},"root":null},)"
                              R"({"dirty":false,"root":{"$t":"grid"}}]})");
  // The fourth view gives "root" twice, first a grid and then null. It has to end as "(no root)",
  // and the fifth view is still read after it, so clearing a root does not disturb the position in
  // the text.
  ASSERT_TRUE(roots.ok);
  ASSERT_EQ(roots.views.size(), 5u);
  EXPECT_EQ(tagOf(roots.views[0].model), "list");
  EXPECT_EQ(tagOf(roots.views[1].model), "form");
  EXPECT_EQ(tagOf(roots.views[2].model), "detail");
  EXPECT_EQ(tagOf(roots.views[3].model), "(no root)");
  EXPECT_EQ(tagOf(roots.views[4].model), "grid");
  EXPECT_FALSE(roots.views[0].dirty);
  // Both ListModel and GridModel start with dirty set to true, so a false here can only have come
  // from the view entry. The check on the view's own flag above would not notice a reader that
  // forgot to hand it on to the model.
  EXPECT_FALSE(rootAs<render::ListModel>(roots).dirty);
  ASSERT_TRUE(std::holds_alternative<render::GridModel>(roots.views[4].model));
  EXPECT_FALSE(std::get<render::GridModel>(roots.views[4].model).dirty);
}

// Keeps render::errorName in step with glaze's own names for these codes. The list holds every
// name that RejectedPayloads expects, plus exceeded_max_recursive_depth, which that table does not
// use; a code newly expected there belongs here as well.
TEST(RenderPayloadFrameTest, ErrorNamesMatchGlaze) {
  for (const glz::error_code code :
       {glz::error_code::no_read_input, glz::error_code::expected_brace, glz::error_code::expected_bracket,
        glz::error_code::expected_quote, glz::error_code::expected_comma, glz::error_code::expected_colon,
        glz::error_code::syntax_error, glz::error_code::unexpected_end, glz::error_code::no_matching_variant_type,
        glz::error_code::exceeded_max_recursive_depth, glz::error_code::expected_true_or_false,
        glz::error_code::parse_number_failure, glz::error_code::unexpected_enum, glz::error_code::invalid_escape,
        glz::error_code::unicode_escape_conversion_failure})
    EXPECT_EQ(render::errorName(code), glz::format_error(code));
  // The loop compares two functions with each other, so it would still pass if both changed their
  // spelling together. This literal ties one name to fixed text.
  EXPECT_EQ(render::errorName(glz::error_code::expected_comma), "expected_comma");
}

// Every fault ends the whole read with its name; the offset is checked where the place is plain.
TEST(RenderPayloadFrameTest, RejectedPayloads) {
  // One malformed payload with the error it must end in. The text is a std::string because many
  // rows are built by joining a shared opening, the members under test and a closing part.
  struct Case {
    std::string text;
    const char *error;
    // The default lets a row leave the offset out, which means the place is not checked. It is an
    // optional and not a number with a special value because 0 is a real expectation, as in the
    // rows for the empty text and for "[]".
    std::optional<std::size_t> offset = std::nullopt;
  };
  // Stops after the comma that follows "$t", inside the open list item, so a row adds just the
  // members it tests. The kind is already settled by then, and the error comes from reading the
  // member and not from choosing a kind.
  const std::string item = R"({"views":[{"root":{"$t":"list","children":[{"$t":"list-item",)";
  // Closes, in order, the item, the children array, the list, the view entry, the views array and
  // the envelope. The prefixes and endings have to nest exactly; one bracket too few or too many
  // could produce an error of its own and mask the one the row is about.
  const std::string itemEnd = "}]}}]}";
  // Has no matching end constant: each grid row closes the root, the view, the array and the
  // envelope itself with "}}]}". Columns are held as a signed 32-bit number, so the row with
  // 2147483648, one past the largest value, must fail as parse_number_failure and not wrap to a
  // negative count.
  const std::string grid = R"({"views":[{"root":{"$t":"grid",)";
  // Unlike the item and action prefixes this one stops before "$t", so each row names its own
  // field kind first and also brings its own closing brackets.
  const std::string formField = R"({"views":[{"root":{"$t":"form","children":[{)";
  // Three levels deep: list, action panel, action. The matching end closes the action, the panel's
  // children, the panel, the list's children, the list, the view, the array and the envelope.
  const std::string action = R"({"views":[{"root":{"$t":"list","children":[{"$t":"action-panel","children":[{"$t":"action",)";
  const std::string actionEnd = "}]}]}}]}";
  // Offsets count bytes from the start of the text. In {"views" :[]} the closing quote of the key
  // is byte 7, so the space at 8 stands where the colon must be: no blank is accepted there. In
  // {"views":[{},]} the comma at 12 promises another entry, so the bracket at 13 is reported. For
  // the three texts cut off inside a tagged node the offset equals the text's length, 47, 37 and
  // 53, while the name depends on where it stops: after a value, inside a key or inside a string
  // value.
  const Case cases[] = {
      // The envelope and view entries.
      {"", "no_read_input", 0},
      {"[]", "expected_brace", 0},
      {R"({ "views":[]})", "expected_quote", 1},
      {R"({"views" :[]})", "expected_colon", 8},
      {R"({"views":[]x})", "expected_comma", 11},
      {R"({"views":{}})", "expected_bracket", 9},
      {R"({"views":[1]})", "expected_brace", 10},
      {R"({"views":[{},]})", "expected_brace", 13},
      {R"({"views":[{}})", "expected_bracket", 12},
      {R"({"views":[{"dirty":null}]})", "expected_true_or_false"},
      {R"({"views":[{"dirty":"yes"}]})", "expected_true_or_false"},
      {R"({"views":[{"root":nul}]})", "syntax_error"},
      {R"({"views":[{"root":"list"}]})", "no_matching_variant_type"},
      {R"({"views":[{"root":[]}]})", "no_matching_variant_type"},
      {R"({"views":[{"root":)", "unexpected_end"},
      {R"({"views":[{"dirty":fals)", "unexpected_end"},
      {R"({"views":[{"dirty":tru)", "expected_true_or_false"},
      // Tags.
      {withRoot(R"({"$t":5})"), "expected_quote"},
      {withRoot(R"({"$t" :"list"})"), "expected_colon"},
      {withRoot(R"({"$t":"list" })"), "syntax_error"},
      {withRoot(R"({"$t":"l\u0069st"})"), "no_matching_variant_type"},
      {withRoot(R"({"$t":"menu-bar"})"), "no_matching_variant_type"},
      {withRoot(R"({"$t":"list-item"})"), "no_matching_variant_type"},
      {childOf("list", R"({"$t":"action","title":"A"})"), "no_matching_variant_type"},
      {childOf("list", R"({"$t":"detail"})"), "no_matching_variant_type"},
      {childOf("list", R"({"$t":"menu-bar-item"})"), "no_matching_variant_type"},
      {childOf("form", R"({"$t":"list-item"})"), "no_matching_variant_type"},
      {childOf("list", R"({"accessories":[],"$t":"list-section"})"), "no_matching_variant_type"},
      {childOf("list", R"({"accessories":[],"storeValue":true})"), "no_matching_variant_type"},
      {childOf("list", "null"), "no_matching_variant_type"},
      {childOf("list", R"("list-item")"), "no_matching_variant_type"},
      {childOf("list", "[]"), "no_matching_variant_type"},
      {childOf("list", R"({"$t":"action-panel","children":[null]})"), "no_matching_variant_type"},
      {childOf("list", R"({"$t":"action-panel","children":[{"$t":"action-panel-section","children":[nil]}]})"),
       "syntax_error"},
      // Positions that need their tag.
      {childOf("grid", R"({"$t":"grid-item","children":[{}]})"), "no_matching_variant_type"},
      {childOf("list", R"({"$t":"empty-view","children":[{"title":"A"}]})"), "no_matching_variant_type"},
      {childOf("list", R"({"$t":"list-item","children":[{"$t":"list-item-detail","children":[{"children":[]}]}]})"),
       "no_matching_variant_type"},
      {childOf("detail", R"({"$t":"metadata","children":[{"target":"x","$t":"metadata-label"}]})"),
       "no_matching_variant_type"},
      // Children arrays.
      {withRoot(R"({"$t":"list","children":null})"), "expected_bracket"},
      {withRoot(R"({"$t":"list","children":[{"$t":"list-item"}}})"), "expected_bracket"},
      {childOf("detail", R"({"$t":"metadata","children":[{"$t":"tag-list","children":["x"]}]})"), "expected_brace"},
      {childOf("list", R"({"$t":"list-section","children":[1]})"), "expected_brace"},
      // Members of a node.
      {withRoot(R"({"$t":"list","isLoading":true,})"), "expected_quote"},
      // The text stopping inside a node whose "$t" came first.
      {R"({"views":[{"root":{"$t":"list","isLoading":true)", "expected_comma", 47},
      {R"({"views":[{"root":{"$t":"list","isLoa)", "expected_quote", 37},
      {R"({"views":[{"root":{"$t":"list","navigationTitle":"Fil)", "unexpected_end", 53},
      {withRoot(R"({"$t":"list","navigationTitle":null})"), "expected_quote"},
      {withRoot(R"({"$t":"list","navigationTitle":"a\qb"})"), "invalid_escape"},
      {withRoot(R"({"$t":"list","navigationTitle":"a\u12G4"})"), "unicode_escape_conversion_failure"},
      {withRoot(R"({"$t":"list","navigationTitle":"a\udc00"})"), "unicode_escape_conversion_failure"},
      {withRoot("{\"$t\":\"list\",\"navigationTitle\":\"a\tb\"}"), "syntax_error"},
      {withRoot(R"({"$t":"list","isLoading":1})"), "expected_true_or_false"},
      {withRoot(R"({"$t":"list","searchText":"abc"})"), "expected_brace"},
      {withRoot(R"({"$t":"list","searchText":{"eventCount":-1}})"), "parse_number_failure"},
      {withRoot(R"({"$t":"list","searchText":{"eventCount":4294967296}})"), "parse_number_failure"},
      {withRoot(R"({"$t":"list","searchText":{"eventCount":null}})"), "parse_number_failure"},
      {withRoot(R"({"$t":"list","searchText":{"value":null}})"), "expected_quote"},
      {withRoot(R"({"$t":"list","filtering":"yes"})"), "no_matching_variant_type"},
      {withRoot(R"({"$t":"list","filtering":{"keepSectionOrder":null}})"), "expected_true_or_false"},
      {withRoot(R"({"$t":"list","unknown":"open)"), "expected_quote"},
      {withRoot(R"({"$t":"list","unknown":[[[)"), "unexpected_end"},
      {withRoot(R"({"$t":"detail","markdown":null})"), "expected_quote"},
      // Grids.
      {grid + R"("columns":2.5}}]})", "parse_number_failure"},
      {grid + R"("columns":2147483648}}]})", "parse_number_failure"},
      {grid + R"("aspectRatio":"wide"}}]})", "parse_number_failure"},
      {grid + R"("aspectRatio":null}}]})", "parse_number_failure"},
      {grid + R"("fit":"Fill"}}]})", "unexpected_enum"},
      {grid + R"("fit":"cover"}}]})", "unexpected_enum"},
      {grid + R"("fit":0}}]})", "expected_quote"},
      {grid + R"("inset":null}}]})", "expected_quote"},
      {grid + R"("children":[{"$t":"grid-item","content":null}]}}]})", "no_matching_variant_type"},
      // List items and their values.
      {item + R"("title":null)" + itemEnd, "no_matching_variant_type"},
      {item + R"("title":5)" + itemEnd, "no_matching_variant_type"},
      {item + R"("id":null)" + itemEnd, "expected_quote"},
      {item + R"("keywords":["a",1])" + itemEnd, "expected_quote"},
      {item + R"("keywords":null)" + itemEnd, "expected_bracket"},
      {item + R"("accessories":null)" + itemEnd, "expected_bracket"},
      {item + R"("accessories":[null])" + itemEnd, "expected_brace"},
      {item + R"("accessories":[{"text":5}])" + itemEnd, "no_matching_variant_type"},
      {item + R"("accessories":[{"tag":{"value":"x","color":"red"}}])" + itemEnd, "expected_brace"},
      {item + R"("dragContent":"text")" + itemEnd, "expected_brace"},
      {item + R"("dragContent":{"urls":null})" + itemEnd, "expected_bracket"},
      {item + R"("icon":5)" + itemEnd, "no_matching_variant_type"},
      {item + R"("icon":[])" + itemEnd, "no_matching_variant_type"},
      {item + R"("icon":true)" + itemEnd, "no_matching_variant_type"},
      // Images and colours.
      {item + R"("icon":{"source":"x","tintColor":"red"})" + itemEnd, "expected_brace"},
      {item + R"("icon":{"source":"x","mask":"circle"})" + itemEnd, "unexpected_enum"},
      {item + R"("icon":{"source":"x","mask":1})" + itemEnd, "expected_quote"},
      {item + R"("icon":{"source":5})" + itemEnd, "no_matching_variant_type"},
      {item + R"("icon":{"source":{"themed":"x"}})" + itemEnd, "expected_brace"},
      {item + R"("icon":{"source":{"themed":{"light":null}}})" + itemEnd, "expected_quote"},
      {item + R"("icon":{"source":"x","tintColor":{"dynamic":{"light":null}}})" + itemEnd, "expected_quote"},
      {item + R"("icon":{"source":"x","tintColor":{"dynamic":{"adjustContrast":null}}})" + itemEnd,
       "expected_true_or_false"},
      // Actions and submenus.
      {action + R"("title":null)" + actionEnd, "expected_quote"},
      {action + R"("type":null)" + actionEnd, "expected_quote"},
      {action + R"("onAction":null)" + actionEnd, "expected_quote"},
      {action + R"("shortcut":5)" + actionEnd, "no_matching_variant_type"},
      {action + R"("shortcut":[])" + actionEnd, "no_matching_variant_type"},
      {action + R"("shortcut":{"key":null})" + actionEnd, "expected_quote"},
      {action + R"("shortcut":{"modifiers":null})" + actionEnd, "expected_bracket"},
      {action + R"("shortcut":{"modifiers":[1]})" + actionEnd, "expected_quote"},
      {childOf("list", R"({"$t":"action-panel","title":null})"), "expected_quote"},
      {childOf("list", R"({"$t":"action-panel","children":[{"$t":"action-panel-submenu","autoFocus":"x"}]})"),
       "expected_true_or_false"},
      {childOf("list", R"({"$t":"action-panel","children":[{"$t":"action-panel-submenu","filtering":5}]})"),
       "no_matching_variant_type"},
      // Details and metadata.
      {childOf("detail", R"({"$t":"metadata","children":[{"$t":"metadata-label","text":null}]})"),
       "no_matching_variant_type"},
      {childOf("detail", R"({"$t":"metadata","children":[{"$t":"metadata-label","text":[]}]})"),
       "no_matching_variant_type"},
      {childOf("detail", R"({"$t":"metadata","children":[{"$t":"tag-list","children":[{"color":"red"}]}]})"),
       "expected_brace"},
      // Dropdowns and form fields.
      {childOf("list", R"({"$t":"dropdown","filtering":{"keepSectionOrder":true}})"), "expected_true_or_false"},
      {formField + R"("$t":"dropdown-field","filtering":{"keepSectionOrder":true}}]}}]})", "expected_true_or_false"},
      {formField + R"("$t":"checkbox-field","storeValue":null}]}}]})", "expected_true_or_false"},
      {formField + R"("$t":"checkbox-field","autoFocus":"yes"}]}}]})", "expected_true_or_false"},
      {formField + R"("$t":"text-field","value":[1,]}]}}]})", "syntax_error"},
      {formField + R"("$t":"text-field","value":{"a" :1}}]}}]})", "expected_colon"},
  };
  // The checks in this loop are EXPECTs, so one failing row does not hide the rows after it; the
  // payload text in each message identifies the row.
  for (const Case &c : cases) {
    const Read read = readText(c.text);
    EXPECT_FALSE(read.ok) << c.text;
    EXPECT_EQ(render::errorName(read.error.code), c.error) << c.text;
    // Tests whether an offset was given, not whether it differs from zero, so an expected offset
    // of 0 is compared too.
    if (c.offset) {
      EXPECT_EQ(read.error.offset, *c.offset) << c.text;
    }
    // A refused payload leaves no partial result. The row {"views":[{}} has a complete first view
    // before the fault, and still no view may come out, so a caller cannot show half of a render.
    EXPECT_TRUE(read.views.empty()) << c.text;
  }
}

// A position lists the kinds it accepts; without a deciding "$t" the keys narrow them and the
// kind declaring the fewest keys wins, ties going to the one listed first. The kind read shows in
// where its model landed: among the items or rows, as the panel, the empty view, the search-bar
// accessory or the detail, or nowhere.
TEST(RenderPayloadFrameTest, KindChosenInEveryPosition) {
  // Describes a place where a node can stand. The tested payload is prefix, node and suffix
  // joined, with the brackets opened by the prefix closed by the suffix; the function then reports
  // where the node's model ended up.
  struct Position {
    const char *name;
    std::string prefix;
    std::string suffix;
    // The kinds of the models that the single node of the position left, in one text.
    std::string (*chosen)(const Read &);
  };
  // The lambdas capture nothing, which is what lets them convert to the plain function pointer in
  // Position. Each surrounding node carries its "$t" first, so the choice under test is the
  // innermost one alone.
  const Position positions[] = {
      {"root", R"({"views":[{"root":)", "}]}", [](const Read &read) { return tagOf(read.views.at(0).model); }},
      {"list", R"({"views":[{"root":{"$t":"list","children":[)", "]}}]}",
       [](const Read &read) { return placesOf(rootAs<render::ListModel>(read)); }},
      {"grid", R"({"views":[{"root":{"$t":"grid","children":[)", "]}}]}",
       [](const Read &read) { return placesOf(rootAs<render::GridModel>(read)); }},
      {"detail", R"({"views":[{"root":{"$t":"detail","children":[)", "]}}]}",
       [](const Read &read) { return placesOf(rootAs<render::RootDetailModel>(read)); }},
      {"form", R"({"views":[{"root":{"$t":"form","children":[)", "]}}]}",
       [](const Read &read) {
         // A tag picker is the one kind that leaves nothing in a form.
         const std::string places = placesOf(rootAs<render::FormModel>(read));
         // The kind is inferred here from an absence: {"id":"x"} is read as a tag picker, leaves
         // no row, panel or accessory, and placesOf answers "(nothing)". If another form kind also
         // came to leave nothing, this mapping could no longer tell the two apart.
         return places == "(nothing)" ? std::string("tag-picker-field") : places;
       }},
      {"list-item", R"({"views":[{"root":{"$t":"list","children":[{"$t":"list-item","children":[)", "]}]}}]}",
       [](const Read &read) {
         // The item around the node is part of the prefix, so "(no item)" points at the frame and
         // not at the choice being tested. When the item is there, its detail or its panel names
         // the kind that was read.
         const auto *item = firstEntry<render::ListItemViewModel>(rootAs<render::ListModel>(read).items);
         return item ? placesOf(*item) : std::string("(no item)");
       }},
      {"grid-item", R"({"views":[{"root":{"$t":"grid","children":[{"$t":"grid-item","children":[)", "]}]}}]}",
       [](const Read &read) {
         const auto *item = firstEntry<render::GridItemViewModel>(rootAs<render::GridModel>(read).items);
         // Of the members placesOf looks for, a grid item has just the actions, so a node read
         // here shows up as "action-panel" or as "(nothing)".
         return item ? placesOf(*item) : std::string("(no item)");
       }},
      {"dropdown", R"({"views":[{"root":{"$t":"list","children":[{"$t":"dropdown","children":[)", "]}]}}]}",
       [](const Read &read) {
         const auto &accessory = rootAs<render::ListModel>(read).searchBarAccessory;
         // Both conditions are needed before the std::get below: the accessory may be absent, and
         // the variant could hold a link instead, on which std::get would throw and end the test
         // without naming the row.
         if (!accessory || !std::holds_alternative<render::DropdownModel>(*accessory))
           return std::string("(no dropdown)");
         return orNothing(tagsOf(std::get<render::DropdownModel>(*accessory).items));
       }},
      {"metadata", R"({"views":[{"root":{"$t":"detail","children":[{"$t":"metadata","children":[)", "]}]}}]}",
       [](const Read &read) {
         const auto &metadata = rootAs<render::RootDetailModel>(read).metadata;
         // Keeps two outcomes apart: "(no metadata)" means that the surrounding metadata node was
         // lost, "(nothing)" that it was read but kept no entry.
         return metadata ? orNothing(tagsOf(*metadata)) : std::string("(no metadata)");
       }},
      {"action-panel", R"({"views":[{"root":{"$t":"detail","children":[{"$t":"action-panel","children":[)",
       "]}]}}]}",
       [](const Read &read) {
         const auto &panel = rootAs<render::RootDetailModel>(read).actions;
         return panel ? orNothing(tagsOf(panel->children)) : std::string("(no panel)");
       }},
      {"action-panel-submenu",
       R"({"views":[{"root":{"$t":"detail","children":[{"$t":"action-panel","children":[)"
       R"({"$t":"action-panel-submenu","children":[)",
       "]}]}]}}]}",
       [](const Read &read) {
         const auto &panel = rootAs<render::RootDetailModel>(read).actions;
         const auto *submenu = panel ? firstEntry<render::ActionPannelSubmenuPtr>(panel->children) : nullptr;
         // There are two pointers to check: the one to the panel's entry, null when no submenu was
         // found, and the shared pointer stored in that entry. The "null" row relies on this
         // branch: the submenu is there and its children are empty, giving "(nothing)", whereas a
         // null directly under an action panel is a fault in RejectedPayloads.
         return submenu && *submenu ? orNothing(tagsOf((*submenu)->children)) : std::string("(no submenu)");
       }},
  };
  struct Case {
    const char *position;
    const char *node;
    const char *chosen; // a tag, or an error name
  };
  // How the rows follow from the rule: in a form, "placeholder" leaves several kinds and
  // text-field wins, yet password-field remains a candidate, so a later "$t" may still pick it. A
  // checkbox field does not declare "placeholder", is already out, and the same late "$t" fails
  // with no_matching_variant_type. Likewise "subtitle" in a list rules out the empty view. Adding
  // a key to a kind, or reordering a position's kinds, can therefore change which kind an untagged
  // node becomes.
  const Case cases[] = {
      // "{}" and undeclared keys only: the first of the position's choice order.
      {"root", "{}", "detail"},
      {"root", R"({"style":"x"})", "detail"},
      {"list", "{}", "list-section"},
      {"grid", "{}", "action-panel"},
      {"detail", "{}", "metadata"},
      {"form", "{}", "separator"},
      {"list-item", "{}", "list-item-detail"},
      {"dropdown", "{}", "dropdown-section"},
      {"metadata", "{}", "metadata-separator"},
      {"action-panel", "{}", "action-panel-section"},
      {"action-panel-submenu", "{}", "action-panel-section"},
      {"action-panel-submenu", "null", "(nothing)"}, // a null entry is dropped
      // Keys narrow the candidates.
      {"root", R"({"markdown":"x"})", "detail"},
      {"root", R"({"isLoading":true})", "detail"},
      {"root", R"({"enableDrafts":false})", "form"},
      {"root", R"({"isLoading":true,"searchText":{}})", "list"},
      {"root", R"({"columns":3})", "grid"},
      {"list", R"({"title":"A","subtitle":"B"})", "list-section"},
      {"list", R"({"icon":"x","title":"A"})", "empty-view"},
      {"list", R"({"accessories":[]})", "list-item"},
      {"list", R"({"storeValue":true})", "dropdown"},
      {"grid", R"({"content":"x"})", "grid-item"},
      {"grid", R"({"title":"A"})", "action-panel"},
      {"grid", R"({"columns":2})", "grid-section"},
      {"detail", R"({"title":"A"})", "action-panel"},
      {"form", R"({"title":"A"})", "form-description"},
      {"form", R"({"id":"x"})", "tag-picker-field"},
      {"form", R"({"placeholder":"x"})", "text-field"},
      {"form", R"({"label":"x"})", "checkbox-field"},
      {"form", R"({"min":"x"})", "date-picker-field"},
      {"form", R"({"canChooseFiles":true})", "file-picker-field"},
      {"form", R"({"children":[]})", "action-panel"},
      {"form", R"({"target":"x"})", "link-accessory"},
      {"list-item", R"({"title":"A"})", "action-panel"},
      {"dropdown", R"({"value":"v"})", "dropdown-item"},
      {"metadata", R"({"title":"A"})", "tag-list"},
      {"metadata", R"({"title":"A","text":"B"})", "metadata-label"},
      {"metadata", R"({"target":"x"})", "metadata-link"},
      {"action-panel", R"({"title":"A"})", "action-panel-section"},
      {"action-panel", R"({"onAction":"h"})", "action"},
      {"action-panel", R"({"onOpen":"h"})", "action-panel-submenu"},
      // Positions that need their tag scan the other keys until they meet it.
      {"grid-item", "{}", "no_matching_variant_type"},
      {"grid-item", R"({"title":"A"})", "no_matching_variant_type"},
      {"grid-item", R"({"title":"A","$t":"action-panel"})", "action-panel"},
      {"grid-item", R"({"unknown":[1],"$t":"action-panel"})", "action-panel"},
      {"grid-item", R"({"$t":"action"})", "no_matching_variant_type"},
      // "$t" after keys that narrowed: its kind must still be a candidate.
      {"list", R"({"title":"A","$t":"list-section"})", "list-section"},
      {"list", R"({"title":"A","$t":"list-item"})", "list-item"},
      {"list", R"({"subtitle":"A","$t":"empty-view"})", "no_matching_variant_type"},
      {"metadata", R"({"target":"x","$t":"metadata-link"})", "metadata-link"},
      {"form", R"({"placeholder":"x","$t":"password-field"})", "password-field"},
      {"form", R"({"placeholder":"x","$t":"checkbox-field"})", "no_matching_variant_type"},
      // The tag decides wherever it stands among undeclared keys.
      {"grid", R"({"style":1,"$t":"dropdown"})", "dropdown"},
      {"form", R"({"$t":"text-area-field"})", "text-area-field"},
  };
  for (const Case &c : cases) {
    const Position *position = nullptr;
    for (const Position &p : positions) {
      // Compared through string_view because both names are C strings, and == on those would
      // compare addresses. The loop runs on after a match, which is harmless while the position
      // names are distinct.
      if (std::string_view(p.name) == c.position)
        position = &p;
    }
    // An ASSERT, since the pointer is dereferenced next: a row with a misspelt position name ends
    // the test here with that name in the message.
    ASSERT_NE(position, nullptr) << c.position;
    const Read read = readText(position->prefix + c.node + position->suffix);
    // The error name takes the place of the kind when the read failed, so one column can expect
    // either. The position's function is not called in that case, because a refused payload has no
    // views and the root position's views.at(0) would throw.
    const std::string chosen = read.ok ? position->chosen(read) : std::string(render::errorName(read.error.code));
    EXPECT_EQ(chosen, c.chosen) << c.position << ": " << c.node;
  }
}

// Untagged positions read every element as their kind, whatever its "$t" says.
TEST(RenderPayloadFrameTest, UntaggedPositionsIgnoreTheTag) {
  // Three elements under a list section: one tagged as a grid item, one as a menu bar item and one
  // empty. The same menu bar tag directly under a list is a fault in RejectedPayloads; here it is
  // accepted because a section's children have a single possible kind and nothing is chosen.
  const Read list = readText(childOf("list", R"({"$t":"list-section","children":[)"
                                             R"({"$t":"grid-item","title":"x"},{"$t":"menu-bar-item"},{}]})"));
  const auto *section = firstEntry<render::ListSectionModel>(rootAs<render::ListModel>(list).items);
  // The pointer refers to an entry inside the Read above, so that result has to stay alive while
  // the section is examined.
  ASSERT_NE(section, nullptr);
  ASSERT_EQ(section->items.size(), 3u);
  EXPECT_EQ(section->items[0].title, "x");

  const Read grid = readText(childOf("grid", R"({"$t":"grid-section","children":[{"$t":"list-item","id":"g"}]})"));
  const auto *gridSection = firstEntry<render::GridSectionModel>(rootAs<render::GridModel>(grid).items);
  ASSERT_NE(gridSection, nullptr);
  ASSERT_EQ(gridSection->items.size(), 1u);
  EXPECT_EQ(gridSection->items[0].id, "g");

  // A nested section among a dropdown section's children is an item: its title kept, its children
  // skipped.
  const Read dropdown = readText(childOf("list", R"({"$t":"dropdown","children":[{"$t":"dropdown-section","children":[)"
                                                 R"({"$t":"dropdown-section","title":"S","children":[{"title":"T"}]}]}]})"));
  const auto &accessory = rootAs<render::ListModel>(dropdown).searchBarAccessory;
  ASSERT_TRUE(accessory && std::holds_alternative<render::DropdownModel>(*accessory));
  const auto *inner = firstEntry<render::DropdownSectionModel>(std::get<render::DropdownModel>(*accessory).items);
  ASSERT_NE(inner, nullptr);
  // One item titled "S" shows that the nested section was taken as an item itself. Had its
  // children been read or lifted out, "T" would appear as the title or as a second item.
  ASSERT_EQ(inner->items.size(), 1u);
  EXPECT_EQ(inner->items[0].title, "S");

  const Read tags = readText(childOf("detail", R"({"$t":"metadata","children":[{"$t":"tag-list","children":[)"
                                               R"({"$t":"tag-item","text":"a"},{"text":"a"},{"$t":"x","text":"a"}]}]})"));
  const auto &metadata = rootAs<render::RootDetailModel>(tags).metadata;
  ASSERT_TRUE(metadata.has_value());
  const auto *tagList = firstEntry<render::MetadataTagList>(*metadata);
  ASSERT_NE(tagList, nullptr);
  // The same tag text is given with the expected "$t", with none and with an unknown one. Three
  // entries must come out, all reading "a", so the tag neither drops an element nor disturbs its
  // other keys.
  ASSERT_EQ(tagList->tags.size(), 3u);
  for (const render::MetadataTag &tag : tagList->tags)
    EXPECT_EQ(tag.text, "a");
}

// Keys no kind declares are skipped unread, whatever they hold; so are "children" on kinds without
// children.
TEST(RenderPayloadFrameTest, UndeclaredKeysAreSkipped) {
  // "pagination" and "enableFiltering" are no list keys: neither gives a pagination or turns
  // filtering off.
  const Read list = readText(withRoot(R"({"$t":"list","pagination":{"hasMore":true,"x":"}]"},"enableFiltering":false,)"
                                      R"("selectedItemId":"a","weird":tru,"nested":[[{"]":1}],[]],"isLoading":true})"));
  const auto &root = rootAs<render::ListModel>(list);
  // "isLoading" is the last key of the root, so finding it true shows that the reader came out of
  // each skipped value at the right place. The values before it are awkward on purpose: brackets
  // inside strings, nested arrays and the incomplete literal tru, which passes because it is
  // skipped and not parsed. Skipping still needs an end to find: RejectedPayloads has an
  // unterminated string and unclosed brackets under an unknown key, and both are refused.
  EXPECT_TRUE(root.isLoading);
  // Filtering starts as true in ListModel, so this would turn false if "enableFiltering" were
  // taken for the list's own key.
  EXPECT_TRUE(root.filtering);
  EXPECT_FALSE(root.pagination.has_value());

  // A tag picker gives no row, and the field after it is read.
  const Read form = readText(childOf("form", R"({"$t":"tag-picker-field","id":"t","children":[)"
                                             R"({"$t":"tag-picker-item","title":"x","value":"x"}]},)"
                                             R"({"$t":"text-field","id":"after"})"));
  const auto &formRoot = rootAs<render::FormModel>(form);
  // Two nodes went in and one row comes out, so rows do not line up by index with the children of
  // the payload: the text field, second in the text, is row 0.
  ASSERT_EQ(formRoot.items.size(), 1u);
  ASSERT_TRUE(std::holds_alternative<render::FormFieldModel>(formRoot.items[0]));
  EXPECT_EQ(std::get<render::FormFieldModel>(formRoot.items[0]).id, "after");

  // The action's "children" hold a node of an unknown kind, which would refuse the whole payload
  // if it were read. Getting the title back shows that the array was passed over.
  const Read action = readText(childOf("list", R"({"$t":"action-panel","children":[{"$t":"action","title":"Go",)"
                                               R"("style":"destructive","children":[{"$t":"nonsense"}]}]})"));
  const auto &panel = rootAs<render::ListModel>(action).actions;
  ASSERT_TRUE(panel.has_value());
  const auto *go = firstEntry<render::ActionModel>(panel->children);
  ASSERT_NE(go, nullptr);
  EXPECT_EQ(go->title, "Go");

  const Read grid = readText(childOf("grid", R"({"$t":"grid-item","accessory":{"icon":"x","tooltip":"t"},"id":"i"})"));
  const auto *item = firstEntry<render::GridItemViewModel>(rootAs<render::GridModel>(grid).items);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->id, "i");
  // The skipped "accessory" object contains a "tooltip", which is also a key of the grid item
  // itself. It must not reach the item, while "id", which follows the object, must.
  EXPECT_FALSE(item->tooltip.has_value());
}

// A key given twice is read twice into the same prop: the last stands, a later null clears.
TEST(RenderPayloadFrameTest, RepeatedKeysKeepTheLast) {
  const Read list = readText(withRoot(R"({"$t":"list","navigationTitle":"A","navigationTitle":"B",)"
                                      R"("onSelectionChange":"h","onSelectionChange":null,"isLoading":true,"isLoading":false,)"
                                      R"("children":[{"$t":"list-item"}],"children":[]})"));
  const auto &root = rootAs<render::ListModel>(list);
  EXPECT_EQ(root.navigationTitle, "B");
  // A null is accepted here because the callback is an optional. The same null for
  // "navigationTitle", a plain text, is refused with expected_quote in RejectedPayloads.
  EXPECT_FALSE(root.onSelectionChange.has_value());
  EXPECT_FALSE(root.isLoading);
  // The second "children" replaces the first list instead of adding to it, so the one item read
  // before is gone.
  EXPECT_TRUE(root.items.empty());

  const Read dirty = readText(R"({"views":[{"dirty":true,"dirty":false}],"views":[{"dirty":true},{}]})");
  ASSERT_TRUE(dirty.ok);
  // The same rule holds for the envelope: the first "views" has one entry and the second has two,
  // and the result is two, not the three that appending would give.
  EXPECT_EQ(dirty.views.size(), 2u);
}

// A key is one of a kind's keys only when it is that key whole, as it stands between the quotes,
// whatever order the keys come in.
TEST(RenderPayloadFrameTest, KeysAreMatchedWholeInAnyOrder) {
  // The members are placed after the "$t" of a list item, and both texts are compared in each row,
  // so a key taken for its neighbour shows in one column or the other.
  struct Case {
    std::string members;
    std::string title;
    std::string subtitle;
  };
  // "titles" begins with a real key and "titl" is the beginning of one, so neither comparing a
  // prefix nor stopping at the shorter length would pass. The last row repeats both keys in
  // alternation: subtitle goes from S to B and title from A to C, which shows that a key already
  // met is still matched when it returns out of order.
  const std::vector<Case> cases = {
      {R"("titles":"x","title":"T","subtitled":"y")", "T", ""},
      {R"("titl":"x","subtitle":"S")", "", "S"},
      {R"("ti\u0074le":"x","subtitle":"S")", "", "S"}, // an escaped key is not the key
      {R"("subtitle":"S","id":"i","title":"T")", "T", "S"},
      {R"("subtitle":"S","title":"A","subtitle":"B","title":"C")", "C", "B"},
  };
  for (const Case &c : cases) {
    const Read read = readText(childOf("list", R"({"$t":"list-item",)" + c.members + "}"));
    const auto *item = firstEntry<render::ListItemViewModel>(rootAs<render::ListModel>(read).items);
    // The pointer must be valid before the title and subtitle are read through it, so a row whose
    // item is missing ends the test here with its members in the message.
    ASSERT_NE(item, nullptr) << c.members;
    EXPECT_EQ(item->title, c.title) << c.members;
    EXPECT_EQ(item->subtitle, c.subtitle) << c.members;
  }
  // A key the cursor cannot take in place is still read as before, with the same faults.
  EXPECT_EQ(outcomeOf(childOf("list", R"({"$t":"list-item","title" :"x"})")), "expected_colon");
  // childOf appends its closing "]}" straight after the key, so the byte found in place of the
  // colon is a bracket and not the end of the text.
  EXPECT_EQ(outcomeOf(childOf("list", R"({"$t":"list-item","title")")), "expected_colon");
  // Here the tag comes after a key, so the kind is first narrowed by "title" and then settled by
  // "$t"; the read has to succeed on that path too.
  EXPECT_EQ(outcomeOf(childOf("list", R"({"title":"T","$t":"list-item"})")), "ok");
}
