#include "server/views/drag_utils.h"

#include "server/images/image_stream.h"

#include <QDrag>
#include <QFuture>
#include <QGuiApplication>
#include <QImage>
#include <QLoggingCategory>
#include <QMimeData>
#include <QPixmap>
#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <utility>

Q_LOGGING_CATEGORY(lcDrag, "orvanta.drag")

namespace {

// The drag image is 40 units square, held at its centre.
constexpr qreal kIconUnits = 40;
constexpr QPoint kHotSpot(20, 20);

class ApplicationDragInput : public AbstractDragInput {
public:
  bool leftButtonHeld() const override { return QGuiApplication::mouseButtons().testFlag(Qt::LeftButton); }
  qreal devicePixelRatio() const override { return qApp->devicePixelRatio(); }
  Qt::DropAction exec(QDrag &drag, Qt::DropActions actions) override { return drag.exec(actions); }
};

std::shared_ptr<AbstractDragInput> &installedInput() {
  static std::shared_ptr<AbstractDragInput> input;
  return input;
}

void runDrag(QObject *source, std::unique_ptr<QMimeData> data, const QImage &image) {
  // Held for the whole drag: a test may install another input while this one's loop runs.
  const std::shared_ptr<AbstractDragInput> keep = installedInput();
  AbstractDragInput *input = DragUtils::dragInput();
  // Parented to the source, which may go while the modal loop runs and take the drag with it.
  QPointer<QDrag> drag = new QDrag(source);
  drag->setMimeData(data.release());
  if (!image.isNull()) {
    const qreal ratio = input->devicePixelRatio();
    const int side = DragUtils::iconPixels(ratio);
    QPixmap pixmap = QPixmap::fromImage(image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(ratio);
    drag->setPixmap(pixmap);
    drag->setHotSpot(kHotSpot);
  }
  input->exec(*drag, Qt::CopyAction);
  if (drag)
    drag->deleteLater();
}

} // namespace

namespace DragUtils {

AbstractDragInput *dragInput() {
  static ApplicationDragInput application;
  if (AbstractDragInput *input = installedInput().get())
    return input;
  return &application;
}

void installDragInput(std::shared_ptr<AbstractDragInput> input) { installedInput() = std::move(input); }

int iconPixels(qreal ratio) { return int(std::lround(kIconUnits * ratio)); }

ImageURL dragIcon(const QMimeData &data, const std::optional<ImageURL> &icon) {
  if (icon)
    return *icon;
  if (data.hasUrls()) {
    const QList<QUrl> urls = data.urls();
    const bool allFiles = std::ranges::all_of(urls, [](const QUrl &url) { return url.isLocalFile(); });
    return allFiles ? BuiltinIcon::BlankDocument : BuiltinIcon::Link;
  }
  if (data.hasText() || data.hasHtml())
    return BuiltinIcon::Text;
  return BuiltinIcon::BlankDocument;
}

void startDrag(QObject *source, std::unique_ptr<QMimeData> data, const std::optional<ImageURL> &icon) {
  if (!source || !data)
    return;
  const ImageURL url = dragIcon(*data, icon);
  if (std::optional<QImage> cached = cachedImageFor(url)) {
    runDrag(source, std::move(data), *cached);
    return;
  }

  const int side = iconPixels(dragInput()->devicePixelRatio());
  // The continuation owns the data; whatever no drag takes goes with it.
  auto held = std::make_shared<std::unique_ptr<QMimeData>>(std::move(data));
  QPointer<QObject> guarded(source);
  ImageRendering::renderImage(url, QSize(side, side), false)
      .then(qApp,
            [held, guarded](const QImage &image) {
              // A button let go during the rendering ended the gesture: nothing to drag any more.
              if (guarded && dragInput()->leftButtonHeld())
                runDrag(guarded, std::move(*held), image);
              held->reset();
            })
      .onFailed(qApp, [held] {
        qCWarning(lcDrag) << "DragUtils: the drag image could not be rendered; no drag";
        held->reset();
      });
}

} // namespace DragUtils
