// Formulas rendered through MathJax into shared resources behind "orvanta-math:/" URLs, their
// registry and caches, and the display side: sizes and raster images by URL.
#include "server/markdown/markdown_math.h"
#include "server/markdown/tests/markdown_test_support.h"
#include "server/themes/theme_service.h"

#include <QCryptographicHash>
#include <QThreadPool>
#include <QtConcurrent>

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace markdowntest;

// Opaque, so name() gives "#112233" while the HexArgb name used in cache keys is "#ff112233".
const QColor kInk(QStringLiteral("#112233"));

QString expectedMathUrl(const QColor &color, bool display, const QString &latex) {
  const QString key = color.name(QColor::HexArgb) + (display ? u'D' : u'I') + latex;
  return QStringLiteral("orvanta-math:/") +
         QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// The rows of ink in an image: first and last row with a pixel that is not transparent.
std::pair<int, int> inkRows(const QImage &image) {
  // Both stay -1 for an image without ink, which callers check before they use the rows.
  int first = -1;
  int last = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > 64) {
        // Rows are walked from the top, so the first is set once and the last is overwritten by
        // every later row with ink.
        if (first < 0)
          first = y;
        last = y;
        // One inked pixel settles the row; this leaves the inner loop only.
        break;
      }
  return {first, last};
}

TEST(MathRenderingTest, InlineAndDisplayFormulasBecomeImagesInTheBlockHtml) {
  const QString color = ThemeService::instance()->theme()->color(ThemeColorRole::CoreForeground).name();
  // The hash takes the LaTeX as written, x<y, while the alt text below holds the escaped source
  // with its dollar signs.
  const QString inlineUrl = expectedMathUrl(QColor(color), false, QStringLiteral("x<y"));
  const QString displayUrl = expectedMathUrl(QColor(color), true, QStringLiteral("x^2"));
  TestedModel tested;
  tested.set(QStringLiteral("a $x<y$ b\n\n$$x^2$$"));
  EXPECT_EQ(tested.rows(),
            (std::vector<Row>{
                {Markdown::Paragraph,
                 map({{"html", QStringLiteral("a <img src=\"%1\" alt=\"$x&lt;y$\" align=\"middle\"/> b").arg(inlineUrl)}})},
                {Markdown::Math,
                 map({{"html", QStringLiteral("<p align=\"center\"><img src=\"%1\" alt=\"$$x^2$$\" align=\"middle\"/></p>")
                                   .arg(displayUrl)}})}}));
  EXPECT_NE(math::findResource(QUrl(inlineUrl)), nullptr) << "the blocks keep their formulas alive";
  EXPECT_NE(math::findResource(QUrl(displayUrl)), nullptr);
}

TEST(MathRenderingTest, FormulasThatCannotRenderStayTheirEscapedSource) {
  // Shared by all three failing calls, so the check at the end shows that none of them added a
  // resource.
  math::ResourceList resources;
  EXPECT_EQ(math::toHtml(QStringLiteral("\\frac{a<"), QStringLiteral("$$\\frac{a<$$"), true, kInk.name(), resources),
            QStringLiteral("$$\\frac{a&lt;$$"))
      << "no centring paragraph for a failed display formula";
  EXPECT_EQ(math::toHtml(QStringLiteral("\\undefinedcommand"), QStringLiteral("$\\undefinedcommand$"), false,
                         kInk.name(), resources),
            QStringLiteral("$\\undefinedcommand$"));
  // One character past the 8,192 the renderer takes.
  const QString tooLong(8193, u'x');
  EXPECT_EQ(math::toHtml(tooLong, u'$' + tooLong + u'$', false, kInk.name(), resources), u'$' + tooLong + u'$');
  EXPECT_TRUE(resources.empty());
}

TEST(MathRenderingTest, InlineCanvasPutsTheMathAxisInTheMiddle) {
  // A minus sign sits on the math axis: its ink is centred where the strike-out line is.
  for (const char *latex : {"-", "\\int_0^1 -", "x^{2^{2}} - y_{i_j}"}) {
    SCOPED_TRACE(latex);
    const std::shared_ptr<const math::Resource> minus = math::render(QString::fromUtf8(latex), false, kInk);
    ASSERT_NE(minus, nullptr);
    // Resource sizes are in em, so this is the size at 32 pixels per em. toSize() rounds, and the
    // comparison therefore holds only if the size was whole already.
    const QSizeF pixels = minus->size * 32;
    EXPECT_EQ(pixels, pixels.toSize().toSizeF()) << "whole pixels";
    // Only the lone minus has all its ink on the axis. The limits, scripts and integral sign of
    // the others would shift the measured rows, so those are checked for whole pixels alone.
    if (QByteArray(latex) != "-")
      continue;
    const QImage image = math::rasterize(QUrl(minus->url), pixels, 1);
    const auto [top, bottom] = inkRows(image);
    ASSERT_GE(top, 0);
    // The last row is inclusive, hence the + 1: ink in rows 15 and 16 of an image 32 high gives
    // (15 + 16 + 1) / 2 = 16, its exact middle. One pixel either way is allowed.
    EXPECT_NEAR((top + bottom + 1) / 2.0, pixels.height() / 2, 1.0);
  }
}

TEST(MathRenderingTest, UrlsDifferByColourModeAndSourceAndResourcesAreShared) {
  const auto a = math::render(QStringLiteral("a+b"), false, kInk);
  const auto red = math::render(QStringLiteral("a+b"), false, QColor(Qt::red));
  const auto display = math::render(QStringLiteral("a+b"), true, kInk);
  ASSERT_TRUE(a && red && display);
  EXPECT_EQ(a->url, expectedMathUrl(kInk, false, QStringLiteral("a+b")));
  EXPECT_EQ(std::set<QString>({a->url, red->url, display->url}).size(), 3u);
  // Compares the pointers, not the contents: the very same object must come back.
  EXPECT_EQ(math::render(QStringLiteral("a+b"), false, kInk), a) << "the same formula again";

  // Two documents with the same formula share one resource.
  TestedModel first;
  TestedModel second;
  first.set(QStringLiteral("one $q_1$"));
  second.set(QStringLiteral("two $q_1$"));
  const QString color = ThemeService::instance()->theme()->color(ThemeColorRole::CoreForeground).name();
  const QString url = expectedMathUrl(QColor(color), false, QStringLiteral("q_1"));
  // A row carries only HTML, so the sharing shows as one URL appearing in both documents.
  EXPECT_TRUE(first.rows().at(0).second.value("html").toString().contains(url));
  EXPECT_TRUE(second.rows().at(0).second.value("html").toString().contains(url));
}

TEST(MathRenderingTest, ConcurrentRendersOfOneFormulaGiveOneResource) {
  // Starts without a cached result, so the renders cannot all be answered from an earlier one.
  math::clearCachesForTesting();
  const QString latex = QStringLiteral("\\sqrt{\\alpha_{concurrent}}");
  QList<QFuture<std::shared_ptr<const math::Resource>>> renders;
  for (int i = 0; i < 8; ++i)
    renders.append(QtConcurrent::run(QThreadPool::globalInstance(), [&] { return math::render(latex, false, kInk); }));
  // Bare addresses are enough to tell resources apart: the futures still hold their results, so no
  // address can be freed and used again meanwhile.
  std::set<const math::Resource *> seen;
  for (auto &future : renders) {
    const auto resource = future.result();
    ASSERT_NE(resource, nullptr);
    seen.insert(resource.get());
  }
  EXPECT_EQ(seen.size(), 1u);
}

TEST(MathRenderingTest, ADroppedResourceLeavesTheRegistry) {
  auto resource = math::render(QStringLiteral("\\beta_{dropped}"), true, kInk);
  ASSERT_NE(resource, nullptr);
  // Copied out now, because the lookups below go on after the resource is released.
  const QUrl url(resource->url);
  // Takes away the caches' own references, leaving the local pointer as the holder that counts.
  math::clearCachesForTesting();
  EXPECT_EQ(math::findResource(url), resource) << "alive while someone holds it";
  // The registry does not own what it lists: with the last holder gone, lookup, size and raster
  // all come back empty.
  resource.reset();
  EXPECT_EQ(math::findResource(url), nullptr);
  EXPECT_EQ(math::imageSize(url, 20), std::nullopt);
  EXPECT_TRUE(math::rasterize(url, QSizeF(10, 10), 1).isNull());
}

TEST(MathRenderingTest, CachesEvictByTheirCosts) {
  math::clearCachesForTesting();
  std::vector<std::shared_ptr<const math::Resource>> held;
  for (const char *latex : {"e_1", "e_2", "e_3"})
    held.push_back(math::render(QString::fromUtf8(latex), false, kInk));
  const math::CacheState three = math::cacheState();
  EXPECT_EQ(three.svgEntries, 3);
  // Cost: twice the URL and key ("#ff112233", "I", the LaTeX) lengths plus the SVG bytes.
  qsizetype total = 0;
  qsizetype largest = 0;
  for (const auto &resource : held) {
    // Strings count two bytes per UTF-16 unit. The URL has 78 characters (14 of prefix, 64 of hex
    // digest), so each entry costs 2 * (78 + 13) = 182 plus its SVG.
    const qsizetype cost = 2 * (resource->url.size() + 9 + 1 + 3) + resource->svg.size();
    total += cost;
    largest = std::max(largest, cost);
  }
  EXPECT_EQ(three.svgCost, total);
  // Room for whichever single entry is the largest, but not for two of these similar ones. The 0
  // does not shut the raster cache: three images are stored under it below.
  math::setCacheLimitsForTesting(largest, 0);
  EXPECT_EQ(math::cacheState().svgEntries, 1) << "the least recently used entries go";
  EXPECT_NE(math::findResource(QUrl(held[0]->url)), nullptr) << "evicted resources live on with their holders";

  // A different width each time, since a repeated size would find the existing entry instead of
  // adding one.
  for (int i = 0; i < 3; ++i)
    math::rasterize(QUrl(held[2]->url), QSizeF(100 + i, 40), 1);
  const math::CacheState rasters = math::cacheState();
  EXPECT_EQ(rasters.rasterEntries, 3);
  // A 100 x 40 ARGB image costs 16,000 bytes: 16 KiB with the URL, plus one.
  math::setCacheLimitsForTesting(0, 17);
  EXPECT_EQ(math::cacheState().rasterEntries, 1);
  EXPECT_LE(math::cacheState().rasterCost, 17);
  // The limits outlast this test, so the tiny ones are not left to the tests that follow.
  math::setCacheLimitsForTesting(0, 0);
}

TEST(MathRenderingTest, ImageSizeIsTheFormulaAtOnePointTwoTimesTheTextEm) {
  const auto resource = math::render(QStringLiteral("\\sum_{k=1}^n k"), false, kInk);
  ASSERT_NE(resource, nullptr);
  // A 2 x 1 em resource at 20 px is 48 x 24: 1.2 x 20 px per em.
  EXPECT_EQ(math::imageSize(QUrl(resource->url), 20), resource->size * 24);
  EXPECT_EQ(math::imageSize(QUrl(resource->url), 0), std::nullopt) << "an empty size is none";
  // The path keeps its valid digest, so only the scheme can be the reason for the refusal.
  QUrl other(resource->url);
  other.setScheme(QStringLiteral("https"));
  EXPECT_EQ(math::imageSize(other, 20), std::nullopt);
}

TEST(MathRenderingTest, RasterImagesFollowTheDevicePixelRatio) {
  math::clearCachesForTesting();
  const auto resource = math::render(QStringLiteral("\\pi r^2"), false, kInk);
  ASSERT_NE(resource, nullptr);
  const QUrl url(resource->url);
  // In device-independent pixels: a ratio of 2 doubles the stored pixels to 60 x 24, while the
  // size on screen stays 30 x 12.
  const QSizeF size(30, 12);
  const QImage one = math::rasterize(url, size, 1);
  const QImage two = math::rasterize(url, size, 2);
  EXPECT_EQ(one.size(), QSize(30, 12));
  EXPECT_EQ(two.size(), QSize(60, 24));
  EXPECT_EQ(two.devicePixelRatio(), 2);
  EXPECT_EQ(two.deviceIndependentSize(), size);
  EXPECT_NE(inkRows(two).first, -1) << "the formula is drawn";
  // Same URL and same size, yet two entries: the pixel ratio tells them apart.
  EXPECT_EQ(math::cacheState().rasterEntries, 2);

  EXPECT_TRUE(math::rasterize(url, QSizeF(0, 12), 1).isNull());
  // 5000 x 5000 is 25,000,000 pixels; the bound equals 4096 x 4096.
  EXPECT_TRUE(math::rasterize(url, QSizeF(5000, 5000), 1).isNull()) << "over 16,777,216 pixels";
  EXPECT_EQ(math::cacheState().rasterEntries, 2) << "failures are not cached";
}

} // namespace
