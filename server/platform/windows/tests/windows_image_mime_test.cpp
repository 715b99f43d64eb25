// The PNG clipboard converter's conversions, over the stand-in's global memory and data objects.
#include "server/platform/windows/windows_image_mime.h"

#include "server/platform/windows/windows_clipboard_server.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <gtest/gtest.h>

#include <cstring>

namespace {

QByteArray pngOf(const QImage &image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

QImage sampleImage() {
  QImage image(3, 2, QImage::Format_RGB32);
  image.fill(QColor(10, 200, 30));
  image.setPixelColor(0, 0, QColor(250, 0, 0));
  return image;
}

FORMATETC formatOf(CLIPFORMAT format, DWORD tymed = TYMED_HGLOBAL) {
  return FORMATETC{format, nullptr, DVASPECT_CONTENT, -1, tymed};
}

// The bytes of the storage, which is then released.
QByteArray takeBytes(STGMEDIUM &medium) {
  EXPECT_EQ(medium.tymed, TYMED_HGLOBAL);
  EXPECT_EQ(medium.pUnkForRelease, nullptr);
  const void *data = GlobalLock(medium.hGlobal);
  QByteArray bytes(static_cast<const char *>(data), qsizetype(GlobalSize(medium.hGlobal)));
  GlobalUnlock(medium.hGlobal);
  ReleaseStgMedium(&medium);
  return bytes;
}

TEST(WindowsImageMime, OffersPngUnchangedAndAsAPackedBitmap) {
  const std::size_t blocksBefore = win32sim::liveGlobalBlocks();
  WindowsImageMime converter;
  const QByteArray png = pngOf(sampleImage());
  QMimeData data;
  data.setData(QStringLiteral("image/png"), png);

  const QList<FORMATETC> formats = converter.formatsForMime(QStringLiteral("image/png"), &data);
  ASSERT_EQ(formats.size(), 2);
  EXPECT_EQ(formats[0].cfFormat, converter.pngFormat());
  EXPECT_EQ(formats[1].cfFormat, CF_DIB);
  for (const FORMATETC &format : formats) {
    EXPECT_EQ(format.ptd, nullptr);
    EXPECT_EQ(format.dwAspect, DVASPECT_CONTENT);
    EXPECT_EQ(format.lindex, -1);
    EXPECT_EQ(format.tymed, TYMED_HGLOBAL);
  }
  EXPECT_TRUE(converter.formatsForMime(QStringLiteral("text/plain"), &data).isEmpty());

  STGMEDIUM medium{};
  ASSERT_TRUE(converter.convertFromMime(formatOf(converter.pngFormat()), &data, &medium));
  EXPECT_EQ(takeBytes(medium), png);

  ASSERT_TRUE(converter.convertFromMime(formatOf(CF_DIB), &data, &medium));
  const QByteArray dib = takeBytes(medium);
  ASSERT_GE(dib.size(), 40);
  quint32 headerSize = 0;
  std::memcpy(&headerSize, dib.constData(), 4);
  EXPECT_EQ(headerSize, 40u) << "starts with the info header, the file header dropped";
  // Read back as a bitmap file, it is the same picture.
  QByteArray file("BM");
  file.append(QByteArray(12, '\0'));
  const quint32 fileSize = quint32(file.size() + dib.size());
  std::memcpy(file.data() + 2, &fileSize, 4);
  quint32 colourTable = 0;
  std::memcpy(&colourTable, dib.constData() + 32, 4);
  const quint32 pixels = 14 + 40 + colourTable * 4;
  std::memcpy(file.data() + 10, &pixels, 4);
  file.append(dib);
  EXPECT_EQ(QImage::fromData(file, "BMP").convertToFormat(QImage::Format_RGB32), sampleImage());

  EXPECT_EQ(win32sim::liveGlobalBlocks(), blocksBefore);
}

TEST(WindowsImageMime, RefusesWhatItCannotConvert) {
  WindowsImageMime converter;
  QMimeData broken;
  broken.setData(QStringLiteral("image/png"), "not a png");
  QMimeData text;
  text.setText(QStringLiteral("words"));
  STGMEDIUM medium{};

  EXPECT_FALSE(converter.convertFromMime(formatOf(CF_DIB), &broken, &medium)) << "a broken PNG makes no bitmap";
  EXPECT_FALSE(converter.canConvertFromMime(formatOf(CF_DIB), &text));
  EXPECT_FALSE(converter.canConvertFromMime(formatOf(CF_UNICODETEXT), &broken));
  EXPECT_FALSE(converter.canConvertFromMime(formatOf(CF_DIB, TYMED_NULL), &broken));
  QMimeData empty;
  empty.setData(QStringLiteral("image/png"), QByteArray());
  EXPECT_FALSE(converter.convertFromMime(formatOf(converter.pngFormat()), &empty, &medium)) << "no bytes, no block";
}

TEST(WindowsImageMime, ReadsPngFromAnotherProgram) {
  WindowsImageMime converter;
  const QByteArray png = pngOf(sampleImage());
  EXPECT_EQ(converter.pngFormat(), CLIPFORMAT(RegisterClipboardFormatW(u"png"))) << "one format per name";
  IDataObject *offered =
      win32sim::makeDataObject({{converter.pngFormat(), std::vector<std::uint8_t>(png.begin(), png.end())}});
  IDataObject *bitmapOnly = win32sim::makeDataObject({{CF_DIB, {1, 2, 3}}});
  const std::size_t blocksBefore = win32sim::liveGlobalBlocks();

  EXPECT_EQ(converter.mimeForFormat(formatOf(converter.pngFormat())), QStringLiteral("image/png"));
  EXPECT_EQ(converter.mimeForFormat(formatOf(CF_DIB)), QString());
  EXPECT_TRUE(converter.canConvertToMime(QStringLiteral("image/png"), offered));
  EXPECT_FALSE(converter.canConvertToMime(QStringLiteral("image/png"), bitmapOnly));
  EXPECT_FALSE(converter.canConvertToMime(QStringLiteral("text/plain"), offered));

  const QVariant read = converter.convertToMime(QStringLiteral("image/png"), offered, QMetaType::fromType<QByteArray>());
  EXPECT_EQ(read.toByteArray(), png);
  EXPECT_FALSE(converter.convertToMime(QStringLiteral("image/png"), bitmapOnly, QMetaType()).isValid());
  EXPECT_EQ(win32sim::liveGlobalBlocks(), blocksBefore) << "the storage was released";
  offered->Release();
  bitmapOnly->Release();
}

TEST(WindowsImageMime, ClipboardServerMakesItOnlyOnQtsWindowsPlatform) {
  WindowsClipboardServer server;
  EXPECT_EQ(server.imageMime() != nullptr, QGuiApplication::platformName() == QLatin1String("windows"));
}

} // namespace
