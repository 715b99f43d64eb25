// The view models a render payload is read into: every kind's props, the defaults of missing keys,
// and the values several kinds share (images, colours, shortcuts, accessories, drag content, form
// field values) in the form the views take them.
#include "server/config/keybind_manager.h"
#include "server/extensions/render/tests/payload_test_support.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>

#include <string>
#include <vector>

namespace payloadmodelstest {
namespace {

using namespace payloadtest;

// The model of root `rootTag` holding `children`.
template <class Root>
Root rootWith(std::string_view rootTag, std::string_view children) {
  // `children` is spliced in unescaped, so several entries bring their own commas: "list" with
  // `{"$t":"dropdown"}` becomes `{"$t":"list","children":[{"$t":"dropdown"}]}` before withRoot
  // wraps it.
  const Read read = readText(withRoot(std::string(R"({"$t":")") + std::string(rootTag) + R"(","children":[)" +
                                      std::string(children) + "]}"));
  // Returned by value, so the model outlives the local `read` it was taken from.
  return rootAs<Root>(read);
}

// The single entry of `entries`, as a `Model`.
template <class Model, class Entries>
Model onlyEntry(const Entries &entries, std::string_view payload) {
  // This points into `entries`, which in the callers below is a member of a temporary root that
  // dies with their return statement; the model is therefore copied out and the pointer never
  // leaves this function.
  const Model *model = firstEntry<Model>(entries);
  if (entries.size() != 1 || !model) {
    // The fatal ASSERT macros need a function returning void. A recorded failure with a default
    // model keeps the helper usable inside expressions, and the caller's own comparisons still
    // run.
    ADD_FAILURE() << "no single entry of the expected kind for " << payload;
    return Model{};
  }
  return *model;
}

// Takes the inside of the node, not the node: `"active":null` becomes
// `{"$t":"list-item","active":null}`. At least one prop is needed, since the comma after the tag
// is already written.
render::ListItemViewModel listItem(std::string_view props) {
  const std::string node = std::string(R"({"$t":"list-item",)") + std::string(props) + "}";
  return onlyEntry<render::ListItemViewModel>(rootWith<render::ListModel>("list", node).items, node);
}

// Takes the whole node, unlike listItem, so that a bare `{"$t":"grid-item"}` can be tested for its
// defaults.
render::GridItemViewModel gridItem(std::string_view node) {
  return onlyEntry<render::GridItemViewModel>(rootWith<render::GridModel>("grid", node).items, node);
}

// Reads one action through a list's own panel. The props go inside the node, so as with listItem
// there must be at least one. The panel is a child in the payload but arrives in the list's
// `actions`, not in its `items`.
render::ActionModel action(std::string_view props) {
  const std::string node =
      std::string(R"({"$t":"action-panel","children":[{"$t":"action",)") + std::string(props) + "}]}";
  // Copies the panel out of the temporary list, so it can still be tested and searched in the
  // statements that follow.
  const auto panel = rootWith<render::ListModel>("list", node).actions;
  if (!panel) {
    ADD_FAILURE() << "no panel for " << props;
    return {};
  }
  return onlyEntry<render::ActionModel>(panel->children, props);
}

// Takes the whole node, because the tag is what selects the kind of field; kindOf then gets at the
// part that belongs to that kind.
render::FormFieldModel formField(std::string_view node) {
  return onlyEntry<render::FormFieldModel>(rootWith<render::FormModel>("form", node).items, node);
}

// The kind part of a field; fails the test when the field is of another kind.
template <class Kind>
Kind kindOf(const render::FormFieldModel &field) {
  // The kind is copied out rather than returned by reference because callers may pass a temporary
  // field, as in `kindOf<...>(formField(...))`.
  if (const Kind *kind = std::get_if<Kind>(&field.kind))
    return *kind;
  ADD_FAILURE() << "field " << field.id << " is a " << tagOf(field);
  return Kind{};
}

// --- Values written out, so that a case shows all of a value at once ---

std::string text(const QString &value) { return value.toStdString(); }

// A plain source prints as it stands and a light and dark pair as `{light|dark}`. A missing half
// leaves its side empty: a pair with only the light "l2" prints `{l2|}`.
std::string sourceText(const ExtensionImageSource &source) {
  if (const auto *plain = std::get_if<QString>(&source))
    return text(*plain);
  // Only two forms are handled; std::get throws on any other, so a new form of source would stop
  // the test instead of printing a misleading text.
  const auto &pair = std::get<ExtensionImageSourcePair>(source);
  return "{" + text(pair.light) + "|" + text(pair.dark) + "}";
}

// Each form has its own prefix, so that a role and a text that look alike cannot pass for each
// other: "red" read as a role prints `role:accents.red`, while an unresolved "Red" prints
// `text:Red`. A literal prints as #AARRGGBB, with validity tested first, as the hex text alone
// would not show an invalid colour.
std::string colorText(const ColorLike &color) {
  if (const auto *literal = std::get_if<QColor>(&color))
    return literal->isValid() ? text(literal->name(QColor::HexArgb)) : "(invalid)";
  if (const auto *plain = std::get_if<QString>(&color))
    return "text:" + text(*plain);
  if (const auto *role = std::get_if<ThemeColorRole>(&color))
    return "role:" + colorRoleName(*role).value_or("?");
  const auto &pair = std::get<LightDarkColor>(color);
  // Only a pair that must not be adjusted is marked: light "#111", dark "#eee" and
  // `adjustContrast` false print `pair:#111|#eee fixed`. An unmarked pair therefore asserts that
  // the flag is true.
  return "pair:" + text(pair.light) + "|" + text(pair.dark) + (pair.adjustContrast ? "" : " fixed");
}

// The call inside passes a plain ColorLike, which matches the overload above exactly, so this one
// does not call itself.
std::string colorText(const std::optional<ColorLike> &color) { return color ? colorText(*color) : "(absent)"; }

// There is no default case, which lets a compiler that warns about unhandled enumerators point
// here when a mask is added. The "?" after the switch is for values outside the enumerators.
std::string maskName(ZephPainter::ImageMaskType mask) {
  switch (mask) {
  case ZephPainter::ImageMaskType::None:
    return "None";
  case ZephPainter::ImageMaskType::Circle:
    return "Circle";
  case ZephPainter::ImageMaskType::RoundedRectangle:
    return "RoundedRectangle";
  }
  return "?";
}

// Parts are appended in a fixed order (source, fallback, tint, mask) and absent ones are left out,
// so one string checks both what was read and that nothing else was. The order of keys in the
// payload has no effect on it. A file icon prints its path alone.
std::string imageText(const render::ImageLike &image) {
  if (const auto *file = std::get_if<ExtensionFileIcon>(&image))
    return "file:" + text(file->path);
  const auto *description = std::get_if<ExtensionImageDescription>(&image);
  if (!description)
    return "(nothing)";
  std::string result = "source:" + sourceText(description->source);
  if (description->fallback)
    result += " fallback:" + sourceText(*description->fallback);
  if (description->tintColor)
    result += " tint:" + colorText(*description->tintColor);
  if (description->mask)
    result += " mask:" + maskName(*description->mask);
  return result;
}

// "(absent)" and "(nothing)" are different results: a null icon leaves the optional empty, while
// an object that names no image, such as `{"mask":"None","source":null}`, fills it with an image
// that draws nothing.
std::string imageText(const render::BoxedOptional<render::ImageLike> &image) {
  return image ? imageText(*image) : "(absent)";
}

// A swatch gets a prefix of its own in front of the colour's, as in `color:role:accents.blue`; an
// image prints just as an icon does.
std::string contentText(const render::GridItemContent &content) {
  if (const auto *color = std::get_if<ColorLike>(&content))
    return "color:" + colorText(*color);
  return imageText(std::get<render::ImageLike>(content));
}

// What a drag of the item offers.
std::string dragText(const render::DragContentModel &model) {
  // Goes through toClipboardContent instead of printing the model's fields, so the order of
  // preference between HTML, URLs and text is part of what is tested. "(absent)" covers both an
  // unset model and a conversion that yields nothing.
  const std::optional<ClipboardContent> drag = model ? render::toClipboardContent(*model) : std::nullopt;
  if (!drag)
    return "(absent)";
  if (const auto *urls = std::get_if<ClipboardUrlList>(&*drag)) {
    // Joined by commas in the order held. QUrl::toString gives the readable form by default, so a
    // space in a path shows as a space and not as %20.
    std::string result = "urls:";
    for (qsizetype i = 0; i < urls->urls.size(); ++i)
      result += (i ? "," : "") + text(urls->urls[i].toString());
    return result;
  }
  if (const auto *plain = std::get_if<ClipboardText>(&*drag))
    return "text:" + text(plain->text);
  // The plain text that goes with the HTML is optional and printed only when set: `html:<i>h</i>
  // text:h` against `html:<i>h</i>`.
  if (const auto *html = std::get_if<ClipboardHtml>(&*drag))
    return "html:" + text(html->html) + (html->text ? " text:" + text(*html->text) : "");
  return "(other)";
}

// Validity is part of the text, so comparing two of these strings also compares the `valid` flags
// and whether there is a shortcut at all.
std::string shortcutText(const std::optional<Keyboard::Shortcut> &shortcut) {
  if (!shortcut)
    return "(absent)";
  return text(shortcut->toString()) + (shortcut->valid ? "" : " (invalid)");
}

TEST(RenderPayloadModelsTest, EveryKindIsReadIntoItsModel) {
  // The expected values below are tied to the text that everyKindPayload() returns; a change to
  // one has to be matched in the other.
  const Read read = readText(everyKindPayload());
  // Fatal, because everything after it looks into the views; the message gives the error's name
  // and its offset in the payload.
  ASSERT_TRUE(read.ok) << render::errorName(read.error.code) << " at " << read.error.offset;
  ASSERT_EQ(read.views.size(), 5u);
  // A view that is not dirty still takes its slot, holding InvalidModel, so the positions of the
  // views after it are not shifted.
  EXPECT_FALSE(read.views[0].dirty);
  EXPECT_TRUE(std::holds_alternative<render::InvalidModel>(read.views[0].model));
  // Checked fatally before the std::get calls on these views, which would throw on a root of
  // another kind. View 0 is left out, as it has no root to name.
  ASSERT_EQ(tagsOf(std::vector{read.views[1].model, read.views[2].model, read.views[3].model, read.views[4].model}),
            "list,grid,detail,form");

  // The list, its search-bar dropdown, section, item with detail and actions, and empty view.
  const auto &list = std::get<render::ListModel>(read.views[1].model);
  EXPECT_TRUE(list.dirty);
  EXPECT_TRUE(list.isLoading);
  EXPECT_TRUE(list.filtering); // the object form, a search handler notwithstanding
  EXPECT_TRUE(list.throttle);
  EXPECT_TRUE(list.isShowingDetail);
  EXPECT_EQ(list.navigationTitle, "Files");
  EXPECT_EQ(list.searchBarPlaceholder, "Search files");
  EXPECT_EQ(list.onSelectionChange, "handler-1");
  EXPECT_EQ(list.onSearchTextChange, "handler-2");
  ASSERT_TRUE(list.searchText.has_value());
  // The accent is the separate combining mark U+0301 (bytes cc 81) after a plain "e"; the composed
  // letter would be c3 a9. The text must come through without being normalised. The hex escape
  // ends at "p" because that is no hex digit; a following letter from a to f would be taken into
  // it.
  EXPECT_EQ(list.searchText->value, "re\xcc\x81p");
  EXPECT_EQ(list.searchText->eventCount, 3u);
  ASSERT_TRUE(list.pagination.has_value());
  EXPECT_EQ(list.pagination->onLoadMore, "handler-3");
  EXPECT_TRUE(list.pagination->hasMore);
  // Only the section counts as a row. The dropdown and the empty view are checked further down in
  // members of their own.
  EXPECT_EQ(tagsOf(list.items), "list-section");
  // The list has no panel of its own here; the panels belong to the item and to the empty view and
  // must not end up on the root.
  EXPECT_FALSE(list.actions.has_value());

  // The presence test has to come first, as the right side dereferences the optional accessory.
  ASSERT_TRUE(list.searchBarAccessory && std::holds_alternative<render::DropdownModel>(*list.searchBarAccessory));
  const auto &dropdown = std::get<render::DropdownModel>(*list.searchBarAccessory);
  EXPECT_EQ(dropdown.tooltip, "Kind");
  EXPECT_EQ(dropdown.defaultValue, "all");
  EXPECT_EQ(dropdown.id, "kind");
  EXPECT_EQ(dropdown.onChange, "handler-4");
  EXPECT_FALSE(dropdown.onSearchTextChange.has_value());
  EXPECT_EQ(dropdown.placeholder, "Pick");
  EXPECT_EQ(dropdown.value, "docs");
  EXPECT_FALSE(dropdown.storeValue);
  EXPECT_TRUE(dropdown.throttle);
  EXPECT_FALSE(dropdown.filtering);
  EXPECT_TRUE(dropdown.isLoading);
  // The tags fix both the order and the kinds, so the indexing and std::get below cannot miss. The
  // same pattern guards the other mixed child lists in this test.
  ASSERT_EQ(tagsOf(dropdown.items), "dropdown-item,dropdown-section");
  const auto &all = std::get<render::DropdownItemModel>(dropdown.items[0]);
  EXPECT_EQ(all.title, "All");
  EXPECT_EQ(all.value, "all");
  EXPECT_EQ(imageText(all.icon), "source:folder");
  EXPECT_EQ(all.keywords, std::vector<std::string>{"every"});
  const auto &types = std::get<render::DropdownSectionModel>(dropdown.items[1]);
  EXPECT_EQ(types.title, "Types");
  ASSERT_EQ(types.items.size(), 1u);
  EXPECT_EQ(types.items[0].title, "Docs");
  EXPECT_EQ(types.items[0].value, "docs");
  EXPECT_EQ(imageText(types.items[0].icon), "(absent)");

  const auto &section = std::get<render::ListSectionModel>(list.items.at(0));
  EXPECT_EQ(section.title, "Recent");
  EXPECT_EQ(section.subtitle, "Today");
  ASSERT_EQ(section.items.size(), 1u);
  const render::ListItemViewModel &item = section.items[0];
  EXPECT_EQ(item.id, "a");
  EXPECT_EQ(item.title, "Alpha");
  EXPECT_EQ(item.subtitle, "first");
  // An icon object without a source of its own shows its "value".
  EXPECT_EQ(imageText(item.icon), "source:{sun.png|moon.png} mask:Circle");
  ASSERT_EQ(item.accessories.size(), 2u);
  const auto *tag = std::get_if<render::AccessoryTag>(&item.accessories[0].content);
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->text, "new");
  EXPECT_EQ(colorText(tag->color), "role:accents.red");
  EXPECT_EQ(imageText(item.accessories[0].icon), "source:star");
  EXPECT_FALSE(item.accessories[0].tooltip.has_value());
  const auto *size = std::get_if<render::AccessoryText>(&item.accessories[1].content);
  ASSERT_NE(size, nullptr);
  EXPECT_EQ(size->text, "2 KB");
  EXPECT_FALSE(size->color.has_value());
  EXPECT_EQ(item.accessories[1].tooltip, "size");
  EXPECT_EQ(imageText(item.accessories[1].icon), "(absent)");
  // The extra parentheses keep the comma of the braced list from splitting the macro's arguments;
  // a list of one keyword, as above, does without them.
  EXPECT_EQ(item.keywords, (std::vector<std::string>{"one", "two"}));
  // URLs go before a plain text.
  EXPECT_EQ(dragText(item.dragContent), "urls:file:///tmp/a");
  EXPECT_TRUE(item.active);

  ASSERT_TRUE(item.detail);
  EXPECT_EQ(item.detail->markdown, "# Alpha");
  const auto &rows = item.detail->metadata;
  // A separator has no fields to compare, so its tag here is its whole check. It still counts as a
  // row, which puts the tag list at index 3.
  ASSERT_EQ(tagsOf(rows), "metadata-label,metadata-link,metadata-separator,tag-list");
  const auto &label = std::get<render::MetadataLabel>(rows[0]);
  EXPECT_EQ(label.title, "Size");
  EXPECT_EQ(label.text, "2 KB");
  EXPECT_EQ(colorText(label.color), "pair:#000|#fff");
  // A metadata label's icon is held as an ImageURL, unlike the icons of items and actions, so its
  // type and name are checked instead of its imageText.
  ASSERT_TRUE(label.icon.has_value());
  EXPECT_EQ(label.icon->type(), ImageURL::Type::Builtin);
  EXPECT_EQ(label.icon->name(), QStringLiteral("hard-drive"));
  const auto &link = std::get<render::MetadataLink>(rows[1]);
  EXPECT_EQ(link.title, "Home");
  EXPECT_EQ(link.text, "site");
  EXPECT_EQ(link.target, "https://example.org");
  const auto &tagList = std::get<render::MetadataTagList>(rows[3]);
  EXPECT_EQ(tagList.title, "Tags");
  ASSERT_EQ(tagList.tags.size(), 1u);
  EXPECT_EQ(tagList.tags[0].text, "red");
  EXPECT_EQ(tagList.tags[0].onAction, "handler-5");
  EXPECT_EQ(imageText(tagList.tags[0].icon), "file:/tmp/a");
  // A hex colour given as text stays text in the model; it is not turned into a QColor on reading.
  EXPECT_EQ(colorText(tagList.tags[0].color), "text:#f00");

  ASSERT_TRUE(item.actions.has_value());
  const render::ActionPannelModel &panel = *item.actions;
  EXPECT_EQ(panel.title, "Alpha");
  EXPECT_EQ(panel.stableId, "panel-1");
  ASSERT_EQ(tagsOf(panel.children), "action,action-panel-section");
  const auto &open = std::get<render::ActionModel>(panel.children[0]);
  EXPECT_EQ(open.title, "Open");
  EXPECT_EQ(open.onAction, "handler-6");
  EXPECT_FALSE(open.onSubmit);
  EXPECT_EQ(open.type, "callback");
  EXPECT_EQ(open.stableId, "act-1");
  EXPECT_EQ(imageText(open.icon), "source:open fallback:x tint:role:core.accent");
  ASSERT_TRUE(open.shortcut.has_value());
  EXPECT_EQ(*open.shortcut, Keyboard::Shortcut(Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier))
      << shortcutText(open.shortcut);
  EXPECT_TRUE(open.shortcut->valid);
  EXPECT_TRUE(open.quicklink.isEmpty());
  // The null entry among the section's children is dropped.
  const auto &more = std::get<render::ActionPannelSectionPtr>(panel.children[1]);
  // Sections and submenus are held through pointers inside the variant, so each is tested for null
  // before it is followed.
  ASSERT_TRUE(more);
  EXPECT_EQ(more->title, "More");
  ASSERT_EQ(tagsOf(more->children), "action,action-panel-submenu");
  const auto &quicklink = std::get<render::ActionModel>(more->children[0]);
  EXPECT_EQ(quicklink.type, "create-quicklink");
  // Compared as a whole object, so a key too many fails just as a missing one does; the order of
  // the keys does not matter to QJsonObject.
  EXPECT_EQ(quicklink.quicklink,
            (QJsonObject{{QStringLiteral("link"), QStringLiteral("https://x/{q}")},
                         {QStringLiteral("name"), QStringLiteral("X")}}));
  // `onAction` is a plain string that is empty when there is no handler, whereas `onSubmit` is an
  // optional; the two are tested differently throughout.
  EXPECT_TRUE(quicklink.onAction.empty());
  const auto &openWith = std::get<render::ActionPannelSubmenuPtr>(more->children[1]);
  ASSERT_TRUE(openWith);
  EXPECT_EQ(openWith->title, "Open with");
  EXPECT_EQ(imageText(openWith->icon), "source:apps");
  // "open-with" is a common name: it takes the binding of the open keybind.
  ASSERT_TRUE(openWith->shortcut.has_value());
  // Compared with the binding in force and not with a written key, so the test does not depend on
  // which key that action is bound to.
  EXPECT_EQ(*openWith->shortcut, KeybindManager::bindings()->shortcutFor(Keybind::OpenAction))
      << shortcutText(openWith->shortcut);
  EXPECT_TRUE(openWith->shortcut->valid);
  EXPECT_EQ(openWith->onOpen, "handler-7");
  EXPECT_EQ(openWith->onSearchTextChange, "handler-8");
  EXPECT_EQ(openWith->stableId, "sub-1");
  EXPECT_EQ(openWith->autoFocus, true);
  // A submenu's filtering is an optional around a variant: presence is tested first, then the
  // boolean form is taken out, and std::get throws if another form is held.
  ASSERT_TRUE(openWith->filtering.has_value());
  EXPECT_EQ(std::get<bool>(*openWith->filtering), true);
  EXPECT_EQ(openWith->isLoading, false);
  EXPECT_EQ(openWith->throttle, false);
  ASSERT_EQ(tagsOf(openWith->children), "action");
  EXPECT_EQ(std::get<render::ActionModel>(openWith->children[0]).title, "Editor");
  EXPECT_EQ(std::get<render::ActionModel>(openWith->children[0]).onAction, "handler-9");

  ASSERT_TRUE(list.emptyView.has_value());
  const render::EmptyViewModel &empty = *list.emptyView;
  EXPECT_EQ(empty.title, "Nothing");
  EXPECT_EQ(empty.description, "Try again");
  EXPECT_EQ(imageText(empty.icon), "source:ghost");
  ASSERT_TRUE(empty.actions.has_value());
  ASSERT_EQ(tagsOf(empty.actions->children), "action");
  EXPECT_EQ(std::get<render::ActionModel>(empty.actions->children[0]).title, "Reload");
  EXPECT_EQ(std::get<render::ActionModel>(empty.actions->children[0]).onAction, "handler-10");

  // The grid with a section and its own items.
  const auto &grid = std::get<render::GridModel>(read.views[2].model);
  EXPECT_TRUE(grid.dirty);
  EXPECT_DOUBLE_EQ(grid.aspectRatio, 1.5);
  EXPECT_EQ(grid.columns, 5);
  EXPECT_EQ(grid.inset, render::GridInset::Small);
  EXPECT_EQ(grid.fit, render::GridFit::Fill);
  EXPECT_EQ(grid.navigationTitle, "Pictures");
  EXPECT_EQ(grid.selectedItemId, "p");
  ASSERT_EQ(tagsOf(grid.items), "grid-section,grid-item");
  const auto &wide = std::get<render::GridSectionModel>(grid.items[0]);
  EXPECT_EQ(wide.title, "Wide");
  ASSERT_TRUE(wide.aspectRatio.has_value());
  // 1.7777 has no exact binary form, so the comparison allows the few units of rounding that
  // EXPECT_DOUBLE_EQ accepts.
  EXPECT_DOUBLE_EQ(*wide.aspectRatio, 1.7777);
  // A negative count reaches the model as it was sent, with no clamping on the way, so code using
  // `columns` cannot take it to be positive.
  EXPECT_EQ(wide.columns, -3);
  EXPECT_EQ(wide.fit, render::GridFit::Stretch);
  // A section that names no inset stays unset and is not filled in with the grid's own Small, so
  // the model can still tell the two cases apart.
  EXPECT_FALSE(wide.inset.has_value());
  ASSERT_EQ(wide.items.size(), 1u);
  const render::GridItemViewModel &photo = wide.items[0];
  EXPECT_EQ(photo.id, "p");
  EXPECT_EQ(photo.title, "Photo");
  EXPECT_EQ(photo.subtitle, "jpg");
  EXPECT_EQ(contentText(photo.content), "source:photo.jpg");
  EXPECT_EQ(photo.tooltip, "big"); // the content's tooltip is the cell's
  EXPECT_EQ(photo.keywords, std::vector<std::string>{"pic"});
  EXPECT_EQ(dragText(photo.dragContent), "html:<b>p</b>");
  ASSERT_TRUE(photo.actions.has_value());
  // A panel without children is still a panel: `actions` is set and empty. The swatch below has no
  // panel, and there `actions` is unset.
  EXPECT_TRUE(photo.actions->children.empty());
  const auto &swatch = std::get<render::GridItemViewModel>(grid.items[1]);
  EXPECT_EQ(swatch.id, "c");
  EXPECT_EQ(contentText(swatch.content), "color:role:accents.blue");
  EXPECT_EQ(swatch.tooltip, "Blue");
  EXPECT_FALSE(swatch.actions.has_value());

  // The detail.
  const auto &detail = std::get<render::RootDetailModel>(read.views[3].model);
  EXPECT_FALSE(detail.isLoading);
  EXPECT_EQ(detail.markdown, "**Hi**");
  EXPECT_EQ(detail.navigationTitle, "Detail");
  // A root detail holds its metadata as an optional list, while a list item's detail holds the
  // list directly and leaves it empty when there is none.
  ASSERT_TRUE(detail.metadata.has_value());
  ASSERT_EQ(tagsOf(*detail.metadata), "metadata-label");
  EXPECT_EQ(std::get<render::MetadataLabel>(detail.metadata->at(0)).title, "A");
  EXPECT_EQ(std::get<render::MetadataLabel>(detail.metadata->at(0)).text, "B");
  EXPECT_FALSE(std::get<render::MetadataLabel>(detail.metadata->at(0)).icon.has_value());
  ASSERT_TRUE(detail.actions.has_value());
  EXPECT_EQ(detail.actions->title, "Detail");

  // The form and every field; the tag picker gives no row.
  const auto &form = std::get<render::FormModel>(read.views[4].model);
  EXPECT_TRUE(form.isLoading);
  EXPECT_TRUE(form.enableDrafts);
  EXPECT_EQ(form.navigationTitle, "New");
  ASSERT_TRUE(form.searchBarAccessory && std::holds_alternative<render::LinkAccessoryModel>(*form.searchBarAccessory));
  const auto &docs = std::get<render::LinkAccessoryModel>(*form.searchBarAccessory);
  EXPECT_EQ(docs.text, "Docs");
  EXPECT_EQ(docs.target, "https://example.org/docs");
  ASSERT_EQ(tagsOf(form.items), "text-field,password-field,checkbox-field,dropdown-field,text-area-field,"
                                "file-picker-field,date-picker-field,separator,form-description");
  // Rows are counted over all entries of the list just checked, so fields 0 to 6 line up with its
  // first seven tags. Row 8 is a FormDescriptionModel and is read separately, since std::get would
  // throw for it here. The field is returned as a copy.
  const auto field = [&form](std::size_t row) { return std::get<render::FormFieldModel>(form.items[row]); };
  const render::FormFieldModel name = field(0);
  EXPECT_EQ(name.id, "name");
  EXPECT_EQ(name.title, "Name");
  EXPECT_EQ(kindOf<render::TextFieldModel>(name).placeholder, "Your name");
  EXPECT_EQ(name.onChange, "handler-11");
  ASSERT_TRUE(name.value.has_value());
  EXPECT_EQ(name.value->value, QJsonValue(QStringLiteral("Ann")));
  EXPECT_EQ(name.value->eventCount, 4);
  EXPECT_EQ(name.error, "Too short");
  EXPECT_EQ(name.info, "Shown to others");
  EXPECT_TRUE(name.autoFocus);
  const render::FormFieldModel secret = field(1);
  EXPECT_EQ(secret.id, "secret");
  ASSERT_TRUE(secret.value.has_value());
  EXPECT_EQ(secret.value->value, QJsonValue(QStringLiteral("hunter2")));
  const render::FormFieldModel agree = field(2);
  EXPECT_EQ(kindOf<render::CheckboxFieldModel>(agree).label, "I agree");
  // `defaultValue` is an optional, and an empty optional is unequal to any value, so this also
  // checks that the default is there.
  EXPECT_EQ(agree.defaultValue, QJsonValue(true));
  const render::FormFieldModel sizeField = field(3);
  const auto sizeKind = kindOf<render::DropdownFieldModel>(sizeField);
  EXPECT_TRUE(sizeKind.filtering);
  EXPECT_EQ(sizeField.defaultValue, QJsonValue(QStringLiteral("m")));
  ASSERT_EQ(tagsOf(sizeKind.items), "dropdown-item,dropdown-section");
  EXPECT_EQ(std::get<render::DropdownItemModel>(sizeKind.items[0]).value, "m");
  const auto &big = std::get<render::DropdownSectionModel>(sizeKind.items[1]);
  EXPECT_EQ(big.title, "Big");
  ASSERT_EQ(big.items.size(), 1u);
  EXPECT_EQ(big.items[0].value, "l");
  const render::FormFieldModel notes = field(4);
  EXPECT_EQ(notes.id, "notes");
  EXPECT_FALSE(notes.storeValue);
  ASSERT_TRUE(notes.value.has_value());
  // A JSON null with a count is a value that is present and null, which is not the same as a field
  // that was sent no value.
  EXPECT_TRUE(notes.value->value.isNull());
  EXPECT_EQ(notes.value->eventCount, 2);
  const render::FormFieldModel files = field(5);
  EXPECT_TRUE(kindOf<render::FilePickerFieldModel>(files).allowMultipleSelection);
  ASSERT_TRUE(files.value.has_value());
  // The paths are compared as an array, so their order counts as well as their number.
  EXPECT_EQ(files.value->value, QJsonValue(QJsonArray{QStringLiteral("/tmp/a"), QStringLiteral("/tmp/b")}));
  const render::FormFieldModel when = field(6);
  const auto whenKind = kindOf<render::DatePickerFieldModel>(when);
  // The type and both limits are kept as text; no date is parsed when the payload is read.
  EXPECT_EQ(whenKind.type, "dateTime");
  EXPECT_EQ(whenKind.min, "2024-01-01");
  EXPECT_EQ(whenKind.max, "2025-01-01");
  const auto &about = std::get<render::FormDescriptionModel>(form.items[8]);
  EXPECT_EQ(about.title, "About");
  EXPECT_EQ(about.text, "Fill the form");
  ASSERT_TRUE(form.actions.has_value());
  ASSERT_EQ(tagsOf(form.actions->children), "action");
  const auto &submit = std::get<render::ActionModel>(form.actions->children[0]);
  EXPECT_EQ(submit.title, "Submit");
  EXPECT_EQ(submit.onAction, "handler-12");
  EXPECT_EQ(submit.onSubmit, "handler-13");
}

TEST(RenderPayloadModelsTest, MissingKeysKeepTheirDefaults) {
  // The smallest node of its kind: whatever is found beyond the id comes from the model's
  // defaults.
  const auto agree = formField(R"({"$t":"checkbox-field","id":"agree"})");
  // The flags do not share one default: `storeValue` is on when its key is missing, `autoFocus` is
  // off.
  EXPECT_TRUE(agree.storeValue);
  EXPECT_FALSE(agree.autoFocus);
  EXPECT_FALSE(agree.value.has_value());
  EXPECT_FALSE(agree.defaultValue.has_value());
  EXPECT_FALSE(agree.title.has_value());
  // Several optionals are joined into one condition, so this fails if any of them is set, though
  // the message will not say which.
  EXPECT_FALSE(agree.error || agree.info || agree.onBlur || agree.onChange || agree.onFocus);
  EXPECT_FALSE(kindOf<render::CheckboxFieldModel>(agree).label.has_value());

  const auto files = kindOf<render::FilePickerFieldModel>(formField(R"({"$t":"file-picker-field","id":"f"})"));
  // Files can be chosen unless the payload says otherwise, while directories, hidden files and
  // multiple selection have to be asked for.
  EXPECT_TRUE(files.canChooseFiles);
  EXPECT_FALSE(files.allowMultipleSelection);
  EXPECT_FALSE(files.canChooseDirectories);
  EXPECT_FALSE(files.showHiddenFiles);

  // The Read is kept in a variable of its own so that `listRoot` stays valid even where it refers
  // into it.
  const Read list = readText(withRoot(R"({"$t":"list"})"));
  const auto &listRoot = rootAs<render::ListModel>(list);
  EXPECT_FALSE(listRoot.isLoading || listRoot.throttle || listRoot.isShowingDetail);
  // With neither a "filtering" key nor a search handler, filtering is on.
  EXPECT_TRUE(listRoot.filtering);
  EXPECT_TRUE(listRoot.navigationTitle.empty());
  EXPECT_TRUE(listRoot.searchBarPlaceholder.empty());
  EXPECT_FALSE(listRoot.onSelectionChange || listRoot.onSearchTextChange || listRoot.searchText);
  EXPECT_FALSE(listRoot.pagination || listRoot.actions || listRoot.emptyView || listRoot.searchBarAccessory);
  EXPECT_TRUE(listRoot.items.empty());

  const Read grid = readText(withRoot(R"({"$t":"grid"})"));
  const auto &gridRoot = rootAs<render::GridModel>(grid);
  EXPECT_DOUBLE_EQ(gridRoot.aspectRatio, 1.0);
  EXPECT_EQ(gridRoot.fit, render::GridFit::Contain);
  EXPECT_EQ(gridRoot.inset, render::GridInset::Zero);
  EXPECT_FALSE(gridRoot.columns.has_value());
  EXPECT_TRUE(gridRoot.filtering);
  EXPECT_FALSE(gridRoot.selectedItemId || gridRoot.pagination);

  // An item without content shows the empty source text; one without id is named by its place.
  const auto item = gridItem(R"({"$t":"grid-item"})");
  EXPECT_EQ(contentText(item.content), "source:");
  EXPECT_EQ(item.id, "0");
  EXPECT_FALSE(item.tooltip.has_value());
  EXPECT_EQ(dragText(item.dragContent), "(absent)");

  // A dropdown among a list's children becomes the search bar's accessory and not a row.
  const auto dropdown = rootWith<render::ListModel>("list", R"({"$t":"dropdown"})").searchBarAccessory;
  ASSERT_TRUE(dropdown && std::holds_alternative<render::DropdownModel>(*dropdown));
  EXPECT_TRUE(std::get<render::DropdownModel>(*dropdown).storeValue);
  EXPECT_TRUE(std::get<render::DropdownModel>(*dropdown).filtering);
  EXPECT_FALSE(std::get<render::DropdownModel>(*dropdown).isLoading);

  const render::ActionModel plain = action(R"("title":"Go")");
  EXPECT_EQ(plain.type, "callback");
  EXPECT_TRUE(plain.onAction.empty());
  EXPECT_TRUE(plain.quicklink.isEmpty());
  EXPECT_FALSE(plain.shortcut.has_value());
  EXPECT_FALSE(plain.icon || plain.onSubmit || plain.stableId);

  // Null where the kind allows it: absent, or false for a list item's "active".
  EXPECT_FALSE(listItem(R"("active":null)").active);
  const auto cleared = listItem(R"("icon":null,"dragContent":null)");
  EXPECT_EQ(imageText(cleared.icon), "(absent)");
  EXPECT_EQ(dragText(cleared.dragContent), "(absent)");
  const Read detail = readText(withRoot(R"({"$t":"detail","navigationTitle":null,"children":[)"
                                        R"({"$t":"metadata","children":[{"$t":"metadata-label","icon":null,"text":"x"}]}]})"));
  const auto &detailRoot = rootAs<render::RootDetailModel>(detail);
  EXPECT_FALSE(detailRoot.navigationTitle.has_value());
  ASSERT_TRUE(detailRoot.metadata.has_value());
  ASSERT_EQ(tagsOf(*detailRoot.metadata), "metadata-label");
  EXPECT_FALSE(std::get<render::MetadataLabel>(detailRoot.metadata->at(0)).icon.has_value());
  EXPECT_FALSE(std::get<render::MetadataLabel>(detailRoot.metadata->at(0)).color.has_value());
  // A null markdown leaves the optional empty, and a detail without metadata children has an empty
  // row list.
  const auto itemDetail = listItem(R"("children":[{"$t":"list-item-detail","markdown":null,"isLoading":true}])").detail;
  ASSERT_TRUE(itemDetail);
  EXPECT_FALSE(itemDetail->markdown.has_value());
  EXPECT_TRUE(itemDetail->metadata.empty());
  const Read form = readText(withRoot(R"({"$t":"form","navigationTitle":null})"));
  const auto &formRoot = rootAs<render::FormModel>(form);
  EXPECT_FALSE(formRoot.navigationTitle.has_value());
  EXPECT_FALSE(formRoot.searchBarAccessory || formRoot.actions);

  // A search text is always taken out of its object, and a missing count is 0. A form field treats
  // the same object differently: without a count, the whole object is its value and the count is
  // -1, as the next test shows.
  const Read search = readText(withRoot(R"({"$t":"list","searchText":{"value":"abc"}})"));
  ASSERT_TRUE(rootAs<render::ListModel>(search).searchText.has_value());
  EXPECT_EQ(rootAs<render::ListModel>(search).searchText->value, "abc");
  EXPECT_EQ(rootAs<render::ListModel>(search).searchText->eventCount, 0u);
  // An empty "dynamic" is a pair of empty texts that may be adjusted; a null mask is none.
  EXPECT_EQ(imageText(listItem(R"("icon":{"source":"x","tintColor":{"dynamic":{}},"mask":null})").icon),
            "source:x tint:pair:|");
}

// A form field's "value" is any JSON value; an object with a numeric "eventCount" carries the
// host's change count beside its "value".
TEST(RenderPayloadModelsTest, FormFieldValuesAndCounts) {
  struct Case {
    // Raw JSON, placed after the "value" key of a text field, so a JSON string carries its own
    // quotes.
    const char *value;
    QJsonValue expected;
    // The count that came with the value, or -1 where the payload carries none.
    std::int32_t eventCount;
  };
  // An object is unwrapped only for a numeric count: a count written as the text "2" leaves the
  // object whole with -1. A count without a value gives null. Fractions are cut toward zero, so
  // 7.9 gives 7 and -1.5 gives -1; 4294967297 is 2^32 + 1, which leaves 1; 1e3 gives 1000. Of two
  // "value" keys the later one stands.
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
    const auto field = formField(std::string(R"({"$t":"text-field","value":)") + c.value + "}");
    // Holds for the bare null too, which is a present value. Being fatal, a failure here ends the
    // whole test and not just this case.
    ASSERT_TRUE(field.value.has_value()) << c.value;
    EXPECT_EQ(field.value->value, c.expected) << c.value;
    EXPECT_EQ(field.value->eventCount, c.eventCount) << c.value;
  }

  // "defaultValue" is kept as it came; null leaves it absent, also after an earlier value.
  const auto withDefault = formField(R"({"$t":"dropdown-field","defaultValue":{"b":[1,"x"],"a":false}})");
  // The object is kept with its nested array and its types: 1 stays a number and false a boolean.
  EXPECT_EQ(withDefault.defaultValue,
            QJsonValue(QJsonObject{{QStringLiteral("b"), QJsonArray{1, QStringLiteral("x")}},
                                   {QStringLiteral("a"), false}}));
  EXPECT_FALSE(formField(R"({"$t":"text-field","defaultValue":"x","defaultValue":null})").defaultValue.has_value());
}

TEST(RenderPayloadModelsTest, ImagesAndColours) {
  // A list item's icon: a source wins over a file icon, which wins over "value"; an object with
  // none of them draws nothing.
  const struct {
    // Raw JSON for the item's "icon" key.
    const char *icon;
    // The expected result in the form imageText prints.
    const char *image;
  } icons[] = {
      {R"("copy-clipboard")", "source:copy-clipboard"},
      {R"({"source":{"raw":"a","themed":{"light":"l","dark":"d","x":1}},"fallback":{"light":"l2"},)"
       R"("fileIcon":"/f","mask":"RoundedRectangle","tooltip":"not read"})",
       "source:a fallback:{l2|} mask:RoundedRectangle"},
      {R"({"source":{"themed":{"light":"l","dark":"d"},"light":"x"}})", "source:{l|d}"},
      {R"({"source":{"light":"l","dark":"d"}})", "source:{l|d}"},
      {R"({"source":{}})", "source:"},
      {R"({"mask":"None","source":null})", "(nothing)"},
      {R"({"fileIcon":"/f","value":"v"})", "file:/f"},
      {R"({"value":{"fileIcon":"/v"},"mask":"Circle"})", "file:/v"},
  };
  // In the second case "raw" beats "themed" and gives `source:a`, and the file icon loses to that
  // source. An empty source object is an empty text and prints `source:`, while a null source
  // counts as none. A "value" may itself be an image object, as with "/v", where a file icon
  // results and the mask beside it does not show.
  for (const auto &c : icons)
    EXPECT_EQ(imageText(listItem(std::string(R"("icon":)") + c.icon).icon), c.image) << c.icon;

  // Grid content: a colour swatch goes before a value, whose image goes before the object's own;
  // the content's tooltip goes before the item's.
  const struct {
    // The props of the grid item, without its tag.
    const char *item;
    const char *content;
    // The expected tooltip of the cell, with "(absent)" standing for none.
    const char *tooltip;
  } cells[] = {
      {R"("content":{"color":{"raw":"Red"},"value":"x","tooltip":null})", "color:text:Red", "(absent)"},
      {R"("content":{"source":"p.png","tintColor":{"raw":"blue","dynamic":null}})",
       "source:p.png tint:role:accents.blue", "(absent)"},
      {R"("content":{"source":"s.png","value":"v.png"},"tooltip":"outer")", "source:v.png", "outer"},
      {R"("tooltip":"outer","content":{"fileIcon":"/f","tooltip":"inner"})", "file:/f", "inner"},
      {R"("content":"plain.png")", "source:plain.png", "(absent)"},
  };
  // The preference differs from a list item's icon: with "s.png" as source and "v.png" as value, a
  // cell shows "v.png" where an icon would show its source. The two tooltip cases put the item's
  // key once after and once before the content, so the result must not hang on the order of the
  // keys.
  for (const auto &c : cells) {
    const auto cell = gridItem(std::string(R"({"$t":"grid-item",)") + c.item + "}");
    EXPECT_EQ(contentText(cell.content), c.content) << c.item;
    EXPECT_EQ(cell.tooltip.value_or("(absent)"), c.tooltip) << c.item;
  }

  const auto fixed =
      action(R"("icon":{"source":"s","tintColor":{"dynamic":{"light":"#111","dark":"#eee","adjustContrast":false}}})");
  EXPECT_EQ(imageText(fixed.icon), "source:s tint:pair:#111|#eee fixed");

  // Colours: a theme role by its short name, byte for byte; any other text as it stands; a pair;
  // an object with neither "raw" nor "dynamic" gives the invalid colour.
  const struct {
    const char *color;
    const char *expected;
  } colors[] = {
      {R"({"raw":"red"})", "role:accents.red"},
      {R"({"raw":"primary-text"})", "role:core.foreground"},
      {R"({"raw":"Red"})", "text:Red"},
      {R"({"raw":"#ff0000"})", "text:#ff0000"},
      {R"({"raw":"x","dynamic":{"light":"a","dark":"b"}})", "text:x"},
      {R"({"dynamic":{"light":"a","dark":"b","adjustContrast":true}})", "pair:a|b"},
      {R"({"raw":null})", "(invalid)"},
      {"{}", "(invalid)"},
  };
  // The colours are read through an accessory's tag. "red" becomes `role:accents.red`, but "Red"
  // matches no role and stays text. When both are given, "raw" beats "dynamic", so the pair a and
  // b is ignored in favour of "x". A null "raw" counts as missing, and the colour is then present
  // but invalid, not absent.
  for (const auto &c : colors) {
    const auto accessories =
        listItem(std::string(R"("accessories":[{"tag":{"value":"v","color":)") + c.color + "}}]").accessories;
    ASSERT_EQ(accessories.size(), 1u) << c.color;
    const auto *tag = std::get_if<render::AccessoryTag>(&accessories[0].content);
    ASSERT_NE(tag, nullptr) << c.color;
    EXPECT_EQ(colorText(tag->color), c.expected) << c.color;
  }
}

TEST(RenderPayloadModelsTest, SharedValues) {
  // Shortcuts: a common name takes its keybind's binding; a text is read as the text form, where
  // "" stands for the plus key; the key form needs a key it knows, and drops modifiers it does not.
  const struct {
    // Raw text following the "shortcut" key. It may run on into further props, which is how one
    // case repeats the key: the later null clears the shortcut read from "copy".
    const char *shortcut;
    // Empty where the action must end up without a shortcut.
    std::optional<Keyboard::Shortcut> expected;
  } shortcuts[] = {
      {R"("control+shift+C")", Keyboard::Shortcut(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier)},
      {R"("")", Keyboard::Shortcut(Qt::Key_Plus, Qt::NoModifier)},
      {R"("copy")", KeybindManager::bindings()->shortcutFor(Keybind::CopyAction)},
      {R"("copy","shortcut":null)", std::nullopt},
      {R"({"key":"k","modifiers":["opt","bogus"]})", Keyboard::Shortcut(Qt::Key_K, Qt::AltModifier)},
      {R"({"modifiers":["ctrl"]})", Keyboard::Shortcut(Qt::Key_unknown, Qt::NoModifier, false)},
      {R"({"modifiers":[],"key":"arrowRight"})", Keyboard::Shortcut(Qt::Key_Right, Qt::NoModifier)},
  };
  // For the key "k" with "opt" and "bogus", "opt" becomes Alt and "bogus" is dropped, leaving a
  // valid Alt+K. Modifiers without a key give Key_unknown marked invalid, and the "ctrl" that came
  // with them is not kept.
  for (const auto &c : shortcuts) {
    const auto shortcut = action(std::string(R"("shortcut":)") + c.shortcut).shortcut;
    // The texts are compared first because they also cover a missing shortcut and the valid flag.
    // The direct comparison below needs both sides to be present.
    EXPECT_EQ(shortcutText(shortcut), shortcutText(c.expected)) << c.shortcut;
    if (shortcut && c.expected) {
      EXPECT_EQ(*shortcut, *c.expected) << c.shortcut;
    }
  }

  // A quicklink is kept only when it is an object; any other JSON value leaves it empty.
  EXPECT_TRUE(action(R"("quicklink":null)").quicklink.isEmpty());
  // The bracket inside the string must not be taken for the end of the array while the unwanted
  // value is passed over, or the rest of the payload would be read from the wrong place.
  EXPECT_TRUE(action(R"("quicklink":["a",{"b":"]"}])").quicklink.isEmpty());
  EXPECT_TRUE(action(R"("quicklink":"x")").quicklink.isEmpty());
  // The same for an object that is kept: its string holds both closing brackets and an escaped
  // quote, and the value has to end at the real brace.
  EXPECT_EQ(action(R"("quicklink":{"link":"a]}\"","n":[{"x":null}]})").quicklink,
            (QJsonObject{{QStringLiteral("link"), QStringLiteral("a]}\"")},
                         {QStringLiteral("n"), QJsonArray{QJsonObject{{QStringLiteral("x"), QJsonValue()}}}}}));

  // Accessories: a tag goes before a text; without either the accessory is an empty text.
  const auto accessories =
      listItem(R"("accessories":[{},{"tag":"t","text":{"value":"x","color":null}},)"
               R"({"text":null,"icon":{"fileIcon":"/f"}},{"text":{"value":"x","color":{"raw":"green"}},"tooltip":"tip"}])")
          .accessories;
  // The empty object counts as an accessory too, so the four entries keep their positions and the
  // indexes below match the payload.
  ASSERT_EQ(accessories.size(), 4u);
  const auto *none = std::get_if<render::AccessoryText>(&accessories[0].content);
  ASSERT_NE(none, nullptr);
  EXPECT_TRUE(none->text.empty());
  EXPECT_FALSE(none->color || accessories[0].icon || accessories[0].tooltip);
  const auto *tagged = std::get_if<render::AccessoryTag>(&accessories[1].content);
  ASSERT_NE(tagged, nullptr);
  // The "t" comes from the tag; the text "x" sent beside it is not used.
  EXPECT_EQ(tagged->text, "t");
  EXPECT_FALSE(tagged->color.has_value());
  const auto *iconOnly = std::get_if<render::AccessoryText>(&accessories[2].content);
  ASSERT_NE(iconOnly, nullptr);
  // With a null text the accessory still exists and carries its icon; its content falls back to an
  // empty text.
  EXPECT_TRUE(iconOnly->text.empty());
  EXPECT_EQ(imageText(accessories[2].icon), "file:/f");
  const auto *coloured = std::get_if<render::AccessoryText>(&accessories[3].content);
  ASSERT_NE(coloured, nullptr);
  EXPECT_EQ(coloured->text, "x");
  EXPECT_EQ(colorText(coloured->color), "role:accents.green");
  EXPECT_EQ(accessories[3].tooltip, "tip");

  // Drag content: HTML goes before URLs, which go before a plain text; nothing to drag is none.
  const struct {
    // Raw JSON for the item's "dragContent" key.
    const char *drag;
    const char *expected;
  } drags[] = {
      {R"({"html":"<i>h</i>","urls":["a","b"],"text":null})", "html:<i>h</i>"},
      {R"({"html":"<i>h</i>","text":"h"})", "html:<i>h</i> text:h"},
      {R"({"urls":["file:///a b","https://x/y"],"text":"t"})", "urls:file:///a b,https://x/y"},
      {R"({"urls":[],"text":"t"})", "text:t"},
      {"{}", "(absent)"},
  };
  // The first match wins and the rest is dropped, except that HTML keeps a plain text beside it:
  // "h" is printed after the markup, while the URLs "a" and "b" are lost. An empty URL list does
  // not count as URLs, so that case goes on to the text "t".
  for (const auto &c : drags)
    EXPECT_EQ(dragText(listItem(std::string(R"("dragContent":)") + c.drag).dragContent), c.expected) << c.drag;

  // Keywords and item texts.
  EXPECT_TRUE(listItem(R"("keywords":[])").keywords.empty());
  // A title or subtitle may come as an object whose "value" is the text; an object without one
  // gives an empty text and is not an error.
  const auto titled = listItem(R"("title":{"value":"A","tooltip":"B"},"subtitle":{})");
  EXPECT_EQ(titled.title, "A");
  EXPECT_EQ(titled.subtitle, "");

  // Filtering as a boolean, and the object form, which filters whatever it holds.
  const Read list = readText(withRoot(R"({"$t":"list","filtering":false})"));
  EXPECT_FALSE(rootAs<render::ListModel>(list).filtering);
  // The object holds only a key with no meaning here, and a search handler is set as well;
  // filtering must still be on.
  const Read grid = readText(withRoot(R"({"$t":"grid","filtering":{"other":1},"onSearchTextChange":"h"})"));
  EXPECT_TRUE(rootAs<render::GridModel>(grid).filtering);
}

TEST(RenderPayloadModelsTest, StringsAreDecoded) {
  const struct {
    // The string as it stands in the payload, quotes and escapes included.
    const char *json;
    // The expected text as UTF-8 bytes.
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
    EXPECT_EQ(rootAs<render::RootDetailModel>(read).markdown, c.text) << c.json;
  }
  // Keys and tags are compared as they stand: an escaped key is another key.
  const Read escapedKey = readText(withRoot(R"({"$t":"detail","m\u0061rkdown":"x"})"));
  EXPECT_EQ(rootAs<render::RootDetailModel>(escapedKey).markdown, "");
}

} // namespace
} // namespace payloadmodelstest
