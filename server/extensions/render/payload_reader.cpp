// The node kinds of the render payload, the positions they may stand in, and the envelope.
//
// Three tables rule the reading of nodes and are kept as data here:
//  - the field tables: for every kind, the keys it declares and how each is read (kListFields, ...);
//  - the kind table (kKinds): every tag with the keys of its kind, taken from its field table;
//  - the position table (kPositions): for every place a node may stand, the kinds it accepts in
//    order, and whether a tag is required or a null element allowed.
// Choosing a kind where "$t" does not decide needs nothing else: the keys met before "$t" narrow
// the candidates to the kinds that declare them, and at the closing brace the candidate declaring
// the fewest keys wins, ties going to the one the position lists first.
//
// A node of a tagged position is scanned once to choose its kind (usually one key: the writer puts
// "$t" first) and then read from its first key by that kind's field table. Nested nodes recurse,
// but every node of a tagged position raises the nesting counter, so recursion stays within 256
// nodes; the untagged positions hold kinds that have no nodes below them but tagged ones.
#include "server/extensions/render/payload_cursor.h"

#include "common/utf8.h"

#include <glaze/core/error_category.hpp>

#include <cstring>
#include <type_traits>
#include <utility>

namespace render {

namespace detail {
namespace {

using glz::error_code;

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

template <Position P, class Element>
bool readTaggedNode(PayloadCursor &cursor, Element &element);

template <Position P, class Element>
bool readTaggedChildren(PayloadCursor &cursor, std::vector<Element> &children) {
  // A repeated "children" keeps the last one.
  return cursor.readElementsInto(children, [&](Element &element) { return readTaggedNode<P>(cursor, element); });
}

template <class Node>
bool readUntaggedChildren(PayloadCursor &cursor, std::vector<Node> &children);

template <class Record, auto Member, Position P>
constexpr Field<Record> taggedChildren() {
  return {"children", [](PayloadCursor &cursor, Record &record) { return readTaggedChildren<P>(cursor, record.*Member); }};
}

// Every element is read as the one kind of the position; its "$t" is skipped unread.
template <class Record, auto Member>
constexpr Field<Record> untaggedChildren() {
  return {"children", [](PayloadCursor &cursor, Record &record) { return readUntaggedChildren(cursor, record.*Member); }};
}

// --- Field tables: the keys each kind declares ---

using LN = ListNode;
constexpr auto kListFields = std::array{
    field<LN, &LN::isLoading>("isLoading"),
    field<LN, &LN::filtering>("filtering"),
    field<LN, &LN::throttle>("throttle"),
    field<LN, &LN::isShowingDetail>("isShowingDetail"),
    field<LN, &LN::navigationTitle>("navigationTitle"),
    field<LN, &LN::searchBarPlaceholder>("searchBarPlaceholder"),
    field<LN, &LN::onSelectionChange>("onSelectionChange"),
    field<LN, &LN::onSearchTextChange>("onSearchTextChange"),
    field<LN, &LN::searchText>("searchText"),
    field<LN, &LN::paginationHasMore>("paginationHasMore"),
    field<LN, &LN::paginationOnLoadMore>("paginationOnLoadMore"),
    taggedChildren<LN, &LN::children, Position::ListChildren>(),
};

using GN = GridNode;
constexpr auto kGridFields = std::array{
    field<GN, &GN::isLoading>("isLoading"),
    field<GN, &GN::filtering>("filtering"),
    field<GN, &GN::throttle>("throttle"),
    field<GN, &GN::aspectRatio>("aspectRatio"),
    field<GN, &GN::columns>("columns"),
    field<GN, &GN::inset>("inset"),
    field<GN, &GN::fit>("fit"),
    field<GN, &GN::navigationTitle>("navigationTitle"),
    field<GN, &GN::searchBarPlaceholder>("searchBarPlaceholder"),
    field<GN, &GN::onSelectionChange>("onSelectionChange"),
    field<GN, &GN::onSearchTextChange>("onSearchTextChange"),
    field<GN, &GN::selectedItemId>("selectedItemId"),
    field<GN, &GN::searchText>("searchText"),
    field<GN, &GN::paginationHasMore>("paginationHasMore"),
    field<GN, &GN::paginationOnLoadMore>("paginationOnLoadMore"),
    taggedChildren<GN, &GN::children, Position::GridChildren>(),
};

using DN = DetailNode;
constexpr auto kDetailFields = std::array{
    field<DN, &DN::isLoading>("isLoading"),
    field<DN, &DN::markdown>("markdown"),
    field<DN, &DN::navigationTitle>("navigationTitle"),
    taggedChildren<DN, &DN::children, Position::DetailChildren>(),
};

using FN = FormNode;
constexpr auto kFormFields = std::array{
    field<FN, &FN::isLoading>("isLoading"),
    field<FN, &FN::enableDrafts>("enableDrafts"),
    field<FN, &FN::navigationTitle>("navigationTitle"),
    taggedChildren<FN, &FN::children, Position::FormChildren>(),
};

using LIN = ListItemNode;
constexpr auto kListItemFields = std::array{
    field<LIN, &LIN::id>("id"),
    field<LIN, &LIN::title>("title"),
    field<LIN, &LIN::subtitle>("subtitle"),
    field<LIN, &LIN::icon>("icon"),
    field<LIN, &LIN::accessories>("accessories"),
    field<LIN, &LIN::keywords>("keywords"),
    field<LIN, &LIN::dragContent>("dragContent"),
    // null reads as false.
    Field<LIN>{"active",
               [](PayloadCursor &cursor, LIN &item) {
                 if (cursor.peek() == 'n') {
                   item.active = false;
                   return cursor.readNullWord();
                 }
                 return cursor.read(item.active);
               }},
    taggedChildren<LIN, &LIN::children, Position::ListItemChildren>(),
};

using LSN = ListSectionNode;
constexpr auto kListSectionFields = std::array{
    field<LSN, &LSN::title>("title"),
    field<LSN, &LSN::subtitle>("subtitle"),
    untaggedChildren<LSN, &LSN::children>(),
};

using LIDN = ListItemDetailNode;
constexpr auto kListItemDetailFields = std::array{
    field<LIDN, &LIDN::markdown>("markdown"),
    taggedChildren<LIDN, &LIDN::children, Position::ListItemDetailChildren>(),
};

using GIN = GridItemNode;
constexpr auto kGridItemFields = std::array{
    field<GIN, &GIN::id>("id"),
    field<GIN, &GIN::title>("title"),
    field<GIN, &GIN::subtitle>("subtitle"),
    field<GIN, &GIN::content>("content"),
    field<GIN, &GIN::tooltip>("tooltip"),
    field<GIN, &GIN::keywords>("keywords"),
    field<GIN, &GIN::dragContent>("dragContent"),
    taggedChildren<GIN, &GIN::children, Position::GridItemChildren>(),
};

using GSN = GridSectionNode;
constexpr auto kGridSectionFields = std::array{
    field<GSN, &GSN::title>("title"),
    field<GSN, &GSN::subtitle>("subtitle"),
    field<GSN, &GSN::aspectRatio>("aspectRatio"),
    field<GSN, &GSN::columns>("columns"),
    field<GSN, &GSN::fit>("fit"),
    field<GSN, &GSN::inset>("inset"),
    untaggedChildren<GSN, &GSN::children>(),
};

using EVN = EmptyViewNode;
constexpr auto kEmptyViewFields = std::array{
    field<EVN, &EVN::title>("title"),
    field<EVN, &EVN::description>("description"),
    field<EVN, &EVN::icon>("icon"),
    taggedChildren<EVN, &EVN::children, Position::EmptyViewChildren>(),
};

using DDN = DropdownNode;
constexpr auto kDropdownFields = std::array{
    field<DDN, &DDN::tooltip>("tooltip"),
    field<DDN, &DDN::defaultValue>("defaultValue"),
    field<DDN, &DDN::id>("id"),
    field<DDN, &DDN::onChange>("onChange"),
    field<DDN, &DDN::onSearchTextChange>("onSearchTextChange"),
    field<DDN, &DDN::placeholder>("placeholder"),
    field<DDN, &DDN::value>("value"),
    taggedChildren<DDN, &DDN::children, Position::DropdownChildren>(),
    field<DDN, &DDN::storeValue>("storeValue"),
    field<DDN, &DDN::throttle>("throttle"),
    field<DDN, &DDN::filtering>("filtering"), // a plain boolean here
    field<DDN, &DDN::isLoading>("isLoading"),
};

using DIN = DropdownItemNode;
constexpr auto kDropdownItemFields = std::array{
    field<DIN, &DIN::title>("title"),
    field<DIN, &DIN::value>("value"),
    field<DIN, &DIN::icon>("icon"),
    field<DIN, &DIN::keywords>("keywords"),
};

using DSN = DropdownSectionNode;
constexpr auto kDropdownSectionFields = std::array{
    field<DSN, &DSN::title>("title"),
    untaggedChildren<DSN, &DSN::children>(),
};

using APN = ActionPanelNode;
constexpr auto kActionPanelFields = std::array{
    field<APN, &APN::title>("title"),
    taggedChildren<APN, &APN::children, Position::ActionPanelChildren>(),
    field<APN, &APN::stableId>("stableId"),
};

using AN = ActionNode;
constexpr auto kActionFields = std::array{
    field<AN, &AN::title>("title"),
    field<AN, &AN::onAction>("onAction"),
    field<AN, &AN::onSubmit>("onSubmit"),
    field<AN, &AN::icon>("icon"),
    field<AN, &AN::shortcut>("shortcut"),
    field<AN, &AN::type>("type"),
    Field<AN>{"quicklink", [](PayloadCursor &cursor, AN &action) { return cursor.readRawJson(action.quicklink); }},
    field<AN, &AN::stableId>("stableId"),
};

using APSN = ActionPanelSectionNode;
constexpr auto kActionPanelSectionFields = std::array{
    field<APSN, &APSN::title>("title"),
    taggedChildren<APSN, &APSN::children, Position::SectionOrSubmenuChildren>(),
};

using APMN = ActionPanelSubmenuNode;
constexpr auto kActionPanelSubmenuFields = std::array{
    field<APMN, &APMN::title>("title"),
    field<APMN, &APMN::icon>("icon"),
    field<APMN, &APMN::shortcut>("shortcut"),
    field<APMN, &APMN::onOpen>("onOpen"),
    field<APMN, &APMN::onSearchTextChange>("onSearchTextChange"),
    taggedChildren<APMN, &APMN::children, Position::SectionOrSubmenuChildren>(),
    field<APMN, &APMN::stableId>("stableId"),
    field<APMN, &APMN::autoFocus>("autoFocus"),
    field<APMN, &APMN::filtering>("filtering"),
    field<APMN, &APMN::isLoading>("isLoading"),
    field<APMN, &APMN::throttle>("throttle"),
};

// The props every form field starts with.
template <class Node>
constexpr auto formFieldFields() {
  using C = FormFieldCommon;
  return std::array{
      field<Node, &C::id>("id"),
      field<Node, &C::autoFocus>("autoFocus"),
      field<Node, &C::error>("error"),
      field<Node, &C::info>("info"),
      field<Node, &C::onBlur>("onBlur"),
      field<Node, &C::onChange>("onChange"),
      field<Node, &C::onFocus>("onFocus"),
      field<Node, &C::title>("title"),
      field<Node, &C::storeValue>("storeValue"),
      field<Node, &C::value>("value"),
      field<Node, &C::defaultValue>("defaultValue"),
  };
}

// Text, password and text-area fields.
constexpr auto kTextFieldFields = concatFields(formFieldFields<TextFieldNode>(), std::array{
    field<TextFieldNode, &TextFieldNode::placeholder>("placeholder"),
});

constexpr auto kCheckboxFieldFields = concatFields(formFieldFields<CheckboxFieldNode>(), std::array{
    field<CheckboxFieldNode, &CheckboxFieldNode::label>("label"),
});

using DFN = DropdownFieldNode;
constexpr auto kDropdownFieldFields = concatFields(formFieldFields<DFN>(), std::array{
    field<DFN, &DFN::onSearchTextChange>("onSearchTextChange"),
    field<DFN, &DFN::placeholder>("placeholder"),
    field<DFN, &DFN::tooltip>("tooltip"),
    field<DFN, &DFN::isLoading>("isLoading"),
    field<DFN, &DFN::throttle>("throttle"),
    field<DFN, &DFN::filtering>("filtering"), // a plain boolean here
    taggedChildren<DFN, &DFN::children, Position::DropdownChildren>(),
});

using FPN = FilePickerFieldNode;
constexpr auto kFilePickerFieldFields = concatFields(formFieldFields<FPN>(), std::array{
    field<FPN, &FPN::allowMultipleSelection>("allowMultipleSelection"),
    field<FPN, &FPN::canChooseDirectories>("canChooseDirectories"),
    field<FPN, &FPN::canChooseFiles>("canChooseFiles"),
    field<FPN, &FPN::showHiddenFiles>("showHiddenFiles"),
});

using DPN = DatePickerFieldNode;
constexpr auto kDatePickerFieldFields = concatFields(formFieldFields<DPN>(), std::array{
    field<DPN, &DPN::min>("min"),
    field<DPN, &DPN::max>("max"),
    field<DPN, &DPN::type>("type"),
});

// No "children": the tag picker's items are skipped unread.
constexpr auto kTagPickerFieldFields = formFieldFields<TagPickerFieldNode>();

constexpr std::array<Field<SeparatorNode>, 0> kSeparatorFields{};

constexpr auto kFormDescriptionFields = std::array{
    field<FormDescriptionNode, &FormDescriptionNode::text>("text"),
    field<FormDescriptionNode, &FormDescriptionNode::title>("title"),
};

constexpr auto kLinkAccessoryFields = std::array{
    field<LinkAccessoryNode, &LinkAccessoryNode::text>("text"),
    field<LinkAccessoryNode, &LinkAccessoryNode::target>("target"),
};

constexpr auto kMetadataFields = std::array{
    taggedChildren<MetadataNode, &MetadataNode::children, Position::MetadataChildren>(),
};

constexpr auto kMetadataLabelFields = std::array{
    field<MetadataLabelNode, &MetadataLabelNode::title>("title"),
    field<MetadataLabelNode, &MetadataLabelNode::text>("text"),
    field<MetadataLabelNode, &MetadataLabelNode::icon>("icon"),
};

constexpr auto kMetadataLinkFields = std::array{
    field<MetadataLinkNode, &MetadataLinkNode::title>("title"),
    field<MetadataLinkNode, &MetadataLinkNode::text>("text"),
    field<MetadataLinkNode, &MetadataLinkNode::target>("target"),
};

constexpr auto kTagListFields = std::array{
    field<TagListNode, &TagListNode::title>("title"),
    untaggedChildren<TagListNode, &TagListNode::children>(),
};

// Only ever untagged, among the children of "tag-list".
constexpr auto kTagItemFields = std::array{
    field<TagItemNode, &TagItemNode::text>("text"),
    field<TagItemNode, &TagItemNode::onAction>("onAction"),
    field<TagItemNode, &TagItemNode::icon>("icon"),
    field<TagItemNode, &TagItemNode::color>("color"),
};

// The record a kind reads into, by its field table. Password and text-area fields read by the
// text field's table into records of their own.
constexpr const auto &fieldsOf(const ListNode &) { return kListFields; }
constexpr const auto &fieldsOf(const GridNode &) { return kGridFields; }
constexpr const auto &fieldsOf(const DetailNode &) { return kDetailFields; }
constexpr const auto &fieldsOf(const FormNode &) { return kFormFields; }
constexpr const auto &fieldsOf(const ListItemNode &) { return kListItemFields; }
constexpr const auto &fieldsOf(const ListSectionNode &) { return kListSectionFields; }
constexpr const auto &fieldsOf(const ListItemDetailNode &) { return kListItemDetailFields; }
constexpr const auto &fieldsOf(const GridItemNode &) { return kGridItemFields; }
constexpr const auto &fieldsOf(const GridSectionNode &) { return kGridSectionFields; }
constexpr const auto &fieldsOf(const EmptyViewNode &) { return kEmptyViewFields; }
constexpr const auto &fieldsOf(const DropdownNode &) { return kDropdownFields; }
constexpr const auto &fieldsOf(const DropdownItemNode &) { return kDropdownItemFields; }
constexpr const auto &fieldsOf(const DropdownSectionNode &) { return kDropdownSectionFields; }
constexpr const auto &fieldsOf(const ActionPanelNode &) { return kActionPanelFields; }
constexpr const auto &fieldsOf(const ActionNode &) { return kActionFields; }
constexpr const auto &fieldsOf(const ActionPanelSectionNode &) { return kActionPanelSectionFields; }
constexpr const auto &fieldsOf(const ActionPanelSubmenuNode &) { return kActionPanelSubmenuFields; }
constexpr const auto &fieldsOf(const TextFieldNode &) { return kTextFieldFields; }
constexpr const auto &fieldsOf(const CheckboxFieldNode &) { return kCheckboxFieldFields; }
constexpr const auto &fieldsOf(const DropdownFieldNode &) { return kDropdownFieldFields; }
constexpr const auto &fieldsOf(const FilePickerFieldNode &) { return kFilePickerFieldFields; }
constexpr const auto &fieldsOf(const DatePickerFieldNode &) { return kDatePickerFieldFields; }
constexpr const auto &fieldsOf(const TagPickerFieldNode &) { return kTagPickerFieldFields; }
constexpr const auto &fieldsOf(const SeparatorNode &) { return kSeparatorFields; }
constexpr const auto &fieldsOf(const FormDescriptionNode &) { return kFormDescriptionFields; }
constexpr const auto &fieldsOf(const LinkAccessoryNode &) { return kLinkAccessoryFields; }
constexpr const auto &fieldsOf(const MetadataNode &) { return kMetadataFields; }
constexpr const auto &fieldsOf(const MetadataLabelNode &) { return kMetadataLabelFields; }
constexpr const auto &fieldsOf(const MetadataLinkNode &) { return kMetadataLinkFields; }
constexpr const auto &fieldsOf(const TagListNode &) { return kTagListFields; }
constexpr const auto &fieldsOf(const TagItemNode &) { return kTagItemFields; }

// A node as its kind, from its opening brace.
template <class Node>
bool readNode(PayloadCursor &cursor, Node &node) {
  return cursor.readRecord(fieldsOf(node), node);
}

template <class Node>
bool readUntaggedChildren(PayloadCursor &cursor, std::vector<Node> &children) {
  return cursor.readElementsInto(children, [&](Node &node) { return readNode(cursor, node); });
}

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
    {Kind::TextField, "text-field", kKeysOf<kTextFieldFields>},
    {Kind::PasswordField, "password-field", kKeysOf<kTextFieldFields>},
    {Kind::TextAreaField, "text-area-field", kKeysOf<kTextFieldFields>},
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
    {Kind::MetadataSeparator, "metadata-separator", kKeysOf<kSeparatorFields>},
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

// --- The records of the positions against the table ---

template <class Node>
constexpr Kind kKindOf = Kind::Count;
template <> constexpr Kind kKindOf<ListNode> = Kind::List;
template <> constexpr Kind kKindOf<GridNode> = Kind::Grid;
template <> constexpr Kind kKindOf<DetailNode> = Kind::Detail;
template <> constexpr Kind kKindOf<FormNode> = Kind::Form;
template <> constexpr Kind kKindOf<ListItemNode> = Kind::ListItem;
template <> constexpr Kind kKindOf<ListSectionNode> = Kind::ListSection;
template <> constexpr Kind kKindOf<ListItemDetailNode> = Kind::ListItemDetail;
template <> constexpr Kind kKindOf<GridItemNode> = Kind::GridItem;
template <> constexpr Kind kKindOf<GridSectionNode> = Kind::GridSection;
template <> constexpr Kind kKindOf<EmptyViewNode> = Kind::EmptyView;
template <> constexpr Kind kKindOf<DropdownNode> = Kind::Dropdown;
template <> constexpr Kind kKindOf<DropdownItemNode> = Kind::DropdownItem;
template <> constexpr Kind kKindOf<DropdownSectionNode> = Kind::DropdownSection;
template <> constexpr Kind kKindOf<ActionPanelNode> = Kind::ActionPanel;
template <> constexpr Kind kKindOf<ActionNode> = Kind::Action;
template <> constexpr Kind kKindOf<ActionPanelSectionNode> = Kind::ActionPanelSection;
template <> constexpr Kind kKindOf<ActionPanelSubmenuNode> = Kind::ActionPanelSubmenu;
template <> constexpr Kind kKindOf<TextFieldNode> = Kind::TextField;
template <> constexpr Kind kKindOf<PasswordFieldNode> = Kind::PasswordField;
template <> constexpr Kind kKindOf<TextAreaFieldNode> = Kind::TextAreaField;
template <> constexpr Kind kKindOf<CheckboxFieldNode> = Kind::CheckboxField;
template <> constexpr Kind kKindOf<DropdownFieldNode> = Kind::DropdownField;
template <> constexpr Kind kKindOf<FilePickerFieldNode> = Kind::FilePickerField;
template <> constexpr Kind kKindOf<DatePickerFieldNode> = Kind::DatePickerField;
template <> constexpr Kind kKindOf<TagPickerFieldNode> = Kind::TagPickerField;
template <> constexpr Kind kKindOf<SeparatorNode> = Kind::Separator;
template <> constexpr Kind kKindOf<FormDescriptionNode> = Kind::FormDescription;
template <> constexpr Kind kKindOf<LinkAccessoryNode> = Kind::LinkAccessory;
template <> constexpr Kind kKindOf<MetadataNode> = Kind::Metadata;
template <> constexpr Kind kKindOf<MetadataLabelNode> = Kind::MetadataLabel;
template <> constexpr Kind kKindOf<MetadataLinkNode> = Kind::MetadataLink;
template <> constexpr Kind kKindOf<TagListNode> = Kind::TagList;

// The form's separator and the metadata separator share their record.
constexpr bool sameRecord(Kind a, Kind b) {
  auto record = [](Kind kind) { return kind == Kind::MetadataSeparator ? Kind::Separator : kind; };
  return record(a) == record(b);
}

template <class T>
constexpr bool kIsVariant = false;
template <class... Alternatives>
constexpr bool kIsVariant<std::variant<Alternatives...>> = true;

template <Position P, class Variant, std::size_t Offset, std::size_t... I>
constexpr bool alternativesMatch(std::index_sequence<I...>) {
  constexpr const PositionInfo &position = positionInfo(P);
  return position.count == sizeof...(I) &&
         (sameRecord(position.kinds[I], kKindOf<std::variant_alternative_t<I + Offset, Variant>>) && ...);
}

// The element type of a position holds its kinds in the order of the position table.
template <Position P, class Element>
constexpr bool elementMatches() {
  if constexpr (kIsVariant<Element>) {
    return alternativesMatch<P, Element, 0>(std::make_index_sequence<std::variant_size_v<Element>>{});
  } else if constexpr (std::is_same_v<Element, ActionPanelEntry>) {
    using Variant = decltype(ActionPanelEntry::node); // an empty entry first
    return alternativesMatch<P, Variant, 1>(std::make_index_sequence<std::variant_size_v<Variant> - 1>{});
  } else {
    return positionInfo(P).count == 1 && sameRecord(positionInfo(P).kinds[0], kKindOf<Element>);
  }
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
    if (!cursor.skipValue())
      return false;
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

template <std::size_t Offset, class Variant, std::size_t... I>
bool readAlternative(PayloadCursor &cursor, Variant &variant, std::size_t index, std::index_sequence<I...>) {
  bool read = false;
  (void)((index == I && (read = readNode(cursor, variant.template emplace<I + Offset>()), true)) || ...);
  return read;
}

template <class... Nodes>
bool readChosen(PayloadCursor &cursor, std::variant<Nodes...> &element, std::size_t index) {
  return readAlternative<0>(cursor, element, index, std::index_sequence_for<Nodes...>{});
}

bool readChosen(PayloadCursor &cursor, ActionPanelEntry &entry, std::size_t index) {
  return readAlternative<1>(cursor, entry.node, index, std::make_index_sequence<3>{});
}

// A position of one kind holds that node itself.
template <class Node>
bool readChosen(PayloadCursor &cursor, Node &node, std::size_t) {
  return readNode(cursor, node);
}

template <Position P, class Element>
bool readTaggedNode(PayloadCursor &cursor, Element &element) {
  static_assert(elementMatches<P, Element>(), "the element type does not follow the position table");
  constexpr const PositionInfo &position = positionInfo(P);
  const int first = cursor.peek();
  if (first == '{') {
    if (!cursor.enter())
      return false;
    std::size_t chosen = 0;
    if (!chooseKind(cursor, position, chosen) || !readChosen(cursor, element, chosen))
      return false;
    cursor.leave();
    return true;
  }
  if (first == PayloadCursor::kEnd)
    return cursor.fail(error_code::unexpected_end);
  if constexpr (position.nullAllowed) {
    if (first == 'n') {
      element.node.template emplace<std::monostate>(); // in place: an entry is large
      return cursor.readNullWord();
    }
  }
  if (first == '[' && cursor.depth() >= kMaxDepth)
    return cursor.fail(error_code::exceeded_max_recursive_depth);
  return cursor.fail(error_code::no_matching_variant_type);
}

// --- The envelope ---

constexpr auto kViewFields = std::array{
    field<PayloadView, &PayloadView::dirty>("dirty"),
    Field<PayloadView>{"root",
                       [](PayloadCursor &cursor, PayloadView &view) {
                         if (cursor.peek() == 'n') {
                           view.root.reset();
                           return cursor.readNullWord();
                         }
                         return readTaggedNode<Position::Root>(cursor, view.root.emplace());
                       }},
};

bool readViews(PayloadCursor &cursor, std::vector<PayloadView> &views) {
  views.clear();
  return cursor.readElements([&] { return cursor.readRecord(kViewFields, views.emplace_back()); });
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

std::expected<void, PayloadError> readPayload(const QByteArray &text, std::vector<PayloadView> &views) {
  views.clear();
  if (text.isEmpty())
    return std::unexpected(PayloadError{glz::error_code::no_read_input, 0});
  detail::PayloadCursor cursor(text.constData(), text.constData() + text.size());
  bool read = false;
  if (cursor.peek() != '{') {
    cursor.fail(glz::error_code::expected_brace);
  } else {
    read = cursor.readMembers([&](std::string_view key) {
      return key == "views" ? detail::readViews(cursor, views) : cursor.skipValue();
    });
  }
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
