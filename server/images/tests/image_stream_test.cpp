// Image streams end to end: keys and cache hits, the fallback chain, loading by kind (built-in
// icons, glyphs, files, data URIs, web images from a local server, favicons), animated GIFs and
// what a destroyed stream leaves behind. Every stream test uses its own references (distinct sizes
// or file names) because the caches are process-wide.
#include "server/core/hook_guard.h"
#include "server/images/image_stream.h"

#include "server/images/favicon_service.h"
#include "server/images/image_rendering.h"
#include "server/net/network_fetcher.h"
#include "server/themes/theme_service.h"
#include "tests/support/local_http_server.h"
#include "tests/support/test_images.h"
#include "tests/support/wait_until.h"
#include "tests/support/temp_profile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QMimeDatabase>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace std::chrono_literals;
using testsupport::CannedResponse;
using testsupport::LocalHttpServer;
using testsupport::pngBytes;
using testsupport::settle;
using testsupport::waitUntil;

namespace {

// Frames of 20 ms in the palette's colours in turn, looping for ever.
QByteArray movingGif(QSize size, int frameCount) {
  // GIF delays count hundredths of a second, so a delay of 2 is 20 ms. The first number picks the
  // palette entry: 3 frames use entries 0, 1 and 2, so neighbouring frames differ and a test can
  // tell them apart by one pixel. A count of 1 gives a still picture in GIF form.
  std::vector<testsupport::GifFrame> frames;
  for (int i = 0; i < frameCount; ++i)
    frames.push_back({i % 4, 2});
  return testsupport::makeGif(size, frames, 0);
}

const QByteArray kSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10" viewBox="0 0 10 10">)"
                        R"(<rect width="10" height="10" fill="#00ff00"/></svg>)";

// Records what one stream emits.
struct Watch {
  std::unique_ptr<ImageStream> stream;
  QList<QImage> frames;
  int failures = 0;
  bool startedFromCache = false;

  // Both signals are connected before start is called, because start may emit before it returns,
  // on a cache hit or an immediate failure; connecting later would lose that. The lambdas hold
  // this, so a Watch has to stay at the address where it was built. startedFromCache keeps what
  // start returned.
  Watch(const ImageURL &url, QSize size, ImageStream::Options options = {}) {
    stream = std::make_unique<ImageStream>(url, size, options);
    QObject::connect(stream.get(), &ImageStream::frameReady, [this](const QImage &frame) { frames.append(frame); });
    QObject::connect(stream.get(), &ImageStream::failed, [this] { ++failures; });
    startedFromCache = stream->start();
  }

  // True also when the stream failed, so a failed load ends the wait early instead of running
  // until waitUntil gives up. A true result alone therefore doesn't prove that count frames
  // arrived; frames and failures tell which of the two happened.
  bool waitForFrame(int count = 1) { return waitUntil([&] { return frames.size() >= count || failures > 0; }); }
  // The same condition as waitForFrame(1), named for tests where a failure is a valid outcome. For
  // an animation the first frame already counts as the end.
  bool waitForEnd() { return waitUntil([&] { return !frames.isEmpty() || failures > 0; }); }
};

class ImageStreamTest : public ::testing::Test {
protected:
  // The shared fetcher keeps its disk cache in the profile made before its first use.
  static void SetUpTestSuite() { s_profile = new testsupport::TempProfile; }
  static void TearDownTestSuite() {
    delete s_profile;
    s_profile = nullptr;
  }

  // Returns the path of a file in this test's own directory. WriteOnly truncates, so writing the
  // same name twice replaces the content. The QFile closes as it goes out of scope, so the bytes
  // are flushed before the caller can use the path. The check is an EXPECT because an ASSERT can't
  // be used in a function that returns a value.
  QString writeFile(const QString &name, const QByteArray &bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }

  // Created in SetUpTestSuite rather than during static initialisation, and shared by all tests of
  // the suite, since the fetcher's cache outlives a single test.
  static inline testsupport::TempProfile *s_profile = nullptr;
  // googletest builds a new fixture for each test, so each test gets a new directory that is
  // removed with it. File references that contain this path therefore differ between tests, even
  // where the file names match.
  QTemporaryDir dir;
};

// Checks the text of the keys, for which no image has to be loaded. The parts come in a fixed
// order: URL, size, margin mark, fallback mark. Icon theme name and foreground colour belong to
// the unsized key, so the sized keys built on it change with them.
TEST_F(ImageStreamTest, KeysCarrySizeMarginsAndFallbackMode) {
  const ImageURL url = ImageURL(BuiltinIcon::QuestionMarkCircle).themed();
  const QString plain = url.toUrl().toString();
  EXPECT_EQ(ImageStream::cacheKey(url), plain);
  EXPECT_EQ(ImageStream::sizedCacheKey(url, {16, 24}, false), plain + "|16x24");
  EXPECT_EQ(ImageStream::sizedCacheKey(url, {16, 24}, true), plain + "|16x24|m");
  // A default QSize is -1 by -1, and the key spells that out instead of leaving the size away.
  EXPECT_EQ(ImageStream::sizedCacheKey(url, QSize(), false), plain + "|-1x-1");

  // The stream is not started: its sized key is ready once it has been constructed. The fallback
  // mark comes from the options, which the static sizedCacheKey isn't given.
  ImageStream strict(url, {16, 24}, {.safetyMargins = true, .cache = true, .fallbackEnabled = false});
  EXPECT_EQ(strict.sizedKey(), plain + "|16x24|m|no-fallback");

  // Theme icons follow the platform icon theme's name.
  const ImageURL system = ImageURL::system("edit-copy");
  const QString before = ImageStream::cacheKey(system);
  const QString saved = QIcon::themeName();
  // The icon theme name is global to the process, so it is put back after these checks. They are
  // EXPECTs, which let the test go on to that line when one of them fails.
  QIcon::setThemeName(saved + "-other");
  EXPECT_NE(ImageStream::cacheKey(system), before);
  EXPECT_TRUE(ImageStream::cacheKey(system).endsWith("|it:" + saved + "-other"));
  QIcon::setThemeName(saved);

  // A platform icon without a fill is drawn in the theme's foreground when it is monochrome: its
  // keys name that colour, so one theme's picture is never taken for the other's.
  ThemeService &themes = *ThemeService::instance();
  const QString savedTheme = themes.theme()->id();
  const ImageURL file = ImageURL::fileIcon("/tmp/notes.txt");
  const ImageURL filled = ImageURL::fileIcon("/tmp/notes.txt").setFill(ColorLike(QColor(Qt::red)));
  // The three keys are taken under the light theme and compared under the dark one. Only the file
  // icon without a fill may change; the filled one and the themed built-in icon must keep theirs.
  ASSERT_TRUE(themes.setTheme(QStringLiteral("orvanta-light")));
  const QString light = ImageStream::cacheKey(file);
  const QString lightFilled = ImageStream::cacheKey(filled);
  const QString lightBuiltin = ImageStream::cacheKey(url);
  ASSERT_TRUE(themes.setTheme(QStringLiteral("orvanta-dark")));
  EXPECT_NE(ImageStream::cacheKey(file), light);
  EXPECT_TRUE(ImageStream::cacheKey(file).contains(
      "|fg:" + themes.theme()->color(ThemeColorRole::CoreForeground).name(QColor::HexArgb)));
  EXPECT_EQ(ImageStream::cacheKey(filled), lightFilled) << "drawn in its own fill";
  EXPECT_EQ(ImageStream::cacheKey(url), lightBuiltin) << "its fill is in its text already";
  // The theme service is shared by the whole process, so later tests would otherwise run under the
  // dark theme and see its foreground colour.
  themes.setTheme(savedTheme);
}

TEST_F(ImageStreamTest, SecondStreamOfTheSameSizeIsAnsweredFromTheCacheBeforeStartReturns) {
  const ImageURL url(BuiltinIcon::QuestionMarkCircle);
  Watch first(url, {31, 31});
  // Nothing runs the event loop between the constructor and these two checks, so they show the
  // state exactly as start left it.
  EXPECT_FALSE(first.startedFromCache);
  EXPECT_TRUE(first.frames.isEmpty()); // loading is never done inside start
  ASSERT_TRUE(first.waitForFrame());
  ASSERT_EQ(first.frames.size(), 1);
  // The border is added around the requested size: 31 + 2 * 2 = 35.
  EXPECT_EQ(first.frames[0].size(), QSize(35, 35)); // built-in icons keep a 2-pixel border

  Watch second(url, {31, 31});
  EXPECT_TRUE(second.startedFromCache);
  ASSERT_EQ(second.frames.size(), 1);
  EXPECT_EQ(second.frames[0], first.frames[0]);

  // The size is part of the key, so 33x33 misses although the same icon is cached at 31x31.
  Watch otherSize(url, {33, 33});
  EXPECT_FALSE(otherSize.startedFromCache);
  ASSERT_TRUE(otherSize.waitForFrame());

  // This lookup takes a reference without a size, so it is answered by the picture stored for the
  // icon as a whole, not by one of the sized entries.
  const auto cached = cachedImageFor(url);
  ASSERT_TRUE(cached.has_value());
  EXPECT_FALSE(cached->isNull());

  // Without the cache flag nothing is read from the cache.
  Watch uncached(url, {31, 31}, {.safetyMargins = false, .cache = false, .fallbackEnabled = true});
  EXPECT_FALSE(uncached.startedFromCache);
  EXPECT_TRUE(uncached.waitForFrame());
}

TEST_F(ImageStreamTest, LoadsEachKind) {
  // One file for each decoding path: raster, vector and GIF. The capital extension checks that a
  // vector file is recognised whatever the case of its suffix, and the GIF of one frame must
  // behave like a still picture.
  const QString png = writeFile("plain.png", pngBytes({20, 20}, Qt::blue));
  const QString svgUpper = writeFile("shape.SVG", kSvg);
  const QString stillGif = writeFile("still.gif", movingGif({6, 6}, 1));
  struct Case {
    const char *name;
    ImageURL url;
  };
  // The last case has both oddities a data URI header may show: the marker in capitals and a
  // parameter behind it. It goes through fromImageLike, so the text is parsed as a string instead
  // of being assembled by dataUri.
  const Case cases[] = {
      {"builtin", ImageURL(BuiltinIcon::QuestionMarkCircle)},
      {"emoji", ImageURL::emoji(QString::fromUtf8("\xF0\x9F\x98\x80"))},
      {"symbol", ImageURL::symbol("A")},
      {"png file", ImageURL::local(png)},
      {"svg file with a capital extension", ImageURL::local(svgUpper)},
      {"one-frame gif file", ImageURL::local(stillGif)},
      {"svg data uri", ImageURL::dataUri(kSvg, "image/svg+xml")},
      {"png data uri", ImageURL::dataUri(pngBytes({5, 5}), "image/png")},
      {"data uri with a parameter after the base64 marker",
       ImageURL::fromImageLike(ExtensionImageDescription{.source = "data:image/png;BASE64;name=x.png," +
                                            QString::fromLatin1(pngBytes({5, 5}).toBase64()),
                                  .fallback = std::nullopt,
                                  .tintColor = std::nullopt,
                                  .mask = std::nullopt})},
  };
  for (const Case &c : cases) {
    // With the cache off each case runs its own loader, and with the fallback off a broken loader
    // shows up as a failure instead of a question mark that would pass as a frame.
    Watch watch(c.url, {40, 40}, {.safetyMargins = false, .cache = false, .fallbackEnabled = false});
    ASSERT_TRUE(watch.waitForEnd()) << c.name;
    ASSERT_EQ(watch.failures, 0) << c.name;
    ASSERT_EQ(watch.frames.size(), 1) << c.name;
    EXPECT_FALSE(watch.frames[0].isNull()) << c.name;
  }

  // The raster file really was read: blue, never enlarged past its own size.
  Watch file(ImageURL::local(png), {40, 40}, {.safetyMargins = false, .cache = false, .fallbackEnabled = false});
  ASSERT_TRUE(file.waitForFrame());
  EXPECT_EQ(file.frames[0].size(), QSize(20, 20));
  EXPECT_EQ(file.frames[0].pixelColor(10, 10), QColor(Qt::blue));
}

// Only the GUI thread may ask the platform icon theme, and the pool has no theme service of its
// own: the stream looks theme icons up where it lives and hands the pool the colours it needs.
TEST_F(ImageStreamTest, ThemeAndFileIconsComeFromTheIconThemeOnTheFirstRequest) {
  const QString root = dir.filePath("icons");
  const QString theme = QStringLiteral("orvanta-stream-theme");
  const QString text = writeFile("notes.txt", "some words");
  // An empty file with a made-up extension: neither name nor content leads to a type that the test
  // theme has an icon for.
  const QString unknown = writeFile("notes.orvanta-unknown", "");
  const QMimeType textType = QMimeDatabase().mimeTypeForFile(text);
  ASSERT_TRUE(testsupport::writeIconTheme(root, theme, QStringLiteral("orvanta-stream-icon"), Qt::red));
  ASSERT_TRUE(testsupport::writeIconTheme(root, theme, textType.iconName(), Qt::blue));
  // Symbolic icons, of one grey.
  const QColor symbolicGrey(0x2e, 0x34, 0x36);
  const QString table = writeFile("sums.csv", "a,b");
  const QMimeType tableType = QMimeDatabase().mimeTypeForFile(table);
  // Both icons are stored in one theme under their type's icon name. Were the names equal, the
  // grey picture would replace the blue one and the text file's case would fail for the wrong
  // reason.
  ASSERT_NE(tableType.iconName(), textType.iconName());
  ASSERT_TRUE(testsupport::writeIconTheme(root, theme, QStringLiteral("orvanta-stream-symbolic"), symbolicGrey));
  ASSERT_TRUE(testsupport::writeIconTheme(root, theme, tableType.iconName(), symbolicGrey));
  const QStringList savedPaths = QIcon::themeSearchPaths();
  const QString savedTheme = QIcon::themeName();
  // The test directory becomes the whole search path, so icons installed on the machine can't
  // answer in place of the generated ones. The cache is cleared afterwards, since it may hold
  // lookups made under the previous theme.
  QIcon::setThemeSearchPaths({root});
  QIcon::setThemeName(theme);
  ImageRendering::clearThemeIconCache();

  const QColor foreground = ThemeService::instance()->theme()->color(ThemeColorRole::CoreForeground);
  const auto solid = [](QColor color) {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(color);
    return image;
  };
  // The expected picture for the unknown type is made with the same two rendering steps, drawing
  // the blank document and tinting it, so the comparison doesn't depend on the icon's shape.
  QImage blank = ImageRendering::renderBuiltinIcon(QStringLiteral("blank-document"), {32, 32});
  ImageRendering::tintImage(blank, foreground);
  const struct {
    const char *name;
    ImageURL url;
    QImage expected;
  } cases[] = {
      {"theme icon", ImageURL::system("orvanta-stream-icon"), solid(Qt::red)},
      {"file icon of its MIME type", ImageURL::fileIcon(text.toStdString()), solid(Qt::blue)},
      {"file icon of a type the theme lacks, in the theme's foreground", ImageURL::fileIcon(unknown.toStdString()),
       blank},
      {"monochrome theme icon, in the theme's foreground", ImageURL::system("orvanta-stream-symbolic"), solid(foreground)},
      {"monochrome file icon, in the theme's foreground", ImageURL::fileIcon(table.toStdString()), solid(foreground)},
      {"monochrome theme icon with a fill, in the fill",
       ImageURL::system("orvanta-stream-symbolic").setFill(ColorLike(QColor(Qt::green))), solid(Qt::green)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Watch watch(c.url, {32, 32}, {.safetyMargins = false, .cache = false, .fallbackEnabled = false});
    ASSERT_TRUE(watch.waitForEnd());
    ASSERT_EQ(watch.failures, 0);
    ASSERT_EQ(watch.frames.size(), 1);
    // QImage equality also compares the pixel format, so both sides are converted to one format
    // first; otherwise equal pixels could count as different.
    EXPECT_EQ(watch.frames[0].convertToFormat(QImage::Format_ARGB32), c.expected.convertToFormat(QImage::Format_ARGB32));
  }

  // Paths and name are restored before the cache is cleared, so no icon found in the test theme is
  // served to a later test.
  QIcon::setThemeSearchPaths(savedPaths);
  QIcon::setThemeName(savedTheme);
  ImageRendering::clearThemeIconCache();
}

TEST_F(ImageStreamTest, UnloadableReferencesFailWithoutFallback) {
  // Setting the type by hand gives a reference of a kind that has no loader.
  const ImageURL bundle = ImageURL::fromIconName("x").setType(ImageURL::Type::Bundle);
  const struct {
    const char *name;
    ImageURL url;
    // True where start can tell without reading a file or looking up an icon that nothing can be
    // loaded, so the failure is emitted before it returns.
    bool synchronous;
  } cases[] = {
      {"invalid", ImageURL(), true},
      {"bundle", bundle, true},
      {"empty data uri payload", ImageURL::dataUri({}, "image/png"), true},
      {"missing file", ImageURL::local(dir.filePath("missing.png")), false},
      {"undecodable file", ImageURL::local(writeFile("junk.png", "not an image")), false},
      {"unknown built-in name", ImageURL::fromIconName("no-such-icon"), false},
  };
  for (const auto &c : cases) {
    Watch watch(c.url, {24, 24}, {.safetyMargins = false, .cache = true, .fallbackEnabled = false});
    // The Watch constructor has called start but no event has been processed yet, so a count of 1
    // here can only come from inside start. The other cases are checked after the wait.
    if (c.synchronous) {
      EXPECT_EQ(watch.failures, 1) << c.name << ": fails inside start";
    }
    ASSERT_TRUE(watch.waitForEnd()) << c.name;
    // Exactly one failure: the signal must not be repeated while the wait processes events.
    EXPECT_EQ(watch.failures, 1) << c.name;
    EXPECT_TRUE(watch.frames.isEmpty()) << c.name;
  }
}

TEST_F(ImageStreamTest, FallbackFrameIsCachedUnderTheFailedReferenceAndKeepsTheBadge) {
  const QString missing = dir.filePath("gone.png");
  // The red fill sets this fallback apart from the plain question mark that ends a chain by
  // itself.
  const ImageURL fallback = ImageURL(BuiltinIcon::QuestionMarkCircle).setFill(QColor(Qt::red));
  ImageURL failing = ImageURL::local(missing);
  failing.setFallback(fallback);

  // A strict stream for the same reference and size must never see the fallback's frame.
  Watch strictFirst(failing, {27, 27}, {.safetyMargins = false, .cache = true, .fallbackEnabled = false});
  ASSERT_TRUE(strictFirst.waitForEnd());
  EXPECT_EQ(strictFirst.failures, 1);

  // The default options have cache and fallback switched on. The local file fails, the icon is
  // drawn instead, and its border makes the frame 27 + 2 * 2 = 31 pixels wide.
  Watch watch(failing, {27, 27});
  ASSERT_TRUE(watch.waitForFrame());
  ASSERT_EQ(watch.frames.size(), 1);
  EXPECT_EQ(watch.frames[0].size(), QSize(31, 31));
  // After falling back, url() names the reference that is being shown, no longer the one the
  // stream was built with.
  EXPECT_EQ(watch.stream->url().type(), ImageURL::Type::Builtin);

  // The hit inside start shows that the frame was stored under the failing reference's key: a new
  // stream knows only that reference, and the file isn't tried again.
  Watch again(failing, {27, 27});
  EXPECT_TRUE(again.startedFromCache);
  ASSERT_EQ(again.frames.size(), 1);
  EXPECT_EQ(again.frames[0], watch.frames[0]);

  // Now that a fallback frame is cached for this reference and size, the no-fallback mark in the
  // key has to keep it away from the strict stream, which fails as before.
  Watch strict(failing, {27, 27}, {.safetyMargins = false, .cache = true, .fallbackEnabled = false});
  EXPECT_FALSE(strict.startedFromCache);
  ASSERT_TRUE(strict.waitForEnd());
  EXPECT_EQ(strict.failures, 1);
  EXPECT_TRUE(strict.frames.isEmpty());

  // The badge belongs to the first reference and stays on the fallback's frame.
  ImageURL badged = ImageURL::local(dir.filePath("also-gone.png"));
  badged.setFallback(fallback).setBadge(BuiltinIcon::QuestionMarkCircle);
  // The cache is off, so the frame is drawn anew. Fallback and size are the same as for watch,
  // which leaves the badge as the difference between the two pictures.
  Watch withBadge(badged, {27, 27}, {.safetyMargins = false, .cache = false, .fallbackEnabled = true});
  ASSERT_TRUE(withBadge.waitForFrame());
  EXPECT_NE(withBadge.frames[0], watch.frames[0]);
}

TEST_F(ImageStreamTest, FallbackChainEndsWithTheQuestionMarkAfterTwoSteps) {
  // The plain icon at the same size and options, against which the last step of each chain is
  // compared.
  Watch reference(ImageURL(BuiltinIcon::QuestionMarkCircle), {29, 29},
                  {.safetyMargins = false, .cache = false, .fallbackEnabled = false});
  ASSERT_TRUE(reference.waitForFrame());

  // A fails, its fallback B fails without a fallback of its own: the third attempt is the icon.
  ImageURL chain = ImageURL::local(dir.filePath("a.png"));
  chain.setFallback(ImageURL::local(dir.filePath("b.png")));
  Watch watch(chain, {29, 29}, {.safetyMargins = false, .cache = false, .fallbackEnabled = true});
  ASSERT_TRUE(watch.waitForEnd());
  ASSERT_EQ(watch.frames.size(), 1);
  EXPECT_EQ(watch.frames[0], reference.frames[0]);

  // Three failing attempts in a row: the budget is spent and the stream fails.
  ImageURL three = ImageURL::local(dir.filePath("c.png"));
  ImageURL second = ImageURL::local(dir.filePath("d.png"));
  // The icon would be the fourth attempt: c, d and e each fail, which uses up all three, so the
  // stream fails although a loadable reference is next in line.
  second.setFallback(ImageURL::local(dir.filePath("e.png")).setFallback(ImageURL(BuiltinIcon::QuestionMarkCircle)));
  three.setFallback(second);
  Watch spent(three, {29, 29}, {.safetyMargins = false, .cache = false, .fallbackEnabled = true});
  ASSERT_TRUE(spent.waitForEnd());
  // The failed attempts in between are not reported; the whole chain emits a single failure.
  EXPECT_EQ(spent.failures, 1);
  EXPECT_TRUE(spent.frames.isEmpty());

  // A kind without a loader fails within start; the next attempt is the icon.
  const ImageURL bundle = ImageURL::fromIconName("x").setType(ImageURL::Type::Bundle);
  // The bundle reference has no fallback of its own, so the question mark follows directly, as the
  // second attempt.
  Watch synchronous(bundle, {29, 29}, {.safetyMargins = false, .cache = false, .fallbackEnabled = true});
  ASSERT_TRUE(synchronous.waitForFrame());
  EXPECT_EQ(synchronous.frames[0], reference.frames[0]);
}

TEST_F(ImageStreamTest, SafetyMarginsInsetTheFrame) {
  const QString png = writeFile("full.png", pngBytes({50, 50}, Qt::red));
  Watch watch(ImageURL::local(png), {50, 50}, {.safetyMargins = true, .cache = true, .fallbackEnabled = false});
  EXPECT_TRUE(watch.stream->sizedKey().endsWith("|50x50|m|no-fallback"));
  ASSERT_TRUE(watch.waitForFrame());
  const QImage frame = watch.frames[0];
  // Margins are taken from inside the requested size, so the frame stays 50x50. The source is
  // solid red and would fill it completely; the transparent pixel near the corner therefore proves
  // the inset, and the red centre proves that the picture was drawn.
  EXPECT_EQ(frame.size(), QSize(50, 50));
  EXPECT_EQ(frame.pixelColor(1, 1).alpha(), 0);
  EXPECT_EQ(frame.pixelColor(25, 25), QColor(Qt::red));
}

TEST_F(ImageStreamTest, AnimatedGifFileAndDataUriAnimate) {
  // Twice as wide as the 32x32 box it is shown in, so every frame has to be scaled down to pass
  // the size check.
  const QByteArray gif = movingGif({64, 32}, 3);
  const QString path = writeFile("moving.gif", gif);
  {
    Watch watch(ImageURL::local(path), {32, 32}, {.safetyMargins = false, .cache = true, .fallbackEnabled = false});
    ASSERT_TRUE(watch.waitForFrame(3));
    EXPECT_EQ(watch.failures, 0);
    for (const QImage &frame : watch.frames)
      EXPECT_TRUE(frame.width() <= 32 && frame.height() <= 32) << frame.width() << "x" << frame.height();
    // The first two frames use palette entries 0 and 1, so equal pixels would mean that the
    // animation repeats one frame.
    EXPECT_NE(watch.frames[0].pixelColor(5, 5), watch.frames[1].pixelColor(5, 5));
    // Animated frames reach the image cache only.
    EXPECT_TRUE(cachedImageFor(ImageURL::local(path)).has_value());
  }
  // The file's bytes stayed in the data cache: a later stream animates without the file.
  QFile::remove(path);
  {
    // The file is gone, so these frames can only come from the stored bytes. start still reports
    // no cache hit, because what is cached is the encoded file, which has to be decoded first.
    Watch watch(ImageURL::local(path), {16, 16}, {.safetyMargins = false, .cache = true, .fallbackEnabled = false});
    EXPECT_FALSE(watch.startedFromCache);
    ASSERT_TRUE(watch.waitForFrame(2));
    EXPECT_EQ(watch.failures, 0);
  }
  {
    Watch watch(ImageURL::dataUri(gif, "image/gif"), {32, 32},
                {.safetyMargins = false, .cache = false, .fallbackEnabled = false});
    ASSERT_TRUE(watch.waitForFrame(2));
    EXPECT_EQ(watch.failures, 0);
  }
}

TEST_F(ImageStreamTest, WebImagesAreDownloadedOnceAndRepaired) {
  LocalHttpServer server;
  ASSERT_TRUE(server.listening());
  // Each path has its own request count, so the checks below don't disturb one another.
  server.setResponse("/icon.png", {200, pngBytes({12, 12}, Qt::green), "image/png"});
  server.setResponse("/collapsed.png", {200, pngBytes({12, 12}, Qt::green), "image/png"});
  server.setResponse("/broken.png", {404, pngBytes({12, 12}, Qt::green), "image/png"});

  const ImageURL url = ImageURL::http(server.url("/icon.png"));
  // The default options keep the downloaded bytes, which the second stream relies on.
  Watch first(url, {12, 12});
  ASSERT_TRUE(first.waitForFrame());
  EXPECT_EQ(first.frames[0].pixelColor(6, 6), QColor(Qt::green));

  // Another size decodes again, from the cached bytes.
  Watch second(url, {10, 10});
  ASSERT_TRUE(second.waitForFrame());
  EXPECT_EQ(second.frames[0].size(), QSize(10, 10));
  EXPECT_EQ(server.requestCount("/icon.png"), 1);

  // A scheme whose double slash was collapsed is fetched with it restored.
  QString collapsed = server.url("/collapsed.png").toString();
  collapsed.remove(5, 1);
  ASSERT_TRUE(collapsed.startsWith("http:/1"));
  const ImageURL repaired = ImageURL::http(QUrl(collapsed, QUrl::TolerantMode));
  // Makes sure that the reference still holds the collapsed text. Had QUrl or ImageURL restored
  // the slash, the stream's own repair would not be tested.
  ASSERT_EQ(repaired.name(), collapsed);
  Watch repairedWatch(repaired, {12, 12}, {.safetyMargins = false, .cache = false, .fallbackEnabled = false});
  ASSERT_TRUE(repairedWatch.waitForEnd());
  EXPECT_EQ(repairedWatch.frames.size(), 1);
  EXPECT_EQ(server.requestCount("/collapsed.png"), 1);

  // An error page is not decoded, even when its body is an image.
  Watch broken(ImageURL::http(server.url("/broken.png")), {12, 12},
               {.safetyMargins = false, .cache = true, .fallbackEnabled = false});
  ASSERT_TRUE(broken.waitForEnd());
  EXPECT_EQ(broken.failures, 1);
}

TEST_F(ImageStreamTest, DestroyedStreamAbortsItsFetchAndEmitsNothing) {
  LocalHttpServer server;
  server.setResponse("/hang.png", {.status = 200, .body = {}, .contentType = "image/png", .delayMs = 0, .hang = true});
  int emitted = 0;
  // A bare stream instead of a Watch: the counter has to outlive the stream to catch a signal sent
  // during or after its destruction, and a Watch takes its counters with it.
  auto stream = std::make_unique<ImageStream>(ImageURL::http(server.url("/hang.png")), QSize(12, 12),
                                              ImageStream::Options{});
  QObject::connect(stream.get(), &ImageStream::frameReady, [&] { ++emitted; });
  QObject::connect(stream.get(), &ImageStream::failed, [&] { ++emitted; });
  stream->start();
  NetworkFetcher *fetcher = NetworkFetcher::instance();
  // Waits until the request has reached the server, so the stream is destroyed in the middle of a
  // fetch and not while the request is still queued.
  ASSERT_TRUE(waitUntil([&] { return server.requestCount("/hang.png") == 1; }));
  EXPECT_EQ(fetcher->inFlightCount(), 1);

  stream.reset();
  // Both counts must fall to zero: an aborted request may neither stay in flight nor go back to
  // the queue.
  EXPECT_TRUE(waitUntil([&] { return fetcher->inFlightCount() == 0 && fetcher->pendingCount() == 0; }));
  settle();
  EXPECT_EQ(emitted, 0);

  // Jobs already queued for a destroyed stream deliver nothing either.
  const QString png = writeFile("late.png", pngBytes({8, 8}));
  // Each stream is destroyed at the end of its loop pass, before events are processed. The widths
  // run from 8 to 15, which gives eight different sized keys, so none of them is answered inside
  // start by a cached frame of another.
  for (int i = 0; i < 8; ++i) {
    auto local = std::make_unique<ImageStream>(ImageURL::local(png), QSize(8 + i, 8), ImageStream::Options{});
    QObject::connect(local.get(), &ImageStream::frameReady, [&] { ++emitted; });
    local->start();
  }
  settle();
  EXPECT_EQ(emitted, 0);
}

TEST_F(ImageStreamTest, FaviconsComeFromTheFaviconService) {
  // Runs before the service below is installed: without one, a favicon reference fails instead of
  // waiting for a service to appear.
  Watch none(ImageURL::favicon("nothing.example"), {20, 20},
             {.safetyMargins = false, .cache = false, .fallbackEnabled = false});
  ASSERT_TRUE(none.waitForEnd());
  EXPECT_EQ(none.failures, 1) << "no favicon service";

  LocalHttpServer server;
  // The path holds the domain and the size the service asks for, 128, which is independent of the
  // 20 pixels the stream wants.
  server.setResponse("/example.com/128", {200, pngBytes({64, 64}, Qt::blue), "image/png"});
  FaviconServiceOptions options;
  // Both providers point at the local server, so the test needs no outside network whichever of
  // them is asked.
  options.googleBaseUrl = server.baseUrl().toString();
  options.twentyBaseUrl = server.baseUrl().toString();
  QTemporaryDir favicons;
  FaviconService service(QDir(favicons.path()).filePath("favicon").toStdString(), options);
  service.setProvider("twenty");
  // Declared after the service, so it is destroyed first and the service is no longer installed
  // when its own destructor runs.
  const core::HookGuard instance = FaviconService::scopedInstance(&service);

  Watch watch(ImageURL::favicon("example.com"), {20, 20},
              {.safetyMargins = false, .cache = false, .fallbackEnabled = false});
  ASSERT_TRUE(watch.waitForEnd());
  ASSERT_EQ(watch.frames.size(), 1);
  // The server sent 64x64, so here the picture is reduced.
  EXPECT_EQ(watch.frames[0].size(), QSize(20, 20)); // fitted, enlarged or reduced
  EXPECT_EQ(watch.frames[0].pixelColor(10, 10), QColor(Qt::blue));

  Watch missing(ImageURL::favicon("unknown.example"), {20, 20},
                {.safetyMargins = false, .cache = false, .fallbackEnabled = false});
  ASSERT_TRUE(missing.waitForEnd());
  EXPECT_EQ(missing.failures, 1);

  // The temporary directory is removed when the test ends, so the service's writes into it have to
  // be finished before that.
  service.waitForWrites();
}

TEST_F(ImageStreamTest, RenderImageResolvesWithTheFirstFrame) {
  QFuture<QImage> still = ImageRendering::renderImage(ImageURL(BuiltinIcon::QuestionMarkCircle), {21, 21}, false);
  ASSERT_TRUE(waitUntil([&] { return still.isFinished(); }));
  EXPECT_EQ(still.result().size(), QSize(25, 25));

  // This GIF loops for ever, so the future can't wait for its end: it must finish at the first
  // frame and hold just that one result.
  QFuture<QImage> animated = ImageRendering::renderImage(ImageURL::dataUri(movingGif({8, 8}, 3), "image/gif"),
                                                         {8, 8}, false);
  ASSERT_TRUE(waitUntil([&] { return animated.isFinished(); }));
  EXPECT_EQ(animated.resultCount(), 1);
  EXPECT_FALSE(animated.result().isNull());

  // From a worker thread as well.
  QFuture<QImage> fromWorker;
  // The worker assigns fromWorker through a captured reference. The test waits for the thread to
  // finish before it touches the future, so the two threads don't access the variable at the same
  // time.
  std::unique_ptr<QThread> worker(QThread::create(
      [&] { fromWorker = ImageRendering::renderImage(ImageURL::symbol("B"), {22, 22}, true); }));
  worker->start();
  ASSERT_TRUE(waitUntil([&] { return worker->isFinished(); }));
  ASSERT_TRUE(waitUntil([&] { return fromWorker.isFinished(); }));
  EXPECT_FALSE(fromWorker.result().isNull());

  // Without a service the future still finishes, with a null image as its result, so callers have
  // to check isNull instead of expecting an error.
  QFuture<QImage> favicon = ImageRendering::renderFavicon("example.com", {16, 16}, {}, {}, {});
  ASSERT_TRUE(waitUntil([&] { return favicon.isFinished(); }));
  EXPECT_TRUE(favicon.result().isNull()) << "no favicon service";
}

} // namespace
