// The reader of Xvfb's screen file, over small dumps made here.
#include "tests/support/xwd_image.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// What varies between the test dumps. dump() fixes the rest, such as the 3 by 2 size.
struct DumpForm {
  const char *name;
  std::uint32_t bitsPerPixel;
  std::uint32_t byteOrder; // 0 least significant byte first
  std::uint32_t colours;   // colour map entries to skip
  std::uint32_t masks[3];
};

// A 3×2 dump whose pixels are red, green, blue / white, black, grey, with a window name and
// `colours` colour map entries before the pixels, and two bytes of padding at each line's end.
QByteArray dump(const DumpForm &form) {
  // The 8 counts the terminating zero after the seven letters, so the header's first word comes to
  // 108.
  const QByteArray name("screen0", 8);
  const std::uint32_t bytesPerPixel = form.bitsPerPixel / 8;
  // 14 bytes at 32 bits per pixel, 11 at 24 and 8 at 16. The padding makes a reader that steps by
  // width alone miss the second line.
  const std::uint32_t stride = 3 * bytesPerPixel + 2;
  // Word positions matter: the damage test below patches words 1, 11 and 13 by index.
  const std::uint32_t header[25] = {100 + std::uint32_t(name.size()), 7, 2, 24, 3, 2, 0, form.byteOrder, 32, 0, 32,
                                    form.bitsPerPixel, stride, 4, form.masks[0], form.masks[1], form.masks[2], 8, 256,
                                    form.colours, 3, 2, 0, 0, 0};
  QByteArray bytes;
  for (const std::uint32_t field : header) {
    // Header words are big-endian in every dump; byteOrder governs the pixel bytes alone.
    const std::uint32_t big = qToBigEndian(field);
    bytes.append(reinterpret_cast<const char *>(&big), 4);
  }
  bytes.append(name);
  bytes.append(QByteArray(int(form.colours) * 12, '\x55'));
  // Clears a channel's top bit: 0xff0000 gives 0x7f0000 and 0xf800 gives 0x7800. The final mask
  // drops the bit shifted into the channel below.
  const auto half = [](std::uint32_t mask) { return (mask >> 1) & mask; };
  const std::uint32_t red = form.masks[0], green = form.masks[1], blue = form.masks[2];
  const std::vector<std::uint32_t> pixels{red, green, blue, red | green | blue, 0,
                                          half(form.masks[0]) | half(form.masks[1]) | half(form.masks[2])};
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      const std::uint32_t pixel = pixels[std::size_t(y * 3 + x)];
      for (std::uint32_t b = 0; b < bytesPerPixel; ++b) {
        // For four bytes the shifts run 0, 8, 16, 24 with the least significant first, and 24, 16,
        // 8, 0 otherwise.
        const std::uint32_t shift = 8 * (form.byteOrder == 0 ? b : bytesPerPixel - 1 - b);
        bytes.append(char((pixel >> shift) & 0xff));
      }
    }
    bytes.append("\xee\xee", 2);
  }
  return bytes;
}

TEST(XwdImage, ReadsTrueColourDumpsOfEachPixelSizeAndByteOrder) {
  const DumpForm forms[] = {
      {"Xvfb's own: 32 bits, least significant first", 32, 0, 256, {0xff0000, 0xff00, 0xff}},
      {"32 bits, most significant first", 32, 1, 0, {0xff0000, 0xff00, 0xff}},
      {"24 bits, blue high", 24, 0, 16, {0xff, 0xff00, 0xff0000}},
      {"16 bits, 5-6-5", 16, 0, 0, {0xf800, 0x07e0, 0x001f}},
  };
  for (const DumpForm &form : forms) {
    SCOPED_TRACE(form.name);
    const QImage image = testsupport::readXwd(dump(form));
    ASSERT_EQ(image.size(), QSize(3, 2));
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(1, 0), qRgb(0, 255, 0));
    EXPECT_EQ(image.pixel(2, 0), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(0, 1), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(1, 1), qRgb(0, 0, 0));
    // Half of each channel's range, as the channel's own bits allow.
    EXPECT_NEAR(qRed(image.pixel(2, 1)), 127, 4);
    // Five bits halve to 15 of 31, about 123 of 255, and six bits to 31 of 63, about 125, hence
    // the tolerance.
    EXPECT_NEAR(qGreen(image.pixel(2, 1)), 127, 4);
    EXPECT_NEAR(qBlue(image.pixel(2, 1)), 127, 4);
  }
}

TEST(XwdImage, ShortDamagedOrUnknownDumpsGiveNoImage) {
  const DumpForm xvfb{"", 32, 0, 256, {0xff0000, 0xff00, 0xff}};
  const QByteArray good = dump(xvfb);
  QByteArray wrongVersion = good;
  // The last byte of big-endian word 1, turning 7 into 6.
  wrongVersion[7] = 6;
  QByteArray colourMapped = good;
  colourMapped[13 * 4 + 3] = 3; // PseudoColor
  QByteArray oddPixels = good;
  oddPixels[11 * 4 + 3] = 8;
  // 60 bytes end inside the header. Chopping one byte costs only padding, with all six pixels
  // still present, and must be refused too.
  const QByteArray cases[] = {QByteArray(), good.left(60), good.chopped(1), wrongVersion, colourMapped, oddPixels};
  for (const QByteArray &bytes : cases)
    EXPECT_TRUE(testsupport::readXwd(bytes).isNull()) << bytes.size() << " bytes";
}

} // namespace
