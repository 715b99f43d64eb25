// What detail panes show of a file, and the accessory maps the list rows hand to QML.
#include "server/images/image_url.h"
#include "server/views/file_detail.h"
#include "server/views/list_item_accessory.h"
#include "tests/support/fifo_watchdog.h"
#include "tests/support/test_images.h"

#include <QFile>
#include <QMimeDatabase>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// A failed write is recorded but does not stop the test, and the path is returned all the same.
// Going through UTF-16 keeps names outside ASCII intact. The file is closed, and so flushed, by
// the time the caller has the path.
fs::path writeDetailFile(const QTemporaryDir &dir, const char *name, const QByteArray &bytes) {
  const QString path = dir.filePath(QString::fromUtf8(name));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
    ADD_FAILURE() << "could not write " << name;
  return fs::path(path.toStdU16String());
}

TEST(DescribeFile, TextIsPreviewedOnlyFromSmallFiles) {
  QTemporaryDir dir;
  const QMimeDatabase mimes;

  // 3 MiB: over the limit, so only the type.
  const FileDetail big = describeFile(writeDetailFile(dir, "big.log", QByteArray(3 * 1024 * 1024, 'a')), mimes);
  EXPECT_EQ(big.mimeType, "text/x-log");
  EXPECT_TRUE(big.textContent.isEmpty());
  EXPECT_TRUE(big.imageSource.isEmpty());

  // 1 MiB: the first 10,240 bytes, decoded as UTF-8.
  QByteArray text(1024 * 1024, 'b');
  // Five bytes replace four, as the two accented letters take two bytes each. The first 10,240
  // bytes are thus 10,238 characters, so a preview cut by characters, or decoded one byte at a
  // time, would not match.
  text.replace(0, 4, "\xc3\xa9t\xc3\xa9" "");
  const FileDetail small = describeFile(writeDetailFile(dir, "small.txt", text), mimes);
  EXPECT_EQ(small.mimeType, "text/plain");
  EXPECT_EQ(small.textContent, QString::fromUtf8(text.left(10240)));
  EXPECT_TRUE(small.imageSource.isEmpty());
}

TEST(DescribeFile, ImagesShowThemselvesOtherFilesTheirIcon) {
  QTemporaryDir dir;
  const QMimeDatabase mimes;
  const fs::path png = writeDetailFile(dir, "shot.png", testsupport::pngBytes(4));
  const FileDetail image = describeFile(png, mimes);
  EXPECT_EQ(image.mimeType, "image/png");
  EXPECT_EQ(image.imageSource, ImageURL::local(png).toString());
  EXPECT_TRUE(image.textContent.isEmpty());

  // The length is passed explicitly, so exactly these four bytes are written whatever their
  // values.
  const fs::path zip = writeDetailFile(dir, "bundle.zip", QByteArray("PK\x03\x04", 4));
  const FileDetail archive = describeFile(zip, mimes);
  EXPECT_EQ(archive.mimeType, "application/zip");
  EXPECT_EQ(archive.imageSource, ImageURL::fileIcon(zip).toString());

  // A path that is not there is typed by its name.
  const fs::path missing = fs::path(dir.filePath("gone.pdf").toStdU16String());
  const FileDetail gone = describeFile(missing, mimes);
  EXPECT_EQ(gone.mimeType, "application/pdf");
  EXPECT_EQ(gone.imageSource, ImageURL::fileIcon(missing).toString());
}

// Opening a FIFO for reading normally blocks until a writer comes, which would hang the caller.
// The .txt name makes the path look like previewable text, so going by the name alone is not
// enough to pass.
TEST(DescribeFile, AFifoIsNeverOpened) {
  QTemporaryDir dir;
  const fs::path fifo = fs::path(dir.filePath("pipe.txt").toStdU16String());
  testsupport::FifoWatchdog watchdog(fifo);
  // Without a FIFO in place the checks below would pass while proving nothing.
  ASSERT_TRUE(watchdog.made());
  const FileDetail detail = describeFile(fifo, QMimeDatabase());
  EXPECT_FALSE(watchdog.fired());
  EXPECT_TRUE(detail.textContent.isEmpty());
}

TEST(AccessoryToVariant, KeysFollowWhatTheAccessoryHas) {
  ListItemAccessory plain;
  plain.text = QStringLiteral("3 days");
  const QVariantMap bare = accessoryToVariant(plain);
  // QVariantMap sorts its keys, hence "fill" before "text". Fill is present even when false, while
  // the unset icon and tooltip leave no key.
  EXPECT_EQ(bare.keys(), (QStringList{QStringLiteral("fill"), QStringLiteral("text")}));
  EXPECT_EQ(bare.value("fill"), false);

  ListItemAccessory tinted;
  tinted.color = QColor(Qt::red);
  tinted.icon = ImageURL(BuiltinIcon::Folder);
  tinted.tooltip = QStringLiteral("tip");
  const QVariantMap tintedMap = accessoryToVariant(tinted);
  ImageURL expectedIcon(BuiltinIcon::Folder);
  // The tint travels inside the icon reference, so the expected string is built with the same
  // fill.
  expectedIcon.setFill(QColor(Qt::red));
  EXPECT_EQ(tintedMap.value("icon").toString(), expectedIcon.toString());
  EXPECT_EQ(tintedMap.value("tooltip"), "tip");

  // A file's icon keeps its own colours.
  ListItemAccessory file = tinted;
  file.icon = ImageURL::fileIcon("/tmp/a.txt");
  EXPECT_EQ(accessoryToVariant(file).value("icon").toString(), ImageURL::fileIcon("/tmp/a.txt").toString());

  // The list form is the same maps in row order.
  const QVariantList list = accessoriesToVariant({plain, tinted});
  ASSERT_EQ(list.size(), 2);
  EXPECT_EQ(list[0].toMap(), bare);
  EXPECT_EQ(list[1].toMap(), tintedMap);
}

} // namespace
