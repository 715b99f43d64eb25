#include "server/images/animated_image.h"

#include "server/images/image_rendering.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImageReader>
#include <QMovie>
#include <QThread>

namespace {

QThread *&animationThreadSlot() {
  static QThread *thread = nullptr;
  return thread;
}

// The thread is never stopped while the application runs; when the application object goes, its
// event loop is ended so that no thread outlives the objects it would still be serving.
void stopAnimationThread() {
  QThread *thread = animationThreadSlot();
  if (!thread)
    return;
  thread->quit();
  thread->wait(QDeadlineTimer(2000));
}

} // namespace

bool isGifData(const QByteArray &bytes) {
  return bytes.size() >= 6 && (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"));
}

bool isAnimatedGif(const QByteArray &bytes) {
  if (!isGifData(bytes))
    return false;
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  return reader.imageCount() > 1;
}

QThread *animationThread() {
  static QThread *const thread = [] {
    auto *created = new QThread;
    created->setObjectName(QStringLiteral("GifAnimation"));
    created->start();
    animationThreadSlot() = created;
    qAddPostRoutine(stopAnimationThread);
    return created;
  }();
  return thread;
}

AnimFrameWorker *startGifAnimation(const QByteArray &bytes, QSize requestedSize, const AnimationStyle &style,
                                   std::shared_ptr<std::atomic<bool>> cancelled, QObject *context,
                                   std::function<void(const QImage &)> onFrame) {
  QSize frameSize;
  {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (!reader.canRead() || reader.imageCount() <= 1)
      return nullptr;
    frameSize = reader.size();
  }

  // Decoding at the shown size keeps big animations cheap; small ones are never enlarged.
  QSize scaledSize;
  if (!frameSize.isEmpty() && !requestedSize.isEmpty() &&
      (frameSize.width() > requestedSize.width() || frameSize.height() > requestedSize.height()))
    scaledSize = frameSize.scaled(requestedSize, Qt::KeepAspectRatio);

  // The worker is connected to the context here, while the context is certainly alive; the frames
  // it emits on the animation thread are queued to the context's thread.
  auto *worker = new AnimFrameWorker;
  QObject::connect(worker, &AnimFrameWorker::frameReady, context,
                   [onFrame = std::move(onFrame)](const QImage &frame) { onFrame(frame); });
  worker->moveToThread(animationThread());

  // A movie keeps its frame timer outside its children, so it cannot follow them to another thread:
  // it is made on the animation thread, as a child of the worker.
  QMetaObject::invokeMethod(
      worker,
      [worker, bytes, scaledSize, style, cancelled] {
        if (cancelled->load())
          return;
        auto *movie = new QMovie(worker);
        auto *buffer = new QBuffer(movie);
        buffer->setData(bytes);
        buffer->open(QIODevice::ReadOnly);
        movie->setDevice(buffer);
        if (scaledSize.isValid())
          movie->setScaledSize(scaledSize);

        QObject::connect(movie, &QMovie::updated, worker, [movie, worker, style, cancelled](const QRect &) {
          if (cancelled->load()) {
            movie->stop();
            return;
          }
          QImage frame = movie->currentImage();
          if (frame.isNull())
            return;
          ImageRendering::applyIconStyle(frame, QColor(), QColor(), QSize(), style.mask);
          if (style.badge)
            ImageRendering::drawBadge(frame, *style.badge);
          if (style.safetyMargins)
            ImageRendering::applySafetyMargins(frame);
          emit worker->frameReady(frame);
        });
        movie->start();
      },
      Qt::QueuedConnection);
  return worker;
}
