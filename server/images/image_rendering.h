// The pure image operations the image loaders are built from: rendering built-in icons, decoding
// bytes, drawing glyph text and font previews, theme and file icons, and the presentation steps an
// image reference asks for (fill tint, background plate, mask, badge, safety margins).
//
// Every operation takes and returns QImage values and keeps no state; sizes are device pixels. A
// null image means nothing could be loaded, and every operation gives a null image back for one.
// Canvases are Format_ARGB32_Premultiplied and start transparent. All of it may run on any thread
// and reads no theme: colours are handed in. Theme icons are looked up on the GUI thread only, and a
// worker never waits for that thread.
#pragma once

#include "server/core/hook_guard.h"
#include "server/images/image_mask.h"
#include "server/images/shell_icons.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QFuture>
#include <QImage>
#include <QSize>
#include <QString>

#include <memory>

class FontService;
class QIODevice;

namespace ImageRendering {

// Sizing and decoding.

// The artwork size inside a background plate: the plate keeps a border round the artwork.
QSize glyphSize(QSize size);
// The built-in icon from ":icons/<name>.svg", 4 pixels wider and higher than asked (a 2-pixel
// transparent border); null when the resource is missing or not valid SVG.
QImage renderBuiltinIcon(const QString &name, QSize size);
// One image read from an open device, scaled down (never up) to fit size; null when unreadable.
QImage readImage(QIODevice *device, QSize size);
// `readImage` over the bytes, with no styling.
QImage decodeImageData(const QByteArray &bytes, QSize size);
// Vector or raster bytes decoded at the glyph size and styled with `applyIconStyle`.
QImage decodeImageBytes(const QByteArray &bytes, QSize size, const QColor &fill, const QColor &background,
                        ZephPainter::ImageMaskType mask);

// Text and icon sources.

QImage renderEmoji(const QString &text, QSize size);
QImage renderSymbol(const QString &text, QSize size);
// The fonts the glyph images above are drawn with, until the guard goes; without them each gives
// a transparent image of the size.
core::HookGuard scopedFontService(FontService *fonts);
QImage drawCenteredText(const QString &text, QSize size, QFont font, bool allowFontMerging);
// Whether the font itself has every code point of the text, joiners, variation selectors 15/16
// and tag characters aside.
bool fontSupportsText(const QFont &font, const QString &text);
// preview: a family, U+001F, then the sample text; without the separator the whole text is the family
// and the sample is "Aa".
QImage renderFontPreview(const QString &preview, QSize size);

// An icon of the platform icon theme. On the GUI thread it is looked up at once. On any other
// thread it never waits for the GUI thread: it gives what an earlier lookup of the same name and
// size left in a shared cache, and on a miss asks the GUI thread to look it up for later calls and
// gives a null image now (callers fall back as for a missing icon).
QImage loadThemeIcon(const QString &name, QSize size);
// Forgets the icons and names of the shared cache; called when the icon theme changes, so that
// workers are not handed the earlier theme's icons.
void clearThemeIconCache();
// Whether the platform icon theme has an icon of that name. Asked on the GUI thread at once; on
// any other thread it answers what an earlier lookup of the name found, and on a miss asks the GUI
// thread to look for later calls and answers false now, as `loadThemeIcon` does.
bool hasThemeIcon(const QString &name);
// The same lookup as a future, finished on the GUI thread; a worker can chain it instead of waiting.
// Without a running application (or once it is gone) the future ends with a null image or cancelled.
QFuture<QImage> loadThemeIconAsync(const QString &name, QSize size);
// The shell's image of a file or shell item, from the shell icons the start-up hands over; null
// when there are none or the shell has no image.
QImage loadShellIcon(const QString &pathOrName, QSize size);
// The platform's stock icon, or null without a platform that has one.
QImage loadStockIcon(int id, QSize size);
// Set once at start-up, before images load; nullptr takes them away again (tests).
void setShellIcons(std::shared_ptr<const AbstractShellIcons> icons);
// Sets them until the guard goes.
core::HookGuard scopedShellIcons(std::shared_ptr<const AbstractShellIcons> icons);
// What a file's icon is made of, found on any thread: the shell's image when no fill is given and
// the shell has one, else the theme icon names of the file's MIME type.
struct FileIconSource {
  QImage shell;
  QString iconName;
  QString genericIconName;
  bool directory = false;
};
FileIconSource fileIconSource(const QString &path, QSize size, const QColor &fill);
// The theme icon a source names (its MIME type's icon, else the generic one) by `loadThemeIcon`;
// null for a source with a shell image. Meant for the GUI thread.
QImage themeIconOf(const FileIconSource &source, QSize size);
// The file's icon from its source and the theme icon found for it: the shell's image, the theme
// icon tinted with fill when one is given, or without one the built-in "folder" or
// "blank-document" icon tinted with fill; without a fill, what is monochrome is drawn in
// foreground (tintMonochrome). Any thread: foreground is the theme's colour, read by the caller
// on the GUI thread.
QImage fileIconFrom(const FileIconSource &source, QImage themeIcon, QSize size, const QColor &fill,
                    const QColor &foreground);
// The three steps at once; on a worker the theme icons are only those an earlier lookup left.
QImage loadFileIcon(const QString &path, QSize size, const QColor &fill, const QColor &foreground);

// Presentation; each replaces the image it is given by the result.

// Fill tint, background plate and mask, in that order.
void applyIconStyle(QImage &image, const QColor &fill, const QColor &background, QSize size,
                    ZephPainter::ImageMaskType mask);
// Every pixel keeps its alpha and takes the colour; an invalid colour changes nothing.
void tintImage(QImage &image, const QColor &color);
// Whether every pixel that shows is of one grey, as a symbolic icon is drawn for who shows it to
// tint: faint edge pixels are not asked, an image where nothing shows is not monochrome, and one
// of a single true colour (a flat red logo) is not either.
bool isMonochrome(const QImage &image);
// The rule for an icon that has no fill: a monochrome one takes the theme's foreground, as the
// built-in icons do, so that it shows on the dark theme as on the light; one in colours stays.
void tintMonochrome(QImage &image, const QColor &foreground);
// The gradient plate of size with the (already tinted) glyph centred on it, with a drop shadow.
void drawBackgroundPlate(QImage &image, QSize size, const QColor &plateColor);
// Shifts hue (wrapping), saturation and lightness (each clamped to [0, 1]); alpha unchanged.
QColor shiftHsl(const QColor &color, float hue, float saturation, float lightness);
// WCAG 2.0 relative luminance.
double relativeLuminance(const QColor &color);
// The colour a plate is drawn in for this background: saturation and lightness kept in a band.
QColor plateColorFor(const QColor &background);
// The glyph colour for a plate: the first near-white or near-black of the plate's hue with a
// contrast of 5, or the last tried after 30 steps.
QColor glyphColorFor(const QColor &plateColor);
// A black circle in the bottom-right corner with the built-in icon of that name in white.
void drawBadge(QImage &image, const QString &badgeName);
// Shrinks the content by 7% of the short side on every side, keeping the image size.
void applySafetyMargins(QImage &image);

} // namespace ImageRendering
