/*
 * Exercises DragUtils from the choice of an icon to the end of a drag, without a real pointer. A
 * test that starts drags first creates a RecordedDrags, which installs the fake input, then calls
 * startDrag and reads back what the drag loop was handed. The image cache decides the path: a
 * cached icon drags inside the call, an uncached one only after the event loop has run, so those
 * tests wait before they look. A flag set by the data's destroyed signal shows whether the data
 * was released.
 */
#include "server/views/drag_utils.h"
#include "server/views/tests/drag_fixtures.h"
#include "tests/support/test_images.h"
#include "tests/support/wait_until.h"

#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace launchertest;

namespace {

// The flag behind `deleted` is written when the data dies, which may be long after this returns,
// so it must outlive the data.
std::unique_ptr<QMimeData> textData(const QString &text, bool *deleted = nullptr) {
  auto data = std::make_unique<QMimeData>();
  data->setText(text);
  if (deleted)
    QObject::connect(data.get(), &QObject::destroyed, [deleted] { *deleted = true; });
  return data;
}

// A PNG of its own for each call, so that no earlier drag has put it in the image cache.
class FreshIcons {
public:
  // The first call writes icon-1.png, the next icon-2.png. The files vanish with this object, so
  // it has to live until rendering is over. A file that can't be written gives a default ImageURL.
  ImageURL next() {
    const QString path = m_folder.filePath(QStringLiteral("icon-%1.png").arg(++m_count));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(testsupport::pngBytes(16, Qt::darkGreen)) < 0)
      return {};
    return ImageURL::local(path);
  }

private:
  QTemporaryDir m_folder;
  int m_count = 0;
};

} // namespace

// The ratios at the end meet at the rounding edge: 40 × 1.0125 is 40.5 and gives 41, while 40 ×
// 1.0124 is 40.496 and gives 40.
TEST(DragUtilsTest, IconComesFromTheItemOrFromTheData) {
  const QUrl file = QUrl::fromLocalFile(QStringLiteral("/tmp/report.pdf"));
  const QUrl web(QStringLiteral("https://example.org/a"));
  struct Case {
    const char *name;
    QList<QUrl> urls;
    QString text;
    QString html;
    std::optional<ImageURL> icon;
    ImageURL expected;
  };
  const Case cases[] = {
      {"only local files", {file, QUrl::fromLocalFile("/tmp/b.txt")}, {}, {}, {}, BuiltinIcon::BlankDocument},
      {"files and a link", {file, web}, {}, {}, {}, BuiltinIcon::Link},
      {"only a link, with text", {web}, "https://example.org/a", {}, {}, BuiltinIcon::Link},
      {"only text", {}, "hello", {}, {}, BuiltinIcon::Text},
      {"only html", {}, {}, "<b>hi</b>", {}, BuiltinIcon::Text},
      {"nothing usable", {}, {}, {}, {}, BuiltinIcon::BlankDocument},
      {"the item's icon wins", {file}, "x", {}, ImageURL(BuiltinIcon::Hammer), BuiltinIcon::Hammer},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QMimeData data;
    // Only the formats a case names are set, since setting an empty value would still add its
    // format to the data.
    if (!c.urls.isEmpty())
      data.setUrls(c.urls);
    if (!c.text.isEmpty())
      data.setText(c.text);
    if (!c.html.isEmpty())
      data.setHtml(c.html);
    EXPECT_EQ(DragUtils::dragIcon(data, c.icon).toString(), c.expected.toString());
  }

  // 40 units, rounded half away from zero.
  for (auto [ratio, pixels] : {std::pair{1.0, 40}, {1.25, 50}, {1.5, 60}, {2.0, 80}, {1.0125, 41}, {1.0124, 40}})
    EXPECT_EQ(DragUtils::iconPixels(ratio), pixels) << ratio;
}

TEST(DragUtilsTest, CachedIconDragsInsideTheCallAtTheScreensRatio) {
  RecordedDrags input;
  input->ratio = 1.5;
  const ImageURL icon(BuiltinIcon::Hammer);
  // Without this the drag would wait for rendering, and reading `drags` right after startDrag
  // would find nothing.
  ASSERT_TRUE(cacheImage(icon));
  QObject source;
  bool deleted = false;

  DragUtils::startDrag(&source, textData("notes", &deleted), icon);

  ASSERT_EQ(input->drags.size(), 1u);
  const DragRecord &drag = input->drags[0];
  EXPECT_EQ(drag.parent, &source);
  EXPECT_EQ(drag.actions, Qt::DropActions(Qt::CopyAction));
  EXPECT_EQ(drag.text, "notes");
  // 60 pixels shown at 40 units, held at the centre.
  EXPECT_EQ(drag.pixmap.size(), QSize(60, 60));
  EXPECT_EQ(drag.pixmap.devicePixelRatio(), 1.5);
  EXPECT_EQ(drag.pixmap.deviceIndependentSize(), QSizeF(40, 40));
  // The hot spot is in device-independent units: half of 40, not half of the 60 pixels.
  EXPECT_EQ(drag.hotSpot, QPoint(20, 20));
  EXPECT_TRUE(showsCachedImage(drag, icon, 60));
  // The drag goes after its loop, and the data with it.
  EXPECT_TRUE(waitForDeletion([&] { return deleted; }));
}

TEST(DragUtilsTest, UncachedIconDragsAfterRenderingOnlyWhileTheButtonIsHeld) {
  FreshIcons icons;
  enum class Then { KeepHolding, Release, DeleteSource };
  struct Case {
    const char *name;
    Then then;
    bool drags;
  };
  const Case cases[] = {
      {"button held until the icon is ready", Then::KeepHolding, true},
      {"button released first", Then::Release, false},
      {"source gone first", Then::DeleteSource, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    RecordedDrags input;
    input->ratio = 1.5;
    // A new file for each case: one already rendered would be in the cache and drag at once,
    // before the case could change anything.
    const ImageURL icon = icons.next();
    ASSERT_FALSE(cachedImageFor(icon).has_value());
    auto source = std::make_unique<QObject>();
    bool deleted = false;

    DragUtils::startDrag(source.get(), textData("a file", &deleted), icon);
    EXPECT_TRUE(input->drags.empty()); // nothing before the icon is rendered
    EXPECT_FALSE(deleted);
    // The event loop has not run since startDrag, so this change is in place before the rendered
    // icon can be handled.
    if (c.then == Then::Release)
      input->held = false;
    if (c.then == Then::DeleteSource)
      source.reset();

    if (c.drags) {
      ASSERT_TRUE(testsupport::waitUntil([&] { return !input->drags.empty(); }));
      const DragRecord &drag = input->drags[0];
      EXPECT_EQ(drag.parent, source.get());
      EXPECT_EQ(drag.text, "a file");
      EXPECT_EQ(drag.pixmap.size(), QSize(60, 60)); // rendered at 60 pixels
      EXPECT_EQ(drag.pixmap.deviceIndependentSize(), QSizeF(40, 40));
      EXPECT_EQ(drag.hotSpot, QPoint(20, 20));
      EXPECT_EQ(drag.pixmap.toImage().pixelColor(30, 30), QColor(Qt::darkGreen));
    }
    // Taken by the drag or not, the data is deleted in the end.
    EXPECT_TRUE(waitForDeletion([&] { return deleted; }));
    // Counted only after the data is gone, because in the cases without a drag that deletion is
    // the one sign that the attempt has ended.
    EXPECT_EQ(input->drags.size(), c.drags ? 1u : 0u);
  }
}

TEST(DragUtilsTest, UnrenderableIconStillDragsWithoutAnImage) {
  RecordedDrags input;
  // Every reference of the chain is missing, the question mark included, so rendering gives nothing.
  ImageURL last = ImageURL::local("/nonexistent/c.png");
  ImageURL middle = ImageURL::local("/nonexistent/b.png");
  middle.setFallback(last);
  ImageURL icon = ImageURL::local("/nonexistent/a.png");
  icon.setFallback(middle);
  QObject source;
  bool deleted = false;

  DragUtils::startDrag(&source, textData("x", &deleted), icon);
  ASSERT_TRUE(testsupport::waitUntil([&] { return !input->drags.empty(); }));
  EXPECT_TRUE(input->drags[0].pixmap.isNull());
  EXPECT_EQ(input->drags[0].parent, &source);
  EXPECT_TRUE(waitForDeletion([&] { return deleted; }));
}

TEST(DragUtilsTest, WithoutSourceOrDataNothingStarts) {
  RecordedDrags input;
  const ImageURL icon(BuiltinIcon::Hammer);
  // With the icon cached, a drag would start inside startDrag, so the empty list can be checked at
  // the end without waiting.
  ASSERT_TRUE(cacheImage(icon));
  bool deleted = false;
  DragUtils::startDrag(nullptr, textData("x", &deleted), icon);
  EXPECT_TRUE(deleted);
  QObject source;
  DragUtils::startDrag(&source, nullptr, icon);
  EXPECT_TRUE(input->drags.empty());
}
