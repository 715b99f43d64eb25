/*
 * When a text document's layout reaches an image object, it asks the handler here for a size, and
 * the same call registers the picture to be drawn as a resource of that document. Math is tried
 * first, then an image loaded by the document or remembered in the cache shared through the
 * engine. A newly learned natural size goes into that cache, which announces it later from the
 * event loop. Changes of document, mode or pixel ratio mark the whole text dirty, so that the
 * layout asks for the sizes again.
 */
#include "server/markdown/document_images.h"

#include <QAbstractTextDocumentLayout>
#include <QQmlEngine>
#include <QQuickTextDocument>
#include <QTextDocument>
#include <QTextFormat>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr qsizetype kImageCacheMaxCost = 65536;  // about KiB
constexpr qsizetype kSizeCacheMaxCost = 2097152; // URL cost
constexpr double kUnknownSide = 16.0;

// The flat 64 bounds the number of entries however short the URLs are: at most 2097152 / 64 =
// 32768 sizes.
qsizetype urlCost(const QUrl &url) { return url.toEncoded(QUrl::FullyEncoded).size() + 64; }

} // namespace

DocumentImageCache::DocumentImageCache(QObject *parent)
    : QObject(parent), m_images(kImageCacheMaxCost), m_sizes(kSizeCacheMaxCost) {}

DocumentImageCache *DocumentImageCache::forEngine(QObject *engine) {
  if (!engine)
    return nullptr;
  if (auto *existing = engine->findChild<DocumentImageCache *>(QString(), Qt::FindDirectChildrenOnly))
    return existing;
  return new DocumentImageCache(engine);
}

std::optional<QImage> DocumentImageCache::cachedImage(const QUrl &url) {
  // The returned copy shares its pixels with the entry and stays valid if the entry is evicted
  // later.
  if (const QImage *image = m_images.object(url))
    return *image;
  return std::nullopt;
}

std::optional<QSize> DocumentImageCache::cachedSize(const QUrl &url) {
  if (const QSize *size = m_sizes.object(url))
    return *size;
  return std::nullopt;
}

void DocumentImageCache::store(const QUrl &url, const QImage &image) {
  if (image.isNull())
    return;
  const qsizetype cost = urlCost(url);
  const QImage *held = m_images.object(url);
  // An equal cacheKey means the same pixels, so a relayout does not insert them again. A 1024 x
  // 1024 image of 4 bytes a pixel costs about 4096; a tiny one would round down to 0 and escape
  // the limit, hence the minimum of 1. An image dearer than the whole cache is dropped by QCache,
  // yet its size is still recorded below.
  if (!held || held->cacheKey() != image.cacheKey())
    m_images.insert(url, new QImage(image), std::max<qsizetype>(1, (image.sizeInBytes() + cost) / 1024));
  const QSize *known = m_sizes.object(url);
  // An unchanged size stays silent; otherwise measuring again in answer to the signal could store
  // and signal without end.
  if (known && *known == image.size())
    return;
  m_sizes.insert(url, new QSize(image.size()), cost);
  if (m_notificationPending)
    return;
  m_notificationPending = true;
  // The signal waits for the event loop because store is called from within a layout; further
  // sizes stored until then share the one emission.
  QTimer::singleShot(0, this, [this] {
    // Cleared before emitting, so that a size stored by a receiver schedules another emission.
    m_notificationPending = false;
    emit sizesChanged();
  });
}

DocumentTextImages::DocumentTextImages(QObject *parent) : QObject(parent) {}

DocumentTextImages::~DocumentTextImages() {
  // The pointer is already null when the document is being destroyed and deletes this object as
  // its child.
  if (m_attached && m_attached->documentLayout())
    m_attached->documentLayout()->unregisterHandler(QTextFormat::ImageObject, this);
}

DocumentTextImages *DocumentTextImages::installMeasuringImages(QTextDocument *document, DocumentImageCache *cache) {
  auto *images = new DocumentTextImages(document);
  // Mode and cache are set before attach, which marks the text dirty and may bring calls to
  // intrinsicSize at once.
  images->m_measuring = true;
  images->m_cache = cache;
  images->attach(document);
  return images;
}

void DocumentTextImages::setDocument(QQuickTextDocument *document) {
  if (m_document == document)
    return;
  disconnect(m_textDocumentConnection);
  m_document = document;
  m_cache = DocumentImageCache::forEngine(qmlEngine(this));
  // The QML wrapper can switch to another text document, and the handler has to move along with
  // it.
  if (document)
    m_textDocumentConnection = connect(document, &QQuickTextDocument::textDocumentChanged, this,
                                       [this] { attach(m_document ? m_document->textDocument() : nullptr); });
  attach(document ? document->textDocument() : nullptr);
  emit documentChanged();
}

void DocumentTextImages::attach(QTextDocument *document) {
  if (m_attached == document)
    return;
  if (m_attached) {
    disconnect(m_attached, nullptr, this, nullptr);
    if (m_attached->documentLayout())
      m_attached->documentLayout()->unregisterHandler(QTextFormat::ImageObject, this);
  }
  m_mathHandles.clear();
  m_attached = document;
  if (!document)
    return;
  // The next layout takes the handles again for the math the text still shows.
  connect(document, &QTextDocument::contentsChanged, this, [this] { m_mathHandles.clear(); });
  document->documentLayout()->registerHandler(QTextFormat::ImageObject, this);
  markAllDirty();
}

void DocumentTextImages::markAllDirty() {
  if (m_attached)
    m_attached->markContentsDirty(0, m_attached->characterCount());
}

void DocumentTextImages::setMeasuring(bool measuring) {
  if (m_measuring == measuring)
    return;
  m_measuring = measuring;
  if (m_attached) {
    if (!measuring) {
      // Forget the placeholders registered while measuring, so the real images are asked for.
      const QList<QTextFormat> formats = m_attached->allFormats();
      // Resources are keyed by URL, so names are resolved against the base URL exactly as in
      // intrinsicSize.
      for (const QTextFormat &format : formats)
        if (format.isImageFormat())
          m_attached->addResource(QTextDocument::ImageResource,
                                  m_attached->baseUrl().resolved(QUrl(format.toImageFormat().name())), QVariant());
    }
    markAllDirty();
  }
  emit measuringChanged();
}

// The ratio affects the raster of math, not its size in the layout; the relayout makes
// intrinsicSize rasterize again.
void DocumentTextImages::setDevicePixelRatio(qreal ratio) {
  if (qFuzzyCompare(m_devicePixelRatio, ratio))
    return;
  m_devicePixelRatio = ratio;
  markAllDirty();
  emit devicePixelRatioChanged();
}

QSizeF DocumentTextImages::intrinsicSize(QTextDocument *doc, int, const QTextFormat &format) {
  const QTextImageFormat image = format.toImageFormat();
  const QUrl url = doc->baseUrl().resolved(QUrl(image.name()));
  const QFont font = image.font().resolve(doc->defaultFont());
  // A font set in points has no pixel size and is converted at 96 dpi: 12 pt gives 16 px.
  const double pixelSize = font.pixelSize() > 0 ? double(font.pixelSize()) : font.pointSizeF() * 96.0 / 72.0;

  if (const std::optional<QSizeF> mathSize = math::imageSize(url, pixelSize)) {
    if (!m_mathHandles.contains(url))
      if (std::shared_ptr<const math::Resource> resource = math::findResource(url))
        m_mathHandles.insert(url, std::move(resource));
    doc->addResource(QTextDocument::ImageResource, url, math::rasterize(url, *mathSize, m_devicePixelRatio));
    return *mathSize;
  }

  std::optional<QSize> natural = m_cache ? m_cache->cachedSize(url) : std::nullopt;
  if (m_measuring) {
    // Nothing is loaded or drawn for a measured image.
    doc->addResource(QTextDocument::ImageResource, url, QImage());
  } else {
    // Registering the shared image first lets the resource call below find it without loading the
    // file again.
    if (m_cache)
      if (std::optional<QImage> cached = m_cache->cachedImage(url))
        doc->addResource(QTextDocument::ImageResource, url, *cached);
    const QVariant resource = doc->resource(QTextDocument::ImageResource, url);
    // A document holds a loaded file as a pixmap; the variant converts it.
    const QImage loaded = resource.value<QImage>();
    if (!loaded.isNull()) {
      natural = loaded.size();
      if (m_cache)
        m_cache->store(url, loaded);
    }
  }

  double maxWidth = std::numeric_limits<double>::infinity();
  // A percentage refers to the page width inside both margins: 50% of an 800 wide page with margin
  // 4 gives 396.
  if (image.hasProperty(QTextFormat::ImageMaxWidth)) {
    const QTextLength length = image.lengthProperty(QTextFormat::ImageMaxWidth);
    if (length.type() == QTextLength::FixedLength)
      maxWidth = length.rawValue();
    else if (length.type() == QTextLength::PercentageLength)
      maxWidth = length.rawValue() / 100.0 * (doc->pageSize().width() - 2 * doc->documentMargin());
  }
  const bool hasWidth = image.width() > 0;
  const bool hasHeight = image.height() > 0;
  double width = hasWidth ? std::min(image.width(), maxWidth) : kUnknownSide;
  double height = hasHeight ? image.height() : kUnknownSide;
  // An empty size would make the aspect zero or divide by zero.
  if (natural && !natural->isEmpty()) {
    const double aspect = double(natural->width()) / double(natural->height());
    // Width comes first because height follows from the limited width: 1600 x 900 with a maximum
    // of 800 becomes 800 x 450. With just a height of 90 given, the width is 160.
    if (!hasWidth)
      width = std::min(hasHeight ? std::round(aspect * height) : double(natural->width()), maxWidth);
    if (!hasHeight)
      height = std::round(width / aspect);
  }
  return {width, height};
}

void DocumentTextImages::drawObject(QPainter *, const QRectF &, QTextDocument *, int, const QTextFormat &) {}
