// The start of an operating-system drag of one list or grid item: its drag data (files, links,
// text) leaves the launcher with the item's icon under the pointer. An icon that is not decoded
// yet is rendered first, so such a drag starts a moment after the press, and only if the left
// button is still held by then.
//
// The pointer, the screen's pixel ratio and the drag loop are reached through AbstractDragInput,
// so that tests need no real mouse and never enter a modal drag loop.
//
// GUI thread only.
#pragma once

#include "server/images/builtin_icons.h"
#include "server/images/image_url.h"

#include <QtGlobal>

#include <memory>
#include <optional>

class QDrag;
class QMimeData;
class QObject;

class AbstractDragInput {
public:
  virtual ~AbstractDragInput() = default;

  virtual bool leftButtonHeld() const = 0;
  virtual qreal devicePixelRatio() const = 0;
  // Runs the drag loop, offering only `actions`; returns when the drop ends.
  virtual Qt::DropAction exec(QDrag &drag, Qt::DropActions actions) = 0;
};

namespace DragUtils {

// Starts a copy drag of `data` from `source` (which becomes the drag's parent) with `icon`, or a
// built-in icon chosen by the data, as the drag image. With the icon already in the image cache
// the drag runs inside this call; otherwise the call returns at once. The data is always consumed.
void startDrag(QObject *source, std::unique_ptr<QMimeData> data, const std::optional<ImageURL> &icon);

// The drag image's reference: `icon` when there is one, else the built-in icon for the data.
ImageURL dragIcon(const QMimeData &data, const std::optional<ImageURL> &icon);
// The side in pixels of the 40-unit drag image at `ratio`.
int iconPixels(qreal ratio);

// The installed input; the application's own pointer, ratio and drag loop until one is installed.
AbstractDragInput *dragInput();
// Null puts the application's own back.
void installDragInput(std::shared_ptr<AbstractDragInput> input);

} // namespace DragUtils
