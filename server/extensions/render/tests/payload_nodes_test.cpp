// The node records a render payload fills: every kind's props, the defaults of missing keys, and
// the values several kinds share (images, colours, shortcuts, accessories, form field values).
#include "server/extensions/render/tests/payload_test_support.h"

#include <QJsonArray>
#include <QJsonObject>

#include <glaze/json.hpp>

using namespace payloadtest;

namespace {

// The single child of the root `root`, read as `Node`.
template <class Root, class Node>
Node onlyChild(std::string_view rootTag, std::string_view child) {
  // The child text is spliced unchanged into a one-element "children" array: a root tag of list
  // and a child {"$t":"list-item"} give {"$t":"list","children":[{"$t":"list-item"}]}. The node is
  // handed back by value because the read it is found in is local to this call.
  const Read read =
      readText(withRoot(std::string(R"({"$t":")") + std::string(rootTag) + R"(","children":[)" + std::string(child) + "]}"));
  const Root &root = rootAs<Root>(read);
  // The size is tested first, so an empty list is never indexed. A wrong count or kind records a
  // failure and yields a default node instead of letting std::get throw, so the calling test goes
  // on and its own expectations run against defaults.
  if (root.children.size() != 1 || !std::holds_alternative<Node>(root.children[0])) {
    ADD_FAILURE() << "no single child of the expected kind in " << child;
    return Node{};
  }
  return std::get<Node>(root.children[0]);
}

// The props are the inside of an object, without braces, and follow a comma that is already
// written. They must therefore hold at least one key: "active":null becomes
// {"$t":"list-item","active":null}, while empty props would leave a trailing comma and invalid
// JSON.
render::ListItemNode listItem(std::string_view props) {
  return onlyChild<render::ListNode, render::ListItemNode>("list", std::string(R"({"$t":"list-item",)") +
                                                                       std::string(props) + "}");
}

// An action can't stand directly under the list here, so it is wrapped in an action panel and
// taken out of the panel's first entry. As with listItem, the props go in without braces and may
// not be empty.
render::ActionNode action(std::string_view props) {
  const auto panel = onlyChild<render::ListNode, render::ActionPanelNode>(
      "list", std::string(R"({"$t":"action-panel","children":[{"$t":"action",)") + std::string(props) + "}]}");
  // Covers the default panel that onlyChild returns after recording a failure; without this test,
  // children[0] would be read out of range.
  if (panel.children.empty())
    return {};
  return std::get<render::ActionNode>(panel.children[0].node);
}

// Takes a whole JSON object with its own "$t", unlike listItem and action, because the tag changes
// with the field kind. The tag and the template argument have to name the same kind, or onlyChild
// records a failure.
template <class Field>
Field formField(std::string_view node) {
  return onlyChild<render::FormNode, Field>("form", node);
}

// The result refers into the argument, so the optional passed in must outlive it; callers pass
// members of a tree they still hold. The fallback is static for the same reason: the reference has
// to stay valid after the return when there is no image object.
const render::ImageObject &imageObject(const std::optional<render::ImageSpec> &image) {
  static const render::ImageObject none;
  if (!image || !std::holds_alternative<render::ImageObject>(*image)) {
    ADD_FAILURE() << "no image object";
    return none;
  }
  return std::get<render::ImageObject>(*image);
}

// Flattens the forms of a source into one string so that a single comparison checks both the form
// and its content. The prefix tells the object forms apart, while a plain string comes back
// without one.
std::string sourceText(const std::optional<render::ImageSourceSpec> &source) {
  if (!source)
    return "(none)";
  if (const auto *text = std::get_if<std::string>(&*source))
    return *text;
  const auto &object = std::get<render::ImageSourceObject>(*source);
  // The order matters when several forms are set: raw wins over themed, and themed over the light
  // and dark pair. A source with both raw "a" and a themed pair prints as "raw:a", so the themed
  // part needs a check of its own.
  if (object.raw)
    return "raw:" + *object.raw;
  if (object.themed)
    return "themed:" + object.themed->light + "|" + object.themed->dark;
  // A missing side prints as nothing, so a source with just light "l2" gives "light:l2|" and an
  // object with no form set gives "light:|".
  return "light:" + object.light.value_or("") + "|" + object.dark.value_or("");
}

} // namespace

// Walks the tree built from everyKindPayload in document order, so the positions and counts here
// must change together with that payload. Sizes are checked with ASSERT_EQ before most indexing,
// since a shorter list would otherwise be read past its end; the at(0) calls throw in that case.
TEST(RenderPayloadNodesTest, EveryKindIsReadIntoItsRecord) {
  const Read read = readText(everyKindPayload());
  // Stops here when the read failed and prints the error's name and offset, since the steps below
  // dereference roots and would hide the real cause.
  ASSERT_TRUE(read.ok) << render::errorName(read.error.code) << " at " << read.error.offset;
  ASSERT_EQ(read.views.size(), 5u);
  // A view can come without a root, and its dirty flag is then false here. The other four views
  // are dereferenced directly below, so they must have one.
  EXPECT_FALSE(read.views[0].dirty);
  EXPECT_FALSE(read.views[0].root.has_value());

  // The list, its search-bar dropdown, section, item with detail and actions, and empty view.
  const auto &list = std::get<render::ListNode>(*read.views[1].root);
  EXPECT_TRUE(list.isLoading);
  EXPECT_TRUE(std::get<render::FilteringObject>(*list.filtering).keepSectionOrder);
  EXPECT_TRUE(list.throttle);
  EXPECT_TRUE(list.isShowingDetail);
  EXPECT_EQ(list.navigationTitle, "Files");
  EXPECT_EQ(list.searchBarPlaceholder, "Search files");
  EXPECT_EQ(list.onSelectionChange, "handler-1");
  EXPECT_EQ(list.onSearchTextChange, "handler-2");
  ASSERT_TRUE(list.searchText.has_value());
  // The expected text is an e followed by the two UTF-8 bytes of the combining accent U+0301, not
  // the single composed letter, whose bytes are c3 a9. The comparison is by bytes, so a reader
  // that normalised the text would fail here.
  EXPECT_EQ(list.searchText->value, "re\xcc\x81p");
  EXPECT_EQ(list.searchText->eventCount, 3u);
  EXPECT_TRUE(list.paginationHasMore);
  EXPECT_EQ(list.paginationOnLoadMore, "handler-3");
  ASSERT_EQ(list.children.size(), 3u);

  const auto &dropdown = std::get<render::DropdownNode>(list.children[0]);
  EXPECT_EQ(dropdown.tooltip, "Kind");
  EXPECT_EQ(dropdown.defaultValue, "all");
  EXPECT_EQ(dropdown.id, "kind");
  EXPECT_EQ(dropdown.onChange, "handler-4");
  EXPECT_EQ(dropdown.placeholder, "Pick");
  EXPECT_EQ(dropdown.value, "docs");
  EXPECT_FALSE(dropdown.storeValue);
  EXPECT_TRUE(dropdown.throttle);
  // The field is optional, so it is compared with false instead of being tested with EXPECT_FALSE:
  // this passes just for a filtering value that is present and false, not for a missing one.
  EXPECT_EQ(dropdown.filtering, false);
  EXPECT_TRUE(dropdown.isLoading);
  ASSERT_EQ(dropdown.children.size(), 2u);
  const auto &all = std::get<render::DropdownItemNode>(dropdown.children[0]);
  EXPECT_EQ(all.title, "All");
  EXPECT_EQ(all.value, "all");
  EXPECT_EQ(std::get<std::string>(*all.icon), "folder");
  EXPECT_EQ(all.keywords, std::vector<std::string>{"every"});
  const auto &types = std::get<render::DropdownSectionNode>(dropdown.children[1]);
  EXPECT_EQ(types.title, "Types");
  ASSERT_EQ(types.children.size(), 1u);
  EXPECT_EQ(types.children[0].value, "docs");

  const auto &section = std::get<render::ListSectionNode>(list.children[1]);
  EXPECT_EQ(section.title, "Recent");
  EXPECT_EQ(section.subtitle, "Today");
  ASSERT_EQ(section.children.size(), 1u);
  const render::ListItemNode &item = section.children[0];
  EXPECT_EQ(item.id, "a");
  EXPECT_EQ(item.title.value, "Alpha");
  EXPECT_EQ(item.subtitle.value, "first");
  const auto &icon = std::get<render::ListItemIconObject>(*item.icon);
  // An icon object can carry its image directly in source or nested in value. This one uses value,
  // so the direct source has to stay empty and the themed pair and mask are found one level
  // further down.
  EXPECT_FALSE(icon.source.has_value());
  const auto &iconValue = imageObject(icon.value);
  EXPECT_EQ(sourceText(iconValue.source), "themed:sun.png|moon.png");
  EXPECT_EQ(iconValue.mask, ZephPainter::ImageMaskType::Circle);
  ASSERT_EQ(item.accessories.size(), 2u);
  // A tag can be plain text or an object with a value and a colour, and the variant keeps which
  // form came. The second accessory's text below is the plain form.
  const auto &tag = std::get<render::LabelTextObject>(*item.accessories[0].tag);
  EXPECT_EQ(tag.value, "new");
  EXPECT_EQ(tag.color->raw, "red");
  EXPECT_EQ(std::get<std::string>(*item.accessories[0].icon), "star");
  EXPECT_EQ(std::get<std::string>(*item.accessories[1].text), "2 KB");
  EXPECT_EQ(item.accessories[1].tooltip, "size");
  EXPECT_EQ(item.keywords, (std::vector<std::string>{"one", "two"}));
  ASSERT_TRUE(item.dragContent.has_value());
  EXPECT_EQ(item.dragContent->urls, std::vector<std::string>{"file:///tmp/a"});
  EXPECT_EQ(item.dragContent->text, "a");
  EXPECT_FALSE(item.dragContent->html.has_value());
  EXPECT_TRUE(item.active);
  ASSERT_EQ(item.children.size(), 2u);

  const auto &itemDetail = std::get<render::ListItemDetailNode>(item.children[0]);
  EXPECT_EQ(itemDetail.markdown, "# Alpha");
  ASSERT_EQ(itemDetail.children.size(), 1u);
  const auto &rows = itemDetail.children[0].children;
  ASSERT_EQ(rows.size(), 4u);
  const auto &label = std::get<render::MetadataLabelNode>(rows[0]);
  EXPECT_EQ(label.title, "Size");
  const auto &labelText = std::get<render::LabelTextObject>(label.text);
  EXPECT_EQ(labelText.value, "2 KB");
  // A colour holds either a raw name or code, or a dynamic pair for light and dark; here the
  // dynamic part is filled, while the tag above uses raw.
  EXPECT_EQ(labelText.color->dynamic->light, "#000");
  EXPECT_EQ(labelText.color->dynamic->dark, "#fff");
  EXPECT_TRUE(labelText.color->dynamic->adjustContrast);
  EXPECT_EQ(std::get<std::string>(*label.icon), "disk");
  const auto &link = std::get<render::MetadataLinkNode>(rows[1]);
  EXPECT_EQ(link.title, "Home");
  EXPECT_EQ(link.text, "site");
  EXPECT_EQ(link.target, "https://example.org");
  EXPECT_TRUE(std::holds_alternative<render::MetadataSeparatorNode>(rows[2]));
  const auto &tagList = std::get<render::TagListNode>(rows[3]);
  EXPECT_EQ(tagList.title, "Tags");
  ASSERT_EQ(tagList.children.size(), 1u);
  EXPECT_EQ(tagList.children[0].text, "red");
  EXPECT_EQ(tagList.children[0].onAction, "handler-5");
  // This image is described by a file path in fileIcon instead of a source, so there is no source
  // text to compare.
  EXPECT_EQ(imageObject(tagList.children[0].icon).fileIcon, "/tmp/a");
  EXPECT_EQ(tagList.children[0].color->raw, "#f00");

  const auto &panel = std::get<render::ActionPanelNode>(item.children[1]);
  EXPECT_EQ(panel.title, "Alpha");
  EXPECT_EQ(panel.stableId, "panel-1");
  ASSERT_EQ(panel.children.size(), 2u);
  // Panel entries wrap their variant in a node member, which is why each one is reached through
  // .node, unlike the children of a list.
  const auto &open = std::get<render::ActionNode>(panel.children[0].node);
  EXPECT_EQ(open.title, "Open");
  EXPECT_EQ(open.onAction, "handler-6");
  EXPECT_EQ(open.type, "callback");
  EXPECT_EQ(open.stableId, "act-1");
  const auto &openIcon = imageObject(open.icon);
  EXPECT_EQ(sourceText(openIcon.source), "open");
  EXPECT_EQ(sourceText(openIcon.fallback), "raw:x");
  EXPECT_EQ(openIcon.tintColor->raw, "accent");
  const auto &keys = std::get<render::ShortcutKeyForm>(*open.shortcut);
  EXPECT_EQ(keys.key, "o");
  EXPECT_EQ(keys.modifiers, (std::vector<std::string>{"cmd", "shift"}));
  const auto &more = std::get<render::ActionPanelSectionNode>(panel.children[1].node);
  EXPECT_EQ(more.title, "More");
  ASSERT_EQ(more.children.size(), 3u);
  // An entry may hold no action, section or submenu at all. It is kept as monostate and still
  // takes up its position, so the quicklink action is entry 1 and the submenu entry 2; code that
  // walks a panel has to expect such entries.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(more.children[0].node));
  const auto &quicklink = std::get<render::ActionNode>(more.children[1].node);
  EXPECT_EQ(quicklink.type, "create-quicklink");
  // The quicklink is stored as JSON text, not as a parsed record, so the order of its keys shows
  // in the comparison.
  EXPECT_EQ(quicklink.quicklink, R"({"link":"https://x/{q}","name":"X"})");
  // A missing handler is an empty string, not an absent optional, so code that fires an action
  // tests for empty.
  EXPECT_TRUE(quicklink.onAction.empty());
  const auto &openWith = std::get<render::ActionPanelSubmenuNode>(more.children[2].node);
  EXPECT_EQ(openWith.title, "Open with");
  EXPECT_EQ(std::get<std::string>(*openWith.icon), "apps");
  EXPECT_EQ(std::get<std::string>(*openWith.shortcut), "open-with");
  EXPECT_EQ(openWith.onOpen, "handler-7");
  EXPECT_EQ(openWith.onSearchTextChange, "handler-8");
  EXPECT_EQ(openWith.stableId, "sub-1");
  EXPECT_EQ(openWith.autoFocus, true);
  EXPECT_EQ(std::get<bool>(*openWith.filtering), true);
  EXPECT_EQ(openWith.isLoading, false);
  EXPECT_EQ(openWith.throttle, false);
  ASSERT_EQ(openWith.children.size(), 1u);
  EXPECT_EQ(std::get<render::ActionNode>(openWith.children[0].node).title, "Editor");

  const auto &empty = std::get<render::EmptyViewNode>(list.children[2]);
  EXPECT_EQ(empty.title, "Nothing");
  EXPECT_EQ(empty.description, "Try again");
  EXPECT_EQ(std::get<std::string>(*empty.icon), "ghost");
  ASSERT_EQ(empty.children.size(), 1u);
  EXPECT_EQ(std::get<render::ActionNode>(empty.children[0].children.at(0).node).title, "Reload");

  // The grid with a section and its own items.
  const auto &grid = std::get<render::GridNode>(*read.views[2].root);
  EXPECT_DOUBLE_EQ(grid.aspectRatio, 1.5);
  EXPECT_EQ(grid.columns, 5);
  EXPECT_EQ(grid.inset, render::GridInset::Small);
  EXPECT_EQ(grid.fit, render::GridFit::Fill);
  EXPECT_EQ(grid.navigationTitle, "Pictures");
  EXPECT_EQ(grid.selectedItemId, "p");
  ASSERT_EQ(grid.children.size(), 2u);
  const auto &wide = std::get<render::GridSectionNode>(grid.children[0]);
  EXPECT_EQ(wide.title, "Wide");
  EXPECT_DOUBLE_EQ(*wide.aspectRatio, 1.7777);
  // The column count is a signed number that comes out of the reader as -3, so code that lays out
  // a section can't take it to be positive.
  EXPECT_EQ(wide.columns, -3);
  EXPECT_EQ(wide.fit, render::GridFit::Stretch);
  // A section's inset is optional, so it can say that nothing was set for it; the grid's own inset
  // has a plain default instead.
  EXPECT_FALSE(wide.inset.has_value());
  ASSERT_EQ(wide.children.size(), 1u);
  const render::GridItemNode &photo = wide.children[0];
  EXPECT_EQ(photo.id, "p");
  EXPECT_EQ(photo.title, "Photo");
  EXPECT_EQ(photo.subtitle, "jpg");
  const auto &content = std::get<render::GridContentObject>(photo.content);
  EXPECT_EQ(std::get<std::string>(*content.value), "photo.jpg");
  EXPECT_EQ(content.tooltip, "big");
  EXPECT_EQ(photo.keywords, std::vector<std::string>{"pic"});
  EXPECT_EQ(photo.dragContent->html, "<b>p</b>");
  ASSERT_EQ(photo.children.size(), 1u);
  // A panel without actions is still kept as a child of its item, so having a panel doesn't mean
  // having an action.
  EXPECT_TRUE(photo.children[0].children.empty());
  const auto &swatch = std::get<render::GridItemNode>(grid.children[1]);
  EXPECT_EQ(std::get<render::GridContentObject>(swatch.content).color->raw, "blue");
  EXPECT_EQ(swatch.tooltip, "Blue");

  // The detail.
  const auto &detail = std::get<render::DetailNode>(*read.views[3].root);
  EXPECT_FALSE(detail.isLoading);
  EXPECT_EQ(detail.markdown, "**Hi**");
  EXPECT_EQ(detail.navigationTitle, "Detail");
  ASSERT_EQ(detail.children.size(), 2u);
  const auto &metadata = std::get<render::MetadataNode>(detail.children[0]);
  EXPECT_EQ(std::get<std::string>(std::get<render::MetadataLabelNode>(metadata.children.at(0)).text), "B");
  EXPECT_EQ(std::get<render::ActionPanelNode>(detail.children[1]).title, "Detail");

  // The form and every field.
  const auto &form = std::get<render::FormNode>(*read.views[4].root);
  EXPECT_TRUE(form.isLoading);
  EXPECT_TRUE(form.enableDrafts);
  EXPECT_EQ(form.navigationTitle, "New");
  ASSERT_EQ(form.children.size(), 12u);
  const auto &docs = std::get<render::LinkAccessoryNode>(form.children[0]);
  EXPECT_EQ(docs.text, "Docs");
  EXPECT_EQ(docs.target, "https://example.org/docs");
  const auto &name = std::get<render::TextFieldNode>(form.children[1]);
  EXPECT_EQ(name.id, "name");
  EXPECT_EQ(name.title, "Name");
  EXPECT_EQ(name.placeholder, "Your name");
  EXPECT_EQ(name.onChange, "handler-11");
  // The current value is a QJsonValue, whose equality covers the type as well as the content: the
  // text "1" and the number 1 would not match.
  EXPECT_EQ(name.value->value, QJsonValue(QStringLiteral("Ann")));
  EXPECT_EQ(name.value->eventCount, 4);
  EXPECT_EQ(name.error, "Too short");
  EXPECT_EQ(name.info, "Shown to others");
  EXPECT_TRUE(name.autoFocus);
  EXPECT_EQ(std::get<render::PasswordFieldNode>(form.children[2]).value->value, QJsonValue(QStringLiteral("hunter2")));
  const auto &agree = std::get<render::CheckboxFieldNode>(form.children[3]);
  EXPECT_EQ(agree.label, "I agree");
  // The default value is a JSON value read through get_boolean and get_string, a different type
  // from the QJsonValue that holds the current value, so the two can't be compared directly.
  EXPECT_TRUE(agree.defaultValue->get_boolean());
  const auto &size = std::get<render::DropdownFieldNode>(form.children[4]);
  EXPECT_EQ(size.filtering, true);
  EXPECT_EQ(size.defaultValue->get_string(), "m");
  ASSERT_EQ(size.children.size(), 2u);
  EXPECT_EQ(std::get<render::DropdownSectionNode>(size.children[1]).children.at(0).value, "l");
  const auto &notes = std::get<render::TextAreaFieldNode>(form.children[5]);
  EXPECT_FALSE(notes.storeValue);
  // A present value that is null, with a count of 2, is not the same as no value: the optional is
  // set and the null sits inside it.
  EXPECT_TRUE(notes.value->value.isNull());
  EXPECT_EQ(notes.value->eventCount, 2);
  const auto &files = std::get<render::FilePickerFieldNode>(form.children[6]);
  EXPECT_TRUE(files.allowMultipleSelection);
  EXPECT_EQ(files.value->value, QJsonValue(QJsonArray{QStringLiteral("/tmp/a"), QStringLiteral("/tmp/b")}));
  const auto &when = std::get<render::DatePickerFieldNode>(form.children[7]);
  EXPECT_EQ(when.type, "dateTime");
  EXPECT_EQ(when.min, "2024-01-01");
  EXPECT_EQ(when.max, "2025-01-01");
  EXPECT_TRUE(std::holds_alternative<render::SeparatorNode>(form.children[8]));
  const auto &about = std::get<render::FormDescriptionNode>(form.children[9]);
  EXPECT_EQ(about.title, "About");
  EXPECT_EQ(about.text, "Fill the form");
  EXPECT_EQ(std::get<render::TagPickerFieldNode>(form.children[10]).id, "tags");
  const auto &submit = std::get<render::ActionNode>(std::get<render::ActionPanelNode>(form.children[11]).children.at(0).node);
  EXPECT_EQ(submit.onSubmit, "handler-13");
}

// Covers keys that are left out, then keys that are null. Some switches default to true, such as
// storeValue, canChooseFiles and adjustContrast, so a record that simply zeroed its fields would
// fail here.
TEST(RenderPayloadNodesTest, MissingKeysKeepTheirDefaults) {
  const auto agree = formField<render::CheckboxFieldNode>(R"({"$t":"checkbox-field","id":"agree"})");
  EXPECT_TRUE(agree.storeValue);
  EXPECT_FALSE(agree.autoFocus);
  EXPECT_FALSE(agree.value.has_value());
  EXPECT_FALSE(agree.defaultValue.has_value());
  EXPECT_FALSE(agree.title.has_value());

  const auto files = formField<render::FilePickerFieldNode>(R"({"$t":"file-picker-field","id":"f"})");
  EXPECT_TRUE(files.canChooseFiles);
  EXPECT_FALSE(files.allowMultipleSelection);
  EXPECT_FALSE(files.canChooseDirectories);
  EXPECT_FALSE(files.showHiddenFiles);

  const Read grid = readText(withRoot(R"({"$t":"grid"})"));
  const auto &gridRoot = rootAs<render::GridNode>(grid);
  EXPECT_DOUBLE_EQ(gridRoot.aspectRatio, 1.0);
  EXPECT_EQ(gridRoot.fit, render::GridFit::Contain);
  EXPECT_EQ(gridRoot.inset, render::GridInset::Zero);
  EXPECT_FALSE(gridRoot.columns.has_value());

  const auto item = onlyChild<render::GridNode, render::GridItemNode>("grid", R"({"$t":"grid-item"})");
  // With no "content" key the variant holds its string form, empty, so std::get for the text is
  // valid even on a bare grid item.
  EXPECT_EQ(std::get<std::string>(item.content), "");

  const auto dropdown = onlyChild<render::ListNode, render::DropdownNode>("list", R"({"$t":"dropdown"})");
  EXPECT_TRUE(dropdown.storeValue);
  EXPECT_FALSE(dropdown.filtering.has_value());

  const render::ActionNode plain = action(R"("title":"Go")");
  EXPECT_EQ(plain.type, "callback");
  EXPECT_TRUE(plain.onAction.empty());
  EXPECT_FALSE(plain.quicklink.has_value());
  EXPECT_FALSE(plain.shortcut.has_value());

  // Null where the kind allows it: absent, or false for a list item's "active".
  EXPECT_FALSE(listItem(R"("active":null)").active);
  EXPECT_FALSE(listItem(R"("icon":null,"dragContent":null)").icon.has_value());
  const Read detail = readText(withRoot(R"({"$t":"detail","navigationTitle":null,"children":[)"
                                        R"({"$t":"metadata","children":[{"$t":"metadata-label","icon":null,"text":"x"}]}]})"));
  EXPECT_FALSE(rootAs<render::DetailNode>(detail).navigationTitle.has_value());
  // Copied out with const auto, not bound by reference: listItem returns a temporary, and a
  // reference into its children would dangle after this statement.
  const auto itemDetail = std::get<render::ListItemDetailNode>(
      listItem(R"("children":[{"$t":"list-item-detail","markdown":null,"isLoading":true}])").children.at(0));
  EXPECT_FALSE(itemDetail.markdown.has_value());
  EXPECT_TRUE(itemDetail.children.empty());
  const Read form = readText(withRoot(R"({"$t":"form","navigationTitle":null})"));
  EXPECT_FALSE(rootAs<render::FormNode>(form).navigationTitle.has_value());

  const Read search = readText(withRoot(R"({"$t":"list","searchText":{"value":"abc"}})"));
  EXPECT_EQ(rootAs<render::ListNode>(search).searchText->value, "abc");
  // A search text without a count gets 0, while a form field without one gets -1 and keeps the
  // whole object as its value. The two shapes look alike in JSON but follow different rules.
  EXPECT_EQ(rootAs<render::ListNode>(search).searchText->eventCount, 0u);
  const auto tinted =
      std::get<render::ListItemIconObject>(*listItem(R"("icon":{"source":"x","tintColor":{"dynamic":{}},"mask":null})").icon);
  // An empty dynamic object still counts as a dynamic colour: contrast adjustment is on, and light
  // and dark are empty strings. The null mask, by contrast, leaves the optional unset.
  EXPECT_TRUE(tinted.tintColor->dynamic->adjustContrast);
  EXPECT_TRUE(tinted.tintColor->dynamic->light.empty());
  EXPECT_FALSE(tinted.mask.has_value());
}

// A form field's "value" is any JSON value; an object with a numeric "eventCount" carries the
// host's change count beside its "value".
TEST(RenderPayloadNodesTest, FormFieldValuesAndCounts) {
  // One input and its two results: value is JSON text placed after the "value" key of a text
  // field, and expected and eventCount are what the reader must split it into.
  struct Case {
    const char *value;
    QJsonValue expected;
    // Is -1 when the input carries no numeric count. A real count can also come out as -1, as the
    // -1.5 case shows, so the number alone doesn't prove that no count was sent.
    std::int32_t eventCount;
  };
  // The object is unpacked just when "eventCount" is a number, in either key order; a count given
  // as the text "2" leaves the whole object as the value. Counts are cut toward zero, 7.9 to 7 and
  // -1.5 to -1, and 4294967297, which is 2^32 + 1, wraps to 1. A count without a value gives null,
  // and of two "value" keys the later one, "b", wins.
  const Case cases[] = {
      {R"({"value":"abc","eventCount":4})", QJsonValue(QStringLiteral("abc")), 4},
      {R"({"value":"abc"})", QJsonObject{{QStringLiteral("value"), QStringLiteral("abc")}}, -1},
      {R"({"eventCount":2})", QJsonValue(QJsonValue::Null), 2},
      {R"({"eventCount":"2","value":1})", QJsonObject{{QStringLiteral("eventCount"), QStringLiteral("2")},
                                                      {QStringLiteral("value"), 1}},
       -1},
      {R"({"value":[1,{"a":null}],"eventCount":7.9})", QJsonArray{1, QJsonObject{{QStringLiteral("a"), QJsonValue()}}}, 7},
      {R"({"value":true,"eventCount":4294967297})", QJsonValue(true), 1}, // the low 32 bits
      {R"({"value":true,"eventCount":-1.5})", QJsonValue(true), -1},
      {R"({"eventCount":1e3,"value":"a","value":"b"})", QJsonValue(QStringLiteral("b")), 1000},
      {"null", QJsonValue(QJsonValue::Null), -1},
      {R"("plain")", QJsonValue(QStringLiteral("plain")), -1},
      {"-2.5e-1", QJsonValue(-0.25), -1},
      {"[]", QJsonArray{}, -1},
  };
  for (const Case &c : cases) {
    const auto field = formField<render::TextFieldNode>(std::string(R"({"$t":"text-field","value":)") + c.value + "}");
    // Holds for the null input too: an explicit null is a present value, while a missing key
    // leaves the optional empty. Each check prints the input, since the loop gives no other hint
    // of which case failed.
    ASSERT_TRUE(field.value.has_value()) << c.value;
    EXPECT_EQ(field.value->value, c.expected) << c.value;
    EXPECT_EQ(field.value->eventCount, c.eventCount) << c.value;
  }

  // "defaultValue" is kept as it came; null leaves it absent, also after an earlier value.
  const auto withDefault =
      formField<render::DropdownFieldNode>(R"({"$t":"dropdown-field","defaultValue":{"b":[1,"x"],"a":false}})");
  ASSERT_TRUE(withDefault.defaultValue.has_value());
  // The dump has b before a, as in the input, so the keys must not be sorted on the way through.
  EXPECT_EQ(withDefault.defaultValue->dump().value_or(""), R"({"b":[1,"x"],"a":false})");
  // The later duplicate wins even when it is null: "x" is stored first and then cleared again.
  EXPECT_FALSE(formField<render::TextFieldNode>(R"({"$t":"text-field","defaultValue":"x","defaultValue":null})")
                   .defaultValue.has_value());
}

TEST(RenderPayloadNodesTest, ImagesAndColours) {
  EXPECT_EQ(std::get<std::string>(*listItem(R"("icon":"copy-clipboard")").icon), "copy-clipboard");

  const auto sources = std::get<render::ListItemIconObject>(
      *listItem(R"("icon":{"source":{"raw":"a","themed":{"light":"l","dark":"d","x":1}},"fallback":{"light":"l2"},)"
                R"("fileIcon":"/f","mask":"RoundedRectangle","tooltip":"not read"})")
           .icon);
  // Both forms were sent, and sourceText reports raw first. The next check therefore looks at the
  // themed pair directly, to show that it is kept beside raw; the unknown key x in it does no
  // harm.
  EXPECT_EQ(sourceText(sources.source), "raw:a");
  EXPECT_EQ(std::get<render::ImageSourceObject>(*sources.source).themed->dark, "d");
  EXPECT_EQ(sourceText(sources.fallback), "light:l2|");
  EXPECT_EQ(sources.fileIcon, "/f");
  EXPECT_EQ(sources.mask, ZephPainter::ImageMaskType::RoundedRectangle);
  EXPECT_FALSE(sources.value.has_value());

  const auto none = std::get<render::ListItemIconObject>(*listItem(R"("icon":{"mask":"None","source":null})").icon);
  // The mask name None is a value of its own, so the optional is set; a null mask leaves it unset.
  EXPECT_EQ(none.mask, ZephPainter::ImageMaskType::None);
  EXPECT_FALSE(none.source.has_value());

  // Grid content: a colour swatch, an image with a value, and a tooltip.
  const auto swatch = onlyChild<render::GridNode, render::GridItemNode>(
      "grid", R"({"$t":"grid-item","content":{"color":{"raw":"Red"},"value":"x","tooltip":null}})");
  // A colour and a value can be set on the same content, and neither displaces the other in the
  // record.
  const auto &content = std::get<render::GridContentObject>(swatch.content);
  EXPECT_EQ(content.color->raw, "Red");
  EXPECT_EQ(std::get<std::string>(*content.value), "x");
  EXPECT_FALSE(content.tooltip.has_value());
  const auto plain = onlyChild<render::GridNode, render::GridItemNode>(
      "grid", R"({"$t":"grid-item","content":{"source":"p.png","tintColor":{"raw":"blue","dynamic":null}}})");
  // Here the image keys stand directly in the content object instead of under value. The null
  // dynamic leaves that part absent and keeps raw.
  EXPECT_EQ(std::get<render::GridContentObject>(plain.content).tintColor->raw, "blue");
  EXPECT_FALSE(std::get<render::GridContentObject>(plain.content).tintColor->dynamic.has_value());

  const auto dynamic = std::get<render::ImageObject>(
      *action(R"("icon":{"source":"s","tintColor":{"dynamic":{"light":"#111","dark":"#eee","adjustContrast":false}}})")
           .icon);
  // An explicit false has to override the default, which is true for a dynamic colour without this
  // key.
  EXPECT_FALSE(dynamic.tintColor->dynamic->adjustContrast);
  EXPECT_EQ(dynamic.tintColor->dynamic->dark, "#eee");
}

TEST(RenderPayloadNodesTest, SharedValues) {
  // Shortcuts: a name or text, the key form, or none.
  EXPECT_EQ(std::get<std::string>(*action(R"("shortcut":"control+shift+C")").shortcut), "control+shift+C");
  // An empty text is still a shortcut that is present, unlike null, which clears even the earlier
  // "copy" in the next check.
  EXPECT_EQ(std::get<std::string>(*action(R"("shortcut":"")").shortcut), "");
  EXPECT_FALSE(action(R"("shortcut":"copy","shortcut":null)").shortcut.has_value());
  const auto keyOnly = std::get<render::ShortcutKeyForm>(*action(R"("shortcut":{"modifiers":["ctrl"]})").shortcut);
  // A key form without "key" is accepted with an empty key, so code that uses it has to check for
  // that.
  EXPECT_TRUE(keyOnly.key.empty());
  EXPECT_EQ(keyOnly.modifiers, std::vector<std::string>{"ctrl"});

  // Quicklinks keep their JSON text.
  EXPECT_EQ(action(R"("quicklink":null)").quicklink, "null");
  // The "]" inside the string must not end the array: finding where the value stops takes account
  // of quotes, not just of brackets. A plain string, checked next, keeps its own quotes in the
  // stored text.
  EXPECT_EQ(action(R"("quicklink":["a",{"b":"]"}])").quicklink, R"(["a",{"b":"]"}])");
  EXPECT_EQ(action(R"("quicklink":"x")").quicklink, R"("x")");

  // Accessories keep both a tag and a text; which one shows is the view's choice.
  const auto accessories =
      listItem(R"("accessories":[{},{"tag":"t","text":{"value":"x","color":null}},{"text":null,"icon":{"fileIcon":"/f"}}])")
          .accessories;
  ASSERT_EQ(accessories.size(), 3u);
  // An empty object still yields an accessory with all four parts unset, so positions match the
  // input and the list has three entries.
  EXPECT_FALSE(accessories[0].tag || accessories[0].text || accessories[0].icon || accessories[0].tooltip);
  EXPECT_EQ(std::get<std::string>(*accessories[1].tag), "t");
  EXPECT_FALSE(std::get<render::LabelTextObject>(*accessories[1].text).color.has_value());
  EXPECT_FALSE(accessories[2].text.has_value());
  EXPECT_EQ(std::get<render::ImageObject>(*accessories[2].icon).fileIcon, "/f");

  // Drag content, keywords and item texts.
  const auto dragged = listItem(R"("dragContent":{"html":"<i>h</i>","urls":["a","b"],"text":null})").dragContent;
  EXPECT_EQ(dragged->html, "<i>h</i>");
  EXPECT_EQ(dragged->urls, (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(dragged->text.has_value());
  // An empty drag content object is present with nothing in it, whereas null leaves the whole
  // optional absent.
  EXPECT_TRUE(listItem(R"("dragContent":{})").dragContent.has_value());
  EXPECT_TRUE(listItem(R"("keywords":[])").keywords.empty());
  const auto titled = listItem(R"("title":{"value":"A","tooltip":"B"},"subtitle":{})");
  EXPECT_EQ(titled.title.value, "A");
  // An object without "value" gives empty text, just as if the text were empty.
  EXPECT_EQ(titled.subtitle.value, "");

  // Filtering: a boolean, or the object form, on lists, grids and submenus.
  const Read list = readText(withRoot(R"({"$t":"list","filtering":false})"));
  // The optional is dereferenced and the boolean taken out, because testing the optional itself
  // would check whether a filtering value came, not that it is false.
  EXPECT_FALSE(std::get<bool>(*rootAs<render::ListNode>(list).filtering));
  const Read grid = readText(withRoot(R"({"$t":"grid","filtering":{"other":1}})"));
  // An object with just an unknown key still selects the object form, with keepSectionOrder at its
  // default of false.
  EXPECT_FALSE(std::get<render::FilteringObject>(*rootAs<render::GridNode>(grid).filtering).keepSectionOrder);
}

TEST(RenderPayloadNodesTest, StringsAreDecoded) {
  const struct {
    const char *json;
    const char *text;
  } cases[] = {
      {R"("plain")", "plain"},
      {R"("a\"b\\c\/d")", "a\"b\\c/d"},
      {R"("\b\f\n\r\t")", "\b\f\n\r\t"},
      {R"("\u00e9\u20ac")", "\xc3\xa9\xe2\x82\xac"},
      {R"("\ud83d\ude00")", "\xf0\x9f\x98\x80"},
      {"\"caf\xc3\xa9\"", "caf\xc3\xa9"},
      {R"("")", ""},
  };
  for (const auto &c : cases) {
    const Read read = readText(withRoot(std::string(R"({"$t":"detail","markdown":)") + c.json + "}"));
    EXPECT_EQ(rootAs<render::DetailNode>(read).markdown, c.text) << c.json;
  }
  // Keys and tags are compared as they stand: an escaped key is another key.
  const Read escapedKey = readText(withRoot(R"({"$t":"detail","m\u0061rkdown":"x"})"));
  // Decoded, the key would read "markdown", but keys are matched undecoded, so it counts as
  // unknown and the markdown stays empty.
  EXPECT_EQ(rootAs<render::DetailNode>(escapedKey).markdown, "");
}
