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

#include <memory>
#include <optional>

struct KeybindBindings;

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

// While one lives on this thread, shortcuts given by a common name convert by the keybind
// bindings it loaded when it was made, so that every action of one payload sees the same bindings
// and the published snapshot is loaded once, not per action. Without one, each conversion loads
// the bindings published at that moment.
class KeybindSnapshotScope {
public:
  KeybindSnapshotScope();
  ~KeybindSnapshotScope();
  KeybindSnapshotScope(const KeybindSnapshotScope &) = delete;
  KeybindSnapshotScope &operator=(const KeybindSnapshotScope &) = delete;

private:
  std::shared_ptr<const KeybindBindings> m_bindings;
  const KeybindBindings *m_previous;
};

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
