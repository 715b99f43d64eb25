// The loading of one image reference at one size into frames. A stream lives on the GUI thread; the
// loading runs on the image pool, web images come through the shared network fetcher, animated GIFs
// play on the animation thread. The pool is handed what it needs: the theme's colours are read and
// platform theme icons are looked up by the stream, on the GUI thread. Finished frames and fetched bytes are kept in process-wide caches
// (GUI thread only) so that the same image at the same size is not loaded twice.
#pragma once

#include "server/images/animated_image.h"
#include "server/images/image_mask.h"
#include "server/images/image_url.h"

#include <QByteArray>
#include <QColor>
#include <QFuture>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

class FetchReply;
class QThreadPool;

class ImageStream : public QObject {
  Q_OBJECT

public:
  struct Options {
    bool safetyMargins = false;
    bool cache = true;
    bool fallbackEnabled = true;
  };

  // Resolves the reference against the current theme and makes its keys; loads nothing.
  ImageStream(const ImageURL &url, QSize size, Options options, QObject *parent = nullptr);
  // Cancels every job, animation and fetch the stream started; nothing is emitted afterwards.
  ~ImageStream() override;

  // Begins loading; call once, after connecting the signals. True when the frame came from the frame
  // cache (frameReady has then been emitted already). On false the signals normally follow from the
  // event loop, but a kind without a loader fails, and may fall back, within this call.
  bool start();

  // The reference being shown: after a failure, the fallback's.
  const ImageURL &url() const { return m_url; }
  // Whether what the stream shows is drawn for the current theme (a fallback's question mark
  // is, even when the reference itself is not): a theme change must load it again.
  bool followsTheme() const;
  const QString &sizedKey() const { return m_sizedKey; }
  const QString &plainKey() const { return m_plainKey; }

  // The image cache key of a reference: its URL text, with the current theme's foreground for a
  // platform icon without a fill (drawn in it when monochrome), the platform icon theme for theme
  // and file icons, and the file's size and time for thumbnails.
  static QString cacheKey(const ImageURL &url);
  // The frame cache key: the plain key with the size, and "|m" with safety margins.
  static QString sizedCacheKey(const ImageURL &url, QSize size, bool safetyMargins);

signals:
  void frameReady(QImage frame);
  void failed();

private:
  void applyUrl(const ImageURL &themedUrl);
  void dispatch();
  void startStatic();
  void startFileIcon();
  void startFetchable();
  void onDataReceived(const QByteArray &bytes);
  void decodeStatic(const QByteArray &bytes);
  void deliverFrame(QImage image);
  void handleFailure();
  void startAnimation(const QByteArray &bytes);
  void animatedFrame(const QImage &frame);
  QSize glyphSizeFor() const;
  bool cachesUnderInitialKeys() const;
  template <typename T, typename F> void watch(QFuture<T> future, F onResult);

  ImageURL m_url;
  QSize m_size;
  QColor m_fill;
  QColor m_background;
  // The theme's foreground when the reference was resolved, for a platform icon without a fill.
  QColor m_foreground;
  ZephPainter::ImageMaskType m_mask = ZephPainter::ImageMaskType::None;
  std::optional<QString> m_badge;
  QString m_sizedKey;
  QString m_initialSizedKey;
  QString m_plainKey;
  QString m_initialPlainKey;
  int m_fallbackBudget = 2;
  bool m_initialFollowsTheme = false;
  Options m_options;
  AnimFrameWorker *m_movie = nullptr; // the animation's root on the animation thread
  FetchReply *m_fetchReply = nullptr;
  std::shared_ptr<std::atomic<bool>> m_cancelled;
};

// A copy of the image cache's entry for the themed reference, or nothing. GUI thread only.
std::optional<QImage> cachedImageFor(const ImageURL &url);
// The pool of every image job: at most four threads.
QThreadPool *imagePool();

namespace ImageRendering {

// The first frame of a stream for url (cache and fallback on), or a null image when it fails. Any
// thread.
QFuture<QImage> renderImage(const ImageURL &url, QSize size, bool safetyMargins);
// The favicon of domain, fitted to size and styled; a null image without a favicon service or on
// error. Any thread.
QFuture<QImage> renderFavicon(const QString &domain, QSize size, const QColor &fill, const QColor &background,
                              ZephPainter::ImageMaskType mask);

} // namespace ImageRendering
