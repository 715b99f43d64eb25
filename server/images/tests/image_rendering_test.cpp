// The image operations checked by size, geometry and the colour of chosen pixels, plus a sheet of
// styled icons (plates, badges, tints, masks) written to the build folder for a person to look at.
#include "server/images/builtin_icons.h"
#include "server/images/image_rendering.h"

#include "tests/support/test_images.h"
#include "server/themes/font_service.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QIcon>
#include <QMimeDatabase>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <iostream>

using namespace ImageRendering;
using ZephPainter::ImageMaskType;

namespace {

QImage solid(QSize size, const QColor &color) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(color);
  return image;
}

QByteArray pngBytes(QSize size) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  solid(size, Qt::red).save(&buffer, "PNG");
  return bytes;
}

// A 24 x 24 document whose artwork covers its whole view box.
const QByteArray kSquareSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">
<rect x="0" y="0" width="24" height="24" fill="#000000"/></svg>)";

QColor pixel(const QImage &image, int x, int y) { return image.pixelColor(x, y).toRgb(); }

// The colour with the premultiplication undone, for comparing hues of half-covered pixels.
bool near(const QColor &a, const QColor &b, int tolerance = 6) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

QRect inkBounds(const QImage &image) {
  QRect bounds;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y).alpha() > 0)
        bounds |= QRect(x, y, 1, 1);
  return bounds;
}

bool isFullyTransparent(const QImage &image) { return inkBounds(image).isNull(); }

} // namespace

TEST(ImageRenderingTest, GlyphSizeLeavesTheRoundedPlateBorder) {
  struct Case {
    QSize size, expected;
  };
  const Case cases[] = {
      {{64, 64}, {40, 40}}, // inset 2 x round(12.16)
      {{100, 60}, {78, 38}}, // inset 2 x round(11.4), from the short side
      {{3, 3}, {1, 1}},
      {{2, 2}, {2, 2}},     // 0.38 rounds to 0
      {{1, 1}, {1, 1}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(glyphSize(c.size), c.expected) << c.size.width() << "x" << c.size.height();
}

TEST(ImageRenderingTest, BuiltinIconHasATwoPixelTransparentBorder) {
  const QImage image = renderBuiltinIcon(QStringLiteral("add-person"), QSize(32, 32));
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), QSize(36, 36));
  EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
  const QRect ink = inkBounds(image);
  ASSERT_FALSE(ink.isNull());
  EXPECT_TRUE(QRect(2, 2, 32, 32).contains(ink)) << ink.x() << "," << ink.y() << " " << ink.width() << "x"
                                                << ink.height();

  EXPECT_TRUE(renderBuiltinIcon(QStringLiteral("no-such-icon"), QSize(32, 32)).isNull());
}

TEST(ImageRenderingTest, BuiltinIconInAWideOrTallBoxKeepsItsOwnProportion) {
  // The square icons fill the box's shorter side; the picture is not the box.
  const struct {
    QSize box;
    QSize expected;
  } cases[] = {
      {{760, 336}, {340, 340}},
      {{50, 200}, {54, 54}},
      {{48, 48}, {52, 52}},
  };
  for (const auto &c : cases) {
    const QImage image = renderBuiltinIcon(QStringLiteral("add-person"), c.box);
    EXPECT_EQ(image.size(), c.expected) << c.box.width() << "x" << c.box.height();
  }
}

TEST(ImageRenderingTest, WorkersRenderTheSameIconsAsTheGuiThread) {
  const QStringList names = {QStringLiteral("add-person"), QStringLiteral("folder"), QStringLiteral("check"),
                             QStringLiteral("bell")};
  std::vector<QImage> expected;
  for (const QString &name : names) {
    QImage image = renderBuiltinIcon(name, glyphSize(QSize(48, 48)));
    applyIconStyle(image, Qt::white, Qt::blue, QSize(48, 48), ImageMaskType::Circle);
    drawBadge(image, QStringLiteral("check"));
    expected.push_back(image);
  }
  std::vector<std::future<bool>> workers;
  for (int t = 0; t < 4; ++t) {
    workers.push_back(std::async(std::launch::async, [&] {
      for (int round = 0; round < 20; ++round) {
        for (int i = 0; i < names.size(); ++i) {
          QImage image = renderBuiltinIcon(names[i], glyphSize(QSize(48, 48)));
          applyIconStyle(image, Qt::white, Qt::blue, QSize(48, 48), ImageMaskType::Circle);
          drawBadge(image, QStringLiteral("check"));
          if (image != expected[i])
            return false;
        }
      }
      return true;
    }));
  }
  for (auto &worker : workers)
    EXPECT_TRUE(worker.get());
}

TEST(ImageRenderingTest, ReadImageScalesDownButNeverUp) {
  struct Case {
    QSize source, request, expected;
  };
  const Case cases[] = {
      {{512, 256}, {64, 64}, {64, 32}},
      {{16, 16}, {64, 64}, {16, 16}},
      {{100, 40}, {}, {100, 40}}, // no size asked: as decoded
  };
  for (const auto &c : cases) {
    QByteArray bytes = pngBytes(c.source);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    EXPECT_EQ(readImage(&buffer, c.request).size(), c.expected);
    EXPECT_EQ(decodeImageData(bytes, c.request).size(), c.expected);
  }
  EXPECT_TRUE(decodeImageData("not an image", QSize(64, 64)).isNull());
  EXPECT_TRUE(decodeImageData({}, QSize(64, 64)).isNull());
}

TEST(ImageRenderingTest, DecodeImageBytesTellsSvgFromRasterAndScalesVectorsUp) {
  const QImage svg = decodeImageBytes("  \n\t" + kSquareSvg, QSize(64, 64), {}, {}, ImageMaskType::None);
  ASSERT_FALSE(svg.isNull());
  EXPECT_EQ(svg.size(), QSize(64, 64));
  EXPECT_TRUE(near(pixel(svg, 1, 1), Qt::black));

  const QImage withXmlHeader =
      decodeImageBytes("<?xml version=\"1.0\"?>\n" + kSquareSvg, QSize(48, 48), {}, {}, ImageMaskType::None);
  EXPECT_EQ(withXmlHeader.size(), QSize(48, 48));

  // The check is case-sensitive: this goes to the raster decoders, which do not read it.
  EXPECT_TRUE(decodeImageBytes("<SVG/>", QSize(48, 48), {}, {}, ImageMaskType::None).isNull());

  const QImage png = decodeImageBytes(pngBytes({512, 256}), QSize(64, 64), {}, {}, ImageMaskType::None);
  EXPECT_EQ(png.size(), QSize(64, 32));

  // A fill alone tints; a transparent background is no background: no plate, no smaller glyph.
  const QImage tinted =
      decodeImageBytes(kSquareSvg, QSize(64, 64), Qt::blue, QColor(255, 0, 0, 0), ImageMaskType::None);
  EXPECT_EQ(tinted.size(), QSize(64, 64));
  EXPECT_TRUE(near(pixel(tinted, 1, 1), Qt::blue));
  EXPECT_TRUE(near(pixel(tinted, 62, 62), Qt::blue));

  // With a plate the artwork is decoded at the glyph size and centred on a plate of the full size.
  const QImage plated = decodeImageBytes(kSquareSvg, QSize(64, 64), Qt::white, Qt::red, ImageMaskType::None);
  EXPECT_EQ(plated.size(), QSize(64, 64));
  EXPECT_TRUE(near(pixel(plated, 32, 32), Qt::white));
  EXPECT_GT(pixel(plated, 6, 32).red(), 150);
  EXPECT_LT(pixel(plated, 6, 32).green(), 90);
  EXPECT_EQ(pixel(plated, 0, 0).alpha(), 0); // the plate's rounded corner

  EXPECT_TRUE(decodeImageBytes("<svg broken", QSize(64, 64), {}, {}, ImageMaskType::None).isNull());
}

TEST(ImageRenderingTest, PlateAndGlyphColoursFollowTheContrastRule) {
  struct Case {
    const char *name;
    QColor background;
    QColor plate;       // about
    double luminance;   // about
    int glyphLightness; // exact
  };
  const Case cases[] = {
      // Dark red plate: lightness 245 never reaches a contrast of 5; 30 steps end at white.
      {"red", Qt::red, QColor(230, 25, 25), 0.18, 255},
      // Light yellow plate: the first dark candidate passes, a very dark olive.
      {"yellow", Qt::yellow, QColor(230, 230, 25), 0.73, 20},
      // Dark blue plate: the first light candidate passes at once.
      {"blue", Qt::blue, QColor(25, 25, 230), 0.07, 245},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const QColor plate = plateColorFor(c.background);
    EXPECT_TRUE(near(plate, c.plate, 2)) << plate.name().toStdString();
    EXPECT_NEAR(relativeLuminance(plate), c.luminance, 0.01);
    const QColor glyph = glyphColorFor(plate);
    EXPECT_EQ(glyph.lightness(), c.glyphLightness);
    EXPECT_EQ(glyph.alpha(), 255);
  }
  EXPECT_EQ(glyphColorFor(plateColorFor(Qt::red)).rgba(), qRgba(255, 255, 255, 255));
  const QColor olive = glyphColorFor(plateColorFor(Qt::yellow));
  EXPECT_EQ(olive.hslHue(), 60);
  EXPECT_GT(olive.red(), olive.blue());

  // Greys stay grey; a lightness outside the band is pulled in, the alpha kept.
  const QColor grey = plateColorFor(QColor(250, 250, 250, 128));
  EXPECT_LE(grey.hslSaturationF(), 0.05f);
  EXPECT_NEAR(grey.lightnessF(), 0.52, 0.01);
  EXPECT_EQ(grey.alpha(), 128);
  EXPECT_NEAR(plateColorFor(QColor(10, 10, 10)).lightnessF(), 0.42, 0.01);
  // A pale colour has its saturation raised to the band's floor.
  EXPECT_NEAR(plateColorFor(QColor::fromHslF(0.3f, 0.2f, 0.5f)).hslSaturationF(), 0.55, 0.01);
}

TEST(ImageRenderingTest, ColourHelpers) {
  EXPECT_NEAR(relativeLuminance(Qt::white), 1.0, 1e-9);
  EXPECT_NEAR(relativeLuminance(Qt::black), 0.0, 1e-9);
  EXPECT_NEAR(relativeLuminance(QColor(0, 255, 0)), 0.7152, 1e-9);
  EXPECT_NEAR(relativeLuminance(QColor(10, 10, 10)), 10 / 255.0 / 12.92, 1e-9); // the linear segment

  // The hue wraps round in both directions; saturation and lightness clamp; alpha stays.
  const QColor shifted = shiftHsl(QColor::fromHslF(0.99f, 0.5f, 0.5f, 0.5f), 0.02f, 0.9f, -0.9f);
  EXPECT_NEAR(shifted.hslHueF(), 0.01, 0.005);
  EXPECT_NEAR(shifted.hslSaturationF(), 1.0, 1e-3);
  EXPECT_NEAR(shifted.lightnessF(), 0.0, 1e-3);
  EXPECT_NEAR(shifted.alphaF(), 0.5, 1e-2);
  EXPECT_NEAR(shiftHsl(QColor::fromHslF(0.01f, 0.5f, 0.5f), -0.02f, 0, 0).hslHueF(), 0.99, 0.005);
}

TEST(ImageRenderingTest, TintKeepsAlphaAndTakesTheColour) {
  QImage image = solid({4, 4}, QColor(0, 0, 0, 0));
  image.setPixelColor(1, 1, QColor(10, 20, 30, 255));
  image.setPixelColor(2, 2, QColor(10, 20, 30, 128));
  tintImage(image, Qt::green);
  EXPECT_TRUE(near(pixel(image, 1, 1), Qt::green));
  EXPECT_EQ(pixel(image, 2, 2).alpha(), 128);
  EXPECT_GT(pixel(image, 2, 2).green(), 240);
  EXPECT_EQ(pixel(image, 0, 0).alpha(), 0);

  QImage unchanged = solid({4, 4}, Qt::red);
  tintImage(unchanged, QColor());
  EXPECT_EQ(pixel(unchanged, 0, 0), QColor(Qt::red));
}

// An anti-aliased disc of `color` on a transparent square, as an icon theme's glyph is drawn.
QImage disc(const QColor &color, int side = 32) {
  QImage image = solid({side, side}, Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawEllipse(QRectF(3.5, 3.5, side - 7, side - 7));
  return image;
}

// Which icons count as monochrome, to be drawn in the theme's foreground without a fill: a glyph
// of one grey, whatever its edges; not one of two greys, one of a true colour, nor nothing.
TEST(ImageRenderingTest, MonochromeIsOneGreyThatShows) {
  QImage twoGreys = disc(QColor(0xf6, 0xf5, 0xf4));
  QPainter(&twoGreys).fillRect(QRect(10, 14, 12, 3), QColor(0xde, 0xdd, 0xda));
  QImage faintColour = disc(QColor(0x2e, 0x34, 0x36));
  faintColour.setPixelColor(0, 0, QColor(255, 0, 0, 40));
  const struct {
    const char *name;
    QImage image;
    bool monochrome;
  } cases[] = {
      {"a symbolic icon's dark grey", disc(QColor(0x2e, 0x34, 0x36)), true},
      {"a light grey", disc(QColor(0xbe, 0xbe, 0xbe)), true},
      {"half transparent black", disc(QColor(0, 0, 0, 160)), true},
      {"a faint coloured pixel beside it", faintColour, true},
      {"a page of two greys", twoGreys, false},
      {"a flat red logo", disc(Qt::red), false},
      {"nothing that shows", solid({8, 8}, Qt::transparent), false},
      {"no image", QImage(), false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isMonochrome(c.image), c.monochrome);
    QImage tinted = c.image;
    tintMonochrome(tinted, Qt::green);
    QImage expected = c.image;
    if (c.monochrome)
      tintImage(expected, Qt::green);
    EXPECT_EQ(tinted, expected);
  }
}

// A file icon without a fill: a monochrome theme or shell icon in the foreground handed in, one in
// colours as it is; with a fill, the theme icon in the fill.
TEST(ImageRenderingTest, FileIconsThatAreMonochromeTakeTheForeground) {
  const QSize size(32, 32);
  const QImage grey = disc(QColor(0x2e, 0x34, 0x36));
  const QImage red = disc(Qt::red);
  const auto tinted = [](QImage image, const QColor &color) {
    tintImage(image, color);
    return image;
  };
  const FileIconSource themed{.iconName = QStringLiteral("text-plain")};
  EXPECT_EQ(fileIconFrom(themed, grey, size, QColor(), Qt::green), tinted(grey, Qt::green));
  EXPECT_EQ(fileIconFrom(themed, red, size, QColor(), Qt::green), red);
  EXPECT_EQ(fileIconFrom(themed, red, size, Qt::blue, Qt::green), tinted(red, Qt::blue));
  EXPECT_EQ(fileIconFrom(FileIconSource{.shell = grey}, QImage(), size, QColor(), Qt::green), tinted(grey, Qt::green));
  EXPECT_EQ(fileIconFrom(FileIconSource{.shell = red}, QImage(), size, QColor(), Qt::green), red);
}

TEST(ImageRenderingTest, PlateKeepsTheGlyphsOwnColoursWithoutFill) {
  const QSize size(64, 64);
  QImage image = solid(glyphSize(size), QColor(0, 128, 0));
  applyIconStyle(image, {}, Qt::red, size, ImageMaskType::None);
  ASSERT_EQ(image.size(), size);
  EXPECT_TRUE(near(pixel(image, 32, 32), QColor(0, 128, 0)));
  const QColor top = pixel(image, 32, 4);
  const QColor bottom = pixel(image, 32, 59);
  EXPECT_GT(top.red(), 150);
  EXPECT_GT(top.lightness(), bottom.lightness()); // lighter at the top
  EXPECT_EQ(pixel(image, 0, 0).alpha(), 0);
  EXPECT_EQ(pixel(image, 63, 63).alpha(), 0);
}

TEST(ImageRenderingTest, StylingANullImageDoesNothing) {
  QImage image;
  applyIconStyle(image, Qt::white, Qt::red, QSize(32, 32), ImageMaskType::Circle);
  tintImage(image, Qt::red);
  drawBadge(image, QStringLiteral("check"));
  applySafetyMargins(image);
  EXPECT_TRUE(image.isNull());
}

TEST(ImageRenderingTest, MasksCutToTheImageShape) {
  // Circle on 30 x 20: an ellipse across the whole width, not a 20-pixel circle.
  QImage ellipse = solid({30, 20}, Qt::red);
  applyIconStyle(ellipse, {}, {}, QSize(30, 20), ImageMaskType::Circle);
  EXPECT_EQ(pixel(ellipse, 0, 0).alpha(), 0);
  EXPECT_EQ(pixel(ellipse, 29, 19).alpha(), 0);
  EXPECT_EQ(pixel(ellipse, 15, 10).alpha(), 255);
  EXPECT_GT(pixel(ellipse, 1, 10).alpha(), 200);
  EXPECT_GT(pixel(ellipse, 28, 10).alpha(), 200);

  QImage rounded = solid({40, 40}, Qt::red);
  applyIconStyle(rounded, {}, {}, QSize(40, 40), ImageMaskType::RoundedRectangle);
  EXPECT_EQ(pixel(rounded, 0, 0).alpha(), 0);
  EXPECT_EQ(pixel(rounded, 20, 0).alpha(), 255);  // straight edge
  EXPECT_EQ(pixel(rounded, 0, 20).alpha(), 255);
  EXPECT_GT(pixel(rounded, 4, 4).alpha(), 128);   // inside the radius-10 corner
}

TEST(ImageRenderingTest, BadgeIsABlackCircleBottomRightWithAWhiteIcon) {
  // d = 28.16 at (33.28, 33.28): centre (47.36, 47.36), radius 14.08; the icon reaches 56% of it.
  QImage image = solid({64, 64}, Qt::white);
  drawBadge(image, QStringLiteral("check"));
  ASSERT_EQ(image.size(), QSize(64, 64));
  EXPECT_TRUE(near(pixel(image, 47, 35), Qt::black)); // inside the ring round the icon
  EXPECT_TRUE(near(pixel(image, 59, 47), Qt::black));
  EXPECT_TRUE(near(pixel(image, 31, 31), Qt::white)); // outside the circle
  EXPECT_TRUE(near(pixel(image, 62, 62), Qt::white));
  EXPECT_TRUE(near(pixel(image, 10, 10), Qt::white));

  int whiteInside = 0;
  for (int y = 40; y < 55; ++y)
    for (int x = 40; x < 55; ++x)
      whiteInside += pixel(image, x, y).lightness() > 200;
  EXPECT_GT(whiteInside, 5);

  // An unknown badge name leaves a plain black circle.
  QImage plain = solid({64, 64}, Qt::white);
  drawBadge(plain, QStringLiteral("no-such-icon"));
  EXPECT_TRUE(near(pixel(plain, 47, 47), Qt::black));
  EXPECT_TRUE(near(pixel(plain, 31, 31), Qt::white));
}

TEST(ImageRenderingTest, SafetyMarginsShrinkTheContentBySevenPercent) {
  QImage image = solid({100, 100}, Qt::red);
  applySafetyMargins(image);
  ASSERT_EQ(image.size(), QSize(100, 100));
  EXPECT_EQ(inkBounds(image), QRect(7, 7, 86, 86));
  EXPECT_TRUE(near(pixel(image, 50, 50), Qt::red));
}

TEST(ImageRenderingTest, FontSupportsTextSkipsJoinersSelectorsAndTags) {
  const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/NotoSansSymbols2-Regular.ttf"));
  const QStringList families = QFontDatabase::applicationFontFamilies(id);
  if (families.isEmpty())
    GTEST_SKIP() << "the symbol font resource is not linked";
  const QFont font(families.first());

  struct Case {
    const char *name;
    QString text;
    bool expected;
  };
  const QString king = QStringLiteral("\u2654");
  const Case cases[] = {
      {"plain", king, true},
      {"joiner and selectors", king + QChar(0x200D) + king + QChar(0xFE0F) + QChar(0xFE0E), true},
      {"tag characters", king + QString::fromUcs4(U"\U000E0067\U000E0062\U000E007F"), true},
      {"skipped marks do not hide a missing one", king + QChar(0xFE0F) + QStringLiteral("\u4E00"), false},
      {"missing ideograph", king + QStringLiteral("\u4E00"), false},
      {"empty", QString(), true},
  };
  for (const auto &c : cases)
    EXPECT_EQ(fontSupportsText(font, c.text), c.expected) << c.name;
}

TEST(ImageRenderingTest, FontPreviewCentresTheSampleAtSeventyPercent) {
  const QSize size(100, 60);
  const QImage aa = renderFontPreview(QStringLiteral("DejaVu Sans"), size);
  ASSERT_EQ(aa.size(), size);
  const QRect ink = inkBounds(aa);
  ASSERT_FALSE(ink.isNull());
  // "Aa" is wider than high relative to the box? The limiting side fills 70% (42 of 60 or 70 of 100).
  const bool heightLimited = std::abs(ink.height() - 42) <= 3;
  const bool widthLimited = std::abs(ink.width() - 70) <= 3;
  EXPECT_TRUE(heightLimited || widthLimited) << ink.width() << "x" << ink.height();
  EXPECT_NEAR(ink.center().x(), 50, 3);
  EXPECT_NEAR(ink.center().y(), 30, 3);

  // An empty family draws the text in the default font.
  const QImage text = renderFontPreview(QString(QChar(0x1F)) + QStringLiteral("Hi"), size);
  EXPECT_FALSE(isFullyTransparent(text));
  // Nothing to draw: transparent.
  EXPECT_TRUE(isFullyTransparent(renderFontPreview(QStringLiteral("DejaVu Sans") + QChar(0x1F), size)));
  EXPECT_TRUE(isFullyTransparent(renderFontPreview(QStringLiteral("DejaVu Sans") + QChar(0x1F) + " ", size)));
  EXPECT_TRUE(renderFontPreview(QStringLiteral("DejaVu Sans"), QSize()).isNull());
  EXPECT_TRUE(drawCenteredText(QStringLiteral("A"), QSize(0, 0), QFont(), true).isNull());
}

TEST(ImageRenderingTest, GlyphTextNeedsTheFontService) {
  // Without a font service the glyph sources give a transparent image of the size.
  const QImage emoji = renderEmoji(QStringLiteral("\U0001F600"), QSize(32, 32));
  EXPECT_EQ(emoji.size(), QSize(32, 32));
  EXPECT_TRUE(isFullyTransparent(emoji));
  EXPECT_TRUE(isFullyTransparent(renderSymbol(QStringLiteral("\u2654"), QSize(32, 32))));

  FontService fonts;
  {
    const core::HookGuard handed = scopedFontService(&fonts);
    EXPECT_FALSE(isFullyTransparent(renderSymbol(QStringLiteral("\u2654"), QSize(32, 32))));
    const QImage drawn = renderEmoji(QStringLiteral("\U0001F600"), QSize(32, 32));
    EXPECT_EQ(drawn.size(), QSize(32, 32));
    EXPECT_FALSE(isFullyTransparent(drawn));
  }
  EXPECT_TRUE(isFullyTransparent(renderEmoji(QStringLiteral("\U0001F600"), QSize(32, 32)))) << "taken back";
}

TEST(ImageRenderingTest, CenteredTextUsesEightyPercentOfTheHeight) {
  QFont font(QStringLiteral("DejaVu Sans"));
  const QImage image = drawCenteredText(QStringLiteral("H"), QSize(100, 100), font, false);
  const QRect ink = inkBounds(image);
  ASSERT_FALSE(ink.isNull());
  // A capital H in DejaVu Sans is about 0.73 of the pixel size (80 px).
  EXPECT_NEAR(ink.height(), 58, 4);
  EXPECT_NEAR(ink.center().x(), 50, 3);
}

TEST(ImageRenderingTest, ThemeIconOffTheGuiThreadNeverWaitsForIt) {
  const QString name = QStringLiteral("folder");
  const QSize size(32, 32);
  // The GUI thread is busy waiting for the worker here, as it may wait for the image pool; a
  // worker that waited for the GUI thread in turn would never finish.
  auto first = std::async(std::launch::async, [&] { return loadThemeIcon(name, size); });
  ASSERT_EQ(first.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_TRUE(first.get().isNull()); // not looked up yet

  // Once the GUI thread has served the queued lookup, workers get its result.
  QCoreApplication::processEvents();
  const QImage onGui = loadThemeIcon(name, size);
  auto second = std::async(std::launch::async, [&] { return loadThemeIcon(name, size); });
  ASSERT_EQ(second.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(second.get(), onGui);

  // The future form finishes on the GUI thread.
  auto future = std::async(std::launch::async, [&] { return loadThemeIconAsync(name, size); }).get();
  for (int i = 0; i < 100 && !future.isFinished(); ++i)
    QCoreApplication::processEvents();
  ASSERT_TRUE(future.isFinished());
  EXPECT_EQ(future.result(), onGui);

  EXPECT_TRUE(loadThemeIcon(QStringLiteral("orvanta-no-such-icon"), size).isNull());
}

TEST(ImageRenderingTest, AnotherIconThemeEmptiesTheWorkersCache) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString name = QStringLiteral("orvanta-test-icon");
  ASSERT_TRUE(testsupport::writeIconTheme(dir.path(), QStringLiteral("red-theme"), name, Qt::red));
  ASSERT_TRUE(testsupport::writeIconTheme(dir.path(), QStringLiteral("blue-theme"), name, Qt::blue));
  const QStringList savedPaths = QIcon::themeSearchPaths();
  const QString savedTheme = QIcon::themeName();
  QIcon::setThemeSearchPaths({dir.path()});
  QIcon::setThemeName(QStringLiteral("red-theme"));

  const QSize size(32, 32);
  const auto onWorker = [&] { return std::async(std::launch::async, [&] { return loadThemeIcon(name, size); }).get(); };
  ASSERT_EQ(loadThemeIcon(name, size).pixelColor(16, 16), QColor(Qt::red)); // looked up and cached
  ASSERT_EQ(onWorker().pixelColor(16, 16), QColor(Qt::red));

  QIcon::setThemeName(QStringLiteral("blue-theme"));
  clearThemeIconCache();
  EXPECT_TRUE(onWorker().isNull()) << "the red icon outlived its theme";
  QCoreApplication::processEvents(); // the lookup the worker asked for
  EXPECT_EQ(onWorker().pixelColor(16, 16), QColor(Qt::blue));

  QIcon::setThemeSearchPaths(savedPaths);
  QIcon::setThemeName(savedTheme);
  clearThemeIconCache();
}

TEST(ImageRenderingTest, FileIconFallsBackToTintedBuiltinIcons) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath(QStringLiteral("notes.orvanta-unknown"));
  QFile(file).open(QIODevice::WriteOnly);

  struct Case {
    QString path;
    const char *builtin;
  };
  const Case cases[] = {{file, "blank-document"}, {dir.path(), "folder"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.builtin);
    const QMimeType type = QMimeDatabase().mimeTypeForFile(c.path);
    if (!QIcon::fromTheme(type.iconName()).isNull() || !QIcon::fromTheme(type.genericIconName()).isNull())
      GTEST_SKIP() << "the platform icon theme has an icon for " << type.name().toStdString();
    // On the GUI thread the theme is asked directly; with none, the built-in icon in the fill.
    const QImage icon = loadFileIcon(c.path, QSize(32, 32), Qt::red, Qt::green);
    QImage expected = renderBuiltinIcon(QString::fromLatin1(c.builtin), QSize(32, 32));
    tintImage(expected, Qt::red);
    EXPECT_EQ(icon, expected);
    // No fill and no shell icon: the same artwork in the foreground colour handed in.
    const QImage themed = loadFileIcon(c.path, QSize(32, 32), QColor(), Qt::green);
    tintImage(expected, Qt::green);
    EXPECT_EQ(themed, expected);
  }
}

TEST(ImageRenderingTest, StyledIconSheetForAPerson) {
  // Rows: icons; columns: the styles below, each in a 72 x 72 cell on a mid-grey card.
  const QStringList icons = {QStringLiteral("add-person"), QStringLiteral("bolt"),  QStringLiteral("calendar"),
                             QStringLiteral("folder"),     QStringLiteral("github"), QStringLiteral("bell")};
  struct Style {
    QColor fill = {};
    QColor background = {};
    ImageMaskType mask = ImageMaskType::None;
    QString badge = {};
    bool margins = false;
  };
  const std::vector<Style> styles = {
      {},                                                          // as drawn
      {.fill = Qt::white},                                         // fill only
      {.fill = QColor(230, 80, 30)},
      {.fill = Qt::white, .background = Qt::red},                  // plates with contrast glyphs
      {.fill = Qt::white, .background = Qt::yellow},
      {.fill = Qt::white, .background = Qt::blue},
      {.fill = Qt::white, .background = QColor(40, 160, 90)},
      {.fill = Qt::white, .background = QColor(128, 128, 128)},    // grey stays grey
      {.background = QColor(120, 60, 200)},                        // plate, the glyph's own colours
      {.fill = Qt::white, .background = QColor(200, 40, 120), .mask = ImageMaskType::Circle},
      {.fill = Qt::white, .background = QColor(0, 140, 200), .mask = ImageMaskType::RoundedRectangle},
      {.fill = Qt::white, .background = Qt::red, .badge = QStringLiteral("check")},
      {.fill = QColor(30, 30, 30), .badge = QStringLiteral("bolt")},
      {.fill = Qt::white, .background = QColor(0, 160, 160), .margins = true},
  };
  constexpr int kCell = 72;
  constexpr int kIcon = 56;
  QImage sheet(int(styles.size()) * kCell, int(icons.size()) * kCell, QImage::Format_ARGB32_Premultiplied);
  sheet.fill(QColor(200, 200, 205));
  QPainter painter(&sheet);
  for (int row = 0; row < icons.size(); ++row) {
    for (int column = 0; column < int(styles.size()); ++column) {
      const Style &style = styles[column];
      const QSize size(kIcon, kIcon);
      const bool plate = style.background.isValid();
      QImage image = renderBuiltinIcon(icons[row], plate ? glyphSize(size) : size);
      ASSERT_FALSE(image.isNull()) << icons[row].toStdString();
      applyIconStyle(image, style.fill, style.background, size, style.mask);
      if (!style.badge.isEmpty())
        drawBadge(image, style.badge);
      if (style.margins)
        applySafetyMargins(image);
      painter.drawImage(column * kCell + (kCell - image.width()) / 2, row * kCell + (kCell - image.height()) / 2,
                        image);
    }
  }
  painter.end();
  const QString dirPath = QStringLiteral(ORVANTA_IMAGE_RENDERING_SHEET_DIR);
  ASSERT_TRUE(QDir().mkpath(dirPath));
  const QString path = QDir(dirPath).filePath(QStringLiteral("styled-icons.png"));
  ASSERT_TRUE(sheet.save(path)) << path.toStdString();
  std::cout << "styled icon sheet: " << path.toStdString() << '\n';
}
