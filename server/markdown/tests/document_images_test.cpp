// Inline images of a text document: sizes from width, height, maximum width and the natural size
// once known, shared through the engine's image cache; measuring documents load nothing; math
// sized and drawn through the math renderer.
#include "server/markdown/document_images.h"
#include "server/markdown/markdown_math.h"

#include <QAbstractTextDocumentLayout>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// One image object in a fresh document, with the given format lengths.
struct ImageDocument {
  // A length of zero or less leaves its property unset, so the format says "not given" rather than
  // "zero wide". The format must be complete before the insertion, because the document stores its
  // own copy.
  explicit ImageDocument(const QUrl &url, double width = 0, double height = 0,
                         std::optional<QTextLength> maxWidth = std::nullopt) {
    format.setName(url.toString());
    if (width > 0)
      format.setWidth(width);
    if (height > 0)
      format.setHeight(height);
    if (maxWidth)
      format.setMaximumWidth(*maxWidth);
    QTextCursor(&document).insertImage(format);
  }
  // Asks the image handler directly, without a layout pass. Position 0 is where the constructor
  // inserted the image, and the format passed is the one it built.
  QSizeF sizeWith(DocumentTextImages *images) { return images->intrinsicSize(&document, 0, format); }

  QTextDocument document;
  QTextImageFormat format;
};

// GoogleTest builds a fresh fixture for each test, so sizes cached by one test are unknown to the
// next. Documents are locals of the test bodies and are therefore destroyed before the cache they
// were installed with.
class DocumentImagesTest : public ::testing::Test {
protected:
  // A 320 x 240 PNG file.
  QUrl writeImage(const char *name, QSize size) {
    // The caller's size decides the dimensions; the fill just gives the file defined pixels, as
    // the tests compare sizes and not colours.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    const QString path = dir.filePath(QString::fromUtf8(name));
    EXPECT_TRUE(image.save(path, "PNG"));
    return QUrl::fromLocalFile(path);
  }

  QTemporaryDir dir;
  DocumentImageCache cache;
};

// Two documents share one cache and show the same file: the first stays in measuring mode, the
// second loads the image, and the first must then profit from the size without loading anything
// itself.
TEST_F(DocumentImagesTest, UnknownImagesAreSixteenSquareUntilAVisibleBlockLoadsThem) {
  const QUrl url = writeImage("photo.png", {320, 240});
  ImageDocument measured(url, 0, 0, QTextLength(QTextLength::FixedLength, 200));
  DocumentTextImages *measuring = DocumentTextImages::installMeasuringImages(&measured.document, &cache);
  EXPECT_EQ(measured.sizeWith(measuring), QSizeF(16, 16));
  const QVariant placeholder = measured.document.resource(QTextDocument::ImageResource, url);
  EXPECT_EQ(placeholder.typeId(), QMetaType::QImage);
  EXPECT_TRUE(placeholder.value<QImage>().isNull()) << "a measuring document registers a null placeholder";
  EXPECT_EQ(cache.cachedSize(url), std::nullopt) << "and loads nothing";

  QSignalSpy sizes(&cache, &DocumentImageCache::sizesChanged);
  ImageDocument shown(url, 0, 0, QTextLength(QTextLength::FixedLength, 200));
  DocumentTextImages *visible = DocumentTextImages::installMeasuringImages(&shown.document, &cache);
  // Installation leaves the handler measuring; this switch is what allows the next size request to
  // load the file.
  visible->setMeasuring(false);
  // The local file is read during this very call, with no event loop in between. The maximum width
  // of 200 scales 320 x 240 by 200 / 320 = 0.625, which gives 200 x 150.
  EXPECT_EQ(shown.sizeWith(visible), QSizeF(200, 150));
  // The cache keeps the natural size, not the limited one, so documents with other limits can
  // share the entry.
  EXPECT_EQ(cache.cachedSize(url), QSize(320, 240));
  // The size is already cached, but the signal arrives through the event loop, hence the wait.
  EXPECT_TRUE(sizes.wait(1000));

  EXPECT_EQ(measured.sizeWith(measuring), QSizeF(200, 150)) << "the measured copy takes the cached size";
  EXPECT_TRUE(measured.document.resource(QTextDocument::ImageResource, url).value<QImage>().isNull());
}

TEST_F(DocumentImagesTest, FormatLengthsAndTheNaturalSizeGiveTheLaidOutSize) {
  cache.store(QUrl(QStringLiteral("https://example.org/wide.png")), QImage(200, 100, QImage::Format_RGB32));
  cache.store(QUrl(QStringLiteral("https://example.org/photo.png")), QImage(320, 240, QImage::Format_RGB32));
  struct Case {
    const char *name;
    const char *url;
    double width;
    double height;
    std::optional<QTextLength> maxWidth;
    QSizeF expected;
  };
  // Worked through: height 50 on 200 x 100 gives width 50 * 200 / 100 = 100, and width 160 on 320
  // x 240 gives height 120. The percentage case has 400 - 2 * 10 = 380 usable pixels, half of
  // which is 190, so the width of 300 is cut to 190; its image was never stored, so the height
  // stays at the placeholder's 16. With both lengths given, the aspect ratio is ignored.
  const Case cases[] = {
      {"height only keeps the aspect", "https://example.org/wide.png", 0, 50, std::nullopt, {100, 50}},
      {"natural size", "https://example.org/wide.png", 0, 0, std::nullopt, {200, 100}},
      {"width only", "https://example.org/photo.png", 160, 0, std::nullopt, {160, 120}},
      {"a fixed maximum width", "https://example.org/photo.png", 0, 0, QTextLength(QTextLength::FixedLength, 200),
       {200, 150}},
      {"a percentage of the page less its margins", "https://example.org/unknown.png", 300, 0,
       QTextLength(QTextLength::PercentageLength, 50), {190, 16}},
      {"both given", "https://example.org/wide.png", 30, 40, std::nullopt, {30, 40}},
      {"unknown", "https://example.org/unknown.png", 0, 0, std::nullopt, {16, 16}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ImageDocument doc(QUrl(QString::fromUtf8(c.url)), c.width, c.height, c.maxWidth);
    // The page size and margin must be set before the size is asked for, since the percentage case
    // is computed from them.
    doc.document.setPageSize(QSizeF(400, 1000));
    doc.document.setDocumentMargin(10);
    DocumentTextImages *images = DocumentTextImages::installMeasuringImages(&doc.document, &cache);
    EXPECT_EQ(doc.sizeWith(images), c.expected);
  }
}

TEST_F(DocumentImagesTest, NewSizesAreAnnouncedOncePerTurn) {
  QSignalSpy sizes(&cache, &DocumentImageCache::sizesChanged);
  const QImage one(10, 10, QImage::Format_RGB32);
  cache.store(QUrl(QStringLiteral("https://example.org/1.png")), one);
  cache.store(QUrl(QStringLiteral("https://example.org/2.png")), QImage(20, 10, QImage::Format_RGB32));
  // A null image has no size to announce, and the lookup below checks that it leaves no entry
  // either.
  cache.store(QUrl(QStringLiteral("https://example.org/null.png")), QImage());
  EXPECT_EQ(sizes.count(), 0) << "queued for the next turn";
  ASSERT_TRUE(sizes.wait(1000));
  // Drains the event loop once more, so that a second announcement, one per stored image, would
  // show up in the count.
  QCoreApplication::processEvents();
  EXPECT_EQ(sizes.count(), 1);
  EXPECT_EQ(cache.cachedSize(QUrl(QStringLiteral("https://example.org/null.png"))), std::nullopt);

  cache.store(QUrl(QStringLiteral("https://example.org/1.png")), one);
  QCoreApplication::processEvents();
  EXPECT_EQ(sizes.count(), 1) << "the same image again is no news";
}

TEST_F(DocumentImagesTest, MathIsSizedAndDrawnByTheRenderer) {
  std::shared_ptr<const math::Resource> resource = math::render(QStringLiteral("e^{i\\pi}"), false, Qt::black);
  ASSERT_NE(resource, nullptr);
  const QUrl url(resource->url);
  ImageDocument doc(url, 500, 500);
  QFont font = doc.document.defaultFont();
  // A pixel size fixes the em at 20 regardless of the screen's resolution, which the expected size
  // below depends on.
  font.setPixelSize(20);
  doc.document.setDefaultFont(font);
  DocumentTextImages *images = DocumentTextImages::installMeasuringImages(&doc.document, &cache);
  images->setMeasuring(false);
  images->setDevicePixelRatio(2);
  // The resource's size is in ems and math is drawn at 1.2 times the text, so the factor is 1.2 *
  // 20 = 24: a formula 2 em wide takes 48 pixels. The 500 x 500 in the format must have no effect.
  const QSizeF size = resource->size * 24;
  EXPECT_EQ(doc.sizeWith(images), size) << "whatever width and height the tag gives";
  const QImage drawn = doc.document.resource(QTextDocument::ImageResource, url).value<QImage>();
  EXPECT_EQ(drawn.devicePixelRatio(), 2);
  // The raster holds device pixels, the laid-out size times the ratio of 2, rounded to whole
  // pixels.
  EXPECT_EQ(drawn.size(), (size * 2).toSize());

  // The document keeps the formula alive while it shows it.
  const std::weak_ptr<const math::Resource> weak = resource;
  // Drops the test's own reference; clearing the caches next drops the one in the SVG cache. The
  // registry holds weak pointers, so what still keeps the formula alive after that is the
  // document's side.
  resource.reset();
  math::clearCachesForTesting();
  EXPECT_FALSE(weak.expired());
  QTextCursor(&doc.document).insertText(QStringLiteral("edited"));
  EXPECT_TRUE(weak.expired()) << "a change of contents lets go; the next layout takes it again";
}

TEST_F(DocumentImagesTest, TheLayoutAsksTheHandlerForImageSizes) {
  cache.store(QUrl(QStringLiteral("https://example.org/wide.png")), QImage(200, 100, QImage::Format_RGB32));
  QTextDocument document;
  // The handler is installed before the HTML is set, so the layout finds it when it first needs
  // the image's size.
  DocumentTextImages::installMeasuringImages(&document, &cache);
  // Without a margin the ideal width is exactly the image's: height 50 at a 2:1 aspect gives 100.
  // The height is checked as a minimum, because the text line around the image may add to it.
  document.setDocumentMargin(0);
  document.setHtml(QStringLiteral("<img src=\"https://example.org/wide.png\" height=\"50\">"));
  EXPECT_GE(document.size().height(), 50);
  EXPECT_EQ(document.idealWidth(), 100);
}

} // namespace
