// The conversion of payload node records into view models. Every function consumes its record:
// texts and lists are moved out of it, never copied. None of them fails: a value that cannot be
// used becomes its empty form (an invalid shortcut, no drag content, an image that draws nothing).
//
// Runs on the pool worker that parses the payload. What it reads besides the records: the keybind
// bindings the keybind manager publishes (shortcuts given by a common name) and whether the
// current theme is dark (the image URL of a metadata label's icon); both are snapshots, safe
// against a change on the GUI thread.
#pragma once

#include "server/extensions/render/payload_nodes.h"
#include "server/extensions/render/render_models.h"

#include <optional>

namespace render {

// --- Images and colours ---

ImageLike toImageLike(ImageSpec &&spec);
BoxedOptional<ImageLike> toImageLike(BoxedOptional<ImageSpec> &&spec);
ImageLike toImageLike(ListItemIcon &&icon);
// The content and, when the content object carries one, the cell's tooltip.
GridItemContent toGridContent(GridContent &&content, std::optional<std::string> &tooltip);
// A colour object with neither "raw" nor "dynamic" gives the invalid colour.
ColorLike toColorLike(ColorSpec &&spec);
std::optional<ColorLike> toColorLike(BoxedOptional<ColorSpec> &&spec);

// --- Shared records ---

Keyboard::Shortcut toKeyboardShortcut(const ShortcutNode &node);
std::optional<Keyboard::Shortcut> toKeyboardShortcut(const std::optional<ShortcutNode> &node);
AccessoryModel toAccessoryModel(AccessoryNode &&node);
DragContentModel toDragContent(BoxedOptional<DragContentNode> &&node);

// --- Actions ---

ActionPannelModel toActionPannelModel(ActionPanelNode &&node);

// --- Metadata ---

std::vector<MetadataEntry> toMetadataEntries(MetadataNode &&node);

// --- Roots ---

// A "list" or "grid" root also takes the view's `dirty`.
RenderModel toRenderModel(RootNode &&root, bool dirty);

} // namespace render
