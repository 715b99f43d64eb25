// The records a render payload is read into: one per node kind, and the small values that several
// kinds share (images, colours, shortcuts, accessories, drag content, ...). They mirror the payload
// as the extension sent it: texts stay UTF-8, a key that was left out keeps the default written
// here, and an optional is empty when its key was missing or null where null means absent. Turning
// them into view models is done elsewhere; it moves texts and lists out of these records.
//
// Members that are large and mostly left out (images, colours, drag content, a submenu's shortcut,
// rarely given texts of actions) are BoxedOptional: a list item's record stays near 200 bytes.
//
// A position that holds nodes of several kinds holds a variant whose alternatives follow the tags
// the position accepts, in the order of the reader's position table (payload_reader.cpp checks the
// two against each other when it compiles).
#pragma once

#include "server/extensions/render/boxed_optional.h"
#include "server/images/image_mask.h"

#include <QJsonValue>

#include <glaze/json/generic_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace render {

// --- Images and colours ---

struct DynamicColorSpec {
  std::string light;
  std::string dark;
  bool adjustContrast = true;
};

// Always an object in the payload; a bare colour string is refused.
struct ColorSpec {
  std::optional<std::string> raw;
  BoxedOptional<DynamicColorSpec> dynamic;
};

struct ThemedImageSource {
  std::string light;
  std::string dark;
};

struct ImageSourceObject {
  std::optional<std::string> raw;
  BoxedOptional<ThemedImageSource> themed;
  std::optional<std::string> light;
  std::optional<std::string> dark;
};

// "source" and "fallback": a source text, or the object form.
using ImageSourceSpec = std::variant<std::string, ImageSourceObject>;

struct ImageObject {
  std::optional<ImageSourceSpec> source; // inline: nearly every image object has one
  BoxedOptional<ImageSourceSpec> fallback;
  BoxedOptional<ColorSpec> tintColor;
  std::optional<ZephPainter::ImageMaskType> mask;
  std::optional<std::string> fileIcon;
};

// An image: a source text, or the object form.
using ImageSpec = std::variant<std::string, ImageObject>;

// A list item's "icon": an image, or an image object that may also carry "value".
struct ListItemIconObject : ImageObject {
  BoxedOptional<ImageSpec> value;
};
using ListItemIcon = std::variant<std::string, ListItemIconObject>;

// A grid item's "content": an image, or an image object that may also carry "value", a colour
// swatch and the cell's tooltip.
struct GridContentObject : ImageObject {
  BoxedOptional<ImageSpec> value;
  BoxedOptional<ColorSpec> color;
  std::optional<std::string> tooltip;
};
using GridContent = std::variant<std::string, GridContentObject>;

enum class GridFit : std::uint8_t { Contain = 0, Fill = 1, Stretch = 2 };
enum class GridInset : std::uint8_t { Zero = 0, Small = 1, Medium = 2, Large = 3 };

// --- Values several kinds share ---

// A text, or an object with "value" and an optional "color".
struct LabelTextObject {
  std::string value;
  BoxedOptional<ColorSpec> color;
};
using LabelText = std::variant<std::string, LabelTextObject>;

// A list item's "title" and "subtitle": a text, or an object whose "value" is the text. Only the
// text is kept.
struct ItemText {
  std::string value;
};

struct ShortcutKeyForm {
  std::string key;
  std::vector<std::string> modifiers;
};
// A common shortcut name or a shortcut text, or the key form.
using ShortcutNode = std::variant<std::string, ShortcutKeyForm>;

struct AccessoryNode {
  BoxedOptional<ImageSpec> icon;
  std::optional<std::string> tooltip;
  std::optional<LabelText> tag;
  std::optional<LabelText> text;
};

struct DragContentNode {
  std::optional<std::string> text;
  std::optional<std::string> html;
  std::vector<std::string> urls;
};

// The search text an extension imposes, with the host's change count it had last received.
struct ControlledText {
  std::string value;
  std::uint32_t eventCount = 0;
};

struct FilteringObject {
  bool keepSectionOrder = false;
};
using FilteringOption = std::variant<bool, FilteringObject>;

// A form field's "value": {"value", "eventCount"} when the object carries a numeric "eventCount",
// else the whole value with the count -1.
struct FormFieldValue {
  QJsonValue value;
  std::int32_t eventCount = -1;
};

// --- Action panels ---

struct ActionNode {
  std::string title;
  std::string onAction;
  BoxedOptional<std::string> onSubmit;
  BoxedOptional<ImageSpec> icon;
  std::optional<ShortcutNode> shortcut; // inline: most actions of a panel have one
  std::string type = "callback";
  // The value's JSON text as it stood in the payload, unparsed; "null" for null.
  BoxedOptional<std::string> quicklink;
  BoxedOptional<std::string> stableId;
};

struct ActionPanelEntry;

struct ActionPanelSectionNode {
  std::string title;
  std::vector<ActionPanelEntry> children;
};

struct ActionPanelSubmenuNode {
  std::string title;
  BoxedOptional<ImageSpec> icon;
  BoxedOptional<ShortcutNode> shortcut;
  std::string onOpen;
  std::string onSearchTextChange;
  std::vector<ActionPanelEntry> children;
  BoxedOptional<std::string> stableId;
  std::optional<bool> autoFocus;
  std::optional<FilteringOption> filtering;
  std::optional<bool> isLoading;
  std::optional<bool> throttle;
};

// One element of the children of a panel, section or submenu. Empty (monostate) for a null element
// among the children of a section or submenu.
struct ActionPanelEntry {
  std::variant<std::monostate, ActionNode, ActionPanelSectionNode, ActionPanelSubmenuNode> node;
};

struct ActionPanelNode {
  std::string title;
  std::vector<ActionPanelEntry> children;
  std::optional<std::string> stableId;
};

// --- Details and metadata ---

// The form's separator and the metadata separator: no keys.
struct SeparatorNode {};
using MetadataSeparatorNode = SeparatorNode;

struct MetadataLabelNode {
  std::string title;
  LabelText text;
  BoxedOptional<ImageSpec> icon;
};

struct MetadataLinkNode {
  std::string title;
  std::string text;
  std::string target;
};

struct TagItemNode {
  std::string text;
  std::string onAction;
  BoxedOptional<ImageSpec> icon;
  BoxedOptional<ColorSpec> color;
};

struct TagListNode {
  std::string title;
  std::vector<TagItemNode> children;
};

using MetadataChild = std::variant<MetadataLabelNode, MetadataLinkNode, MetadataSeparatorNode, TagListNode>;

struct MetadataNode {
  std::vector<MetadataChild> children;
};

using DetailChild = std::variant<MetadataNode, ActionPanelNode>;

struct DetailNode {
  bool isLoading = false;
  std::string markdown;
  std::optional<std::string> navigationTitle;
  std::vector<DetailChild> children;
};

struct ListItemDetailNode {
  std::optional<std::string> markdown;
  std::vector<MetadataNode> children;
};

// --- Dropdowns (the search-bar dropdown and the form's dropdown field) ---

struct DropdownItemNode {
  std::string title;
  std::string value;
  BoxedOptional<ImageSpec> icon;
  std::vector<std::string> keywords;
};

struct DropdownSectionNode {
  std::string title;
  std::vector<DropdownItemNode> children;
};

using DropdownChild = std::variant<DropdownItemNode, DropdownSectionNode>;

struct DropdownNode {
  std::optional<std::string> tooltip;
  std::optional<std::string> defaultValue;
  std::optional<std::string> id;
  std::optional<std::string> onChange;
  std::optional<std::string> onSearchTextChange;
  std::optional<std::string> placeholder;
  std::optional<std::string> value;
  std::vector<DropdownChild> children;
  bool storeValue = true;
  bool throttle = false;
  std::optional<bool> filtering;
  bool isLoading = false;
};

// --- Lists and grids ---

using ListItemChild = std::variant<ActionPanelNode, ListItemDetailNode>;

struct ListItemNode {
  std::string id;
  ItemText title;
  ItemText subtitle;
  BoxedOptional<ListItemIcon> icon;
  std::vector<AccessoryNode> accessories;
  std::vector<std::string> keywords;
  BoxedOptional<DragContentNode> dragContent;
  bool active = false;
  std::vector<ListItemChild> children;
};

struct ListSectionNode {
  std::string title;
  std::string subtitle;
  std::vector<ListItemNode> children;
};

struct EmptyViewNode {
  std::string title;
  std::string description;
  BoxedOptional<ImageSpec> icon;
  std::vector<ActionPanelNode> children;
};

using ListChild = std::variant<ListItemNode, ListSectionNode, ActionPanelNode, EmptyViewNode, DropdownNode>;

struct ListNode {
  bool isLoading = false;
  std::optional<FilteringOption> filtering;
  bool throttle = false;
  bool isShowingDetail = false;
  std::string navigationTitle;
  std::string searchBarPlaceholder;
  std::optional<std::string> onSelectionChange;
  std::optional<std::string> onSearchTextChange;
  std::optional<ControlledText> searchText;
  bool paginationHasMore = false;
  std::optional<std::string> paginationOnLoadMore;
  std::vector<ListChild> children;
};

struct GridItemNode {
  std::string id;
  std::string title;
  std::string subtitle;
  GridContent content; // an empty source text when absent
  std::optional<std::string> tooltip;
  std::vector<std::string> keywords;
  BoxedOptional<DragContentNode> dragContent;
  std::vector<ActionPanelNode> children;
};

struct GridSectionNode {
  std::string title;
  std::string subtitle;
  std::optional<double> aspectRatio;
  std::optional<std::int32_t> columns;
  std::optional<GridFit> fit;
  std::optional<GridInset> inset;
  std::vector<GridItemNode> children;
};

using GridChild = std::variant<GridItemNode, GridSectionNode, ActionPanelNode, EmptyViewNode, DropdownNode>;

struct GridNode {
  bool isLoading = false;
  std::optional<FilteringOption> filtering;
  bool throttle = false;
  double aspectRatio = 1.0;
  std::optional<std::int32_t> columns;
  GridInset inset = GridInset::Zero;
  GridFit fit = GridFit::Contain;
  std::string navigationTitle;
  std::string searchBarPlaceholder;
  std::optional<std::string> onSelectionChange;
  std::optional<std::string> onSearchTextChange;
  std::optional<std::string> selectedItemId;
  std::optional<ControlledText> searchText;
  bool paginationHasMore = false;
  std::optional<std::string> paginationOnLoadMore;
  std::vector<GridChild> children;
};

// --- Forms ---

// The props every field node starts with.
struct FormFieldCommon {
  std::string id;
  bool autoFocus = false;
  std::optional<std::string> error;
  std::optional<std::string> info;
  std::optional<std::string> onBlur;
  std::optional<std::string> onChange;
  std::optional<std::string> onFocus;
  std::optional<std::string> title;
  bool storeValue = true;
  std::optional<FormFieldValue> value;
  std::optional<glz::generic> defaultValue;
};

struct TextFieldNode : FormFieldCommon {
  std::optional<std::string> placeholder;
};
struct PasswordFieldNode : TextFieldNode {};
struct TextAreaFieldNode : TextFieldNode {};

struct CheckboxFieldNode : FormFieldCommon {
  std::optional<std::string> label;
};

struct DropdownFieldNode : FormFieldCommon {
  std::optional<std::string> onSearchTextChange;
  std::optional<std::string> placeholder;
  std::optional<std::string> tooltip;
  bool isLoading = false;
  bool throttle = false;
  std::optional<bool> filtering;
  std::vector<DropdownChild> children;
};

struct FilePickerFieldNode : FormFieldCommon {
  bool allowMultipleSelection = false;
  bool canChooseDirectories = false;
  bool canChooseFiles = true;
  bool showHiddenFiles = false;
};

struct DatePickerFieldNode : FormFieldCommon {
  std::optional<std::string> min;
  std::optional<std::string> max;
  std::optional<std::string> type;
};

// Read for its types only; it yields no row.
struct TagPickerFieldNode : FormFieldCommon {};

struct FormDescriptionNode {
  std::string text;
  std::optional<std::string> title;
};

struct LinkAccessoryNode {
  std::string text;
  std::string target;
};

using FormChild = std::variant<TextFieldNode, PasswordFieldNode, CheckboxFieldNode, DropdownFieldNode, TextAreaFieldNode,
                               FilePickerFieldNode, DatePickerFieldNode, SeparatorNode, FormDescriptionNode,
                               LinkAccessoryNode, ActionPanelNode, TagPickerFieldNode>;

struct FormNode {
  bool isLoading = false;
  bool enableDrafts = false;
  std::optional<std::string> navigationTitle;
  std::vector<FormChild> children;
};

// --- The envelope ---

using RootNode = std::variant<ListNode, GridNode, DetailNode, FormNode>;

// One view of the command's navigation stack; no root when "root" was missing or null.
struct PayloadView {
  bool dirty = true;
  std::optional<RootNode> root;
};

} // namespace render
