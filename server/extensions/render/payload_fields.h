// The field tables of the render payload's reader: the node kinds and the positions they stand
// in, and for every kind the keys it declares and how each is read, with the few records that hold
// a model's keys until its closing brace. The cursor-level reading (choosing a node's kind,
// placing it, the envelope) is payload_reader.cpp's, the only file that includes this one: what is
// here belongs to that file's unnamed namespace.
#pragma once

#include "server/core/json_convert.h"
#include "server/extensions/render/payload_cursor.h"
#include "server/extensions/render/render_convert.h"

#include <array>
#include <charconv>
#include <limits>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace render::detail {
namespace {

// Count stands last so that its value is the number of kinds, 33 here; a new kind goes before it.
// Tags have no entry, because they stand only in an untagged position, where the table alone
// decides how an element is read. The two separators are separate kinds because a form and a
// metadata list keep them in different records.
enum class Kind : std::uint8_t {
  List,
  Grid,
  Detail,
  Form,
  ListItem,
  ListSection,
  ListItemDetail,
  GridItem,
  GridSection,
  EmptyView,
  Dropdown,
  DropdownItem,
  DropdownSection,
  ActionPanel,
  Action,
  ActionPanelSection,
  ActionPanelSubmenu,
  TextField,
  PasswordField,
  TextAreaField,
  CheckboxField,
  DropdownField,
  FilePickerField,
  DatePickerField,
  TagPickerField,
  Separator,
  FormDescription,
  LinkAccessory,
  Metadata,
  MetadataLabel,
  MetadataLink,
  MetadataSeparator,
  TagList,
  Count,
};

// Only tagged positions are listed, where an element's own kind decides where it goes. The
// children of list, grid and dropdown sections and of a tag list are untagged and have no entry.
// Some entries serve two owners: DropdownChildren is used by the search-bar dropdown and by the
// form's dropdown field, SectionOrSubmenuChildren by action panel sections and submenus. Count
// stays last and equals 13.
enum class Position : std::uint8_t {
  Root,
  ListChildren,
  GridChildren,
  DetailChildren,
  FormChildren,
  ListItemChildren,
  ListItemDetailChildren,
  GridItemChildren,
  EmptyViewChildren,
  DropdownChildren,
  MetadataChildren,
  ActionPanelChildren,
  SectionOrSubmenuChildren,
  Count,
};

// The elements of a tagged position, each placed into `owner` by its kind.
template <Position P, class Owner>
bool readTaggedChildren(PayloadCursor &cursor, Owner &owner);

// For a record whose children go into one of its members instead of the record itself, as a
// dropdown's go into `items`. Member and position are template arguments, so the lambda needs no
// capture.
template <class Record, auto Member, Position P>
constexpr Field<Record> taggedChildren() {
  return {"children",
          [](PayloadCursor &cursor, Record &record) { return readTaggedChildren<P>(cursor, memberOf<Member>(record)); }};
}

// An item's "keywords", within the bounds of one item's keywords.
template <class Record, auto Member>
constexpr Field<Record> keywordsField() {
  return {"keywords",
          [](PayloadCursor &cursor, Record &record) { return cursor.readKeywords(memberOf<Member>(record)); }};
}

// --- Reading state beside a model ---
//
// A few models take a value from several keys, or from a key and a default that depends on
// another key; these records hold the keys' values until the node's closing brace.

struct ListRead {
  // A reference, so plain keys land in the caller's model while the node is still being read; only
  // the keys below wait for finish. The model has to outlive this record.
  ListModel &model;
  // Empty means that no value was given, which is different from false: the default depends on
  // "onSearchTextChange", and that key may come after this one.
  std::optional<FilteringOption> filtering = std::nullopt;
  // Held beside the callback because the model keeps both in one optional PaginationModel, which
  // can't be built until it is known whether "paginationOnLoadMore" came.
  bool paginationHasMore = false;
  std::optional<std::string> paginationOnLoadMore = std::nullopt;
};

// The same waiting values as ListRead, around a grid's model; being a type of its own, it selects
// the grid's table in fieldsOf and the grid's finish.
struct GridRead {
  GridModel &model;
  std::optional<FilteringOption> filtering = std::nullopt;
  bool paginationHasMore = false;
  std::optional<std::string> paginationOnLoadMore = std::nullopt;
};

// A content object's "tooltip" wins over the item's, whichever comes first.
struct GridItemRead {
  // Refers to the element being read in place, so this record should last no longer than the
  // reading of that one item.
  GridItemViewModel &model;
  // Tells a missing "content" from one that was read, so that finish can give the missing one its
  // substitute.
  bool contentGiven = false;
  // Kept apart from the model's tooltip because the item's own "tooltip" key may still follow and
  // would overwrite it; finish puts this one on top.
  std::optional<std::string> contentTooltip = std::nullopt;
};

// Wraps the field because the default of "filtering" depends on "onSearchTextChange", which may
// come later. The field's `kind` must already hold a DropdownFieldModel before any reading starts:
// the table's entries and finish reach it with std::get, which throws on another alternative.
struct DropdownFieldRead {
  FormFieldModel &model;
  std::optional<bool> filtering = std::nullopt;
};

// This pair of overloads lets kindField serve both records a form field is read through: the field
// itself, and the wrapper used for dropdown fields.
FormFieldModel &fieldModel(FormFieldModel &field) { return field; }
FormFieldModel &fieldModel(DropdownFieldRead &read) { return read.model; }

// Without "filtering" a view filters by itself unless the extension filters on search text.
bool filteringOf(const std::optional<FilteringOption> &filtering,
                 const std::optional<std::string> &onSearchTextChange) {
  // With neither key the result is true; with only "onSearchTextChange" it is false, since the
  // extension then does the filtering. The rule depends on the handler being present, so an empty
  // handler string counts as given.
  if (!filtering)
    return !onSearchTextChange;
  // An explicit boolean beats the handler: true together with "onSearchTextChange" still filters
  // here. The pointer is null when the variant holds the object form, which falls through to true
  // whatever the object contains.
  if (const bool *flag = std::get_if<bool>(&*filtering))
    return *flag;
  return true; // the object form
}

// The callback decides whether there is pagination at all. Has-more true without a callback gives
// nullopt; a callback without has-more gives a model whose hasMore is false.
std::optional<PaginationModel> paginationOf(std::optional<std::string> &&onLoadMore, bool hasMore) {
  if (!onLoadMore)
    return std::nullopt;
  // The string is moved out, but the caller's optional stays engaged with a moved-from value, so
  // this should run once per record.
  return PaginationModel{.onLoadMore = std::move(*onLoadMore), .hasMore = hasMore};
}

// An item without id is named by its position.
void giveFallbackId(std::string &id, std::size_t position) {
  // An id given as an empty string is treated like a missing one; any other id is kept as it is.
  if (!id.empty())
    return;
  // The largest 64-bit position has 20 digits, so the conversion can't run out of room and its
  // error code needs no check. to_chars writes no terminator, hence the assignment by range:
  // position 12 gives the two characters "12".
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, position).ptr;
  id.assign(digits, end);
}

// --- Values kept in another form than the payload's ---

// A value read in the form the payload gives it (`Form`) and kept as `to` makes it.
template <class Record, auto Member, class Conversion>
constexpr Field<Record> converted(std::string_view key) {
  // The member is assigned only after the whole value has been read, so a failed read leaves it as
  // it was. If the key comes twice, the later value replaces the earlier one. If it doesn't come
  // at all, this never runs and the model's own initial value stands.
  return {key, [](PayloadCursor &cursor, Record &record) {
            typename Conversion::Form form;
            if (!cursor.read(form))
              return false;
            memberOf<Member>(record) = Conversion::to(std::move(form));
            return true;
          }};
}

// Each of these small types pairs the form handed to the cursor with the conversion to the model's
// type, as `converted` expects: a default-constructible `Form` and a static `to` that takes it by
// rvalue. The optional form is passed on whole, so the conversion called here also decides what an
// empty one becomes.
struct AsImage {
  using Form = std::optional<ImageSpec>;
  static BoxedOptional<ImageLike> to(Form &&form) { return toImageLike(std::move(form)); }
};
// Ends in the same model type as AsImage but starts from ListItemIcon, so it reaches toImageLike
// with a different argument type.
struct AsListItemIcon {
  using Form = std::optional<ListItemIcon>;
  static BoxedOptional<ImageLike> to(Form &&form) { return toImageLike(std::move(form)); }
};
struct AsLabelIcon {
  using Form = std::optional<ImageSpec>;
  // A metadata label keeps an ImageURL, not the ImageLike of the other icons, hence a conversion
  // of its own.
  static std::optional<ImageURL> to(Form &&form) { return toLabelIcon(std::move(form)); }
};
struct AsColor {
  using Form = std::optional<ColorSpec>;
  static std::optional<ColorLike> to(Form &&form) { return toColorLike(std::move(form)); }
};
struct AsShortcut {
  using Form = std::optional<ShortcutSpec>;
  // Unlike its neighbours this passes the form as an lvalue, because a named rvalue reference is
  // one; nothing is moved out of it.
  static std::optional<Keyboard::Shortcut> to(Form &&form) { return toKeyboardShortcut(form); }
};
struct AsDragContent {
  using Form = std::optional<DragContentSpec>;
  // The result is a plain DragContentModel and not an optional, so an empty form too becomes a
  // model.
  static DragContentModel to(Form &&form) { return toDragContent(std::move(form)); }
};
// A list item's "title" and "subtitle": a text, or an object whose "value" is the text.
struct AsItemText {
  using Form = ItemText;
  // The model keeps a plain string, so a text left empty and a text not given look the same
  // afterwards.
  static std::string to(Form &&form) { return std::move(form.value); }
};
// "defaultValue": any JSON value; null leaves it absent.
struct AsJsonValue {
  using Form = std::optional<glz::generic>;
  // An empty form leaves the member disengaged, not holding a JSON null, so code that uses the
  // model can tell "no default" from a value. A payload value of false or 0 is a value and is
  // kept.
  static std::optional<QJsonValue> to(Form &&form) {
    if (!form)
      return std::nullopt;
    return core::toQJsonValue(*form);
  }
};
// The search-bar dropdown's "filtering": a plain boolean, null for the default.
struct AsDropdownFiltering {
  using Form = std::optional<bool>;
  // null becomes true and false stays false. This doesn't look at "onSearchTextChange", so no
  // waiting record is needed, in contrast to lists, grids and the form's dropdown field.
  static bool to(Form &&form) { return form.value_or(true); }
};

// --- Field tables: the keys each kind declares ---

constexpr auto kListFields = std::array{
    field<ListRead, &ListModel::isLoading>("isLoading"),
    field<ListRead, &ListRead::filtering>("filtering"),
    field<ListRead, &ListModel::throttle>("throttle"),
    field<ListRead, &ListModel::isShowingDetail>("isShowingDetail"),
    field<ListRead, &ListModel::navigationTitle>("navigationTitle"),
    field<ListRead, &ListModel::searchBarPlaceholder>("searchBarPlaceholder"),
    field<ListRead, &ListModel::onSelectionChange>("onSelectionChange"),
    field<ListRead, &ListModel::onSearchTextChange>("onSearchTextChange"),
    field<ListRead, &ListModel::searchText>("searchText"),
    field<ListRead, &ListRead::paginationHasMore>("paginationHasMore"),
    field<ListRead, &ListRead::paginationOnLoadMore>("paginationOnLoadMore"),
    Field<ListRead>{"children",
                    [](PayloadCursor &cursor, ListRead &list) {
                      // The children are placed into the model and not into the ListRead, so
                      // placement by kind doesn't have to know about the waiting values.
                      return readTaggedChildren<Position::ListChildren>(cursor, list.model);
                    }},
};

constexpr auto kGridFields = std::array{
    field<GridRead, &GridModel::isLoading>("isLoading"),
    field<GridRead, &GridRead::filtering>("filtering"),
    field<GridRead, &GridModel::throttle>("throttle"),
    field<GridRead, &GridModel::aspectRatio>("aspectRatio"),
    field<GridRead, &GridModel::columns>("columns"),
    field<GridRead, &GridModel::inset>("inset"),
    field<GridRead, &GridModel::fit>("fit"),
    field<GridRead, &GridModel::navigationTitle>("navigationTitle"),
    field<GridRead, &GridModel::searchBarPlaceholder>("searchBarPlaceholder"),
    field<GridRead, &GridModel::onSelectionChange>("onSelectionChange"),
    field<GridRead, &GridModel::onSearchTextChange>("onSearchTextChange"),
    field<GridRead, &GridModel::selectedItemId>("selectedItemId"),
    field<GridRead, &GridModel::searchText>("searchText"),
    field<GridRead, &GridRead::paginationHasMore>("paginationHasMore"),
    field<GridRead, &GridRead::paginationOnLoadMore>("paginationOnLoadMore"),
    Field<GridRead>{"children",
                    [](PayloadCursor &cursor, GridRead &grid) {
                      // As for a list, the owner handed on is the model, not the record around it.
                      return readTaggedChildren<Position::GridChildren>(cursor, grid.model);
                    }},
};

using DM = RootDetailModel;
constexpr auto kDetailFields = std::array{
    field<DM, &DM::isLoading>("isLoading"),
    field<DM, &DM::markdown>("markdown"),
    field<DM, &DM::navigationTitle>("navigationTitle"),
    Field<DM>{"children",
              [](PayloadCursor &cursor, DM &detail) {
                return readTaggedChildren<Position::DetailChildren>(cursor, detail);
              }},
};

using FM = FormModel;
constexpr auto kFormFields = std::array{
    field<FM, &FM::isLoading>("isLoading"),
    field<FM, &FM::enableDrafts>("enableDrafts"),
    field<FM, &FM::navigationTitle>("navigationTitle"),
    Field<FM>{"children",
              [](PayloadCursor &cursor, FM &form) { return readTaggedChildren<Position::FormChildren>(cursor, form); }},
};

using LIM = ListItemViewModel;
constexpr auto kListItemFields = std::array{
    field<LIM, &LIM::id>("id"),
    converted<LIM, &LIM::title, AsItemText>("title"),
    converted<LIM, &LIM::subtitle, AsItemText>("subtitle"),
    converted<LIM, &LIM::icon, AsListItemIcon>("icon"),
    field<LIM, &LIM::accessories>("accessories"),
    keywordsField<LIM, &LIM::keywords>(),
    converted<LIM, &LIM::dragContent, AsDragContent>("dragContent"),
    // null reads as false.
    Field<LIM>{"active",
               [](PayloadCursor &cursor, LIM &item) {
                 // In JSON only the word null can start with this letter, so one look ahead is
                 // enough to choose the branch. The word must still be consumed, and
                 // readNullWord's result is returned so that a misspelt one fails the read. A
                 // missing "active" runs none of this and leaves the model's initial value.
                 if (cursor.peek() == 'n') {
                   item.active = false;
                   return cursor.readNullWord();
                 }
                 return cursor.read(item.active);
               }},
    Field<LIM>{"children",
               [](PayloadCursor &cursor, LIM &item) {
                 return readTaggedChildren<Position::ListItemChildren>(cursor, item);
               }},
};

// Declared ahead because the section table below names it, while its body needs readNode, which in
// turn needs the finished tables through fieldsOf.
bool readListItems(PayloadCursor &cursor, std::vector<ListItemViewModel> &items);

using LSM = ListSectionModel;
// The section's children are untagged: each element is read as a list item without looking for a
// kind, straight into the section's vector.
constexpr auto kListSectionFields = std::array{
    field<LSM, &LSM::title>("title"),
    field<LSM, &LSM::subtitle>("subtitle"),
    Field<LSM>{"children", [](PayloadCursor &cursor, LSM &section) { return readListItems(cursor, section.items); }},
};

using LIDM = ListItemDetailModel;
constexpr auto kListItemDetailFields = std::array{
    field<LIDM, &LIDM::markdown>("markdown"),
    Field<LIDM>{"children",
                [](PayloadCursor &cursor, LIDM &detail) {
                  return readTaggedChildren<Position::ListItemDetailChildren>(cursor, detail);
                }},
};

constexpr auto kGridItemFields = std::array{
    field<GridItemRead, &GridItemViewModel::id>("id"),
    field<GridItemRead, &GridItemViewModel::title>("title"),
    field<GridItemRead, &GridItemViewModel::subtitle>("subtitle"),
    Field<GridItemRead>{"content",
                        [](PayloadCursor &cursor, GridItemRead &item) {
                          // Read into a local first, so a failed read changes neither the item nor
                          // the flags.
                          GridContent content;
                          if (!cursor.read(content))
                            return false;
                          item.contentGiven = true;
                          // If "content" comes twice, the tooltip of the first object must not
                          // survive when the second has none.
                          item.contentTooltip.reset();
                          // The conversion gets the tooltip slot together with the content, so the
                          // content's tooltip lands in the record and not in the model. With
                          // "tooltip" B on the item and A in the content, the model first holds B
                          // or nothing, and finish then sets A, whichever key came first.
                          item.model.content = toGridContent(std::move(content), item.contentTooltip);
                          return true;
                        }},
    field<GridItemRead, &GridItemViewModel::tooltip>("tooltip"),
    keywordsField<GridItemRead, &GridItemViewModel::keywords>(),
    converted<GridItemRead, &GridItemViewModel::dragContent, AsDragContent>("dragContent"),
    Field<GridItemRead>{"children",
                        [](PayloadCursor &cursor, GridItemRead &item) {
                          return readTaggedChildren<Position::GridItemChildren>(cursor, item.model);
                        }},
};

// Declared ahead for the same reason as readListItems: the table below uses it and its body
// depends on the tables.
bool readGridItems(PayloadCursor &cursor, std::vector<GridItemViewModel> &items);

using GSM = GridSectionModel;
constexpr auto kGridSectionFields = std::array{
    field<GSM, &GSM::title>("title"),
    field<GSM, &GSM::subtitle>("subtitle"),
    field<GSM, &GSM::aspectRatio>("aspectRatio"),
    field<GSM, &GSM::columns>("columns"),
    field<GSM, &GSM::fit>("fit"),
    field<GSM, &GSM::inset>("inset"),
    Field<GSM>{"children", [](PayloadCursor &cursor, GSM &section) { return readGridItems(cursor, section.items); }},
};

using EVM = EmptyViewModel;
constexpr auto kEmptyViewFields = std::array{
    field<EVM, &EVM::title>("title"),
    field<EVM, &EVM::description>("description"),
    converted<EVM, &EVM::icon, AsImage>("icon"),
    Field<EVM>{"children",
               [](PayloadCursor &cursor, EVM &empty) {
                 return readTaggedChildren<Position::EmptyViewChildren>(cursor, empty);
               }},
};

using DDM = DropdownModel;
// The record is the model itself, since no default here depends on another key: "filtering" is
// settled at once by AsDropdownFiltering.
constexpr auto kDropdownFields = std::array{
    field<DDM, &DDM::tooltip>("tooltip"),
    field<DDM, &DDM::defaultValue>("defaultValue"),
    field<DDM, &DDM::id>("id"),
    field<DDM, &DDM::onChange>("onChange"),
    field<DDM, &DDM::onSearchTextChange>("onSearchTextChange"),
    field<DDM, &DDM::placeholder>("placeholder"),
    field<DDM, &DDM::value>("value"),
    taggedChildren<DDM, &DDM::items, Position::DropdownChildren>(),
    field<DDM, &DDM::storeValue>("storeValue"),
    field<DDM, &DDM::throttle>("throttle"),
    converted<DDM, &DDM::filtering, AsDropdownFiltering>("filtering"),
    field<DDM, &DDM::isLoading>("isLoading"),
};

using DIM = DropdownItemModel;
constexpr auto kDropdownItemFields = std::array{
    field<DIM, &DIM::title>("title"),
    field<DIM, &DIM::value>("value"),
    converted<DIM, &DIM::icon, AsImage>("icon"),
    keywordsField<DIM, &DIM::keywords>(),
};

// The default arguments are given here and can't be repeated at the definition below. With the
// default `most`, the size check can't fail, so `past` plays no part and only countNode limits the
// number of children.
template <class Element>
bool readUntaggedChildren(PayloadCursor &cursor, std::vector<Element> &children,
                          std::size_t most = std::numeric_limits<std::size_t>::max(), Bound past = Bound::Nodes,
                          bool (PayloadCursor::*countAlso)() = nullptr);

using DSM = DropdownSectionModel;
constexpr auto kDropdownSectionFields = std::array{
    field<DSM, &DSM::title>("title"),
    Field<DSM>{"children",
               [](PayloadCursor &cursor, DSM &section) {
                 // No bound of its own is passed, so the items of a section count only against the
                 // nodes.
                 return readUntaggedChildren<DIM>(cursor, section.items);
               }},
};

using APM = ActionPannelModel;
constexpr auto kActionPanelFields = std::array{
    field<APM, &APM::title>("title"),
    Field<APM>{"children",
               [](PayloadCursor &cursor, APM &panel) {
                 return readTaggedChildren<Position::ActionPanelChildren>(cursor, panel);
               }},
    field<APM, &APM::stableId>("stableId"),
};

using AM = ActionModel;
constexpr auto kActionFields = std::array{
    field<AM, &AM::title>("title"),
    field<AM, &AM::onAction>("onAction"),
    field<AM, &AM::onSubmit>("onSubmit"),
    converted<AM, &AM::icon, AsImage>("icon"),
    converted<AM, &AM::shortcut, AsShortcut>("shortcut"),
    field<AM, &AM::type>("type"),
    field<AM, &AM::style>("style"),
    Field<AM>{"quicklink", [](PayloadCursor &cursor, AM &action) { return cursor.readQuicklink(action.quicklink); }},
    field<AM, &AM::stableId>("stableId"),
};

using APSM = ActionPannelSectionModel;
constexpr auto kActionPanelSectionFields = std::array{
    field<APSM, &APSM::title>("title"),
    Field<APSM>{"children",
                [](PayloadCursor &cursor, APSM &section) {
                  // Shares its position with the submenu's children, so both accept the same
                  // kinds; only the owner type differs, and the template is instantiated for each.
                  return readTaggedChildren<Position::SectionOrSubmenuChildren>(cursor, section);
                }},
};

using APMM = ActionPannelSubmenuModel;
constexpr auto kActionPanelSubmenuFields = std::array{
    field<APMM, &APMM::title>("title"),
    converted<APMM, &APMM::icon, AsImage>("icon"),
    converted<APMM, &APMM::shortcut, AsShortcut>("shortcut"),
    field<APMM, &APMM::onOpen>("onOpen"),
    field<APMM, &APMM::onSearchTextChange>("onSearchTextChange"),
    Field<APMM>{"children",
                [](PayloadCursor &cursor, APMM &submenu) {
                  return readTaggedChildren<Position::SectionOrSubmenuChildren>(cursor, submenu);
                }},
    field<APMM, &APMM::stableId>("stableId"),
    field<APMM, &APMM::autoFocus>("autoFocus"),
    field<APMM, &APMM::filtering>("filtering"),
    field<APMM, &APMM::isLoading>("isLoading"),
    field<APMM, &APMM::throttle>("throttle"),
};

// The props every form field starts with.
template <class Record>
constexpr auto formFieldFields() {
  using C = FormFieldModel;
  // A template over the record because a dropdown field is read through DropdownFieldRead and the
  // others through FormFieldModel itself. The member pointers name FormFieldModel in both cases.
  // The kinds below append their own keys to this array with concatFields, so a key added here
  // reaches every form field.
  return std::array{
      field<Record, &C::id>("id"),
      field<Record, &C::autoFocus>("autoFocus"),
      field<Record, &C::error>("error"),
      field<Record, &C::info>("info"),
      field<Record, &C::onBlur>("onBlur"),
      field<Record, &C::onChange>("onChange"),
      field<Record, &C::onFocus>("onFocus"),
      field<Record, &C::title>("title"),
      field<Record, &C::storeValue>("storeValue"),
      field<Record, &C::value>("value"),
      converted<Record, &C::defaultValue, AsJsonValue>("defaultValue"),
  };
}

// A prop of the field's kind, read into the kind's record in the field's `kind`.
template <class Record, class FieldKind, auto Member>
constexpr Field<Record> kindField(std::string_view key) {
  // std::get throws if `kind` holds another alternative, so whoever places the field has to set
  // its kind before reading with this table. The table must match that kind: a checkbox's table on
  // a date picker would throw at "label".
  return {key, [](PayloadCursor &cursor, Record &record) {
            return cursor.read(std::get<FieldKind>(fieldModel(record).kind).*Member);
          }};
}

// Text, password and text-area fields: the same keys, each into its own kind.
template <class FieldKind>
constexpr auto kTextFieldFields = concatFields(formFieldFields<FormFieldModel>(), std::array{
    kindField<FormFieldModel, FieldKind, &FieldKind::placeholder>("placeholder"),
});

constexpr auto kCheckboxFieldFields = concatFields(formFieldFields<FormFieldModel>(), std::array{
    kindField<FormFieldModel, CheckboxFieldModel, &CheckboxFieldModel::label>("label"),
});

using DFM = DropdownFieldModel;
// Most keys go straight into the field or its kind, but "filtering" goes into the wrapper, where
// finish can still tell a missing one from false.
constexpr auto kDropdownFieldFields = concatFields(formFieldFields<DropdownFieldRead>(), std::array{
    kindField<DropdownFieldRead, DFM, &DFM::onSearchTextChange>("onSearchTextChange"),
    kindField<DropdownFieldRead, DFM, &DFM::placeholder>("placeholder"),
    kindField<DropdownFieldRead, DFM, &DFM::tooltip>("tooltip"),
    kindField<DropdownFieldRead, DFM, &DFM::isLoading>("isLoading"),
    kindField<DropdownFieldRead, DFM, &DFM::throttle>("throttle"),
    field<DropdownFieldRead, &DropdownFieldRead::filtering>("filtering"), // a plain boolean here
    Field<DropdownFieldRead>{"children",
                             [](PayloadCursor &cursor, DropdownFieldRead &read) {
                               // The owner is the `items` vector, as for the search-bar dropdown,
                               // so one placement serves both. The std::get relies on the kind
                               // having been set beforehand.
                               return readTaggedChildren<Position::DropdownChildren>(
                                   cursor, std::get<DFM>(read.model.kind).items);
                             }},
});

using FPM = FilePickerFieldModel;
constexpr auto kFilePickerFieldFields = concatFields(formFieldFields<FormFieldModel>(), std::array{
    kindField<FormFieldModel, FPM, &FPM::allowMultipleSelection>("allowMultipleSelection"),
    kindField<FormFieldModel, FPM, &FPM::canChooseDirectories>("canChooseDirectories"),
    kindField<FormFieldModel, FPM, &FPM::canChooseFiles>("canChooseFiles"),
    kindField<FormFieldModel, FPM, &FPM::showHiddenFiles>("showHiddenFiles"),
});

using DPM = DatePickerFieldModel;
constexpr auto kDatePickerFieldFields = concatFields(formFieldFields<FormFieldModel>(), std::array{
    kindField<FormFieldModel, DPM, &DPM::min>("min"),
    kindField<FormFieldModel, DPM, &DPM::max>("max"),
    kindField<FormFieldModel, DPM, &DPM::type>("type"),
});

// No "children": the tag picker's items are skipped unread; the field itself gives no row.
constexpr auto kTagPickerFieldFields = formFieldFields<FormFieldModel>();

// The element type is written out because std::array can't deduce it from an empty list. With an
// empty table a separator still goes through readNode like other nodes, and its closing brace is
// reached without any key being stored.
constexpr std::array<Field<FormSeparatorModel>, 0> kSeparatorFields{};
constexpr std::array<Field<MetadataSeparator>, 0> kMetadataSeparatorFields{};

constexpr auto kFormDescriptionFields = std::array{
    field<FormDescriptionModel, &FormDescriptionModel::text>("text"),
    field<FormDescriptionModel, &FormDescriptionModel::title>("title"),
};

constexpr auto kLinkAccessoryFields = std::array{
    field<LinkAccessoryModel, &LinkAccessoryModel::text>("text"),
    field<LinkAccessoryModel, &LinkAccessoryModel::target>("target"),
};

using MetadataEntries = std::vector<MetadataEntry>;
// The record is the vector of entries itself: a metadata node has no model of its own, and its
// children are added directly to the list its owner keeps.
constexpr auto kMetadataFields = std::array{
    Field<MetadataEntries>{"children",
                           [](PayloadCursor &cursor, MetadataEntries &entries) {
                             return readTaggedChildren<Position::MetadataChildren>(cursor, entries);
                           }},
};

constexpr auto kMetadataLabelFields = std::array{
    field<MetadataLabel, &MetadataLabel::title>("title"),
    // A text, or an object with "value" and an optional "color"; only the object gives a colour.
    Field<MetadataLabel>{"text",
                         [](PayloadCursor &cursor, MetadataLabel &label) {
                           // Holds either form until it is known which one came; the label is
                           // touched only after the read succeeds.
                           LabelText text;
                           if (!cursor.read(text))
                             return false;
                           if (auto *plain = std::get_if<std::string>(&text)) {
                             label.text = std::move(*plain);
                             // Clears a colour left by an earlier "text" in object form, so that
                             // the last value alone decides both text and colour.
                             label.color.reset();
                           } else {
                             auto &object = std::get<LabelTextObject>(text);
                             label.text = std::move(object.value);
                             label.color = toColorLike(std::move(object.color));
                           }
                           return true;
                         }},
    converted<MetadataLabel, &MetadataLabel::icon, AsLabelIcon>("icon"),
};

constexpr auto kMetadataLinkFields = std::array{
    field<MetadataLink, &MetadataLink::title>("title"),
    field<MetadataLink, &MetadataLink::text>("text"),
    field<MetadataLink, &MetadataLink::target>("target"),
};

constexpr auto kTagListFields = std::array{
    field<MetadataTagList, &MetadataTagList::title>("title"),
    Field<MetadataTagList>{"children",
                           [](PayloadCursor &cursor, MetadataTagList &list) {
                             // Tags are bounded twice: the size of this one list against
                             // limits().tags, and each tag again through countTag. They count as
                             // nodes as well.
                             return readUntaggedChildren<MetadataTag>(cursor, list.tags, cursor.limits().tags,
                                                                      Bound::Tags, &PayloadCursor::countTag);
                           }},
};

// Only ever untagged, among the children of "tag-list".
constexpr auto kTagItemFields = std::array{
    field<MetadataTag, &MetadataTag::text>("text"),
    field<MetadataTag, &MetadataTag::onAction>("onAction"),
    converted<MetadataTag, &MetadataTag::icon, AsImage>("icon"),
    converted<MetadataTag, &MetadataTag::color, AsColor>("color"),
};

// The field table of each record that a kind is read into by readNode. Text, password and
// text-area fields, and the form fields, are read by their tables where they are placed.
constexpr const auto &fieldsOf(const ListRead &) { return kListFields; }
// The overload is chosen at compile time from the record's type, and the argument itself is never
// looked at. A new record read by readNode needs a table and an overload here, or the call doesn't
// compile.
constexpr const auto &fieldsOf(const GridRead &) { return kGridFields; }
constexpr const auto &fieldsOf(const RootDetailModel &) { return kDetailFields; }
constexpr const auto &fieldsOf(const FormModel &) { return kFormFields; }
constexpr const auto &fieldsOf(const ListItemViewModel &) { return kListItemFields; }
constexpr const auto &fieldsOf(const ListSectionModel &) { return kListSectionFields; }
constexpr const auto &fieldsOf(const ListItemDetailModel &) { return kListItemDetailFields; }
constexpr const auto &fieldsOf(const GridItemRead &) { return kGridItemFields; }
constexpr const auto &fieldsOf(const GridSectionModel &) { return kGridSectionFields; }
constexpr const auto &fieldsOf(const EmptyViewModel &) { return kEmptyViewFields; }
constexpr const auto &fieldsOf(const DropdownModel &) { return kDropdownFields; }
constexpr const auto &fieldsOf(const DropdownItemModel &) { return kDropdownItemFields; }
constexpr const auto &fieldsOf(const DropdownSectionModel &) { return kDropdownSectionFields; }
constexpr const auto &fieldsOf(const ActionPannelModel &) { return kActionPanelFields; }
constexpr const auto &fieldsOf(const ActionModel &) { return kActionFields; }
constexpr const auto &fieldsOf(const ActionPannelSectionModel &) { return kActionPanelSectionFields; }
constexpr const auto &fieldsOf(const ActionPannelSubmenuModel &) { return kActionPanelSubmenuFields; }
// Lets a dropdown field go through readNode, whose finish then settles its filtering.
constexpr const auto &fieldsOf(const DropdownFieldRead &) { return kDropdownFieldFields; }
constexpr const auto &fieldsOf(const FormSeparatorModel &) { return kSeparatorFields; }
constexpr const auto &fieldsOf(const FormDescriptionModel &) { return kFormDescriptionFields; }
constexpr const auto &fieldsOf(const LinkAccessoryModel &) { return kLinkAccessoryFields; }
// MetadataEntries is only an alias, so this overload matches any vector of MetadataEntry.
constexpr const auto &fieldsOf(const MetadataEntries &) { return kMetadataFields; }
constexpr const auto &fieldsOf(const MetadataLabel &) { return kMetadataLabelFields; }
constexpr const auto &fieldsOf(const MetadataLink &) { return kMetadataLinkFields; }
constexpr const auto &fieldsOf(const MetadataSeparator &) { return kMetadataSeparatorFields; }
constexpr const auto &fieldsOf(const MetadataTagList &) { return kTagListFields; }
constexpr const auto &fieldsOf(const MetadataTag &) { return kTagItemFields; }

// What a model takes from several keys, once its closing brace is read.
void finish(ListRead &list) {
  // Has to wait for the closing brace: for {"filtering": null, "onSearchTextChange": "h"} the
  // handler isn't known yet when the first key is read. Here the result is false, as no filtering
  // was given and a handler was.
  list.model.filtering = filteringOf(list.filtering, list.model.onSearchTextChange);
  list.model.pagination = paginationOf(std::move(list.paginationOnLoadMore), list.paginationHasMore);
}
void finish(GridRead &grid) {
  grid.model.filtering = filteringOf(grid.filtering, grid.model.onSearchTextChange);
  // The callback is moved out of the record, which is no longer used after this.
  grid.model.pagination = paginationOf(std::move(grid.paginationOnLoadMore), grid.paginationHasMore);
}
void finish(GridItemRead &item) {
  if (!item.contentGiven) {
    std::optional<std::string> none;
    // The conversion takes the tooltip slot as an lvalue, so an empty one is supplied; there is no
    // content here that could carry a tooltip.
    item.model.content = toGridContent(GridContent{}, none); // an empty source text
  }
  // Without a content tooltip the item's own "tooltip", if any, stays in place.
  if (item.contentTooltip)
    item.model.tooltip = std::move(item.contentTooltip);
}
void finish(DropdownFieldRead &read) {
  auto &kind = std::get<DropdownFieldModel>(read.model.kind);
  // The same rule as for lists, without an object form: no "filtering" and no handler gives true,
  // a handler alone gives false, and a given boolean is taken as it is.
  kind.filtering = read.filtering.value_or(!kind.onSearchTextChange);
}
// The fallback for records with nothing to settle. For the four waiting records above, overload
// resolution prefers the exact non-template function, so this one does nothing only where nothing
// is due.
template <class Record>
void finish(Record &) {}

// A node as its kind, from its opening brace.
template <class Record>
bool readNode(PayloadCursor &cursor, Record &record) {
  // On failure finish is skipped and the record may be half filled; false travels up through the
  // enclosing reads, so the model shouldn't be used then.
  if (!cursor.readRecord(fieldsOf(record), record))
    return false;
  finish(record);
  return true;
}

// Every element of an untagged position is a node of the position's kind, and counts as one, and
// by `countAlso` when given; past `most` of them, the read is refused with `past`.
template <class Element>
bool readUntaggedChildren(PayloadCursor &cursor, std::vector<Element> &children, std::size_t most, Bound past,
                          bool (PayloadCursor::*countAlso)()) {
  // The element is already in the vector when the callback runs, so the size includes it: with
  // `most` 3 the third element passes at size 3 and the fourth is refused at size 4.
  return cursor.readElementsInto(children, [&](Element &element) {
    // The order matters, since && stops at the first failure: the bound is checked first, then the
    // node and the extra count are taken, and only then is the content read. An element over a
    // limit is thus turned away before its content costs anything.
    return (children.size() <= most || cursor.refuse(past)) && cursor.countNode() &&
           (!countAlso || (cursor.*countAlso)()) && readNode(cursor, element);
  });
}

// Items come by the thousand and are read in place; one without id is named by its place among
// its section's children.
bool readListItems(PayloadCursor &cursor, std::vector<ListItemViewModel> &items) {
  // Each item is counted before it is read, so the node limit stops a long list early.
  if (!cursor.readElementsInto(items,
                               [&](ListItemViewModel &item) { return cursor.countNode() && readNode(cursor, item); }))
    return false;
  // Positions count every item, also those with an id: ids "a", empty, "c" become "a", "1", "c".
  // Counting starts at 0 for each vector, so items of two sections can carry the same fallback id.
  for (std::size_t i = 0; i < items.size(); ++i)
    giveFallbackId(items[i].id, i);
  return true;
}

bool readGridItems(PayloadCursor &cursor, std::vector<GridItemViewModel> &items) {
  if (!cursor.readElementsInto(items, [&](GridItemViewModel &item) {
        // Made anew for each item, so no content flag or tooltip passes from one to the next. Its
        // reference is needed only during this callback; the vector may move its elements when it
        // grows for the next one. finish runs inside readNode, while the record is still alive.
        GridItemRead read{.model = item};
        return cursor.countNode() && readNode(cursor, read);
      }))
    return false;
  // Ids are filled in after the whole array is read, by the same numbering as for list items.
  for (std::size_t i = 0; i < items.size(); ++i)
    giveFallbackId(items[i].id, i);
  return true;
}

} // namespace
} // namespace render::detail
