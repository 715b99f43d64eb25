// The view models of extension views: what the reader fills from one render payload's views, node
// by node. They are plain values built on a pool worker by parseRenderPayload and read on the GUI
// thread by const reference; their only Qt members are value types. Texts stay
// UTF-8 byte strings unless a field is a QString. A key the payload left out gives the empty value
// (empty text, false, empty list, absent optional) unless a field says otherwise.
//
// Where a container keeps one child of a kind (an action panel, an empty view, a dropdown, a link
// accessory, a detail, a metadata block), the last such child of the payload is the one kept.
#pragma once

#include "server/extensions/render/boxed_optional.h"
#include "server/config/keyboard_shortcut.h"
#include "server/extensions/render/payload_values.h"
#include "server/images/extension_image.h"
#include "server/images/image_url.h"
#include "server/themes/theme_file.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariantList>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace render {

// An image as the views keep it; std::monostate is an image object with neither source nor file
// icon, which draws nothing.
using ImageLike = ExtensionImage;

// --- Shared records ---

struct AccessoryTag {
  std::optional<ColorLike> color;
  std::string text;
};
struct AccessoryText {
  std::optional<ColorLike> color;
  std::string text;
};
// A time that the row shows as the span from it to the moment it is drawn ("3h"), which a
// payload cannot know; always valid.
struct AccessoryDate {
  std::optional<ColorLike> color;
  QDateTime time;
};

struct AccessoryModel {
  std::variant<AccessoryTag, AccessoryText, AccessoryDate> content = AccessoryText{};
  BoxedOptional<ImageLike> icon;
  std::optional<std::string> tooltip;
};

// What an item offers to drag, as the payload gave it (UTF-8): an HTML text with an optional plain
// text, a URL list, or a plain text; only the members of that form are kept, and it is absent when
// the item offers nothing. It becomes clipboard content only when a drag starts
// (toClipboardContent), so that a list of thousands parses no URL nobody drags.
using DragContentModel = BoxedOptional<DragContentSpec>;

// --- Action panels ---

struct ActionModel {
  std::string title;
  std::string onAction;
  BoxedOptional<std::string> onSubmit;
  BoxedOptional<ImageLike> icon;
  // Engaged whenever the payload gave a shortcut, also one that converted to an invalid shortcut.
  std::optional<Keyboard::Shortcut> shortcut;
  std::string type = "callback";
  // "destructive" draws the action in the danger style; anything else, or none, is regular.
  std::string style;
  // The prefill of a "create-quicklink" action: the payload's object, empty for anything else.
  QJsonObject quicklink;
  BoxedOptional<std::string> stableId;
};

struct ActionPannelSectionModel;
struct ActionPannelSubmenuModel;

// Sections and submenus are shared with the panels built from the model, which may outlive it;
// nobody changes them once converted.
using ActionPannelSectionPtr = std::shared_ptr<const ActionPannelSectionModel>;
using ActionPannelSubmenuPtr = std::shared_ptr<const ActionPannelSubmenuModel>;

using ActionPannelEntry = std::variant<ActionModel, ActionPannelSectionPtr, ActionPannelSubmenuPtr>;
// A section holds no sections.
using ActionPannelSectionEntry = std::variant<ActionModel, ActionPannelSubmenuPtr>;
using ActionPannelSubmenuEntry = std::variant<ActionPannelSectionPtr, ActionModel, ActionPannelSubmenuPtr>;

struct ActionPannelSectionModel {
  std::string title;
  std::vector<ActionPannelSectionEntry> children;
};

struct ActionPannelSubmenuModel {
  std::string title;
  BoxedOptional<ImageLike> icon;
  std::optional<Keyboard::Shortcut> shortcut;
  std::optional<bool> autoFocus;
  // As the payload gave it: the panel builder applies the default.
  std::optional<FilteringOption> filtering;
  std::optional<bool> isLoading;
  std::optional<bool> throttle;
  std::string onOpen;
  std::string onSearchTextChange;
  std::vector<ActionPannelSubmenuEntry> children;
  std::optional<std::string> stableId;
};

struct ActionPannelModel {
  std::string title;
  std::vector<ActionPannelEntry> children;
  std::optional<std::string> stableId;
};

// --- Details and metadata ---

struct MetadataLabel {
  std::string text;
  std::string title;
  // Resolved when the payload is converted, under the theme of that moment.
  std::optional<ImageURL> icon;
  // Only for a text given as an object with a "color".
  std::optional<ColorLike> color;
};

struct MetadataLink {
  std::string title;
  std::string text;
  std::string target;
};

struct MetadataSeparator {};

struct MetadataTag {
  std::string text;
  BoxedOptional<ImageLike> icon;
  std::optional<ColorLike> color;
  std::string onAction; // kept, not offered by the views
};

struct MetadataTagList {
  std::string title;
  std::vector<MetadataTag> tags;
};

using MetadataEntry = std::variant<MetadataLabel, MetadataLink, MetadataSeparator, MetadataTagList>;

struct RootDetailModel {
  bool isLoading = false;
  std::string markdown;
  std::optional<std::vector<MetadataEntry>> metadata; // absent without a "metadata" child
  std::optional<ActionPannelModel> actions;
  std::optional<std::string> navigationTitle;
};

struct ListItemDetailModel {
  std::optional<std::string> markdown;
  std::vector<MetadataEntry> metadata;
};

// The rows the detail views read, one map per entry with its "type". Colours are resolved by the
// current theme and written as "#rrggbb"; tag icons become image URLs now. GUI thread.
QVariantList metadataToVariant(const std::vector<MetadataEntry> &entries);

// --- Dropdowns and accessories of the search bar ---

struct DropdownItemModel {
  std::string title;
  std::string value;
  BoxedOptional<ImageLike> icon;
  std::vector<std::string> keywords;
};

struct DropdownSectionModel {
  std::string title;
  std::vector<DropdownItemModel> items;
};

using DropdownEntry = std::variant<DropdownItemModel, DropdownSectionModel>;

struct DropdownModel {
  std::optional<std::string> tooltip;
  std::optional<std::string> defaultValue;
  std::optional<std::string> id;
  std::optional<std::string> onChange;
  std::optional<std::string> onSearchTextChange;
  std::optional<std::string> placeholder;
  std::optional<std::string> value;
  std::vector<DropdownEntry> items;
  bool storeValue = true;
  bool throttle = false;
  bool filtering = true;
  bool isLoading = false;
};

struct LinkAccessoryModel {
  std::string text;
  std::string target;
};

// Lists and grids hold only the dropdown, forms only the link.
using SearchBarAccessory = std::variant<DropdownModel, LinkAccessoryModel>;

// --- Lists and grids ---

struct EmptyViewModel {
  std::string title;
  std::string description;
  BoxedOptional<ImageLike> icon;
  std::optional<ActionPannelModel> actions;
};

struct PaginationModel {
  std::string onLoadMore;
  bool hasMore = false;
};

struct ListItemViewModel {
  bool active = false;
  std::string id; // the item's position when the payload gave none
  std::string title;
  std::string subtitle;
  BoxedOptional<ImageLike> icon;
  BoxedOptional<ListItemDetailModel> detail;
  std::optional<ActionPannelModel> actions;
  std::vector<AccessoryModel> accessories;
  std::vector<std::string> keywords;
  DragContentModel dragContent;
};

struct ListSectionModel {
  std::string title;
  std::string subtitle;
  std::vector<ListItemViewModel> items;
};

using ListEntry = std::variant<ListItemViewModel, ListSectionModel>;

struct ListModel {
  bool isLoading = false;
  bool filtering = true;
  bool throttle = false;
  bool dirty = true;
  bool isShowingDetail = false;
  std::string navigationTitle;
  std::string searchBarPlaceholder;
  std::optional<std::string> onSelectionChange;
  std::optional<std::string> onSearchTextChange;
  std::optional<ControlledText> searchText;
  std::vector<ListEntry> items;
  std::optional<ActionPannelModel> actions;
  std::optional<EmptyViewModel> emptyView;
  std::optional<PaginationModel> pagination;
  std::optional<SearchBarAccessory> searchBarAccessory;
};

// A cell's content: an image, or a colour swatch.
using GridItemContent = std::variant<ImageLike, ColorLike>;

struct GridItemViewModel {
  std::string id;
  std::string title;
  std::string subtitle;
  GridItemContent content;
  std::optional<std::string> tooltip;
  std::vector<std::string> keywords;
  std::optional<ActionPannelModel> actions;
  DragContentModel dragContent;
};

struct GridSectionModel {
  std::string title;
  std::string subtitle;
  std::optional<double> aspectRatio;
  std::optional<std::int32_t> columns;
  std::optional<GridFit> fit;
  std::optional<GridInset> inset;
  std::vector<GridItemViewModel> items;
};

using GridEntry = std::variant<GridItemViewModel, GridSectionModel>;

struct GridModel {
  bool isLoading = false;
  bool filtering = true;
  bool throttle = false;
  double aspectRatio = 1.0;
  bool dirty = true;
  std::optional<std::int32_t> columns;
  GridInset inset = GridInset::Zero;
  GridFit fit = GridFit::Contain;
  std::string navigationTitle;
  std::string searchBarPlaceholder;
  std::optional<std::string> onSelectionChange;
  std::optional<std::string> onSearchTextChange;
  std::optional<ControlledText> searchText;
  std::vector<GridEntry> items;
  std::optional<ActionPannelModel> actions;
  std::optional<EmptyViewModel> emptyView;
  std::optional<std::string> selectedItemId;
  std::optional<PaginationModel> pagination;
  std::optional<SearchBarAccessory> searchBarAccessory;
};

// --- Forms ---

struct TextFieldModel {
  std::optional<std::string> placeholder;
};
struct PasswordFieldModel {
  std::optional<std::string> placeholder;
};
struct CheckboxFieldModel {
  std::optional<std::string> label;
};
struct DropdownFieldModel {
  std::optional<std::string> onSearchTextChange;
  std::optional<std::string> placeholder;
  std::optional<std::string> tooltip;
  bool isLoading = false;
  bool throttle = false;
  bool filtering = true;
  std::vector<DropdownEntry> items;
};
struct TextAreaFieldModel {
  std::optional<std::string> placeholder;
};
struct FilePickerFieldModel {
  bool allowMultipleSelection = false;
  bool canChooseDirectories = false;
  bool canChooseFiles = true;
  bool showHiddenFiles = false;
};
struct DatePickerFieldModel {
  std::optional<std::string> min;
  std::optional<std::string> max;
  std::optional<std::string> type;
};

// The kind index is the position in this list.
using FormFieldKind = std::variant<TextFieldModel, PasswordFieldModel, CheckboxFieldModel, DropdownFieldModel,
                                   TextAreaFieldModel, FilePickerFieldModel, DatePickerFieldModel>;

struct FormFieldModel {
  std::string id;
  bool autoFocus = false;
  std::optional<QJsonValue> defaultValue;
  std::optional<std::string> error;
  std::optional<std::string> info;
  std::optional<std::string> onBlur;
  std::optional<std::string> onChange;
  std::optional<std::string> onFocus;
  std::optional<std::string> title;
  std::optional<FormFieldValue> value;
  bool storeValue = true;
  FormFieldKind kind;
};

struct FormDescriptionModel {
  std::string text;
  std::optional<std::string> title;
};

struct FormSeparatorModel {};

using FormRow = std::variant<FormFieldModel, FormDescriptionModel, FormSeparatorModel>;

struct FormModel {
  bool isLoading = false;
  bool enableDrafts = false;
  std::optional<std::string> navigationTitle;
  std::optional<SearchBarAccessory> searchBarAccessory;
  std::optional<ActionPannelModel> actions;
  std::vector<FormRow> items;
};

// --- One payload ---

// A view that came without a root.
struct InvalidModel {
  QString message;
};

using RenderModel = std::variant<ListModel, GridModel, FormModel, RootDetailModel, InvalidModel>;

struct RenderedView {
  bool dirty = true;
  RenderModel model;
};

// One entry per view of the payload, in the payload's order. Holds nothing of the reader's
// records: it may travel to any thread.
struct ParsedRenderData {
  std::vector<RenderedView> views;
  // The payload did not read: a fault, or a bound of one render. Then there are no views, and it
  // changes nothing.
  bool refused = false;
  // Why it was refused, for the person: the bound of one render it went past (render_bounds.h),
  // or the reader's error and where it stopped. Empty when it was read.
  QString refusal;
};

} // namespace render
