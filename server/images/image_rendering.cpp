/*
 * Produces icon pictures from SVG resources, encoded bytes, text, the icon theme and the platform
 * shell, then tints, plates, clips or badges them. The loaders return a QImage, often null when
 * nothing was found, and the styling functions change an image in place by painting onto a fresh
 * canvas and moving it back. Theme lookups run on the GUI thread alone: a worker reads a locked
 * cache and, on a miss, queues a lookup and goes on without the icon. The font service and the
 * shell icon source are process-wide atomics that must be set before text or shell icons can
 * appear.
 */
#include "server/images/image_rendering.h"

#include "server/themes/font_service.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QIcon>
#include <QImageReader>
#include <QLinearGradient>
#include <QLoggingCategory>
#include <QMimeDatabase>
#include <QMutex>
#include <QPainter>
#include <QPromise>
#include <QSet>
#include <QRawFont>
#include <QSvgRenderer>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>

Q_LOGGING_CATEGORY(lcImageRendering, "orvanta.images.rendering")

namespace ImageRendering {
namespace {

constexpr auto kCanvasFormat = QImage::Format_ARGB32_Premultiplied;

// A bare cast cuts toward zero, hence the half added on the number's own side: 2.5 gives 3 and
// -2.5 gives -3.
int roundHalfAway(double x) { return x >= 0 ? static_cast<int>(x + 0.5) : static_cast<int>(x - 0.5); }

int shortSide(QSize size) { return std::min(size.width(), size.height()); }

// A new QImage has uninitialised pixels, so the fill is required before anything is blended onto
// it. An empty size gives a null image.
QImage transparentCanvas(QSize size) {
  QImage canvas(size, kCanvasFormat);
  canvas.fill(Qt::transparent);
  return canvas;
}

void setSmoothHints(QPainter &painter) {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
}

bool isGuiThread() {
  const auto *app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

// Cuts the image to a shape drawn white over its whole rectangle.
template <typename DrawShape> void clipToShape(QImage &image, DrawShape drawShape) {
  QImage canvas = transparentCanvas(image.size());
  QPainter painter(&canvas);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::white);
  drawShape(painter, QRectF(canvas.rect()));
  // SourceIn keeps the image only where the white shape is opaque, scaled by the shape's alpha.
  // Corners vanish and the anti-aliased rim stays soft.
  painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
  painter.drawImage(0, 0, image);
  // The painter must let go of the canvas before the canvas is moved from.
  painter.end();
  image = std::move(canvas);
}

// The start-up's, read by workers too.
std::atomic<FontService *> glyphFonts{nullptr};

// The acquire pairs with the release in scopedFontService, so a worker that sees the pointer also
// sees the object it points to as it was when set.
FontService *fontService() { return glyphFonts.load(std::memory_order_acquire); }

// Runs from 1 for equal luminance to 21 for black against white, (1 + 0.05) / (0 + 0.05). The
// order of the arguments does not matter.
double contrastRatio(const QColor &a, const QColor &b) {
  const double la = relativeLuminance(a);
  const double lb = relativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Theme icons found by GUI-thread lookups, for workers: a worker never waits for the GUI thread,
// which may itself be waiting on the image pool (and is gone at teardown).
struct ThemeIconKey {
  QString name;
  QSize size;
  // Part of the key because the lookup divides the pixel size by it, so equal pixel sizes at two
  // ratios ask the theme for different logical sizes.
  qreal ratio;
  bool operator==(const ThemeIconKey &) const = default;
};

size_t qHash(const ThemeIconKey &key, size_t seed = 0) {
  return qHashMulti(seed, key.name, key.size.width(), key.size.height(), key.ratio);
}

// Filled on the GUI thread and read by workers, with one mutex over all four containers. A stored
// null image is a real answer, "the theme has no such icon", and find returns it as a hit; nullopt
// means the answer is not here.
class ThemeIconCache {
public:
  static ThemeIconCache &instance() {
    static ThemeIconCache cache;
    return cache;
  }

  std::optional<QImage> find(const ThemeIconKey &key) {
    QMutexLocker lock(&m_mutex);
    auto it = m_images.constFind(key);
    if (it == m_images.cend())
      return std::nullopt;
    return *it;
  }

  void insert(const ThemeIconKey &key, const QImage &image) {
    QMutexLocker lock(&m_mutex);
    // A full cache is emptied whole instead of evicting single entries. Workers can ask for the
    // lost icons again because their pending marks went when they were inserted.
    if (m_images.size() >= kMaxEntries)
      m_images.clear();
    m_images.insert(key, image);
    // Without this, a key dropped from the cache later would count as requested forever and
    // workers would never get its icon.
    m_pending.remove(key);
  }

  // Pending lookups may ask again: a lookup that was queued runs with the icon theme of its time.
  void clear() {
    QMutexLocker lock(&m_mutex);
    m_images.clear();
    m_pending.clear();
    m_presence.clear();
    m_presencePending.clear();
  }

  // Whether the icon theme has an icon of a name, as a GUI-thread lookup found.
  std::optional<bool> findPresence(const QString &name) {
    QMutexLocker lock(&m_mutex);
    auto it = m_presence.constFind(name);
    if (it == m_presence.cend())
      return std::nullopt;
    return *it;
  }

  void insertPresence(const QString &name, bool present) {
    QMutexLocker lock(&m_mutex);
    if (m_presence.size() >= kMaxEntries)
      m_presence.clear();
    m_presence.insert(name, present);
    m_presencePending.remove(name);
  }

  // The same ask-once rule as markPending, kept for presence questions: only the caller that gets
  // true should queue a lookup.
  bool markPresencePending(const QString &name) {
    QMutexLocker lock(&m_mutex);
    if (m_presencePending.contains(name))
      return false;
    m_presencePending.insert(name);
    return true;
  }

  // True for the first caller asking for a key not yet requested.
  bool markPending(const ThemeIconKey &key) {
    QMutexLocker lock(&m_mutex);
    if (m_pending.contains(key))
      return false;
    m_pending.insert(key);
    return true;
  }

private:
  // Limits the images and the presence answers separately.
  static constexpr qsizetype kMaxEntries = 1024;
  QMutex m_mutex;
  QHash<ThemeIconKey, QImage> m_images;
  QSet<ThemeIconKey> m_pending;
  QHash<QString, bool> m_presence;
  QSet<QString> m_presencePending;
};

qreal applicationRatio() { return qGuiApp ? qGuiApp->devicePixelRatio() : 1.0; }

// GUI thread only.
QImage lookUpThemeIcon(const QString &name, QSize size, qreal ratio) {
  const QIcon icon = QIcon::fromTheme(name);
  QImage image;
  if (!icon.isNull()) {
    // The size is in device pixels while QIcon takes logical ones. Rounding up avoids asking for
    // too little: 50 pixels at ratio 1.5 is 33.3, so 34 is requested.
    const QSize logical(static_cast<int>(std::ceil(size.width() / ratio)),
                        static_cast<int>(std::ceil(size.height() / ratio)));
    image = icon.pixmap(logical, ratio, QIcon::Normal, QIcon::Off).toImage();
  }
  // Stored even when null, so that workers stop asking for an icon the theme lacks.
  ThemeIconCache::instance().insert({name, size, ratio}, image);
  return image;
}

// GUI thread only.
bool lookUpThemeIconPresence(const QString &name) {
  const bool present = !QIcon::fromTheme(name).isNull();
  ThemeIconCache::instance().insertPresence(name, present);
  return present;
}

} // namespace

// The box left for a glyph on a plate, with 19% of the short side free at each edge. For 64x64
// that is 12.16, rounded to 12, leaving 40x40. Tiny sizes still keep one pixel.
QSize glyphSize(QSize size) {
  const int inset = 2 * roundHalfAway(0.19 * shortSide(size));
  return {std::max(size.width() - inset, 1), std::max(size.height() - inset, 1)};
}

QImage renderBuiltinIcon(const QString &name, QSize size) {
  QSvgRenderer renderer(QStringLiteral(":icons/%1.svg").arg(name));
  if (!renderer.isValid())
    return {};
  // The largest size of the icon's own proportion that fits the box: a canvas of the whole box
  // would give a wide box's picture the box's proportion, and whoever keeps the picture's aspect
  // would draw the icon squashed into a band.
  QSize drawn = size;
  const QSize natural = renderer.defaultSize();
  // Very long or thin icons could scale to a side of zero, hence the minimum of one pixel.
  if (natural.isValid() && !natural.isEmpty() && size.isValid() && !size.isEmpty())
    drawn = natural.scaled(size, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
  // Two clear pixels surround the drawing, so the result can exceed the requested box: a 24x24
  // icon in a 64x32 box is drawn at 32x32 inside a 36x36 image.
  QImage image = transparentCanvas(drawn + QSize(4, 4));
  QPainter painter(&image);
  setSmoothHints(painter);
  renderer.setAspectRatioMode(Qt::KeepAspectRatio);
  renderer.render(&painter, QRectF(2, 2, drawn.width(), drawn.height()));
  return image;
}

// Shrinks to fit the box but never enlarges; an invalid size keeps the picture's own. Returns null
// when the format is not recognised or reading fails.
QImage readImage(QIODevice *device, QSize size) {
  QImageReader reader(device);
  reader.setAutoTransform(true);
  if (!reader.canRead())
    return {};
  // Known from the header before decoding, so a large picture can be decoded straight to the small
  // size where the format supports it.
  const QSize reported = reader.size();
  if (size.isValid() && reported.isValid() &&
      (reported.width() > size.width() || reported.height() > size.height()))
    reader.setScaledSize(reported.scaled(size, Qt::KeepAspectRatio));
  QImage image = reader.read();
  // Catches formats that report no size, and rotated photos, whose scaled size applies before the
  // rotation. A 4000x3000 photo in a 200x100 box is read at 133x100, turns into 100x133, and is
  // brought to 75x100 here.
  if (!image.isNull() && size.isValid() && (image.width() > size.width() || image.height() > size.height()))
    image = image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return image;
}

QImage decodeImageData(const QByteArray &bytes, QSize size) {
  QBuffer buffer;
  buffer.setData(bytes);
  if (!buffer.open(QIODevice::ReadOnly))
    return {};
  return readImage(&buffer, size);
}

QImage decodeImageBytes(const QByteArray &bytes, QSize size, const QColor &fill, const QColor &background,
                        ZephPainter::ImageMaskType mask) {
  const bool hasBackground = background.isValid() && background.alpha() > 0;
  // With a plate the picture is decoded only as large as the glyph area, since applyIconStyle
  // later centres it on a plate of the full size without scaling it.
  const QSize target = hasBackground ? glyphSize(size) : size;
  const QByteArray trimmed = bytes.trimmed();
  QImage image;
  // Trimming serves this test alone, letting leading white space pass; the renderer still gets the
  // original bytes.
  if (trimmed.startsWith("<?xml") || trimmed.startsWith("<svg")) {
    QSvgRenderer renderer(bytes);
    if (renderer.isValid()) {
      const QSize defaultSize = renderer.defaultSize();
      // Unlike bitmaps, vector pictures also grow to the box: a 16x16 default size in a 100x60
      // target is drawn at 60x60. An empty target keeps the default size.
      const QSize imageSize = target.isEmpty() ? defaultSize : defaultSize.scaled(target, Qt::KeepAspectRatio);
      if (!imageSize.isEmpty()) {
        image = transparentCanvas(imageSize);
        QPainter painter(&image);
        setSmoothHints(painter);
        renderer.setAspectRatioMode(Qt::KeepAspectRatio);
        renderer.render(&painter, QRectF(image.rect()));
      }
    }
  } else {
    image = decodeImageData(bytes, target);
  }
  // A picture that failed to decode is still null here, and applyIconStyle leaves it so.
  applyIconStyle(image, fill, background, size, mask);
  return image;
}

QImage drawCenteredText(const QString &text, QSize size, QFont font, bool allowFontMerging) {
  QImage image = transparentCanvas(size);
  if (image.isNull())
    return image;
  // Without merging, Qt does not borrow missing glyphs from other fonts, so the text keeps the
  // look of the given font.
  font.setStyleStrategy(allowFontMerging ? QFont::PreferDefault : QFont::NoFontMerging);
  // The height alone sets the font size, 32 pixels for a 40 pixel image. setPixelSize does not
  // accept zero, hence the minimum.
  font.setPixelSize(std::max(static_cast<int>(0.8 * size.height()), 1));
  QPainter painter(&image);
  setSmoothHints(painter);
  painter.setFont(font);
  painter.drawText(QRectF(image.rect()), Qt::AlignCenter, text);
  return image;
}

bool fontSupportsText(const QFont &font, const QString &text) {
  const QRawFont raw = QRawFont::fromFont(font, QFontDatabase::Any);
  if (!raw.isValid())
    return false;
  // Works on whole code points, because most emoji take two UTF-16 units and neither half would be
  // found in a font.
  for (const char32_t cp : text.toUcs4()) {
    // Joiners, variation selectors and tag characters only modify their neighbours. A font may
    // draw the whole sequence without a glyph for them, so they must not count as missing.
    if (cp == 0x200D || cp == 0xFE0E || cp == 0xFE0F || (cp >= 0xE0020 && cp <= 0xE007F))
      continue;
    if (!raw.supportsCharacter(static_cast<uint>(cp)))
      return false;
  }
  return true;
}

// Without a font service the result is a clear image of the full size, not a null one.
QImage renderEmoji(const QString &text, QSize size) {
  auto *fonts = fontService();
  if (!fonts)
    return transparentCanvas(size);
  const QFont emoji = fonts->emojiFont();
  // Other fonts may step in only when the emoji font lacks one of the characters; otherwise
  // merging stays off.
  const bool supported = fontSupportsText(emoji, text);
  return drawCenteredText(text, size, emoji, !supported);
}

QImage renderSymbol(const QString &text, QSize size) {
  auto *fonts = fontService();
  if (!fonts)
    return transparentCanvas(size);
  QFont font;
  font.setFamilies(fonts->symbolFallbackFamilies());
  // Merging is on so that a symbol missing from one family can come from another.
  return drawCenteredText(text, size, font, true);
}

// The input is a font family, optionally followed by the character 0x1F and the sample text;
// without the separator the sample is "Aa". An empty family means the default font.
QImage renderFontPreview(const QString &preview, QSize size) {
  const qsizetype separator = preview.indexOf(QChar(0x1F));
  const QString family = separator < 0 ? preview : preview.left(separator);
  const QString text = separator < 0 ? QStringLiteral("Aa") : preview.mid(separator + 1);

  QImage image = transparentCanvas(size);
  QFont font;
  if (!family.isEmpty())
    font = QFont(family, -1, -1, false);
  // A named family is shown with its own glyphs only; borrowed ones would misrepresent it.
  font.setStyleStrategy(family.isEmpty() ? QFont::PreferDefault : QFont::NoFontMerging);
  font.setPixelSize(std::max(size.height(), 1));

  // Measures the ink itself, not the line height, at a provisional font size; the painter's scale
  // then sets the final size.
  const QRectF bounds = QFontMetricsF(font).tightBoundingRect(text);
  // Text without ink, such as spaces, has empty bounds, which would make the scale below divide by
  // zero.
  if (bounds.isEmpty() || size.isEmpty())
    return image;

  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setFont(font);
  // The tighter side decides, and the ink fills at most 70% of the box. Ink of 140x75 in 100x100
  // allows 0.93 by height but 0.5 by width, so it ends at 70x37.5.
  const double scale = std::min(0.7 * size.height() / bounds.height(), 0.7 * size.width() / bounds.width());
  painter.translate(size.width() / 2.0, size.height() / 2.0);
  painter.scale(scale, scale);
  // The bounds are relative to the baseline origin, so drawing at the negated centre puts the
  // middle of the ink on the image centre set by translate.
  painter.drawText(QPointF(-bounds.center().x(), -bounds.center().y()), text);
  return image;
}

QImage loadThemeIcon(const QString &name, QSize size) {
  if (!qGuiApp)
    return {};
  const qreal ratio = applicationRatio();
  if (isGuiThread())
    return lookUpThemeIcon(name, size, ratio);

  // Must match the key that the queued lookup inserts, or the pending mark would never be cleared.
  const ThemeIconKey key{name, size, ratio};
  auto &cache = ThemeIconCache::instance();
  if (auto cached = cache.find(key))
    return *cached;
  // Ask once; later requests for the same icon find it in the cache.
  if (cache.markPending(key)) {
    // The result reaches the cache, not this caller, which returns null below. A later call picks
    // it up.
    QMetaObject::invokeMethod(
        qGuiApp, [name, size, ratio] { lookUpThemeIcon(name, size, ratio); }, Qt::QueuedConnection);
  }
  qCDebug(lcImageRendering) << "theme icon" << name << "not looked up yet; none for now";
  return {};
}

void clearThemeIconCache() { ThemeIconCache::instance().clear(); }

// On a worker, false can also mean "not known yet": the first question queues the lookup and later
// ones get its answer.
bool hasThemeIcon(const QString &name) {
  if (!qGuiApp || name.isEmpty())
    return false;
  if (isGuiThread())
    return lookUpThemeIconPresence(name);
  auto &cache = ThemeIconCache::instance();
  if (const std::optional<bool> known = cache.findPresence(name))
    return *known;
  if (cache.markPresencePending(name))
    QMetaObject::invokeMethod(qGuiApp, [name] { lookUpThemeIconPresence(name); }, Qt::QueuedConnection);
  return false;
}

QFuture<QImage> loadThemeIconAsync(const QString &name, QSize size) {
  // QPromise cannot be copied, so it is shared between this function and the queued lambda.
  auto promise = std::make_shared<QPromise<QImage>>();
  QFuture<QImage> future = promise->future();
  promise->start();
  if (!qGuiApp) {
    promise->addResult(QImage());
    promise->finish();
    return future;
  }
  // Must run directly here: a queued lookup could not start while a GUI-thread caller blocks on
  // the future.
  if (isGuiThread()) {
    promise->addResult(lookUpThemeIcon(name, size, applicationRatio()));
    promise->finish();
    return future;
  }
  // If the event never runs (the application is gone), dropping the promise cancels the future.
  QMetaObject::invokeMethod(
      qGuiApp,
      [promise, name, size] {
        promise->addResult(lookUpThemeIcon(name, size, applicationRatio()));
        promise->finish();
      },
      Qt::QueuedConnection);
  return future;
}

namespace {
// Loading copies the shared pointer, so a worker in the middle of a call keeps the old source
// alive while another thread replaces it.
std::atomic<std::shared_ptr<const AbstractShellIcons>> shellIcons;
} // namespace

QImage loadShellIcon(const QString &pathOrName, QSize size) {
  const std::shared_ptr<const AbstractShellIcons> icons = shellIcons.load();
  return icons ? icons->loadShellIcon(pathOrName, size) : QImage();
}

QImage loadStockIcon(int id, QSize size) {
  const std::shared_ptr<const AbstractShellIcons> icons = shellIcons.load();
  return icons ? icons->loadStockIcon(id, size) : QImage();
}

void setShellIcons(std::shared_ptr<const AbstractShellIcons> icons) { shellIcons.store(std::move(icons)); }

// The guard puts back the service that was set before, so nested guards must be released in
// reverse order.
core::HookGuard scopedFontService(FontService *fonts) {
  FontService *previous = glyphFonts.exchange(fonts, std::memory_order_acq_rel);
  return core::HookGuard([previous] { glyphFonts.store(previous, std::memory_order_release); });
}

core::HookGuard scopedShellIcons(std::shared_ptr<const AbstractShellIcons> icons) {
  setShellIcons(std::move(icons));
  // Clears the source instead of restoring an earlier one, unlike the font service guard.
  return core::HookGuard([] { setShellIcons(nullptr); });
}

// The first of three steps, kept apart so that the theme icon can be fetched in between by other
// means. The result holds either a shell image or the MIME icon names, not both.
FileIconSource fileIconSource(const QString &path, QSize size, const QColor &fill) {
  FileIconSource source;
  // A valid fill asks for a glyph in that colour, so the shell's own picture is not even tried.
  if (!fill.isValid()) {
    source.shell = loadShellIcon(path, size);
    if (!source.shell.isNull())
      return source;
  }
  // The default matching may read the start of the file as well as its name, so this can touch the
  // disk.
  const QMimeType mimeType = QMimeDatabase().mimeTypeForFile(path);
  source.iconName = mimeType.iconName();
  source.genericIconName = mimeType.genericIconName();
  source.directory = mimeType.name() == QLatin1String("inode/directory");
  return source;
}

QImage themeIconOf(const FileIconSource &source, QSize size) {
  if (!source.shell.isNull())
    return {};
  // On a worker, a first miss makes both names queue a lookup, since the null for the specific
  // icon leads on to the generic one.
  QImage image = loadThemeIcon(source.iconName, size);
  if (image.isNull())
    image = loadThemeIcon(source.genericIconName, size);
  return image;
}

// Picks in order the shell image, the theme icon and a built-in glyph. The first two are
// recoloured by foreground only when monochrome, while a valid fill colours a theme icon whatever
// its colours.
QImage fileIconFrom(const FileIconSource &source, QImage themeIcon, QSize size, const QColor &fill,
                    const QColor &foreground) {
  if (!source.shell.isNull()) {
    QImage shell = source.shell;
    tintMonochrome(shell, foreground);
    return shell;
  }
  if (themeIcon.isNull()) {
    QImage image = renderBuiltinIcon(source.directory ? QStringLiteral("folder") : QStringLiteral("blank-document"), size);
    tintImage(image, fill.isValid() ? fill : foreground);
    return image;
  }
  if (fill.isValid())
    tintImage(themeIcon, fill);
  else
    tintMonochrome(themeIcon, foreground);
  return themeIcon;
}

// On a worker, the first call for a file type can return the built-in glyph while the theme lookup
// is still queued.
QImage loadFileIcon(const QString &path, QSize size, const QColor &fill, const QColor &foreground) {
  const FileIconSource source = fileIconSource(path, size, fill);
  return fileIconFrom(source, themeIconOf(source, size), size, fill, foreground);
}

// Brings any background into a middle range where a glyph can stand out: saturation 1.0 with
// lightness 0.9 becomes 0.80 and 0.52.
QColor plateColorFor(const QColor &background) {
  float hue = 0, saturation = 0, lightness = 0, alpha = 0;
  background.getHslF(&hue, &saturation, &lightness, &alpha);
  // Greys have no hue and report -1, which fromHslF would not take as a hue in range.
  if (hue < 0)
    hue = 0;
  // Near-greys skip this clamp; raising them to 0.55 would turn a grey plate into a vivid one.
  if (saturation > 0.05f)
    saturation = std::clamp(saturation, 0.55f, 0.80f);
  lightness = std::clamp(lightness, 0.42f, 0.52f);
  return QColor::fromHslF(hue, saturation, lightness, alpha);
}

// Gives a nearly white glyph on a dark plate and a nearly black one on a light plate, with a tenth
// of the plate's saturation as a trace of its hue.
QColor glyphColorFor(const QColor &plateColor) {
  const bool dark = relativeLuminance(plateColor) < 0.5;
  int hue = 0, saturation = 0, lightness = 0;
  plateColor.getHsl(&hue, &saturation, &lightness);
  hue = std::max(hue, 0);
  const int glyphSaturation = static_cast<int>(saturation * 0.1);
  int glyphLightness = dark ? 245 : 20;
  QColor candidate = QColor::fromHsl(hue, glyphSaturation, glyphLightness, 255);
  double contrast = contrastRatio(plateColor, candidate);
  // Aims at a contrast of 5 but stops being able to help at the end of the scale: from 245 the
  // lightness reaches 255 in four steps, and from 20 it reaches 0 in seven.
  for (int adjustments = 0; contrast < 5.0 && adjustments < 30; ++adjustments) {
    glyphLightness = dark ? std::min(glyphLightness + 3, 255) : std::max(glyphLightness - 3, 0);
    candidate = QColor::fromHsl(hue, glyphSaturation, glyphLightness, 255);
    contrast = contrastRatio(plateColor, candidate);
  }
  return candidate;
}

// The order matters: tinting after the plate would paint the plate in the glyph's colour too, and
// clipping comes last so that it shapes the plate as well.
void applyIconStyle(QImage &image, const QColor &fill, const QColor &background, QSize size,
                    ZephPainter::ImageMaskType mask) {
  if (image.isNull())
    return;
  const bool plate = background.isValid() && background.alpha() > 0 && size.isValid();
  QColor plateColor;
  QColor glyphColor;
  if (plate) {
    plateColor = plateColorFor(background);
    // On a plate, fill only decides whether the glyph is tinted; the colour itself is derived from
    // the plate.
    if (fill.isValid())
      glyphColor = glyphColorFor(plateColor);
  } else {
    glyphColor = fill;
  }
  if (glyphColor.isValid())
    tintImage(image, glyphColor);
  if (plate)
    drawBackgroundPlate(image, size, plateColor);

  switch (mask) {
  case ZephPainter::ImageMaskType::Circle:
    clipToShape(image, [](QPainter &painter, const QRectF &rect) { painter.drawEllipse(rect); });
    break;
  case ZephPainter::ImageMaskType::RoundedRectangle:
    clipToShape(image, [](QPainter &painter, const QRectF &rect) {
      // The same quarter of the short side as the plate's corners, 16 for 64x64, so that mask and
      // plate line up.
      const double radius = 0.25 * std::min(rect.width(), rect.height());
      painter.drawRoundedRect(rect, radius, radius, Qt::AbsoluteSize);
    });
    break;
  case ZephPainter::ImageMaskType::None:
    break;
  }
}

void tintImage(QImage &image, const QColor &color) {
  if (image.isNull() || !color.isValid())
    return;
  QImage canvas = transparentCanvas(image.size());
  QPainter painter(&canvas);
  setSmoothHints(painter);
  painter.drawImage(0, 0, image);
  // Replaces every colour but keeps the shape: the alpha of the image multiplies that of the
  // colour, so a translucent colour also fades the result.
  painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
  painter.fillRect(canvas.rect(), color);
  painter.end();
  image = std::move(canvas);
}

bool isMonochrome(const QImage &image) {
  // Below this alpha a pixel's colour is mostly the rounding of its premultiplied value.
  constexpr int kShowingAlpha = 64;
  // Anti-aliased edges of one colour differ by a few steps once their alpha is taken out.
  constexpr int kSameColour = 8;
  // Symbolic icons' greys ("#2e3436", "#bebebe") lean a few steps to one channel at most.
  constexpr int kGreyChroma = 24;
  if (image.isNull())
    return false;
  // Premultiplied values darken with falling alpha, so the colours must be compared without it.
  const QImage straight = image.convertToFormat(QImage::Format_ARGB32);
  std::optional<QRgb> first;
  for (int y = 0; y < straight.height(); ++y) {
    const auto *line = reinterpret_cast<const QRgb *>(straight.constScanLine(y));
    for (int x = 0; x < straight.width(); ++x) {
      const QRgb pixel = line[x];
      if (qAlpha(pixel) < kShowingAlpha)
        continue;
      // The first clearly visible pixel becomes the reference for the rest. "#2e3436" has a spread
      // of 8 and passes; a red of 200, 30, 30 has 170 and ends the test.
      if (!first) {
        // A colour of its own (a flat red logo) is the icon's look, not a glyph to tint.
        if (std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)}) - std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)}) >
            kGreyChroma)
          return false;
        first = pixel;
        continue;
      }
      if (std::abs(qRed(pixel) - qRed(*first)) > kSameColour || std::abs(qGreen(pixel) - qGreen(*first)) > kSameColour ||
          std::abs(qBlue(pixel) - qBlue(*first)) > kSameColour)
        return false;
    }
  }
  // An image with no clearly visible pixel does not count as monochrome and so stays untinted.
  return first.has_value();
}

void tintMonochrome(QImage &image, const QColor &foreground) {
  if (foreground.isValid() && isMonochrome(image))
    tintImage(image, foreground);
}

// The result takes the plate's size, with the image centred on it at its own size. An empty size
// leaves the image as it was.
void drawBackgroundPlate(QImage &image, QSize size, const QColor &plateColor) {
  if (image.isNull() || size.isEmpty())
    return;
  const double m = shortSide(size);
  QImage canvas = transparentCanvas(size);
  const QRectF rect(0, 0, size.width(), size.height());
  const double r = 0.25 * m;

  QPainter painter(&canvas);
  setSmoothHints(painter);

  QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
  // Lighter at the top and darker at the bottom, with slight opposite turns of the hue.
  gradient.setColorAt(0, shiftHsl(plateColor, 0.025f, -0.03f, 0.10f));
  gradient.setColorAt(1, shiftHsl(plateColor, -0.015f, 0.06f, -0.05f));
  painter.setPen(Qt::NoPen);
  painter.setBrush(gradient);
  painter.drawRoundedRect(rect, r, r, Qt::AbsoluteSize);

  const double b = std::max(m * 0.03125, 1.0);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(QColor(255, 255, 255, 30), b, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
  // A stroke lies half on each side of its path, so the path moves in by half the pen width to
  // stay inside the plate. At 64x64 the pen is 2, the inset 1 and the radius 15 instead of 16.
  painter.drawRoundedRect(rect.adjusted(b / 2, b / 2, -b / 2, -b / 2), r - b / 2, r - b / 2, Qt::AbsoluteSize);

  const QRectF glyphRect((size.width() - image.width()) / 2.0, (size.height() - image.height()) / 2.0, image.width(),
                         image.height());
  QImage shadow = transparentCanvas(image.size());
  {
    QPainter shadowPainter(&shadow);
    setSmoothHints(shadowPainter);
    shadowPainter.drawImage(0, 0, image);
    // Turns the copy into a faint black silhouette of the glyph.
    shadowPainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    shadowPainter.fillRect(shadow.rect(), QColor(0, 0, 0, 70));
  }
  // Drawn before the glyph so that only the part slipping out below shows, 2.24 pixels at a short
  // side of 64.
  painter.drawImage(glyphRect.translated(0, 0.035 * m), shadow);
  painter.drawImage(glyphRect, image);
  painter.end();
  image = std::move(canvas);
}

QColor shiftHsl(const QColor &color, float hue, float saturation, float lightness) {
  float h = 0, s = 0, l = 0, a = 0;
  color.getHslF(&h, &s, &l, &a);
  // Hue is a circle from 0 to 1. Adding 1 and dropping the whole part wraps it both ways: 0.99 +
  // 0.025 gives 0.015, and 0.005 - 0.015 gives 0.99. A grey's -1 is first raised to 0.
  float shifted = std::max(h, 0.0f) + hue + 1.0f;
  shifted -= std::floor(shifted);
  return QColor::fromHslF(shifted, std::clamp(s + saturation, 0.0f, 1.0f), std::clamp(l + lightness, 0.0f, 1.0f), a);
}

// Undoes the sRGB curve for each channel and weighs the results by brightness to the eye. Black
// gives 0 and white 1; alpha is ignored.
double relativeLuminance(const QColor &color) {
  const auto channel = [](int value) {
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  const QColor rgb = color.toRgb();
  return 0.2126 * channel(rgb.red()) + 0.7152 * channel(rgb.green()) + 0.0722 * channel(rgb.blue());
}

void drawBadge(QImage &image, const QString &badgeName) {
  if (image.isNull())
    return;
  // Everything scales with the height: in a 100x100 image the disc is 44 wide and spans 52 to 96
  // on both axes, 4 from the edges.
  const double d = 0.44 * image.height();
  const double margin = 0.04 * image.height();
  const QRectF badgeRect(image.width() - d - margin, image.height() - d - margin, d, d);

  const int n = std::max(roundHalfAway(d), 1);
  QImage icon = renderBuiltinIcon(badgeName, QSize(n, n));
  tintImage(icon, Qt::white);

  // Stays 0 when the icon is missing or fully transparent; then only the black disc is drawn.
  double k = 0;
  if (!icon.isNull()) {
    const QImage argb = icon.convertToFormat(QImage::Format_ARGB32);
    const double cx = argb.width() / 2.0;
    const double cy = argb.height() / 2.0;
    double farthest = 0;
    for (int y = 0; y < argb.height(); ++y) {
      const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
      for (int x = 0; x < argb.width(); ++x) {
        if (qAlpha(line[x]) > 0)
          farthest = std::max(farthest, std::hypot(x + 0.5 - cx, y + 0.5 - cy));
      }
    }
    if (farthest > 0)
      k = d * 0.5 * 0.56 / farthest;
  }

  QImage canvas = transparentCanvas(image.size());
  QPainter painter(&canvas);
  setSmoothHints(painter);
  painter.drawImage(0, 0, image);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::black);
  painter.drawEllipse(badgeRect);
  if (k > 0) {
    QRectF iconRect(0, 0, k * icon.width(), k * icon.height());
    iconRect.moveCenter(badgeRect.center());
    painter.drawImage(iconRect, icon);
  }
  painter.end();
  image = std::move(canvas);
}

void applySafetyMargins(QImage &image) {
  if (image.isNull())
    return;
  // The image keeps its size while its content shrinks: at 100x100 the margin is 7 and the content
  // is drawn at 86x86.
  const int a = roundHalfAway(0.07 * shortSide(image.size()));
  QImage canvas = transparentCanvas(image.size());
  QPainter painter(&canvas);
  setSmoothHints(painter);
  painter.drawImage(QRect(a, a, image.width() - 2 * a, image.height() - 2 * a), image);
  painter.end();
  image = std::move(canvas);
}

} // namespace ImageRendering
