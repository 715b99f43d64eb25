// What a drop target gets from a stored selection dragged out of the history.
#include "server/clipboard/clipboard_service.h"
#include "server/clipboard/drag_and_drop_mime_data.h"
#include "server/core/directories.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_profile.h"
#include "tests/support/test_images.h"

#include <QImage>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

using testsupport::LogCapture;

const QString kDragUriList = QStringLiteral("text/uri-list");

class DragAndDropMimeDataTest : public testing::Test {
protected:
  std::unique_ptr<DragAndDropSelectionMimeData> drag(QList<ClipboardDataOffer> offers) {
    return std::make_unique<DragAndDropSelectionMimeData>(ClipboardSelection{std::move(offers), std::nullopt, false},
                                                          base);
  }
  static QByteArray fileBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  QTemporaryDir dir;
  fs::path base = fs::path(dir.path().toStdString()) / "orvanta-drag-image";
  QByteArray png = testsupport::pngBytes(QSize(4, 3));
};

TEST_F(DragAndDropMimeDataTest, AnImageWithoutAUrlListAlsoOffersOne) {
  struct Case {
    const char *name;
    QList<ClipboardDataOffer> offers;
    QStringList formats;
  };
  const QList<Case> cases = {
      {"image alone", {{"image/png", png}}, {"text/uri-list", "image/png"}},
      {"two images", {{"image/jpeg", "jpeg"}, {"image/png", png}}, {"text/uri-list", "image/jpeg", "image/png"}},
      {"image with its URL list", {{"image/png", png}, {"text/uri-list", "https://example.org/a.png"}},
       {"image/png", "text/uri-list"}},
      {"text", {{"text/html", "<b>x</b>"}, {"text/plain;charset=utf-8", "x"}},
       {"text/html", "text/plain;charset=utf-8"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const auto data = drag(c.offers);
    EXPECT_EQ(data->formats(), c.formats);
    for (const ClipboardDataOffer &offer : c.offers)
      EXPECT_TRUE(data->hasFormat(offer.mimeType));
  }
  // A stored URL list is handed over as it is, and no file is written for the image.
  const auto withUrl = drag({{"image/png", png}, {"text/uri-list", "https://example.org/a.png"}});
  EXPECT_EQ(withUrl->urls(), QList<QUrl>{QUrl("https://example.org/a.png")});
  EXPECT_TRUE(fs::is_empty(dir.path().toStdString()));
}

TEST_F(DragAndDropMimeDataTest, ADroppedImageBecomesAFileWrittenAgainByEachDrag) {
  const auto first = drag({{"image/png", png}});
  const QString expected = QString::fromStdString(base.string()) + ".png";
  EXPECT_EQ(first->urls(), QList<QUrl>{QUrl::fromLocalFile(expected)});
  EXPECT_EQ(first->data(kDragUriList), QUrl::fromLocalFile(expected).toEncoded() + "\r\n");
  EXPECT_EQ(fileBytes(expected), png);
  // The image itself stays available under its own type.
  EXPECT_EQ(first->data("image/png"), png);

  // Another drag of another image, of the same type: the same file, written anew.
  const QByteArray blue = testsupport::pngBytes(QSize(2, 2), Qt::blue);
  const auto second = drag({{"image/png", blue}});
  EXPECT_EQ(second->urls(), QList<QUrl>{QUrl::fromLocalFile(expected)});
  EXPECT_EQ(fileBytes(expected), blue);

  // A type with a known suffix is written as it is.
  const auto jpeg = drag({{"image/jpeg", "not really a jpeg"}});
  EXPECT_EQ(jpeg->urls(), QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(base.string()) + ".jpg")});
}

TEST_F(DragAndDropMimeDataTest, AnImageTypeWithoutASuffixIsHandedOverAsPng) {
  const auto data = drag({{"image/x-orvanta-test", png}});
  const QString expected = QString::fromStdString(base.string()) + ".png";
  EXPECT_EQ(data->urls(), QList<QUrl>{QUrl::fromLocalFile(expected)});
  const QImage image(expected, "PNG");
  EXPECT_EQ(image.size(), QSize(4, 3));
}

TEST_F(DragAndDropMimeDataTest, AnImageThatCannotBeWrittenLeavesTheTargetWithoutAFile) {
  struct Case {
    const char *name;
    QList<ClipboardDataOffer> offers;
    fs::path base;
    const char *warning;
  };
  const QList<Case> cases = {
      {"undecodable without a suffix", {{"image/x-orvanta-test", "garbage"}}, base,
       "[DND] failed to save image data as PNG"},
      {"folder missing", {{"image/png", png}}, base.parent_path() / "missing" / "orvanta-drag-image", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    DragAndDropSelectionMimeData data(ClipboardSelection{c.offers, std::nullopt, false}, c.base);
    LogCapture log;
    EXPECT_TRUE(data.urls().isEmpty());
    EXPECT_TRUE(data.hasUrls()); // still announced; the drop gets nothing for it
    EXPECT_EQ(data.data(c.offers.front().mimeType), c.offers.front().data);
    const std::vector<std::string> warnings = log.texts(QtWarningMsg);
    ASSERT_FALSE(warnings.empty());
    if (c.warning)
      EXPECT_EQ(warnings.front(), c.warning);
    else
      EXPECT_TRUE(warnings.front().starts_with("[DND] failed to write drag image to"));
  }
}

TEST_F(DragAndDropMimeDataTest, TheServicesDragDataWritesIntoTheRuntimeFolder) {
  testsupport::TempProfile profile;
  fs::create_directories(core::runtimeDir());
  QTemporaryDir data;
  ClipboardService service(ClipboardService::Options{.databasePath =
                                                         fs::path(data.path().toStdString()) / "clipboard.db",
                                                     .databaseKey = std::nullopt,
                                                     .editDirectory = {},
                                                     .findApp = {},
                                                     .frontmostApp = {}},
                           ClipboardServerFactory{});
  const auto drag = service.createDragMimeData(ClipboardSelection{{{"image/png", png}}, std::nullopt, false});
  const QList<QUrl> urls = drag->urls();
  ASSERT_EQ(urls.size(), 1);
  EXPECT_EQ(fs::path(urls.front().toLocalFile().toStdString()), core::runtimeDir() / "orvanta-drag-image.png");
  EXPECT_EQ(fileBytes(urls.front().toLocalFile()), png);
}

} // namespace
