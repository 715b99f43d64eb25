// Prop values turned from the form the payload gave into the form the view models keep: images,
// colours, shortcuts, accessories and drag content; and drag content into what a drag offers.
// Every function taking a form consumes it: texts and lists are moved out of it, never copied.
// None of them fails: a value that cannot be used becomes its empty form (an invalid shortcut, no
// drag content, an image that draws nothing).
//
// Runs on the pool worker that reads the payload. What it reads besides the values: the keybind
// bindings the keybind manager publishes (shortcuts given by a common name) and whether the
// current theme is dark (the image URL of a metadata label's icon); both are snapshots, safe
// against a change on the GUI thread.
#pragma once

#include "server/clipboard/clipboard_selection.h"
#include "server/extensions/render/payload_values.h"
#include "server/extensions/render/render_models.h"

#include <expected>
#include <memory>
#include <optional>

struct KeybindBindings;

namespace render {

// --- Images and colours ---

ImageLike toImageLike(ImageSpec &&spec);
BoxedOptional<ImageLike> toImageLike(std::optional<ImageSpec> &&spec);
BoxedOptional<ImageLike> toImageLike(BoxedOptional<ImageSpec> &&spec);
ImageLike toImageLike(ListItemIcon &&icon);
BoxedOptional<ImageLike> toImageLike(std::optional<ListItemIcon> &&icon);
// The content and, when the content object carries one, the cell's tooltip.
GridItemContent toGridContent(GridContent &&content, std::optional<std::string> &tooltip);
// A colour object with neither "raw" nor "dynamic" gives the invalid colour.
ColorLike toColorLike(ColorSpec &&spec);
std::optional<ColorLike> toColorLike(std::optional<ColorSpec> &&spec);
// A metadata label's icon as the detail views show it, resolved under the theme of this moment.
std::optional<ImageURL> toLabelIcon(std::optional<ImageSpec> &&icon);

// --- Shared records ---

// While one lives on this thread, shortcuts given by a common name convert by the keybind
// bindings published when the first of them was converted, so that every action of one payload
// sees the same bindings and the snapshot is loaded once, not per action (and not at all for a
// payload without such a shortcut). Without one, a common name converts to its default binding.
class KeybindSnapshotScope {
public:
  KeybindSnapshotScope();
  ~KeybindSnapshotScope();
  KeybindSnapshotScope(const KeybindSnapshotScope &) = delete;
  KeybindSnapshotScope &operator=(const KeybindSnapshotScope &) = delete;

  const KeybindBindings &bindings();

private:
  std::shared_ptr<const KeybindBindings> m_bindings;
  KeybindSnapshotScope *m_previous;
};

Keyboard::Shortcut toKeyboardShortcut(const ShortcutSpec &spec);
std::optional<Keyboard::Shortcut> toKeyboardShortcut(const std::optional<ShortcutSpec> &spec);
// Tag, else text, else date. An accessory whose date is no ISO 8601 time cannot be shown: the
// error is that text, for the log.
std::expected<AccessoryModel, std::string> toAccessoryModel(AccessorySpec &&spec);
// Only the form a drag will offer is kept (see DragContentModel); nothing when it offers nothing.
DragContentModel toDragContent(std::optional<DragContentSpec> &&spec);
// What a drag of the content puts on the clipboard: the HTML with its plain text, the URL list, or
// the plain text. GUI thread, when a drag starts.
std::optional<ClipboardContent> toClipboardContent(const DragContentSpec &content);

} // namespace render
