// Formula rendering and the display side of math images. A formula is laid out by MathJax once
// per cache key (colour, mode, LaTeX) into an SVG of our own canvas geometry; every size and
// device pixel ratio afterwards only rasterises that SVG.
//
// Three mutexes guard the process-wide state: the registry (URL to live resource), the SVG cache
// and the raster cache. None is held while MathJax runs or while SVG is painted. The only nesting
// is SVG cache, then registry: dropping an SVG-cache entry may end a resource, whose destructor
// takes the registry mutex. So a resource is never released while the registry mutex is held.
#include "server/markdown/markdown_math.h"
#include "server/markdown/mathjax_engine.h"

#include <QBuffer>
#include <QCache>
#include <QCryptographicHash>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgGenerator>
#include <QSvgRenderer>

#include <cmath>

namespace math {

namespace {

constexpr qsizetype kMaxLatexLength = 8192;
constexpr double kMaxExtent = 16777216.0;
constexpr qint64 kMaxPixels = 16777216;
constexpr qsizetype kSvgCacheMaxCost = 16777216;
constexpr qsizetype kRasterCacheMaxCost = 32768; // KiB
// Formulas are laid out at 24 points on a 96-dpi surface: 32 pixels per em.
constexpr double kPixelsPerEm = 32.0;
constexpr double kEmsPerPixel = 0.03125;
// The strike-out line is TeX's math axis, a quarter em above the baseline.
constexpr double kMathAxisEm = 0.25;
// Math is drawn 1.2 times as large as the text around it.
constexpr double kMathScale = 1.2;
const QString kScheme = QStringLiteral("orvanta-math");

struct RasterKey {
  QString url;
  QSizeF size;
  double ratio = 1.0;
  // Sizes compare as Qt compares them (fuzzy), ratios exactly.
  bool operator==(const RasterKey &other) const {
    return url == other.url && size == other.size && ratio == other.ratio;
  }
};

size_t qHash(const RasterKey &key, size_t seed = 0) {
  return qHashMulti(seed, key.url, key.size.width(), key.size.height(), key.ratio);
}

using ResourcePtr = std::shared_ptr<const Resource>;

struct Registry {
  QMutex mutex;
  QHash<QUrl, std::weak_ptr<const Resource>> resources;
};
struct SvgCache {
  QMutex mutex;
  QCache<QString, ResourcePtr> cache{kSvgCacheMaxCost};
};
struct RasterCache {
  QMutex mutex;
  QCache<RasterKey, QImage> cache{kRasterCacheMaxCost};
};

// Function-local statics, so that they exist before the first formula of any static user and
// the registry outlives the caches (their entries' destructors reach it).
Registry &registry() {
  static Registry instance;
  return instance;
}
SvgCache &svgCache() {
  registry();
  static SvgCache instance;
  return instance;
}
RasterCache &rasterCache() {
  static RasterCache instance;
  return instance;
}

QString cacheKey(const QString &latex, bool display, const QColor &color) {
  return color.name(QColor::HexArgb) + (display ? u'D' : u'I') + latex;
}

struct Metrics {
  double width = 0;   // w, pixels
  double ascent = 0;  // a
  double descent = 0; // d
  double strikeOut = 0; // s, above the baseline
};

// MathJax's viewBox: x, -ascent, width, ascent + descent, in 1/1000 em.
std::optional<Metrics> measure(const QByteArray &svg) {
  static const QRegularExpression viewBox(
      QStringLiteral(R"(viewBox="\s*([-0-9.eE+]+)[\s,]+([-0-9.eE+]+)[\s,]+([-0-9.eE+]+)[\s,]+([-0-9.eE+]+)\s*")"));
  const qsizetype end = svg.indexOf('>');
  const QRegularExpressionMatch match = viewBox.match(QString::fromUtf8(svg.left(end < 0 ? svg.size() : end)));
  if (!match.hasMatch())
    return std::nullopt;
  bool ok[3] = {};
  const double minY = match.captured(2).toDouble(&ok[0]);
  const double width = match.captured(3).toDouble(&ok[1]);
  const double height = match.captured(4).toDouble(&ok[2]);
  if (!ok[0] || !ok[1] || !ok[2])
    return std::nullopt;
  const double scale = kPixelsPerEm / 1000.0;
  return Metrics{width * scale, -minY * scale, (height + minY) * scale, kMathAxisEm * kPixelsPerEm};
}

std::optional<std::pair<QSize, double>> canvasFor(const Metrics &m, bool display) {
  const auto finite = [](double v) { return std::isfinite(v); };
  if (!finite(m.width) || !finite(m.ascent) || !finite(m.descent) || !finite(m.strikeOut) || m.width <= 0 ||
      m.width > kMaxExtent || m.ascent < 0 || m.descent < 0 || m.ascent + m.descent > kMaxExtent)
    return std::nullopt;
  const double width = std::ceil(m.width + 2);
  double height = 0;
  double baseline = 0;
  if (display) {
    height = std::ceil(m.ascent + m.descent + 2);
    baseline = m.ascent + 1;
  } else {
    // Half heights around the strike-out line: it lands exactly in the canvas's middle.
    const double half = std::max(m.descent + m.strikeOut, m.ascent - m.strikeOut) + 1;
    height = std::ceil(2 * half);
    baseline = half + m.strikeOut;
  }
  if (width * height > double(kMaxPixels))
    return std::nullopt;
  return std::pair{QSize(int(width), int(height)), baseline};
}

QByteArray paintSvg(const QByteArray &mathJaxSvg, const Metrics &m, QSize canvas, double baseline) {
  QSvgRenderer formula(mathJaxSvg);
  if (!formula.isValid())
    return {};
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QSvgGenerator generator;
  generator.setOutputDevice(&buffer);
  generator.setResolution(96);
  generator.setSize(canvas);
  generator.setViewBox(QRect(QPoint(0, 0), canvas));
  QPainter painter;
  if (!painter.begin(&generator))
    return {};
  formula.render(&painter, QRectF(1, baseline - m.ascent, m.width, m.ascent + m.descent));
  painter.end();
  return buffer.data();
}

ResourcePtr registerResource(ResourcePtr made) {
  ResourcePtr result;
  {
    QMutexLocker lock(&registry().mutex);
    std::weak_ptr<const Resource> &entry = registry().resources[QUrl(made->url)];
    result = entry.lock();
    if (!result) {
      entry = made;
      result = made;
    }
  }
  // A loser of the race ends here, after the registry mutex is let go.
  return result;
}

} // namespace

Resource::~Resource() {
  QMutexLocker lock(&registry().mutex);
  const auto it = registry().resources.constFind(QUrl(url));
  if (it != registry().resources.cend() && it->expired())
    registry().resources.erase(it);
}

QString toHtml(const QString &latex, const QString &source, bool display, const QString &colorName,
               ResourceList &resources) {
  ResourcePtr resource = render(latex, display, QColor(colorName));
  if (!resource)
    return source.toHtmlEscaped();
  const QString image = QStringLiteral("<img src=\"%1\" alt=\"%2\" align=\"middle\"/>")
                            .arg(resource->url, source.toHtmlEscaped());
  resources.push_back(std::move(resource));
  return display ? QStringLiteral("<p align=\"center\">%1</p>").arg(image) : image;
}

ResourcePtr render(const QString &latex, bool display, const QColor &color) {
  if (latex.size() > kMaxLatexLength)
    return nullptr;
  const QString key = cacheKey(latex, display, color);
  {
    QMutexLocker lock(&svgCache().mutex);
    if (ResourcePtr *hit = svgCache().cache.object(key))
      return *hit;
  }
  const QString url =
      QStringLiteral("orvanta-math:/%1")
          .arg(QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex()));
  if (ResourcePtr alive = findResource(QUrl(url)))
    return alive;

  const std::expected<QByteArray, QString> laidOut = MathJaxEngine::instance().texToSvg(latex, display);
  if (!laidOut)
    return nullptr;
  const std::optional<Metrics> metrics = measure(*laidOut);
  if (!metrics)
    return nullptr;
  const auto canvas = canvasFor(*metrics, display);
  if (!canvas)
    return nullptr;
  QByteArray coloured = *laidOut;
  coloured.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
  if (color.alpha() != 255)
    coloured.replace("<svg ", QStringLiteral("<svg opacity=\"%1\" ").arg(color.alphaF()).toLatin1());
  QByteArray svg = paintSvg(coloured, *metrics, canvas->first, canvas->second);
  if (svg.isEmpty())
    return nullptr;

  ResourcePtr made(new Resource{url, QSizeF(canvas->first) * kEmsPerPixel, std::move(svg)});
  ResourcePtr result = registerResource(std::move(made));
  const qsizetype cost = 2 * (result->url.size() + key.size()) + result->svg.size();
  {
    QMutexLocker lock(&svgCache().mutex);
    svgCache().cache.insert(key, new ResourcePtr(result), cost);
  }
  return result;
}

ResourcePtr findResource(const QUrl &url) {
  QMutexLocker lock(&registry().mutex);
  const auto it = registry().resources.constFind(url);
  return it == registry().resources.cend() ? nullptr : it->lock();
}

std::optional<QSizeF> imageSize(const QUrl &url, double fontPixelSize) {
  if (url.scheme() != kScheme)
    return std::nullopt;
  const ResourcePtr resource = findResource(url);
  if (!resource)
    return std::nullopt;
  const QSizeF size(kMathScale * fontPixelSize * resource->size.width(),
                    kMathScale * fontPixelSize * resource->size.height());
  const auto bad = [](double side) { return !std::isfinite(side) || side <= 0 || side > kMaxExtent; };
  if (bad(size.width()) || bad(size.height()))
    return std::nullopt;
  return size;
}

QImage rasterize(const QUrl &url, const QSizeF &size, double devicePixelRatio) {
  RasterKey key{url.toString(), size, devicePixelRatio};
  {
    QMutexLocker lock(&rasterCache().mutex);
    if (QImage *hit = rasterCache().cache.object(key))
      return *hit;
  }
  const QSize pixels = (size * devicePixelRatio).toSize();
  if (pixels.isEmpty() || qint64(pixels.width()) * pixels.height() > kMaxPixels)
    return {};
  const ResourcePtr resource = findResource(url);
  if (!resource)
    return {};
  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(devicePixelRatio);
  image.fill(Qt::transparent);
  {
    QSvgRenderer renderer(resource->svg);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), size));
  }
  const qsizetype cost = (2 * key.url.size() + 32 + image.sizeInBytes()) / 1024 + 1;
  QMutexLocker lock(&rasterCache().mutex);
  rasterCache().cache.insert(std::move(key), new QImage(image), cost);
  return image;
}

CacheState cacheState() {
  CacheState state;
  {
    QMutexLocker lock(&svgCache().mutex);
    state.svgEntries = int(svgCache().cache.count());
    state.svgCost = svgCache().cache.totalCost();
  }
  QMutexLocker lock(&rasterCache().mutex);
  state.rasterEntries = int(rasterCache().cache.count());
  state.rasterCost = rasterCache().cache.totalCost();
  return state;
}

void setCacheLimitsForTesting(qsizetype svgMaxCost, qsizetype rasterMaxCost) {
  {
    QMutexLocker lock(&svgCache().mutex);
    svgCache().cache.setMaxCost(svgMaxCost > 0 ? svgMaxCost : kSvgCacheMaxCost);
  }
  QMutexLocker lock(&rasterCache().mutex);
  rasterCache().cache.setMaxCost(rasterMaxCost > 0 ? rasterMaxCost : kRasterCacheMaxCost);
}

void clearCachesForTesting() {
  {
    QMutexLocker lock(&svgCache().mutex);
    svgCache().cache.clear();
  }
  QMutexLocker lock(&rasterCache().mutex);
  rasterCache().cache.clear();
}

} // namespace math
