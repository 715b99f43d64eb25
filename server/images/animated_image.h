// Animated GIF images: telling them apart from still ones, and playing them on the one animation
// thread of the process ("GifAnimation"). Every frame is decoded and finished (mask, badge, safety
// margins) on that thread and handed to its owner on the owner's thread.
//
// Playing an animation: the owner calls `startGifAnimation` on its own (GUI) thread with a cancel
// flag it shares with the animation, and keeps the returned worker. When the owner goes it sets the
// flag and calls deleteLater() on the worker; the deletion then runs on the animation thread and takes
// the movie and its buffer with it. The owner never touches the worker otherwise.
#pragma once

#include "server/images/image_mask.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QThread;

// Finishes the frames of one playing animation and hands them on. It lives on the animation thread
// and is the root of the animation there: the movie (a QMovie) is its child, and the movie's buffer
// the movie's child.
class AnimFrameWorker : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;

signals:
  // A finished frame, emitted on the animation thread.
  void frameReady(QImage frame);
};

// What of an image reference applies to animated frames: no fill tint and no background plate, only
// these.
struct AnimationStyle {
  ZephPainter::ImageMaskType mask = ZephPainter::ImageMaskType::None;
  std::optional<QString> badge;
  bool safetyMargins = false;
};

// At least 6 bytes starting with "GIF87a" or "GIF89a".
bool isGifData(const QByteArray &bytes);
// GIF data holding more than one image. Only GIF data is ever treated as animated.
bool isAnimatedGif(const QByteArray &bytes);

// The thread every animation plays on, started on first use and kept to the end of the process.
QThread *animationThread();

// Starts playing the bytes on the animation thread; call it on the owner's thread. Each finished
// frame reaches onFrame on context's thread, for as long as context lives. An animation larger than
// requestedSize (when that is valid and not empty) is decoded scaled down to fit it, keeping its
// aspect ratio; a smaller one is not enlarged. The file's frame delays and loop count are kept: a
// finished animation simply emits nothing more, and so does one that fails to decode a later frame.
//
// Returns the animation's worker, already living on the animation thread; the movie is made there and
// starts from that thread's event loop. Returns nullptr, having kept nothing, when the bytes are not
// a playable animation (not decodable, or a single frame): the caller then decodes them as a still
// image.
AnimFrameWorker *startGifAnimation(const QByteArray &bytes, QSize requestedSize, const AnimationStyle &style,
                                   std::shared_ptr<std::atomic<bool>> cancelled, QObject *context,
                                   std::function<void(const QImage &)> onFrame);
