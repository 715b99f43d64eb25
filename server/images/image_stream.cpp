/*
 * Turns one image reference at one size into finished frames. The GUI thread resolves colours,
 * cache keys and theme icons, jobs on a small pool read, decode and style, and future watchers
 * bring the results back to the stream. A start that misses the frame cache is dispatched to a
 * path for names or a path for bytes, and both end in a delivered frame, an animation or a
 * failure. A failure puts the fallback reference into the same fields and dispatches again, so
 * those fields describe the reference being tried, while the initial keys remember the one asked
 * for. Jobs work on copies and share just the cancel flag with the stream; the caches have no
 * lock, so jobs must not touch them.
 */
#include "server/images/image_stream.h"

#include "server/core/data_url.h"
#include "server/images/favicon_service.h"
#include "server/images/image_rendering.h"
#include "server/images/image_url_qml.h"
#include "server/net/network_fetcher.h"
#include "server/themes/theme_service.h"

#include <QCache>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QIcon>
#include <QPromise>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>

#include <variant>

namespace {

// Finished frames by sized key. The cost is counted in bytes, so the limit is 64 MiB of pixels:
// 256 frames of 256 by 256 at 4 bytes a pixel fill it.
QCache<QString, QImage> &frameCache() {
  static QCache<QString, QImage> cache(64 * 1024 * 1024);
  return cache;
}

// The latest frame by plain key, whatever its size. Each insert costs 1, so the limit is 256
// images and not an amount of memory; a later frame of another size replaces the earlier one.
QCache<QString, QImage> &imageCache() {
  static QCache<QString, QImage> cache(256);
  return cache;
}

// Undecoded bytes by the reference's name, up to 32 MiB, so that another size or style of the same
// image can be decoded without loading it again.
QCache<QString, QByteArray> &dataCache() {
  static QCache<QString, QByteArray> cache(32 * 1024 * 1024);
  return cache;
}

// QCache drops an entry that alone costs more than the limit; QCache's cost is an int-sized qsizetype.
void insertFrame(const QString &key, const QImage &frame) {
  frameCache().insert(key, new QImage(frame), frame.sizeInBytes());
}

// An existing entry must stay in place: on a cache hit startFetchable passes onDataReceived a
// reference into this cache, and replacing the entry would delete the bytes that reference still
// points to.
void insertData(const QString &key, const QByteArray &bytes) {
  if (!dataCache().contains(key))
    dataCache().insert(key, new QByteArray(bytes), bytes.size());
}

// An invalid colour stands for both "no colour asked for" and "no theme", and the code below tests
// isValid() for it.
QColor colorOf(const ThemeFile *theme, const std::optional<ColorLike> &color) {
  return color && theme ? theme->colorValue(*color) : QColor();
}

// The background tint as a colour, kept only when it would actually show.
QColor resolveBackgroundTint(const ThemeFile *theme, const ImageURL &url) {
  // A tint with alpha 0 becomes invalid here, so that glyphSizeFor does not shrink the artwork for
  // a plate nobody would see.
  const QColor color = colorOf(theme, url.backgroundTint());
  return color.isValid() && color.alpha() > 0 ? color : QColor();
}

using LocalResult = std::variant<QImage, QByteArray>;

// Runs on the pool. The result's type tells the caller what to do next: bytes mean an animated GIF
// still to be played, an image is already styled, and a null image is a failure.
LocalResult readLocalImage(const QString &path, const std::shared_ptr<std::atomic<bool>> &cancelled, QSize size,
                           QSize glyph, const QColor &fill, const QColor &background,
                           ZephPainter::ImageMaskType mask) {
  if (cancelled->load())
    return QImage();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return QImage();
  // Peeking leaves the read position at the start, so readAll and readImage below still get the
  // whole file.
  if (isGifData(file.peek(6))) {
    const QByteArray bytes = file.readAll();
    if (isAnimatedGif(bytes))
      return bytes;
    return ImageRendering::decodeImageBytes(bytes, size, fill, background, mask);
  }
  // The decoder is given the full size because it works out the glyph size itself; handing it
  // glyph would allow for the plate's border twice.
  if (path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive))
    return ImageRendering::decodeImageBytes(file.readAll(), size, fill, background, mask);
  // Here the file is decoded straight from the device at the glyph size, and the plate is then
  // drawn at the full size. An unreadable file stays null through the styling and reaches
  // deliverFrame as a failure.
  QImage image = ImageRendering::readImage(&file, glyph);
  ImageRendering::applyIconStyle(image, fill, background, size, mask);
  return image;
}

} // namespace

QThreadPool *imagePool() {
  // Built on the first call, from whichever thread makes it, and kept for the life of the process;
  // as a plain pointer it has no destructor that would wait for running jobs at exit.
  static QThreadPool *pool = [] {
    auto *p = new QThreadPool;
    p->setObjectName(QStringLiteral("Images")); // its threads' name
    p->setMaxThreadCount(4);
    // Icons come in bursts (a list filled, a search typed); between them the workers go soon, as
    // a new thread costs far less than the decoding it runs.
    p->setExpiryTimeout(2000);
    return p;
  }();
  return pool;
}

std::optional<QImage> cachedImageFor(const ImageURL &url) {
  // The reference is themed first because the stream makes its keys from the themed form; the key
  // of the raw reference could miss.
  if (const QImage *image = imageCache().object(ImageStream::cacheKey(url.themed())))
    return *image;
  return std::nullopt;
}

QString ImageStream::cacheKey(const ImageURL &url) {
  QString key = url.toUrl().toString();
  // The foreground is part of the key, so a theme change leads to a new entry and the old picture
  // is just no longer found. An opaque white foreground adds "|fg:#ffffffff".
  if (url.isPlatformIcon() && !url.fill()) {
    const std::shared_ptr<const ThemeFile> theme = ThemeService::currentTheme();
    if (theme)
      key += QStringLiteral("|fg:") + theme->color(ThemeColorRole::CoreForeground).name(QColor::HexArgb);
  }
  switch (url.type()) {
  case ImageURL::Type::System:
  case ImageURL::Type::FileIcon:
    key += QStringLiteral("|it:") + QIcon::themeName();
    break;
  // A file that is overwritten gets a new key through its size or time. Making this key reads file
  // information on the calling thread.
  case ImageURL::Type::FileThumbnail: {
    const QFileInfo info(url.name());
    key += QStringLiteral("|%1:%2").arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch());
    break;
  }
  default:
    break;
  }
  return key;
}

QString ImageStream::sizedCacheKey(const ImageURL &url, QSize size, bool safetyMargins) {
  QString key = QStringLiteral("%1|%2x%3").arg(cacheKey(url)).arg(size.width()).arg(size.height());
  // Margins are part of the finished pixels, so frames with and without them need separate
  // entries.
  if (safetyMargins)
    key += QStringLiteral("|m");
  return key;
}

ImageStream::ImageStream(const ImageURL &url, QSize size, Options options, QObject *parent)
    : QObject(parent), m_size(size), m_options(options), m_cancelled(std::make_shared<std::atomic<bool>>(false)) {
  // applyUrl sets both keys, so it has to come before the suffix and the copies below. It leaves
  // m_badge alone: a fallback that gets drawn carries the badge of the reference first asked for.
  applyUrl(url.themed());
  m_badge = m_url.badge();
  // A fallback's frame may be stored under the initial sized key. The suffix keeps a stream that
  // refuses fallbacks from being handed such a frame.
  if (!m_options.fallbackEnabled)
    m_sizedKey += QStringLiteral("|no-fallback");
  m_initialSizedKey = m_sizedKey;
  m_initialPlainKey = m_plainKey;
  m_initialFollowsTheme = ImageUrl(m_url).isThemeSensitive();
}

bool ImageStream::followsTheme() const { return ImageUrl(m_url).isThemeSensitive(); }

// A fallback drawn in the theme's colours (the question mark) is not kept under the keys of a
// reference that does not follow the theme: after a theme change that reference would still find
// the old theme's picture there.
bool ImageStream::cachesUnderInitialKeys() const { return m_initialFollowsTheme || !followsTheme(); }

ImageStream::~ImageStream() {
  // Raised first, so that jobs still queued return at once. Jobs hold the flag by shared pointer
  // and may outlive the stream; their results go nowhere, as the watchers are the stream's
  // children.
  m_cancelled->store(true);
  // The worker belongs to the animation thread, so its deletion is left to that thread's event
  // loop.
  if (m_movie)
    m_movie->deleteLater();
  // The pointer is cleared when a fetch finishes, so only one still under way is aborted here.
  if (m_fetchReply) {
    emit m_fetchReply->aborted();
    m_fetchReply->deleteLater();
  }
}

// GUI thread: the colours the pool jobs are handed are read here, from one theme.
void ImageStream::applyUrl(const ImageURL &themedUrl) {
  const std::shared_ptr<const ThemeFile> theme = ThemeService::currentTheme();
  m_url = themedUrl;
  m_fill = colorOf(theme.get(), m_url.fill());
  m_background = resolveBackgroundTint(theme.get(), m_url);
  m_foreground = theme ? theme->color(ThemeColorRole::CoreForeground) : QColor();
  m_mask = m_url.mask();
  // Both keys are overwritten on each call, which is why the constructor saves the first pair:
  // after a failure these name the fallback.
  m_sizedKey = sizedCacheKey(m_url, m_size, m_options.safetyMargins);
  m_plainKey = cacheKey(m_url);
}

// For the loaders that are given a name. The byte decoders are handed m_size instead and allow for
// the plate themselves.
QSize ImageStream::glyphSizeFor() const {
  return m_background.isValid() ? ImageRendering::glyphSize(m_size) : m_size;
}

template <typename T, typename F> void ImageStream::watch(QFuture<T> future, F onResult) {
  // The watcher is a child of the stream and the stream is the connection's context, so onResult
  // cannot run on a destroyed stream. The signal is connected before setFuture, so that a future
  // already finished is still reported.
  auto *watcher = new QFutureWatcher<T>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, onResult] {
    watcher->deleteLater();
    // A cancelled future (its job never ran) counts as nothing loaded.
    if (watcher->future().isValid() && watcher->future().resultCount() > 0)
      (this->*onResult)(watcher->future().result());
    else
      (this->*onResult)(T());
  });
  watcher->setFuture(std::move(future));
}

bool ImageStream::start() {
  if (m_options.cache) {
    if (const QImage *frame = frameCache().object(m_sizedKey)) {
      // The signal takes its image by value, so the copy is made before any slot runs and a slot
      // may change the cache.
      emit frameReady(*frame);
      return true;
    }
  }
  dispatch();
  return false;
}

// Also entered again from handleFailure, with the fallback's reference in m_url. The kinds listed
// here need bytes first; the rest are made from their name.
void ImageStream::dispatch() {
  switch (m_url.type()) {
  case ImageURL::Type::Http:
  case ImageURL::Type::Local:
  case ImageURL::Type::DataUri:
    startFetchable();
    break;
  default:
    startStatic();
    break;
  }
}

void ImageStream::startStatic() {
  using Loader = std::function<QImage(const QString &, QSize, const QColor &)>;
  // A case either sets the loader and goes on to the shared job below, or starts its own path and
  // returns. The loader runs on the pool, so it must not capture the stream or touch the caches.
  Loader loader;
  switch (m_url.type()) {
  case ImageURL::Type::Builtin:
    loader = [](const QString &name, QSize size, const QColor &) {
      return ImageRendering::renderBuiltinIcon(name, size);
    };
    break;
  // renderFavicon scales and styles by itself; sending its image through the shared job would tint
  // it and draw the plate a second time.
  case ImageURL::Type::Favicon: {
    QFuture<QImage> future = ImageRendering::renderFavicon(m_url.name(), m_size, m_fill, m_background, m_mask);
    watch(std::move(future), &ImageStream::deliverFrame);
    return;
  }
  case ImageURL::Type::System: {
    // The icon theme is asked here, on the GUI thread; the pool only styles the icon.
    QImage icon = ImageRendering::loadThemeIcon(m_url.name(), glyphSizeFor());
    loader = [icon = std::move(icon)](const QString &, QSize, const QColor &) { return icon; };
    break;
  }
  case ImageURL::Type::Emoji:
    loader = [](const QString &name, QSize size, const QColor &) { return ImageRendering::renderEmoji(name, size); };
    break;
  case ImageURL::Type::Symbol:
    loader = [](const QString &name, QSize size, const QColor &) { return ImageRendering::renderSymbol(name, size); };
    break;
  case ImageURL::Type::FileIcon:
    startFileIcon();
    return;
  case ImageURL::Type::FontPreview:
    loader = [](const QString &name, QSize size, const QColor &) {
      return ImageRendering::renderFontPreview(name, size);
    };
    break;
  case ImageURL::Type::WinShell:
    loader = [](const QString &name, QSize size, const QColor &) { return ImageRendering::loadShellIcon(name, size); };
    break;
  case ImageURL::Type::WinStock:
    loader = [](const QString &name, QSize size, const QColor &) {
      // The whole name must be a number: "12" asks for icon 12, while "12a" gives a null image and
      // so a failure.
      bool ok = false;
      const int id = name.toInt(&ok);
      return ok ? ImageRendering::loadStockIcon(id, size) : QImage();
    };
    break;
  default:
    handleFailure();
    return;
  }

  // A monochrome platform icon takes the foreground as a built-in icon takes its default fill.
  const QColor foreground = m_url.isPlatformIcon() && !m_fill.isValid() ? m_foreground : QColor();
  QFuture<QImage> future =
      QtConcurrent::run(imagePool(), [loader, name = m_url.name(), glyph = glyphSizeFor(), fill = m_fill, foreground,
                                      background = m_background, size = m_size, mask = m_mask,
                                      cancelled = m_cancelled] {
        if (cancelled->load())
          return QImage();
        // Artwork is loaded at the glyph size and styled at the full size. The monochrome test has
        // to come before the styling, because a background plate would otherwise be judged
        // together with the icon.
        QImage image = loader(name, glyph, fill);
        ImageRendering::tintMonochrome(image, foreground);
        ImageRendering::applyIconStyle(image, fill, background, size, mask);
        return image;
      });
  watch(std::move(future), &ImageStream::deliverFrame);
}

// The file's MIME type is found on the pool, its theme icon here on the GUI thread, and the icon is
// finished on the pool again. The file icon tints itself; styling must not tint a second time.
void ImageStream::startFileIcon() {
  QFuture<ImageRendering::FileIconSource> found =
      QtConcurrent::run(imagePool(), [path = m_url.name(), glyph = glyphSizeFor(), fill = m_fill, cancelled = m_cancelled] {
        return cancelled->load() ? ImageRendering::FileIconSource() : ImageRendering::fileIconSource(path, glyph, fill);
      });
  auto *watcher = new QFutureWatcher<ImageRendering::FileIconSource>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
    watcher->deleteLater();
    if (watcher->future().resultCount() == 0)
      return handleFailure();
    const ImageRendering::FileIconSource source = watcher->future().result();
    const QSize glyph = glyphSizeFor();
    // This step returns to the GUI thread because a lookup there is answered at once; on the pool,
    // a name not looked up before would give a null icon. A source with a shell image gives null
    // here and needs no theme icon.
    QImage themeIcon = ImageRendering::themeIconOf(source, glyph);
    QFuture<QImage> finished = QtConcurrent::run(
        imagePool(), [source, themeIcon = std::move(themeIcon), glyph, fill = m_fill, foreground = m_foreground,
                      background = m_background, size = m_size, mask = m_mask, cancelled = m_cancelled] {
          if (cancelled->load())
            return QImage();
          QImage image = ImageRendering::fileIconFrom(source, themeIcon, glyph, fill, foreground);
          ImageRendering::applyIconStyle(image, QColor(), background, size, mask);
          return image;
        });
    watch(std::move(finished), &ImageStream::deliverFrame);
  });
  watcher->setFuture(std::move(found));
}

void ImageStream::startFetchable() {
  // A copy, since handleFailure can replace m_url while the jobs and handlers below still need
  // this name.
  const QString name = m_url.name();
  if (m_options.cache) {
    if (const QByteArray *bytes = dataCache().object(name)) {
      onDataReceived(*bytes);
      return;
    }
  }

  switch (m_url.type()) {
  case ImageURL::Type::Local: {
    QFuture<LocalResult> future =
        QtConcurrent::run(imagePool(), [name, cancelled = m_cancelled, size = m_size, glyph = glyphSizeFor(),
                                        fill = m_fill, background = m_background, mask = m_mask] {
          return readLocalImage(name, cancelled, size, glyph, fill, background, mask);
        });
    auto *watcher = new QFutureWatcher<LocalResult>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, name] {
      watcher->deleteLater();
      if (watcher->future().resultCount() == 0)
        return handleFailure();
      const LocalResult result = watcher->future().result();
      // Bytes come back for animated GIFs only, so still images read from disk do not enter the
      // data cache here.
      if (const auto *bytes = std::get_if<QByteArray>(&result)) {
        if (m_options.cache)
          insertData(name, *bytes);
        startAnimation(*bytes);
      } else {
        deliverFrame(std::get<QImage>(result));
      }
    });
    watcher->setFuture(std::move(future));
    return;
  }
  case ImageURL::Type::DataUri: {
    const core::DataUrl parsed = core::DataUrl::parse(name);
    const QByteArray payload = parsed.decode();
    if (payload.isEmpty())
      return handleFailure();
    // SVG goes straight to the decoder, past the GIF test and the data cache.
    if (parsed.mediaType().contains(QLatin1String("svg")))
      decodeStatic(payload);
    else
      onDataReceived(payload);
    return;
  }
  default:
    break;
  }

  // A web image. Paths that went through a file-path normaliser lose the second slash of the scheme.
  QString target = name;
  if (target.startsWith(QLatin1String("https:/")) && !target.startsWith(QLatin1String("https://")))
    target.insert(6, u'/');
  else if (target.startsWith(QLatin1String("http:/")) && !target.startsWith(QLatin1String("http://")))
    target.insert(5, u'/');
  m_fetchReply = NetworkFetcher::instance()->fetch(QUrl(target, QUrl::TolerantMode));
  connect(m_fetchReply, &FetchReply::finished, this, [this](const QByteArray &data) {
    // An error page is not an image, and must not enter the data cache as one.
    const bool succeeded = m_fetchReply->succeeded();
    // The outcome is read before the pointer is cleared, and the pointer is cleared before
    // onDataReceived runs: a failure there may start a fallback fetch that stores its own reply in
    // this field.
    m_fetchReply->deleteLater();
    m_fetchReply = nullptr;
    onDataReceived(succeeded ? data : QByteArray());
  });
}

// Cached bytes, data URIs and web replies meet here, on the GUI thread. Empty bytes are how a
// failed fetch is reported.
void ImageStream::onDataReceived(const QByteArray &bytes) {
  if (bytes.isEmpty())
    return handleFailure();
  if (m_options.cache)
    insertData(m_url.name(), bytes);

  // The job holds its own copy of the bytes, so the cache may drop its entry meanwhile. Whether a
  // GIF is animated is found on the pool, and the result's type carries the answer back.
  QFuture<LocalResult> future =
      QtConcurrent::run(imagePool(), [bytes, cancelled = m_cancelled, size = m_size, fill = m_fill,
                                      background = m_background, mask = m_mask]() -> LocalResult {
        if (cancelled->load())
          return QImage();
        if (isAnimatedGif(bytes))
          return bytes;
        return ImageRendering::decodeImageBytes(bytes, size, fill, background, mask);
      });
  auto *watcher = new QFutureWatcher<LocalResult>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
    watcher->deleteLater();
    if (watcher->future().resultCount() == 0)
      return handleFailure();
    const LocalResult result = watcher->future().result();
    if (const auto *animated = std::get_if<QByteArray>(&result))
      startAnimation(*animated);
    else
      deliverFrame(std::get<QImage>(result));
  });
  watcher->setFuture(std::move(future));
}

// Gives a still image whatever the bytes are, so startAnimation can fall back to it without being
// entered again.
void ImageStream::decodeStatic(const QByteArray &bytes) {
  QFuture<QImage> future = QtConcurrent::run(imagePool(), [bytes, cancelled = m_cancelled, size = m_size,
                                                           fill = m_fill, background = m_background, mask = m_mask] {
    if (cancelled->load())
      return QImage();
    return ImageRendering::decodeImageBytes(bytes, size, fill, background, mask);
  });
  watch(std::move(future), &ImageStream::deliverFrame);
}

void ImageStream::startAnimation(const QByteArray &bytes) {
  // The style carries mask, badge and margins because animated frames bypass deliverFrame;
  // animatedFrame stores and emits them as they come.
  AnimationStyle style;
  style.mask = m_mask;
  style.badge = m_badge;
  style.safetyMargins = m_options.safetyMargins;
  m_movie = startGifAnimation(bytes, m_size, style, m_cancelled, this,
                              [this](const QImage &frame) { animatedFrame(frame); });
  if (!m_movie)
    decodeStatic(bytes);
}

void ImageStream::animatedFrame(const QImage &frame) {
  // Animated frames go to the image cache only: a new stream starts its own animation from the bytes.
  if (m_options.cache) {
    // Each frame replaces the one before under the same key, so cachedImageFor gives the latest
    // frame played.
    imageCache().insert(m_plainKey, new QImage(frame), 1);
    if (m_initialPlainKey != m_plainKey && cachesUnderInitialKeys())
      imageCache().insert(m_initialPlainKey, new QImage(frame), 1);
  }
  emit frameReady(frame);
}

void ImageStream::deliverFrame(QImage image) {
  if (image.isNull())
    return handleFailure();
  // The badge comes before the margins so that it shrinks with the content: at 100 by 100 about 7
  // pixels are left free on each side. Both come before caching, so a hit in start() can be shown
  // as it is.
  if (m_badge)
    ImageRendering::drawBadge(image, *m_badge);
  if (m_options.safetyMargins)
    ImageRendering::applySafetyMargins(image);
  if (m_options.cache) {
    insertFrame(m_sizedKey, image);
    // After a fallback the frame is stored under two references. If A fails and B is shown, a
    // later stream for A finds B's picture at once, unless B follows the theme and A does not.
    const bool initialKeys = cachesUnderInitialKeys();
    if (m_initialSizedKey != m_sizedKey && initialKeys)
      insertFrame(m_initialSizedKey, image);
    imageCache().insert(m_plainKey, new QImage(image), 1);
    if (m_initialPlainKey != m_plainKey && initialKeys)
      imageCache().insert(m_initialPlainKey, new QImage(image), 1);
  }
  emit frameReady(image);
}

void ImageStream::handleFailure() {
  // With a budget of 2 at most three references are tried: the one asked for, its fallback, and
  // that one's fallback or the question mark. The budget also ends the recursion when a kind
  // without a loader fails inside dispatch.
  if (!m_options.fallbackEnabled || m_fallbackBudget <= 0) {
    emit failed();
    return;
  }
  --m_fallbackBudget;
  // The next reference is taken from m_url before applyUrl overwrites it.
  const ImageURL next = m_url.fallback() ? ImageURL::fromUrlString(*m_url.fallback())
                                         : ImageURL(BuiltinIcon::QuestionMarkCircle);
  applyUrl(next.themed());
  if (m_options.cache) {
    if (const QImage *frame = frameCache().object(m_sizedKey)) {
      emit frameReady(*frame);
      return;
    }
  }
  dispatch();
}

namespace ImageRendering {

QFuture<QImage> renderImage(const ImageURL &url, QSize size, bool safetyMargins) {
  // QPromise can be moved but not copied, while the lambdas below are copied into connections; the
  // shared pointer lets them settle one promise. If the last copy goes unsettled, QPromise cancels
  // the future, so a waiter is not left hanging.
  auto promise = std::make_shared<QPromise<QImage>>();
  promise->start();
  QFuture<QImage> future = promise->future();
  // Streams belong to the GUI thread, so the work is posted to the application object's thread.
  // Being queued, it starts after this function has returned, even when called on the GUI thread.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [promise, url, size, safetyMargins] {
        auto *stream = new ImageStream(url, size, {safetyMargins, true, true});
        auto settle = [promise, stream](const QImage &image) {
          // An animation can emit more frames before the deferred deletion takes effect; the first
          // one settles the promise and the rest are ignored.
          if (!promise->future().isFinished()) {
            promise->addResult(image);
            promise->finish();
          }
          stream->deleteLater();
        };
        // Connected before start(), which emits a cached frame during the call. Settling can
        // therefore happen inside start(), so the stream is deleted later and not on the spot.
        QObject::connect(stream, &ImageStream::frameReady, stream, settle);
        QObject::connect(stream, &ImageStream::failed, stream, [settle] { settle(QImage()); });
        stream->start();
      },
      Qt::QueuedConnection);
  return future;
}

QFuture<QImage> renderFavicon(const QString &domain, QSize size, const QColor &fill, const QColor &background,
                              ZephPainter::ImageMaskType mask) {
  auto promise = std::make_shared<QPromise<QImage>>();
  promise->start();
  QFuture<QImage> future = promise->future();
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [promise, domain, size, fill, background, mask] {
        FaviconService *service = FaviconService::instance();
        if (!service) {
          promise->addResult(QImage());
          promise->finish();
          return;
        }
        service->makeRequest(domain)
            .then(imagePool(),
                  [promise, size, fill, background, mask](const FaviconService::Result &result) {
                    try {
                      QImage image;
                      if (result) {
                        // The alpha is tested here too, since a caller other than the stream may
                        // pass a transparent background. The scaling goes both ways and keeps
                        // proportions: for a 16 by 16 target, a 64 by 32 favicon becomes 16 by 8.
                        const QSize target =
                            background.isValid() && background.alpha() > 0 ? glyphSize(size) : size;
                        // Without a usable size the favicon keeps its own.
                        image = target.isEmpty()
                                    ? *result
                                    : result->scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
                        applyIconStyle(image, fill, background, size, mask);
                      }
                      promise->addResult(image);
                    } catch (...) {
                      // Passed on to whoever holds the future. The stream's watch() sees a future
                      // without a result and treats it as nothing loaded.
                      promise->setException(std::current_exception());
                    }
                    promise->finish();
                  })
            .onCanceled([promise] {
              // The service went away before answering.
              promise->addResult(QImage());
              promise->finish();
            });
      },
      Qt::QueuedConnection);
  return future;
}

} // namespace ImageRendering
