/*
 * Decodes an X window dump into a 32-bit QImage. readXwdFile() loads the whole file and passes it
 * to readXwd(), which checks the header against the size of the data before it touches a pixel,
 * then takes a direct path for one common layout or assembles each pixel from its bytes and scales
 * its channels. A file that cannot be opened, or a dump that is malformed or of an unsupported
 * kind, gives a null image.
 */
#include "tests/support/xwd_image.h"

#include <QFile>
#include <QtEndian>

#include <array>
#include <bit>
#include <cstdint>

namespace testsupport {

namespace {

// The fields of the dump's header, in order; each a 32-bit number, most significant byte first.
enum Field {
  // The values index the decoded header array, so the order must follow the file.
  HeaderSize,
  FileVersion,
  PixmapFormat,
  PixmapDepth,
  PixmapWidth,
  PixmapHeight,
  XOffset,
  ByteOrder,
  BitmapUnit,
  BitmapBitOrder,
  BitmapPad,
  BitsPerPixel,
  BytesPerLine,
  VisualClass,
  RedMask,
  GreenMask,
  BlueMask,
  BitsPerRgb,
  ColormapEntries,
  ColorCount,
  // Larger than the number of names above: the header has five further fields that are not used
  // here, but a dump must still hold all 25, which is 100 bytes.
  FieldCount = 25,
};

constexpr std::uint32_t kVersion = 7;
constexpr std::uint32_t kZPixmap = 2;
constexpr std::uint32_t kTrueColor = 4;
constexpr std::uint32_t kDirectColor = 5;
constexpr std::uint32_t kMsbFirst = 1;
constexpr qsizetype kColorSize = 12; // pixel, red, green, blue, flags, pad

std::uint32_t bigEndian(const uchar *bytes) {
  // Each byte is widened before the shift; as a plain int, a first byte of 0x80 or more would not
  // fit when shifted by 24.
  return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 | bytes[3];
}

// A channel's value under `mask`, scaled to 0..255.
int channel(std::uint32_t pixel, std::uint32_t mask) {
  // A zero mask would lead to a shift by 32 and a division by zero below.
  if (mask == 0)
    return 0;
  const int shift = std::countr_zero(mask);
  const std::uint32_t maximum = mask >> shift;
  // With mask 0xf800 the shift is 11 and the maximum 31, so a field of 16 becomes 16 * 255 / 31 =
  // 131, and 31 becomes 255.
  return int(((pixel & mask) >> shift) * 255 / maximum);
}

} // namespace

QImage readXwd(const QByteArray &dump) {
  const auto *data = reinterpret_cast<const uchar *>(dump.constData());
  if (dump.size() < FieldCount * 4)
    return {};
  std::array<std::uint32_t, FieldCount> header{};
  for (int i = 0; i < FieldCount; ++i)
    header[i] = bigEndian(data + 4 * i);
  const std::uint32_t bits = header[BitsPerPixel];
  if (header[FileVersion] != kVersion || header[PixmapFormat] != kZPixmap ||
      (header[VisualClass] != kTrueColor && header[VisualClass] != kDirectColor) ||
      (bits != 16 && bits != 24 && bits != 32))
    return {};
  // The sizes are held in 64 bits so that the products below cannot wrap as 32-bit ones could.
  const qint64 width = header[PixmapWidth];
  const qint64 height = header[PixmapHeight];
  const qint64 stride = header[BytesPerLine];
  // The pixels follow the header and the colour table: a header of 160 bytes with 256 colours puts
  // them at 160 + 256 * 12 = 3232.
  const qint64 start = qint64(header[HeaderSize]) + qint64(header[ColorCount]) * kColorSize;
  const qint64 bytesPerPixel = bits / 8;
  // The height is limited before it is multiplied by the stride. Together these checks keep each
  // row read below inside the dump.
  if (width <= 0 || height <= 0 || width > 32768 || height > 32768 || stride < width * bytesPerPixel ||
      start + stride * height > dump.size())
    return {};

  const bool msbFirst = header[ByteOrder] == kMsbFirst;
  QImage image(int(width), int(height), QImage::Format_RGB32);
  // Xvfb's own layout, read at every poll of a screen: whole pixels, no per-channel scaling.
  if (bits == 32 && !msbFirst && header[RedMask] == 0xff0000 && header[GreenMask] == 0xff00 &&
      header[BlueMask] == 0xff) {
    for (qint64 y = 0; y < height; ++y) {
      const uchar *line = data + start + y * stride;
      auto *out = reinterpret_cast<QRgb *>(image.scanLine(int(y)));
      // With these masks the stored number already has the layout of a QRgb; only the unused top
      // byte must be set to 0xff, as Format_RGB32 expects.
      for (qint64 x = 0; x < width; ++x)
        out[x] = qFromLittleEndian<std::uint32_t>(line + 4 * x) | 0xff000000U;
    }
    return image;
  }
  for (qint64 y = 0; y < height; ++y) {
    const uchar *line = data + start + y * stride;
    auto *out = reinterpret_cast<QRgb *>(image.scanLine(int(y)));
    for (qint64 x = 0; x < width; ++x) {
      const uchar *bytes = line + x * bytesPerPixel;
      std::uint32_t pixel = 0;
      // Builds the number from its lowest byte up. The bytes 11 22 33 (hexadecimal) give 0x112233
      // when the most significant comes first, otherwise 0x332211.
      for (qint64 b = 0; b < bytesPerPixel; ++b)
        pixel |= std::uint32_t(bytes[msbFirst ? bytesPerPixel - 1 - b : b]) << (8 * b);
      out[x] = qRgb(channel(pixel, header[RedMask]), channel(pixel, header[GreenMask]),
                    channel(pixel, header[BlueMask]));
    }
  }
  return image;
}

QImage readXwdFile(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return {};
  return readXwd(file.readAll());
}

} // namespace testsupport
