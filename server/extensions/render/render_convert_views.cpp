// Conversion of a view's root into its view model: lists and grids with their items, sections,
// empty views and search-bar dropdowns; forms with their rows; details.
#include "server/core/json_convert.h"
#include "server/extensions/render/render_convert.h"

#include <charconv>
#include <utility>

namespace render {

namespace {

// Without "filtering" a view filters by itself unless the extension filters on search text.
bool filteringOf(const std::optional<FilteringOption> &filtering,
                 const std::optional<std::string> &onSearchTextChange) {
  // Only the presence of the handler matters, not its text. No option and no handler gives true,
  // no option with a handler gives false, and an explicit false or true wins over either.
  if (!filtering)
    return !onSearchTextChange;
  if (const bool *flag = std::get_if<bool>(&*filtering))
    return *flag;
  return true; // the object form
}

// An item without id is named by its position.
void giveFallbackId(std::string &id, std::size_t position) {
  if (!id.empty())
    return;
  // The largest 64-bit position has 20 digits, so to_chars always has room and its error code need
  // not be looked at. It writes no terminating zero, which is why the id is assigned from the
  // range up to the returned end: position 12 gives "12".
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, position).ptr;
  id.assign(digits, end);
}

// Without a handler there is nothing to call for the next page, so hasMore is dropped even when it
// is true.
std::optional<PaginationModel> paginationOf(std::optional<std::string> &&onLoadMore, bool hasMore) {
  if (!onLoadMore)
    return std::nullopt;
  return PaginationModel{.onLoadMore = std::move(*onLoadMore), .hasMore = hasMore};
}

DropdownItemModel toDropdownItem(DropdownItemNode &&node) {
  return DropdownItemModel{.title = std::move(node.title),
                           .value = std::move(node.value),
                           .icon = toImageLike(std::move(node.icon)),
                           .keywords = std::move(node.keywords)};
}

// Items and sections keep the order of the payload in one list. Sections nest a single level,
// since their children are plain items, and a section without items still gives an entry with its
// title. The form's dropdown field uses this conversion as well.
std::vector<DropdownEntry> toDropdownEntries(std::vector<DropdownChild> &&children) {
  std::vector<DropdownEntry> entries;
  entries.reserve(children.size());
  for (DropdownChild &child : children) {
    if (auto *item = std::get_if<DropdownItemNode>(&child)) {
      entries.emplace_back(toDropdownItem(std::move(*item)));
      continue;
    }
    auto &section = std::get<DropdownSectionNode>(child);
    DropdownSectionModel model{.title = std::move(section.title), .items = {}};
    model.items.reserve(section.children.size());
    for (DropdownItemNode &item : section.children)
      model.items.push_back(toDropdownItem(std::move(item)));
    entries.emplace_back(std::move(model));
  }
  return entries;
}

DropdownModel toDropdownModel(DropdownNode &&node) {
  DropdownModel model;
  model.tooltip = std::move(node.tooltip);
  model.defaultValue = std::move(node.defaultValue);
  model.id = std::move(node.id);
  model.onChange = std::move(node.onChange);
  model.onSearchTextChange = std::move(node.onSearchTextChange);
  model.placeholder = std::move(node.placeholder);
  model.value = std::move(node.value);
  model.items = toDropdownEntries(std::move(node.children));
  model.storeValue = node.storeValue;
  model.throttle = node.throttle;
  // A search-bar dropdown filters by default even when it has an onSearchTextChange handler; the
  // dropdown field of a form, in FormChildVisitor, decides its default by that handler instead.
  model.filtering = node.filtering.value_or(true);
  model.isLoading = node.isLoading;
  return model;
}

EmptyViewModel toEmptyViewModel(EmptyViewNode &&node) {
  EmptyViewModel model;
  model.title = std::move(node.title);
  model.description = std::move(node.description);
  model.icon = toImageLike(std::move(node.icon));
  // Each panel replaces the one before it, so the last one counts; without a panel the actions
  // keep the model's default. Metadata blocks and the panels of the other nodes follow the same
  // rule.
  for (ActionPanelNode &panel : node.children)
    model.actions = toActionPannelModel(std::move(panel));
  return model;
}

ListItemDetailModel toListItemDetailModel(ListItemDetailNode &&node) {
  ListItemDetailModel model;
  model.markdown = std::move(node.markdown);
  for (MetadataNode &metadata : node.children)
    model.metadata = toMetadataEntries(std::move(metadata));
  return model;
}

// Items come by the thousand: what is left of an item's record once converted (its boxes and
// lists) is let go at once, so that the models of the next items reuse that memory rather than
// growing the heap by a whole payload's records.
ListItemViewModel toListItemModel(ListItemNode &&node, std::size_t position);
GridItemViewModel toGridItemModel(GridItemNode &&node, std::size_t position);

// Node and Model are deduced from the converter passed in, so one template serves list and grid
// items. The node is taken by reference because it stays in its parent's list, emptied but in
// place.
template <class Node, class Model>
Model convertAndRelease(Node &node, std::size_t position, Model (*convert)(Node &&, std::size_t)) {
  Model model = convert(std::move(node), position);
  // Moving out of a record may leave memory behind in it, such as the buffer of a list whose
  // elements were moved one by one. Assigning a fresh node frees that now instead of when the
  // whole tree goes. The child keeps its slot and its kind, so the size and the positions the
  // callers loop over do not change.
  node = Node{};
  return model;
}

ListItemViewModel toListItemModel(ListItemNode &&node, std::size_t position) {
  ListItemViewModel model;
  model.active = node.active;
  model.id = std::move(node.id);
  // The check runs on the id already moved into the model, so an id from the extension is kept as
  // it is and only an empty one is filled in.
  giveFallbackId(model.id, position);
  model.title = std::move(node.title.value);
  model.subtitle = std::move(node.subtitle.value);
  if (node.icon)
    model.icon = toImageLike(std::move(*node.icon));
  model.accessories.reserve(node.accessories.size());
  for (AccessoryNode &accessory : node.accessories)
    model.accessories.push_back(toAccessoryModel(std::move(accessory)));
  model.keywords = std::move(node.keywords);
  model.dragContent = toDragContent(std::move(node.dragContent));
  // An item's children are an action panel and a detail in either order; of several of one kind
  // the last one replaces the others.
  for (ListItemChild &child : node.children) {
    if (auto *panel = std::get_if<ActionPanelNode>(&child))
      model.actions = toActionPannelModel(std::move(*panel));
    else
      model.detail = toListItemDetailModel(std::move(std::get<ListItemDetailNode>(child)));
  }
  return model;
}

GridItemViewModel toGridItemModel(GridItemNode &&node, std::size_t position) {
  GridItemViewModel model;
  model.id = std::move(node.id);
  giveFallbackId(model.id, position);
  model.title = std::move(node.title);
  model.subtitle = std::move(node.subtitle);
  model.tooltip = std::move(node.tooltip);
  // The cell's own tooltip must be in the model before this call, because toGridContent overwrites
  // it when the content has one. With "A" on the cell and "B" on the content the model ends with
  // "B"; in the other order the cell's tooltip would replace the content's.
  model.content = toGridContent(std::move(node.content), model.tooltip);
  model.keywords = std::move(node.keywords);
  model.dragContent = toDragContent(std::move(node.dragContent));
  for (ActionPanelNode &panel : node.children)
    model.actions = toActionPannelModel(std::move(panel));
  return model;
}

ListSectionModel toListSectionModel(ListSectionNode &&node) {
  ListSectionModel model{.title = std::move(node.title), .subtitle = std::move(node.subtitle), .items = {}};
  model.items.reserve(node.children.size());
  // Positions inside a section start at 0 and are independent of where the section stands in the
  // list: the third item without an id is named "2".
  for (std::size_t i = 0; i < node.children.size(); ++i)
    model.items.push_back(convertAndRelease(node.children[i], i, toListItemModel));
  return model;
}

// Aspect ratio, columns, fit and inset are passed on just as the section gives them. The grid's
// own values are not known here, so nothing is filled in from them.
GridSectionModel toGridSectionModel(GridSectionNode &&node) {
  GridSectionModel model{.title = std::move(node.title),
                         .subtitle = std::move(node.subtitle),
                         .aspectRatio = node.aspectRatio,
                         .columns = node.columns,
                         .fit = node.fit,
                         .inset = node.inset,
                         .items = {}};
  model.items.reserve(node.children.size());
  for (std::size_t i = 0; i < node.children.size(); ++i)
    model.items.push_back(convertAndRelease(node.children[i], i, toGridItemModel));
  return model;
}

ListModel toListModel(ListNode &&node) {
  ListModel model;
  model.isLoading = node.isLoading;
  model.filtering = filteringOf(node.filtering, node.onSearchTextChange);
  model.throttle = node.throttle;
  model.isShowingDetail = node.isShowingDetail;
  model.navigationTitle = std::move(node.navigationTitle);
  model.searchBarPlaceholder = std::move(node.searchBarPlaceholder);
  model.onSelectionChange = std::move(node.onSelectionChange);
  model.onSearchTextChange = std::move(node.onSearchTextChange);
  model.searchText = std::move(node.searchText);
  model.pagination = paginationOf(std::move(node.paginationOnLoadMore), node.paginationHasMore);
  // This is an upper bound: action panels, empty views and dropdowns are children too, but go into
  // fields of their own and not into the items.
  model.items.reserve(node.children.size());
  // Every child counts for the position of the items after it.
  for (std::size_t position = 0; position < node.children.size(); ++position) {
    // For the children panel, item, section, item, with no ids given, the two items are named "1"
    // and "3". A section takes one position however many items it holds.
    ListChild &child = node.children[position];
    // Items go through convertAndRelease one at a time, at this level as well as inside sections.
    // The branches below test the remaining kinds, and the last one takes the dropdown without a
    // test, so a new kind of child needs a branch before it.
    if (auto *item = std::get_if<ListItemNode>(&child))
      model.items.emplace_back(convertAndRelease(*item, position, toListItemModel));
    else if (auto *section = std::get_if<ListSectionNode>(&child))
      model.items.emplace_back(toListSectionModel(std::move(*section)));
    else if (auto *panel = std::get_if<ActionPanelNode>(&child))
      model.actions = toActionPannelModel(std::move(*panel));
    else if (auto *empty = std::get_if<EmptyViewNode>(&child))
      model.emptyView = toEmptyViewModel(std::move(*empty));
    else
      model.searchBarAccessory = toDropdownModel(std::move(std::get<DropdownNode>(child)));
  }
  return model;
}

GridModel toGridModel(GridNode &&node) {
  GridModel model;
  model.isLoading = node.isLoading;
  model.filtering = filteringOf(node.filtering, node.onSearchTextChange);
  model.throttle = node.throttle;
  model.aspectRatio = node.aspectRatio;
  model.columns = node.columns;
  model.inset = node.inset;
  model.fit = node.fit;
  model.navigationTitle = std::move(node.navigationTitle);
  model.searchBarPlaceholder = std::move(node.searchBarPlaceholder);
  model.onSelectionChange = std::move(node.onSelectionChange);
  model.onSearchTextChange = std::move(node.onSearchTextChange);
  model.searchText = std::move(node.searchText);
  model.selectedItemId = std::move(node.selectedItemId);
  model.pagination = paginationOf(std::move(node.paginationOnLoadMore), node.paginationHasMore);
  model.items.reserve(node.children.size());
  // Children are sorted out as in toListModel: items and sections stay in payload order, the other
  // kinds fill single fields where the last one wins, and every child advances the position used
  // for fallback ids.
  for (std::size_t position = 0; position < node.children.size(); ++position) {
    GridChild &child = node.children[position];
    if (auto *item = std::get_if<GridItemNode>(&child))
      model.items.emplace_back(convertAndRelease(*item, position, toGridItemModel));
    else if (auto *section = std::get_if<GridSectionNode>(&child))
      model.items.emplace_back(toGridSectionModel(std::move(*section)));
    else if (auto *panel = std::get_if<ActionPanelNode>(&child))
      model.actions = toActionPannelModel(std::move(*panel));
    else if (auto *empty = std::get_if<EmptyViewNode>(&child))
      model.emptyView = toEmptyViewModel(std::move(*empty));
    else
      model.searchBarAccessory = toDropdownModel(std::move(std::get<DropdownNode>(child)));
  }
  return model;
}

RootDetailModel toRootDetailModel(DetailNode &&node) {
  RootDetailModel model;
  model.isLoading = node.isLoading;
  model.markdown = std::move(node.markdown);
  model.navigationTitle = std::move(node.navigationTitle);
  // Metadata and action panel may come in either order, and a later one of the same kind replaces
  // the earlier.
  for (DetailChild &child : node.children) {
    if (auto *metadata = std::get_if<MetadataNode>(&child))
      model.metadata = toMetadataEntries(std::move(*metadata));
    else
      model.actions = toActionPannelModel(std::move(std::get<ActionPanelNode>(child)));
  }
  return model;
}

// --- Forms ---

FormFieldModel fieldCommon(FormFieldCommon &&node) {
  FormFieldModel model;
  model.id = std::move(node.id);
  model.autoFocus = node.autoFocus;
  // The default value is converted to a QJsonValue, not moved. When the extension gave none, the
  // model's field is left untouched, while the current value is handed over in the form it was
  // read.
  if (node.defaultValue)
    model.defaultValue = core::toQJsonValue(*node.defaultValue);
  model.error = std::move(node.error);
  model.info = std::move(node.info);
  model.onBlur = std::move(node.onBlur);
  model.onChange = std::move(node.onChange);
  model.onFocus = std::move(node.onFocus);
  model.title = std::move(node.title);
  model.value = std::move(node.value);
  model.storeValue = node.storeValue;
  return model;
}

// Handles one child of a form per call and writes straight into the form it refers to, so rows
// appear in the order the children are visited. std::visit needs an overload for every alternative
// of FormChild: a kind added there without one here does not compile.
struct FormChildVisitor {
  FormModel &form;

  // The common part binds to the base of the field's node, and only that part is moved from here.
  // The kind holds what is special to the field and must be built by the caller.
  template <class Kind>
  void field(FormFieldCommon &&common, Kind &&kind) {
    FormFieldModel model = fieldCommon(std::move(common));
    model.kind = std::forward<Kind>(kind);
    form.items.emplace_back(std::move(model));
  }

  void operator()(TextFieldNode &node) {
    // std::move(node) is only a cast to the common base; its members are moved later, inside
    // field. Taking the placeholder in the other argument is therefore fine in whichever order the
    // two arguments are evaluated.
    field(std::move(node), TextFieldModel{std::move(node.placeholder)});
  }
  void operator()(PasswordFieldNode &node) {
    field(std::move(node), PasswordFieldModel{std::move(node.placeholder)});
  }
  void operator()(TextAreaFieldNode &node) {
    field(std::move(node), TextAreaFieldModel{std::move(node.placeholder)});
  }
  void operator()(CheckboxFieldNode &node) { field(std::move(node), CheckboxFieldModel{std::move(node.label)}); }
  void operator()(DropdownFieldNode &node) {
    DropdownFieldModel kind;
    // Without an explicit option the field filters its items itself only when the extension has no
    // handler for the search text: no option and a handler gives false, an explicit true with a
    // handler stays true.
    kind.filtering = node.filtering.value_or(!node.onSearchTextChange);
    kind.onSearchTextChange = std::move(node.onSearchTextChange);
    kind.placeholder = std::move(node.placeholder);
    kind.tooltip = std::move(node.tooltip);
    kind.isLoading = node.isLoading;
    kind.throttle = node.throttle;
    kind.items = toDropdownEntries(std::move(node.children));
    field(std::move(node), std::move(kind));
  }
  void operator()(FilePickerFieldNode &node) {
    field(std::move(node), FilePickerFieldModel{.allowMultipleSelection = node.allowMultipleSelection,
                                                .canChooseDirectories = node.canChooseDirectories,
                                                .canChooseFiles = node.canChooseFiles,
                                                .showHiddenFiles = node.showHiddenFiles});
  }
  void operator()(DatePickerFieldNode &node) {
    field(std::move(node), DatePickerFieldModel{.min = std::move(node.min), .max = std::move(node.max),
                                                .type = std::move(node.type)});
  }
  // Separators and descriptions have no id, value or handlers, so they become rows directly and do
  // not pass through field.
  void operator()(SeparatorNode &) { form.items.emplace_back(FormSeparatorModel{}); }
  void operator()(FormDescriptionNode &node) {
    form.items.emplace_back(FormDescriptionModel{.text = std::move(node.text), .title = std::move(node.title)});
  }
  void operator()(LinkAccessoryNode &node) {
    // The link goes to the search bar, not among the rows, and a later link replaces an earlier
    // one.
    form.searchBarAccessory = LinkAccessoryModel{.text = std::move(node.text), .target = std::move(node.target)};
  }
  void operator()(ActionPanelNode &node) { form.actions = toActionPannelModel(std::move(node)); }
  void operator()(TagPickerFieldNode &) {} // not supported: no row
};

FormModel toFormModel(FormNode &&node) {
  FormModel model;
  model.isLoading = node.isLoading;
  model.enableDrafts = node.enableDrafts;
  model.navigationTitle = std::move(node.navigationTitle);
  // Room for one row per child, though links, action panels and tag pickers add none.
  model.items.reserve(node.children.size());
  // The children are visited as lvalues, which is why the overloads take plain references and move
  // out of the nodes themselves. The visitor holds no state besides the reference to the model, so
  // a new one per child costs nothing.
  for (FormChild &child : node.children)
    std::visit(FormChildVisitor{model}, child);
  return model;
}

} // namespace

// Consumes the root and gives the model of its kind. The dirty mark is stored on lists and grids
// only; details and forms are converted the same whether it is set or not. The form is taken last
// without a test, so a new kind of root needs its own branch before it.
RenderModel toRenderModel(RootNode &&root, bool dirty) {
  if (auto *list = std::get_if<ListNode>(&root)) {
    ListModel model = toListModel(std::move(*list));
    model.dirty = dirty;
    return model;
  }
  if (auto *grid = std::get_if<GridNode>(&root)) {
    GridModel model = toGridModel(std::move(*grid));
    model.dirty = dirty;
    return model;
  }
  if (auto *detail = std::get_if<DetailNode>(&root))
    return toRootDetailModel(std::move(*detail));
  return toFormModel(std::move(std::get<FormNode>(root)));
}

} // namespace render
