// The node kinds of the render payload, the positions they may stand in, and the envelope. Every
// node is read straight into its view model (render_models.h): an item into the list's entries,
// an action panel into the owner's `actions`, and so on; a prop value with a form of its own is
// read into that form and turned into the model's value at once (render_convert.h).
//
// Three tables rule the reading of nodes and are kept as data:
//  - the field tables: for every kind, the keys it declares and how each is read (kListFields, ...,
//    in payload_fields.inc);
//  - the kind table (kKinds): every tag with the keys of its kind, taken from its field table;
//  - the position table (kPositions): for every place a node may stand, the kinds it accepts in
//    order, and whether a tag is required or a null element allowed.
// Choosing a kind where "$t" does not decide needs nothing else: the keys met before "$t" narrow
// the candidates to the kinds that declare them, and at the closing brace the candidate declaring
// the fewest keys wins, ties going to the one the position lists first. Where a chosen node goes
// is one place() per kind and owner; a position whose owner lacks one for a kind it accepts does
// not compile.
//
// A node of a tagged position is scanned once to choose its kind (usually one key: the writer puts
// "$t" first) and then read by that kind's field table, from the member after a leading "$t". Nested nodes recurse,
// but every node of a tagged position raises the nesting counter, so recursion stays within 256
// nodes; the untagged positions hold kinds that have no nodes below them but tagged ones.
//
// What a model keeps is what its owner shows: where it keeps one child of a kind, the last one
// read replaces the others; a repeated "children" keeps only what the last one gives.
#include "server/extensions/render/payload_cursor.h"
#include "server/extensions/render/payload_fields.inc"

#include "common/utf8.h"

#include <glaze/core/error_category.hpp>

#include <concepts>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <type_traits>
#include <utility>

namespace render {

namespace detail {
namespace {

using glz::error_code;

// --- The kind table ---

template <class Fields>
constexpr auto keysOf(const Fields &fields) {
  std::array<std::string_view, std::tuple_size_v<Fields>> keys{};
  for (std::size_t i = 0; i < keys.size(); ++i)
    keys[i] = fields[i].key;
  return keys;
}

template <const auto &Fields>
constexpr auto kKeysOf = keysOf(Fields);

struct KindInfo {
  Kind kind;
  std::string_view tag;
  std::span<const std::string_view> keys; // the keys the kind declares
};

constexpr std::array<KindInfo, static_cast<std::size_t>(Kind::Count)> kKinds{{
    {Kind::List, "list", kKeysOf<kListFields>},
    {Kind::Grid, "grid", kKeysOf<kGridFields>},
    {Kind::Detail, "detail", kKeysOf<kDetailFields>},
    {Kind::Form, "form", kKeysOf<kFormFields>},
    {Kind::ListItem, "list-item", kKeysOf<kListItemFields>},
    {Kind::ListSection, "list-section", kKeysOf<kListSectionFields>},
    {Kind::ListItemDetail, "list-item-detail", kKeysOf<kListItemDetailFields>},
    {Kind::GridItem, "grid-item", kKeysOf<kGridItemFields>},
    {Kind::GridSection, "grid-section", kKeysOf<kGridSectionFields>},
    {Kind::EmptyView, "empty-view", kKeysOf<kEmptyViewFields>},
    {Kind::Dropdown, "dropdown", kKeysOf<kDropdownFields>},
    {Kind::DropdownItem, "dropdown-item", kKeysOf<kDropdownItemFields>},
    {Kind::DropdownSection, "dropdown-section", kKeysOf<kDropdownSectionFields>},
    {Kind::ActionPanel, "action-panel", kKeysOf<kActionPanelFields>},
    {Kind::Action, "action", kKeysOf<kActionFields>},
    {Kind::ActionPanelSection, "action-panel-section", kKeysOf<kActionPanelSectionFields>},
    {Kind::ActionPanelSubmenu, "action-panel-submenu", kKeysOf<kActionPanelSubmenuFields>},
    {Kind::TextField, "text-field", kKeysOf<kTextFieldFields<TextFieldModel>>},
    {Kind::PasswordField, "password-field", kKeysOf<kTextFieldFields<TextFieldModel>>},
    {Kind::TextAreaField, "text-area-field", kKeysOf<kTextFieldFields<TextFieldModel>>},
    {Kind::CheckboxField, "checkbox-field", kKeysOf<kCheckboxFieldFields>},
    {Kind::DropdownField, "dropdown-field", kKeysOf<kDropdownFieldFields>},
    {Kind::FilePickerField, "file-picker-field", kKeysOf<kFilePickerFieldFields>},
    {Kind::DatePickerField, "date-picker-field", kKeysOf<kDatePickerFieldFields>},
    {Kind::TagPickerField, "tag-picker-field", kKeysOf<kTagPickerFieldFields>},
    {Kind::Separator, "separator", kKeysOf<kSeparatorFields>},
    {Kind::FormDescription, "form-description", kKeysOf<kFormDescriptionFields>},
    {Kind::LinkAccessory, "link-accessory", kKeysOf<kLinkAccessoryFields>},
    {Kind::Metadata, "metadata", kKeysOf<kMetadataFields>},
    {Kind::MetadataLabel, "metadata-label", kKeysOf<kMetadataLabelFields>},
    {Kind::MetadataLink, "metadata-link", kKeysOf<kMetadataLinkFields>},
    {Kind::MetadataSeparator, "metadata-separator", kKeysOf<kMetadataSeparatorFields>},
    {Kind::TagList, "tag-list", kKeysOf<kTagListFields>},
}};

constexpr bool kindTableInOrder() {
  for (std::size_t i = 0; i < kKinds.size(); ++i) {
    if (kKinds[i].kind != static_cast<Kind>(i))
      return false;
  }
  return true;
}
static_assert(kindTableInOrder());

constexpr const KindInfo &kindInfo(Kind kind) { return kKinds[static_cast<std::size_t>(kind)]; }

// --- The position table ---

struct PositionInfo {
  Position position;
  std::array<Kind, 12> kinds; // the tags accepted, in order
  std::size_t count;
  bool tagRequired; // a node without a matching "$t" is refused
  bool nullAllowed; // a null element stands for an empty entry

  constexpr std::span<const Kind> accepted() const { return {kinds.data(), count}; }
};

enum Rules : std::uint8_t { kChoose = 0, kTagRequired = 1, kNullAllowed = 2 };

constexpr PositionInfo accepting(Position position, std::initializer_list<Kind> kinds, Rules rules = kChoose) {
  PositionInfo info{position, {}, 0, (rules & kTagRequired) != 0, (rules & kNullAllowed) != 0};
  for (const Kind kind : kinds)
    info.kinds[info.count++] = kind;
  return info;
}

constexpr std::array<PositionInfo, static_cast<std::size_t>(Position::Count)> buildPositions() {
  using enum Kind;
  return {{
      accepting(Position::Root, {List, Grid, Detail, Form}),
      accepting(Position::ListChildren, {ListItem, ListSection, ActionPanel, EmptyView, Dropdown}),
      accepting(Position::GridChildren, {GridItem, GridSection, ActionPanel, EmptyView, Dropdown}),
      accepting(Position::DetailChildren, {Metadata, ActionPanel}),
      accepting(Position::FormChildren, {TextField, PasswordField, CheckboxField, DropdownField, TextAreaField,
                                         FilePickerField, DatePickerField, Separator, FormDescription, LinkAccessory,
                                         ActionPanel, TagPickerField}),
      accepting(Position::ListItemChildren, {ActionPanel, ListItemDetail}),
      accepting(Position::ListItemDetailChildren, {Metadata}, kTagRequired),
      accepting(Position::GridItemChildren, {ActionPanel}, kTagRequired),
      accepting(Position::EmptyViewChildren, {ActionPanel}, kTagRequired),
      accepting(Position::DropdownChildren, {DropdownItem, DropdownSection}),
      accepting(Position::MetadataChildren, {MetadataLabel, MetadataLink, MetadataSeparator, TagList}),
      accepting(Position::ActionPanelChildren, {Action, ActionPanelSection, ActionPanelSubmenu}),
      accepting(Position::SectionOrSubmenuChildren, {Action, ActionPanelSection, ActionPanelSubmenu}, kNullAllowed),
  }};
}

constexpr auto kPositions = buildPositions();

constexpr bool positionTableInOrder() {
  for (std::size_t i = 0; i < kPositions.size(); ++i) {
    if (kPositions[i].position != static_cast<Position>(i))
      return false;
  }
  return true;
}
static_assert(positionTableInOrder());

constexpr const PositionInfo &positionInfo(Position position) {
  return kPositions[static_cast<std::size_t>(position)];
}


// --- Where a node of each position goes ---
//
// place() reads a node of the chosen kind from its opening brace into its owner's model; each
// position's owner has one for every kind the position accepts. `position` is the element's place
// among its siblings. clearChildren() empties what a "children" fills, as a repeated one replaces
// the earlier.

template <Kind K>
using KindTag = std::integral_constant<Kind, K>;

template <class Model>
Model &emplaceEntry(auto &entries) {
  return std::get<Model>(entries.emplace_back(std::in_place_type<Model>));
}

// The roots, into the view's model.
bool place(KindTag<Kind::List>, PayloadCursor &cursor, RenderModel &model, std::size_t) {
  ListRead list{.model = model.emplace<ListModel>()};
  return readNode(cursor, list);
}
bool place(KindTag<Kind::Grid>, PayloadCursor &cursor, RenderModel &model, std::size_t) {
  GridRead grid{.model = model.emplace<GridModel>()};
  return readNode(cursor, grid);
}
bool place(KindTag<Kind::Detail>, PayloadCursor &cursor, RenderModel &model, std::size_t) {
  return readNode(cursor, model.emplace<RootDetailModel>());
}
bool place(KindTag<Kind::Form>, PayloadCursor &cursor, RenderModel &model, std::size_t) {
  return readNode(cursor, model.emplace<FormModel>());
}

// The children of lists and grids. Every child counts for the position of the items after it.
bool placeListItem(PayloadCursor &cursor, std::vector<ListEntry> &items, std::size_t position) {
  ListItemViewModel &item = emplaceEntry<ListItemViewModel>(items);
  if (!readNode(cursor, item))
    return false;
  giveFallbackId(item.id, position);
  return true;
}
bool placeGridItem(PayloadCursor &cursor, std::vector<GridEntry> &items, std::size_t position) {
  GridItemRead item{.model = emplaceEntry<GridItemViewModel>(items)};
  if (!readNode(cursor, item))
    return false;
  giveFallbackId(item.model.id, position);
  return true;
}

bool place(KindTag<Kind::ListItem>, PayloadCursor &cursor, ListModel &list, std::size_t position) {
  return placeListItem(cursor, list.items, position);
}
bool place(KindTag<Kind::ListSection>, PayloadCursor &cursor, ListModel &list, std::size_t) {
  return readNode(cursor, emplaceEntry<ListSectionModel>(list.items));
}
bool place(KindTag<Kind::GridItem>, PayloadCursor &cursor, GridModel &grid, std::size_t position) {
  return placeGridItem(cursor, grid.items, position);
}
bool place(KindTag<Kind::GridSection>, PayloadCursor &cursor, GridModel &grid, std::size_t) {
  return readNode(cursor, emplaceEntry<GridSectionModel>(grid.items));
}

// What lists and grids keep beside their items.
template <class View>
concept ListOrGrid = std::same_as<View, ListModel> || std::same_as<View, GridModel>;

template <ListOrGrid View>
bool place(KindTag<Kind::ActionPanel>, PayloadCursor &cursor, View &view, std::size_t) {
  return readNode(cursor, view.actions.emplace());
}
template <ListOrGrid View>
bool place(KindTag<Kind::EmptyView>, PayloadCursor &cursor, View &view, std::size_t) {
  return readNode(cursor, view.emptyView.emplace());
}
template <ListOrGrid View>
bool place(KindTag<Kind::Dropdown>, PayloadCursor &cursor, View &view, std::size_t) {
  return readNode(cursor, view.searchBarAccessory.emplace(std::in_place_type<DropdownModel>)
                              .template emplace<DropdownModel>());
}

// Details and items.
bool place(KindTag<Kind::Metadata>, PayloadCursor &cursor, RootDetailModel &detail, std::size_t) {
  return readNode(cursor, detail.metadata.emplace());
}
bool place(KindTag<Kind::ActionPanel>, PayloadCursor &cursor, RootDetailModel &detail, std::size_t) {
  return readNode(cursor, detail.actions.emplace());
}
bool place(KindTag<Kind::ActionPanel>, PayloadCursor &cursor, ListItemViewModel &item, std::size_t) {
  return readNode(cursor, item.actions.emplace());
}
bool place(KindTag<Kind::ListItemDetail>, PayloadCursor &cursor, ListItemViewModel &item, std::size_t) {
  return readNode(cursor, item.detail.emplace());
}
bool place(KindTag<Kind::Metadata>, PayloadCursor &cursor, ListItemDetailModel &detail, std::size_t) {
  detail.metadata.clear();
  return readNode(cursor, detail.metadata);
}
bool place(KindTag<Kind::ActionPanel>, PayloadCursor &cursor, GridItemViewModel &item, std::size_t) {
  return readNode(cursor, item.actions.emplace());
}
bool place(KindTag<Kind::ActionPanel>, PayloadCursor &cursor, EmptyViewModel &empty, std::size_t) {
  return readNode(cursor, empty.actions.emplace());
}

// Dropdown entries and metadata entries.
bool place(KindTag<Kind::DropdownItem>, PayloadCursor &cursor, std::vector<DropdownEntry> &entries, std::size_t) {
  return readNode(cursor, emplaceEntry<DropdownItemModel>(entries));
}
bool place(KindTag<Kind::DropdownSection>, PayloadCursor &cursor, std::vector<DropdownEntry> &entries, std::size_t) {
  return readNode(cursor, emplaceEntry<DropdownSectionModel>(entries));
}
bool place(KindTag<Kind::MetadataLabel>, PayloadCursor &cursor, MetadataEntries &entries, std::size_t) {
  return readNode(cursor, emplaceEntry<MetadataLabel>(entries));
}
bool place(KindTag<Kind::MetadataLink>, PayloadCursor &cursor, MetadataEntries &entries, std::size_t) {
  return readNode(cursor, emplaceEntry<MetadataLink>(entries));
}
bool place(KindTag<Kind::MetadataSeparator>, PayloadCursor &cursor, MetadataEntries &entries, std::size_t) {
  return readNode(cursor, emplaceEntry<MetadataSeparator>(entries));
}
bool place(KindTag<Kind::TagList>, PayloadCursor &cursor, MetadataEntries &entries, std::size_t) {
  return readNode(cursor, emplaceEntry<MetadataTagList>(entries));
}

// Form rows: a field of each kind, the separator and the description; the link accessory and the
// action panel go beside the rows.
template <class FieldKind, class Fields>
bool placeField(PayloadCursor &cursor, FormModel &form, const Fields &fields) {
  FormFieldModel &field = emplaceEntry<FormFieldModel>(form.items);
  field.kind.emplace<FieldKind>();
  return cursor.readRecord(fields, field);
}
bool place(KindTag<Kind::TextField>, PayloadCursor &cursor, FormModel &form, std::size_t) {
  return placeField<TextFieldModel>(cursor, form, kTextFieldFields<TextFieldModel>);
}
bool place(KindTag<Kind::PasswordField>, PayloadCursor &cursor, FormModel &form, std::size_t) {
  return placeField<PasswordFieldModel>(cursor, form, kTextFieldFields<PasswordFieldModel>);
}
bool place(KindTag<Kind::TextAreaField>, PayloadCursor &cursor, FormModel &form, std::size_t) {
  return placeField<TextAreaFieldModel>(cursor, form, kTextFieldFields<TextAreaFieldModel>);
}
bool place(KindTag<Kind::CheckboxField>, PayloadCursor &cursor, FormModel &form, std::size_t) {
  return placeField<CheckboxFieldModel>(cursor, form, kCheckboxFieldFields);
}
bool place(KindTag<Kind::DropdownField>, PayloadCursor &cursor, FormModel &form, std::size_t) {
  FormFieldModel &field = emplaceEntry<FormFieldModel>(form.items);
  field.kind.emplace<DropdownFieldModel>();
  DropdownFieldRead read{.model = field};
  return readNode(cursor, read);
}
bool place(KindTag<Kind::FilePickerField>, PayloadCursor &cursor, FormModel &form, std::size_t) {
  return placeField<FilePickerFieldModel>(cursor, form, kFilePickerFieldFields);
}
bool place(KindTag<Kind::DatePickerField>, PayloadCursor &cursor, FormModel &form, std::size_t) {
  return placeField<DatePickerFieldModel>(cursor, form, kDatePickerFieldFields);
}
bool place(KindTag<Kind::TagPickerField>, PayloadCursor &cursor, FormModel &, std::size_t) {
  FormFieldModel unshown; // read for its types only
  return cursor.readRecord(kTagPickerFieldFields, unshown);
}
bool place(KindTag<Kind::Separator>, PayloadCursor &cursor, FormModel &form, std::size_t) {
  return readNode(cursor, emplaceEntry<FormSeparatorModel>(form.items));
}
bool place(KindTag<Kind::FormDescription>, PayloadCursor &cursor, FormModel &form, std::size_t) {
  return readNode(cursor, emplaceEntry<FormDescriptionModel>(form.items));
}
bool place(KindTag<Kind::LinkAccessory>, PayloadCursor &cursor, FormModel &form, std::size_t) {
  return readNode(cursor, form.searchBarAccessory.emplace(std::in_place_type<LinkAccessoryModel>)
                              .emplace<LinkAccessoryModel>());
}
bool place(KindTag<Kind::ActionPanel>, PayloadCursor &cursor, FormModel &form, std::size_t) {
  return readNode(cursor, form.actions.emplace());
}

// Action panels. Sections and submenus are shared once read, so they are made shared here.
template <class Shared>
bool readShared(PayloadCursor &cursor, std::shared_ptr<const Shared> &out) {
  auto shared = std::make_shared<Shared>();
  if (!readNode(cursor, *shared))
    return false;
  out = std::move(shared);
  return true;
}

template <class Entries>
bool placeAction(PayloadCursor &cursor, Entries &entries) {
  return readNode(cursor, emplaceEntry<ActionModel>(entries));
}
template <class Entries>
bool placeSection(PayloadCursor &cursor, Entries &entries) {
  return readShared(cursor, emplaceEntry<ActionPannelSectionPtr>(entries));
}
template <class Entries>
bool placeSubmenu(PayloadCursor &cursor, Entries &entries) {
  return readShared(cursor, emplaceEntry<ActionPannelSubmenuPtr>(entries));
}

bool place(KindTag<Kind::Action>, PayloadCursor &cursor, ActionPannelModel &panel, std::size_t) {
  return placeAction(cursor, panel.children);
}
bool place(KindTag<Kind::ActionPanelSection>, PayloadCursor &cursor, ActionPannelModel &panel, std::size_t) {
  return placeSection(cursor, panel.children);
}
bool place(KindTag<Kind::ActionPanelSubmenu>, PayloadCursor &cursor, ActionPannelModel &panel, std::size_t) {
  return placeSubmenu(cursor, panel.children);
}
bool place(KindTag<Kind::Action>, PayloadCursor &cursor, ActionPannelSectionModel &section, std::size_t) {
  return placeAction(cursor, section.children);
}
// A section nested in a section is read and dropped with everything below it.
bool place(KindTag<Kind::ActionPanelSection>, PayloadCursor &cursor, ActionPannelSectionModel &, std::size_t) {
  ActionPannelSectionModel dropped;
  return readNode(cursor, dropped);
}
bool place(KindTag<Kind::ActionPanelSubmenu>, PayloadCursor &cursor, ActionPannelSectionModel &section,
           std::size_t) {
  return placeSubmenu(cursor, section.children);
}
bool place(KindTag<Kind::Action>, PayloadCursor &cursor, ActionPannelSubmenuModel &submenu, std::size_t) {
  return placeAction(cursor, submenu.children);
}
bool place(KindTag<Kind::ActionPanelSection>, PayloadCursor &cursor, ActionPannelSubmenuModel &submenu,
           std::size_t) {
  return placeSection(cursor, submenu.children);
}
bool place(KindTag<Kind::ActionPanelSubmenu>, PayloadCursor &cursor, ActionPannelSubmenuModel &submenu,
           std::size_t) {
  return placeSubmenu(cursor, submenu.children);
}

template <class View>
void clearViewChildren(View &view) {
  view.items.clear();
  view.actions.reset();
  view.emptyView.reset();
  view.searchBarAccessory.reset();
}
void clearChildren(ListModel &list) { clearViewChildren(list); }
void clearChildren(GridModel &grid) { clearViewChildren(grid); }
void clearChildren(RootDetailModel &detail) {
  detail.metadata.reset();
  detail.actions.reset();
}
void clearChildren(FormModel &form) {
  form.items.clear();
  form.searchBarAccessory.reset();
  form.actions.reset();
}
void clearChildren(ListItemViewModel &item) {
  item.actions.reset();
  item.detail.reset();
}
void clearChildren(ListItemDetailModel &detail) { detail.metadata.clear(); }
void clearChildren(GridItemViewModel &item) { item.actions.reset(); }
void clearChildren(EmptyViewModel &empty) { empty.actions.reset(); }
template <class Owner>
  requires requires(Owner &owner) { owner.children.clear(); }
void clearChildren(Owner &owner) {
  owner.children.clear();
}
template <class Entry>
void clearChildren(std::vector<Entry> &entries) {
  entries.clear();
}

// --- Choosing and reading a node of a tagged position ---

// The kinds of `position` that declare `key`, as bits by their place in the position.
std::uint32_t kindsDeclaring(const PositionInfo &position, std::string_view key) {
  std::uint32_t kinds = 0;
  for (std::size_t i = 0; i < position.count; ++i) {
    for (const std::string_view declared : kindInfo(position.kinds[i]).keys) {
      if (declared == key) {
        kinds |= 1u << i;
        break;
      }
    }
  }
  return kinds;
}

// Scans the object at the cursor and gives the place of its kind in the position; the cursor is
// back on the opening brace afterwards.
bool chooseKind(PayloadCursor &cursor, const PositionInfo &position, std::size_t &chosen) {
  const char *start = cursor.position();
  std::uint32_t candidates = (1u << position.count) - 1;
  cursor.advance(); // '{'
  bool closed = cursor.peek() == '}';
  bool first = true;
  while (!closed) {
    std::string_view key;
    if (!cursor.readKey(key))
      return false;
    if (key == "$t") {
      std::string_view tag;
      if (!cursor.readRawString(tag, error_code::expected_quote))
        return false;
      if (cursor.peek() != ',' && cursor.peek() != '}')
        return cursor.fail(error_code::syntax_error);
      for (std::size_t i = 0; i < position.count; ++i) {
        if ((candidates >> i & 1u) && kindInfo(position.kinds[i]).tag == tag) {
          chosen = i;
          // The writer puts "$t" first: then reading the node need not read it again.
          if (first)
            cursor.markTagRead(start, cursor.position());
          cursor.rewind(start);
          return true;
        }
      }
      return cursor.fail(error_code::no_matching_variant_type);
    }
    if (const std::uint32_t declaring = kindsDeclaring(position, key)) {
      candidates &= declaring;
      if (candidates == 0)
        return cursor.fail(error_code::no_matching_variant_type);
    }
    if (!cursor.skipValueLearning())
      return false;
    first = false;
    if (cursor.peek() == '}')
      closed = true;
    else if (cursor.peek() == ',')
      cursor.advance();
    else
      return cursor.fail(error_code::expected_comma);
  }
  if (position.tagRequired)
    return cursor.fail(error_code::no_matching_variant_type);
  // The fewest declared keys, then the earliest in the position.
  std::size_t best = position.count;
  for (std::size_t i = 0; i < position.count; ++i) {
    if ((candidates >> i & 1u) &&
        (best == position.count || kindInfo(position.kinds[i]).keys.size() < kindInfo(position.kinds[best]).keys.size()))
      best = i;
  }
  chosen = best;
  cursor.rewind(start);
  return true;
}


template <Position P, class Owner, std::size_t... I>
bool placeChosen(PayloadCursor &cursor, Owner &owner, std::size_t chosen, std::size_t position,
                 std::index_sequence<I...>) {
  bool read = false;
  (void)((chosen == I && (read = place(KindTag<positionInfo(P).kinds[I]>{}, cursor, owner, position), true)) || ...);
  return read;
}

// The kinds that give a form a row of its own. The tag picker gives none but is read as a field;
// the link accessory and the action panel stand beside the rows, one of each.
constexpr bool isFormRow(Kind kind) {
  using enum Kind;
  switch (kind) {
  case TextField:
  case PasswordField:
  case TextAreaField:
  case CheckboxField:
  case DropdownField:
  case FilePickerField:
  case DatePickerField:
  case TagPickerField:
  case Separator:
  case FormDescription:
    return true;
  default:
    return false;
  }
}

template <Position P, class Owner>
bool readTaggedNode(PayloadCursor &cursor, Owner &owner, std::size_t position) {
  constexpr const PositionInfo &info = positionInfo(P);
  if constexpr (P == Position::MetadataChildren) {
    if (position >= cursor.limits().metadataRows)
      return cursor.refuse(Bound::MetadataRows);
  }
  const int first = cursor.peek();
  if (first == '{') {
    // A view's root is counted with its view.
    if (!cursor.enter() || (P != Position::Root && !cursor.countNode()))
      return false;
    std::size_t chosen = 0;
    if (!chooseKind(cursor, info, chosen))
      return false;
    // Counted as the kind is chosen, so a row counts however its kind was told.
    if constexpr (P == Position::FormChildren) {
      if (isFormRow(info.kinds[chosen]) && !cursor.countFormRow())
        return false;
    }
    if (!placeChosen<P>(cursor, owner, chosen, position, std::make_index_sequence<positionInfo(P).count>{}))
      return false;
    cursor.leave();
    return true;
  }
  if (first == PayloadCursor::kEnd)
    return cursor.fail(error_code::unexpected_end);
  if constexpr (info.nullAllowed) {
    if (first == 'n')
      return cursor.readNullWord(); // an empty entry: nothing to show
  }
  if (first == '[' && cursor.depth() >= kMaxDepth)
    return cursor.fail(error_code::exceeded_max_recursive_depth);
  return cursor.fail(error_code::no_matching_variant_type);
}

// The list of an owner that most of its children go to, if it has one.
template <class Owner>
auto *gatheredList(Owner &owner) {
  if constexpr (requires { owner.items.clear(); })
    return &owner.items;
  else if constexpr (requires { owner.children.clear(); })
    return &owner.children;
  else if constexpr (requires { owner.clear(); })
    return &owner;
  else
    return static_cast<std::vector<int> *>(nullptr);
}

template <Position P, class Owner>
bool readTaggedChildren(PayloadCursor &cursor, Owner &owner) {
  clearChildren(owner);
  std::size_t position = 0;
  auto readAll = [&] { return cursor.readElements([&] { return readTaggedNode<P>(cursor, owner, position++); }); };
  if (auto *list = gatheredList(owner))
    return cursor.gatherInto(*list, readAll);
  return readAll();
}

// --- The envelope ---

constexpr auto kViewFields = std::array{
    field<RenderedView, &RenderedView::dirty>("dirty"),
    Field<RenderedView>{"root",
                        [](PayloadCursor &cursor, RenderedView &view) {
                          if (cursor.peek() == 'n') {
                            view.model = InvalidModel{QStringLiteral("Empty view root")};
                            return cursor.readNullWord();
                          }
                          return readTaggedNode<Position::Root>(cursor, view.model, 0);
                        }},
};

bool readView(PayloadCursor &cursor, RenderedView &view) {
  view.model = InvalidModel{QStringLiteral("Empty view root")};
  if (!cursor.readRecord(kViewFields, view))
    return false;
  // A list or grid knows whether it changed, whichever of "dirty" and "root" came first.
  if (auto *list = std::get_if<ListModel>(&view.model))
    list->dirty = view.dirty;
  else if (auto *grid = std::get_if<GridModel>(&view.model))
    grid->dirty = view.dirty;
  return true;
}

bool readViews(PayloadCursor &cursor, std::vector<RenderedView> &views) {
  views.clear();
  // A view entry is a model of its own, even without a root: it counts as a node, and its root
  // as the same one.
  return cursor.readElements([&] { return cursor.countNode() && readView(cursor, views.emplace_back()); });
}

// utf8::validPrefix with a fast path: a payload is nearly all ASCII, checked eight bytes at a
// time; only the sequences around the other bytes go through the full check.
std::size_t validUtf8Prefix(std::string_view text) {
  const std::size_t size = text.size();
  std::size_t i = 0;
  while (i < size) {
    std::uint64_t word = 0;
    if (size - i >= sizeof word) {
      std::memcpy(&word, text.data() + i, sizeof word);
      if ((word & 0x8080808080808080ull) == 0) {
        i += sizeof word;
        continue;
      }
    }
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    const std::string_view sequence = text.substr(i, length);
    if (sequence.size() != length || utf8::validPrefix(sequence) != length)
      return i;
    i += length;
  }
  return size;
}

} // namespace
} // namespace detail

std::string_view errorName(glz::error_code code) {
  const auto &names = glz::meta<glz::error_code>::keys;
  const auto index = static_cast<std::size_t>(code);
  return index < names.size() ? std::string_view(names[index]) : std::string_view("unknown_error");
}

std::expected<void, PayloadError> readPayload(const QByteArray &text, std::vector<RenderedView> &views,
                                              const RenderLimits &limits, ReadEffort *effort) {
  views.clear();
  // Shortcuts given by a common name all take the bindings published when the first is read.
  const KeybindSnapshotScope bindings;
  if (text.isEmpty())
    return std::unexpected(PayloadError{glz::error_code::no_read_input, 0});
  detail::PayloadCursor cursor(text.constData(), text.constData() + text.size(), limits);
  bool read = false;
  if (cursor.peek() != '{') {
    cursor.fail(glz::error_code::expected_brace);
  } else {
    read = cursor.readMembers([&](std::string_view key) {
      return key == "views" ? detail::readViews(cursor, views) : cursor.skipValue();
    });
  }
  if (effort)
    effort->walkedBytes = cursor.walkedBytes();
  if (!read) {
    views.clear(); // nothing of a faulty payload is used
    return std::unexpected(cursor.error());
  }
  // Bytes that are not UTF-8 are refused here, where their place is known; past the reader, Qt
  // would turn them into replacement characters without a word.
  const std::string_view envelope(text.constData(), std::size_t(cursor.position() - text.constData()));
  if (const std::size_t valid = detail::validUtf8Prefix(envelope); valid != envelope.size()) {
    views.clear();
    return std::unexpected(PayloadError{glz::error_code::invalid_utf8, valid});
  }
  return {};
}

} // namespace render
