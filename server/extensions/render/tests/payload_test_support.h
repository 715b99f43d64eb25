// Shared by the render payload tests: reading a text into view models, naming the kind a model
// stands for, and a payload that uses every node kind.
#pragma once

#include "server/extensions/render/payload_reader.h"
#include "server/extensions/render/render_convert.h"
#include "server/extensions/render/render_models.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace payloadtest {

// The reader's entry: `text` read into the models of its views, within `limits`. `views` is
// emptied first and stays empty on an error. The tests reach the reader only through here.
inline std::expected<void, render::PayloadError> readViews(const QByteArray &text,
                                                           std::vector<render::RenderedView> &views,
                                                           const render::RenderLimits &limits = {}) {
  // This passes no effort counter, which leaves three arguments to readPayload; walkedBytesOf
  // gives it a fourth when the skipped bytes are wanted. The result is handed on as it is, so a
  // caller has to look at it before it uses `views`.
  return render::readPayload(text, views, limits);
}

// What one read gave, kept together by value, so that a test can look at the models and the error
// long after the call that made them.
struct Read {
  std::vector<render::RenderedView> views;
  // Filled by readText only when the read failed. Look at `ok` first: after a good read this says
  // nothing.
  render::PayloadError error;
  // False until a read has succeeded, so a Read that was never filled counts as failed and rootAs
  // reports it.
  bool ok = false;
};

// Reads with the real bounds unless a test hands in smaller ones. A failure is recorded and not
// reported here, since many tests expect one and compare the error.
inline Read readText(std::string_view text, const render::RenderLimits &limits = {}) {
  Read result;
  // The bytes are copied with their length, so `text` needs no terminating zero and may be cut at
  // any byte or hold a zero byte. The copy is a temporary that lives until the end of this
  // statement.
  const auto outcome =
      readViews(QByteArray(text.data(), static_cast<qsizetype>(text.size())), result.views, limits);
  // The outcome carries no value of its own: the models went into `result.views`. `error()` may be
  // called only on a failed outcome, hence the test before the error is copied.
  result.ok = outcome.has_value();
  if (!outcome)
    result.error = outcome.error();
  return result;
}

// The bytes a read of `text` walked over in values it skipped, or nothing when it failed.
inline std::optional<std::size_t> walkedBytesOf(std::string_view text) {
  // Needed by the call only; the models are dropped, as the count is all that is asked for.
  std::vector<render::RenderedView> views;
  render::ReadEffort effort;
  // The empty braces stand for the default limits. A failed read gives nothing rather than the
  // bytes counted up to the fault, so a count of 0 means a good read that skipped nothing.
  if (!render::readPayload(QByteArray(text.data(), static_cast<qsizetype>(text.size())), views, {}, &effort))
    return std::nullopt;
  return effort.walkedBytes;
}

// "ok", or the error's name; for a payload past a bound of one render, the bound's error.
inline std::string outcomeOf(std::string_view text, const render::RenderLimits &limits = {}) {
  // `limits` is used twice, for the read and for the wording of a bound's error. Both must be the
  // same: with a node bound of 40, a test compares with `boundError(Bound::Nodes, limits)` made
  // from those same limits.
  const Read result = readText(text, limits);
  if (result.ok)
    return "ok";
  // Asked before the code, because the bound tells more: which limit was passed, and with `limits`
  // how large it was.
  if (result.error.bound)
    return render::boundError(*result.error.bound, limits);
  // Any other fault gives its bare name, such as "no_matching_variant_type". The offset is left
  // out, so a test need not know at which byte the reader stopped.
  return std::string(render::errorName(result.error.code));
}

// The payload of one view whose root is `root`.
inline std::string withRoot(std::string_view root) {
  // `root` is pasted in unchanged, neither escaped nor checked, so it must already be JSON, or be
  // broken on purpose. `withRoot("{}")` gives `{"views":[{"dirty":true,"root":{}}]}`.
  return std::string(R"({"views":[{"dirty":true,"root":)") + std::string(root) + "}]}";
}

// The tag of the node kind a model stands for.
inline std::string tagOf(const render::ListModel &) { return "list"; }
inline std::string tagOf(const render::GridModel &) { return "grid"; }
inline std::string tagOf(const render::RootDetailModel &) { return "detail"; }
inline std::string tagOf(const render::FormModel &) { return "form"; }
// The parentheses and the space keep this apart from every "$t" a node can carry, so a view
// without a root cannot be mistaken for a kind.
inline std::string tagOf(const render::InvalidModel &) { return "(no root)"; }
inline std::string tagOf(const render::ListItemViewModel &) { return "list-item"; }
inline std::string tagOf(const render::ListSectionModel &) { return "list-section"; }
inline std::string tagOf(const render::ListItemDetailModel &) { return "list-item-detail"; }
inline std::string tagOf(const render::GridItemViewModel &) { return "grid-item"; }
inline std::string tagOf(const render::GridSectionModel &) { return "grid-section"; }
inline std::string tagOf(const render::EmptyViewModel &) { return "empty-view"; }
inline std::string tagOf(const render::DropdownModel &) { return "dropdown"; }
inline std::string tagOf(const render::DropdownItemModel &) { return "dropdown-item"; }
inline std::string tagOf(const render::DropdownSectionModel &) { return "dropdown-section"; }
inline std::string tagOf(const render::ActionPannelModel &) { return "action-panel"; }
inline std::string tagOf(const render::ActionModel &) { return "action"; }
// Sections and submenus are held through pointers, so these two overloads take the pointer types.
// The type alone gives the tag; the pointer is not followed.
inline std::string tagOf(const render::ActionPannelSectionPtr &) { return "action-panel-section"; }
inline std::string tagOf(const render::ActionPannelSubmenuPtr &) { return "action-panel-submenu"; }
inline std::string tagOf(const render::TextFieldModel &) { return "text-field"; }
inline std::string tagOf(const render::PasswordFieldModel &) { return "password-field"; }
inline std::string tagOf(const render::TextAreaFieldModel &) { return "text-area-field"; }
inline std::string tagOf(const render::CheckboxFieldModel &) { return "checkbox-field"; }
inline std::string tagOf(const render::DropdownFieldModel &) { return "dropdown-field"; }
inline std::string tagOf(const render::FilePickerFieldModel &) { return "file-picker-field"; }
inline std::string tagOf(const render::DatePickerFieldModel &) { return "date-picker-field"; }
// A form field is one model whose `kind` tells which field it is, so the tag comes from that
// variant and not from the model's type. The overloads for the field kinds have to stand above
// this one: the models live in namespace render, so the call in the lambda finds a `tagOf` of this
// namespace only if it is declared earlier.
inline std::string tagOf(const render::FormFieldModel &field) {
  return std::visit([](const auto &kind) { return tagOf(kind); }, field.kind);
}
inline std::string tagOf(const render::FormSeparatorModel &) { return "separator"; }
inline std::string tagOf(const render::FormDescriptionModel &) { return "form-description"; }
inline std::string tagOf(const render::LinkAccessoryModel &) { return "link-accessory"; }
inline std::string tagOf(const render::MetadataLabel &) { return "metadata-label"; }
inline std::string tagOf(const render::MetadataLink &) { return "metadata-link"; }
inline std::string tagOf(const render::MetadataSeparator &) { return "metadata-separator"; }
inline std::string tagOf(const render::MetadataTagList &) { return "tag-list"; }
// Serves every list of mixed entries, and the root of a view, by asking the alternative held at
// the moment. It stands last for the reason given at the form field: overloads declared below it
// would not be found from its body. A new kind in a visited variant needs its own overload above.
template <class... Models>
std::string tagOf(const std::variant<Models...> &model) {
  return std::visit([](const auto &alternative) { return tagOf(alternative); }, model);
}

// The root model of the first view; fails the test when there is none of that kind.
template <class Model>
const Model &rootAs(const Read &read) {
  // Something to refer to when the root is missing; a local object would be gone on return. There
  // is one for each Model, so Model must be default-constructible. In the good case the result
  // points into `read` instead, so `read` has to outlive it.
  static const Model none{};
  // EXPECT and not ASSERT, since a fatal assertion returns without a value and this function must
  // return one. A failed read is reported here with its error and offset, then once more below.
  EXPECT_TRUE(read.ok) << render::errorName(read.error.code) << " at " << read.error.offset;
  // The order matters: `views[0]` may be touched only once the list is known not to be empty. Past
  // this test `std::get` cannot throw.
  if (!read.ok || read.views.empty() || !std::holds_alternative<Model>(read.views[0].model)) {
    ADD_FAILURE() << "no root of the expected kind";
    return none;
  }
  return std::get<Model>(read.views[0].model);
}

// The first entry of `entries` when it is a `Model`, else null.
template <class Model, class Entries>
const Model *firstEntry(const Entries &entries) {
  // Only the first entry is looked at: null can mean an empty list or a first entry of another
  // kind, even if a `Model` follows later. The emptiness test comes first because `front()` on an
  // empty list is undefined. The pointer is good only as long as `entries` is.
  return entries.empty() ? nullptr : std::get_if<Model>(&entries.front());
}

// The kinds of `entries` in their order, comma-separated.
template <class Entries>
std::string tagsOf(const Entries &entries) {
  // A comma goes before every entry but the first, told by the text still being empty; this works
  // because no tag is empty. A list item followed by a section gives "list-item,list-section", and
  // no entries give an empty text.
  std::string text;
  for (const auto &entry : entries)
    text += (text.empty() ? "" : ",") + tagOf(entry);
  return text;
}

// One view per root kind with every node kind below them, "tag-item" too, and values in every
// form: the fixture of the prefix and byte-flip tests and of the every-kind read.
inline std::string everyKindPayload() {
  return R"({"views":[)"
         R"({"dirty":false},)"
         R"({"dirty":true,"root":{"$t":"list","isLoading":true,"filtering":{"keepSectionOrder":true},"throttle":true,)"
         R"("isShowingDetail":true,"navigationTitle":"Files","searchBarPlaceholder":"Search files",)"
         R"("onSelectionChange":"handler-1","onSearchTextChange":"handler-2","searchText":{"value":"re\u0301p","eventCount":3},)"
         R"("paginationHasMore":true,"paginationOnLoadMore":"handler-3","pagination":{"hasMore":true},"children":[)"
         R"({"$t":"dropdown","tooltip":"Kind","defaultValue":"all","id":"kind","onChange":"handler-4","placeholder":"Pick",)"
         R"("value":"docs","storeValue":false,"throttle":true,"filtering":false,"isLoading":true,"children":[)"
         R"({"$t":"dropdown-item","title":"All","value":"all","icon":"folder","keywords":["every"]},)"
         R"({"$t":"dropdown-section","title":"Types","children":[{"$t":"dropdown-item","title":"Docs","value":"docs"}]}]},)"
         R"({"$t":"list-section","title":"Recent","subtitle":"Today","children":[)"
         R"({"$t":"list-item","id":"a","title":{"value":"Alpha","tooltip":"t"},"subtitle":"first",)"
         R"("icon":{"value":{"source":{"themed":{"light":"sun.png","dark":"moon.png"}},"mask":"Circle"},"tooltip":"x"},)"
         R"("accessories":[{"tag":{"value":"new","color":{"raw":"red"}},"icon":"star"},{"text":"2 KB","tooltip":"size"}],)"
         R"("keywords":["one","two"],"dragContent":{"urls":["file:///tmp/a"],"text":"a"},"active":true,"children":[)"
         R"({"$t":"list-item-detail","markdown":"# Alpha","children":[{"$t":"metadata","children":[)"
         R"({"$t":"metadata-label","title":"Size","text":{"value":"2 KB","color":{"dynamic":{"light":"#000","dark":"#fff"}}},)"
         R"("icon":"hard-drive"},)"
         R"({"$t":"metadata-link","title":"Home","text":"site","target":"https://example.org"},)"
         R"({"$t":"metadata-separator"},)"
         R"({"$t":"tag-list","title":"Tags","children":[{"$t":"tag-item","text":"red","onAction":"handler-5",)"
         R"("icon":{"fileIcon":"/tmp/a"},"color":{"raw":"#f00"}}]}]}]},)"
         R"({"$t":"action-panel","title":"Alpha","stableId":"panel-1","children":[)"
         R"({"$t":"action","title":"Open","onAction":"handler-6","icon":{"source":"open","fallback":{"raw":"x"},)"
         R"("tintColor":{"raw":"accent"}},"shortcut":{"modifiers":["cmd","shift"],"key":"o"},"stableId":"act-1","style":"regular"},)"
         R"({"$t":"action-panel-section","title":"More","children":[null,)"
         R"({"$t":"action","title":"Link","type":"create-quicklink","quicklink":{"link":"https://x/{q}","name":"X"}},)"
         R"({"$t":"action-panel-submenu","title":"Open with","icon":"apps","shortcut":"open-with","onOpen":"handler-7",)"
         R"("onSearchTextChange":"handler-8","stableId":"sub-1","autoFocus":true,"filtering":true,"isLoading":false,)"
         R"("throttle":false,"children":[{"$t":"action","title":"Editor","onAction":"handler-9"}]}]}]}]}]},)"
         R"({"$t":"empty-view","title":"Nothing","description":"Try again","icon":"ghost","children":[)"
         R"({"$t":"action-panel","children":[{"$t":"action","title":"Reload","onAction":"handler-10"}]}]}]}},)"
         R"({"dirty":true,"root":{"$t":"grid","aspectRatio":1.5,"columns":5,"inset":"small","fit":"fill",)"
         R"("navigationTitle":"Pictures","selectedItemId":"p","children":[)"
         R"({"$t":"grid-section","title":"Wide","aspectRatio":1.7777,"columns":-3,"fit":"stretch","inset":null,"children":[)"
         R"({"$t":"grid-item","id":"p","title":"Photo","subtitle":"jpg","content":{"value":"photo.jpg","tooltip":"big"},)"
         R"("keywords":["pic"],"dragContent":{"html":"<b>p</b>"},"accessory":{"icon":"x"},"children":[)"
         R"({"$t":"action-panel","children":[]}]}]},)"
         R"({"$t":"grid-item","id":"c","content":{"color":{"raw":"blue"}},"tooltip":"Blue"}]}},)"
         R"({"dirty":true,"root":{"$t":"detail","isLoading":false,"markdown":"**Hi**","navigationTitle":"Detail","children":[)"
         R"({"$t":"metadata","children":[{"$t":"metadata-label","title":"A","text":"B"}]},)"
         R"({"$t":"action-panel","title":"Detail"}]}},)"
         R"({"dirty":true,"root":{"$t":"form","isLoading":true,"enableDrafts":true,"navigationTitle":"New","children":[)"
         R"({"$t":"link-accessory","text":"Docs","target":"https://example.org/docs"},)"
         R"({"$t":"text-field","id":"name","title":"Name","placeholder":"Your name","onChange":"handler-11",)"
         R"("value":{"value":"Ann","eventCount":4},"error":"Too short","info":"Shown to others","autoFocus":true},)"
         R"({"$t":"password-field","id":"secret","value":"hunter2"},)"
         R"({"$t":"checkbox-field","id":"agree","label":"I agree","defaultValue":true},)"
         R"({"$t":"dropdown-field","id":"size","defaultValue":"m","filtering":true,"children":[)"
         R"({"$t":"dropdown-item","title":"M","value":"m"},{"$t":"dropdown-section","title":"Big","children":[)"
         R"({"$t":"dropdown-item","title":"L","value":"l"}]}]},)"
         R"({"$t":"text-area-field","id":"notes","value":{"eventCount":2},"storeValue":false},)"
         R"({"$t":"file-picker-field","id":"files","allowMultipleSelection":true,"value":["/tmp/a","/tmp/b"]},)"
         R"({"$t":"date-picker-field","id":"when","type":"dateTime","min":"2024-01-01","max":"2025-01-01",)"
         R"("value":"2024-06-01T10:00:00Z"},)"
         R"({"$t":"separator"},)"
         R"({"$t":"form-description","title":"About","text":"Fill the form"},)"
         R"({"$t":"tag-picker-field","id":"tags","value":["x"],"children":[{"$t":"tag-picker-item","title":"x"}]},)"
         R"({"$t":"action-panel","children":[{"$t":"action","title":"Submit","onAction":"handler-12",)"
         R"("onSubmit":"handler-13"}]}]}})"
         R"(]})";
}

} // namespace payloadtest
