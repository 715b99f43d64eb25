// A drag input for tests: a left button that is held or not as the test says, a chosen pixel
// ratio, and a drag loop that only writes down what it was given. Installed for its lifetime.
#pragma once

#include "server/images/image_stream.h"
#include "server/images/image_url.h"
#include "server/views/drag_utils.h"
#include "tests/support/wait_until.h"

#include <QCoreApplication>
#include <QDrag>
#include <QImage>
#include <QMimeData>
#include <QPixmap>

#include <functional>
#include <memory>
#include <vector>

namespace launchertest {

struct DragRecord {
  QObject *parent = nullptr;
  QPixmap pixmap;
  QPoint hotSpot;
  Qt::DropActions actions;
  QString text; // of the data, read while the drag ran
};

class RecordingDragInput : public AbstractDragInput {
public:
  bool leftButtonHeld() const override { return held; }
  qreal devicePixelRatio() const override { return ratio; }
  Qt::DropAction exec(QDrag &drag, Qt::DropActions offered) override {
    drags.push_back({drag.parent(), drag.pixmap(), drag.hotSpot(), offered, drag.mimeData()->text()});
    return Qt::CopyAction;
  }

  bool held = true;
  qreal ratio = 1;
  std::vector<DragRecord> drags;
};

class RecordedDrags {
public:
  RecordedDrags() : m_input(std::make_shared<RecordingDragInput>()) { DragUtils::installDragInput(m_input); }
  ~RecordedDrags() { DragUtils::installDragInput(nullptr); }
  RecordedDrags(const RecordedDrags &) = delete;
  RecordedDrags &operator=(const RecordedDrags &) = delete;

  RecordingDragInput *operator->() const { return m_input.get(); }

private:
  std::shared_ptr<RecordingDragInput> m_input;
};

// Runs the event loop, deleting what waits for deletion (a finished drag takes its data along),
// until `done`. A drag's deleteLater outside any event loop would wait for one.
inline bool waitForDeletion(const std::function<bool()> &done) {
  return testsupport::waitUntil([&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return done();
  });
}

// Renders `url` once so that the image cache holds it; false when that did not happen.
inline bool cacheImage(const ImageURL &url) {
  QFuture<QImage> image = ImageRendering::renderImage(url, QSize(40, 40), false);
  return testsupport::waitUntil([&] { return image.isFinished(); }) && cachedImageFor(url).has_value();
}

// Whether a drag shows the cached image of `url`, scaled to `side` pixels.
inline bool showsCachedImage(const DragRecord &drag, const ImageURL &url, int side) {
  const std::optional<QImage> cached = cachedImageFor(url);
  if (!cached || drag.pixmap.isNull())
    return false;
  QImage expected = cached->scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QImage shown = drag.pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  shown.setDevicePixelRatio(1);
  return shown == expected;
}

} // namespace launchertest
