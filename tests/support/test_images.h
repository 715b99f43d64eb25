// Small images for tests, written byte by byte where the format matters: PNGs of one colour, icon
// themes of one such icon, and GIF89a files of full-size one-colour frames whose timing and
// looping a test states exactly.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>
#include <vector>

namespace testsupport {

inline QByteArray pngBytes(QSize size, QColor color = Qt::red) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

inline QByteArray pngBytes(int side, QColor color = Qt::red) { return pngBytes(QSize(side, side), color); }

// An icon theme `theme` below `root` (a folder for QIcon::setThemeSearchPaths) holding one
// 32 x 32 icon `icon` of one colour. False when a file could not be written.
inline bool writeIconTheme(const QString &root, const QString &theme, const QString &icon, QColor color) {
  const QDir folder(root + u'/' + theme);
  if (!folder.mkpath(QStringLiteral("32x32/apps")))
    return false;
  QFile index(folder.filePath(QStringLiteral("index.theme")));
  if (!index.open(QIODevice::WriteOnly))
    return false;
  index.write("[Icon Theme]\nName=" + theme.toUtf8() + "\nDirectories=32x32/apps\n\n"
              "[32x32/apps]\nSize=32\nType=Fixed\n");
  QFile png(folder.filePath(QStringLiteral("32x32/apps/") + icon + QStringLiteral(".png")));
  return png.open(QIODevice::WriteOnly) && png.write(pngBytes(32, color)) > 0;
}

// The palette of every test GIF; a frame is one colour of it.
inline const std::vector<QColor> kGifPalette = {Qt::red, Qt::green, Qt::blue, Qt::white};

struct GifFrame {
  int colorIndex;
  int delayCentiseconds;
};

inline std::vector<GifFrame> gifFrames(std::initializer_list<int> colorIndexes, int delayCentiseconds = 2) {
  std::vector<GifFrame> result;
  for (int index : colorIndexes)
    result.push_back({index, delayCentiseconds});
  return result;
}

namespace detail {

inline void appendWord(QByteArray &out, int value) {
  out.append(char(value & 0xff));
  out.append(char((value >> 8) & 0xff));
}

// Codes of 3 bits: a clear code before every second pixel keeps the width from growing, so no real
// compression is needed for a valid stream.
inline QByteArray lzwSolid(int pixelCount, int colorIndex) {
  constexpr int kClear = 4;
  constexpr int kEnd = 5;
  QByteArray data;
  quint32 bits = 0;
  int bitCount = 0;
  auto put = [&](int code) {
    bits |= quint32(code) << bitCount;
    bitCount += 3;
    while (bitCount >= 8) {
      data.append(char(bits & 0xff));
      bits >>= 8;
      bitCount -= 8;
    }
  };
  for (int i = 0; i < pixelCount; ++i) {
    if (i % 2 == 0)
      put(kClear);
    put(colorIndex);
  }
  put(kEnd);
  if (bitCount > 0)
    data.append(char(bits & 0xff));
  return data;
}

} // namespace detail

// A GIF89a of full-size frames in the palette's colours; loopCount adds the looping extension
// (0 = forever), without it the file plays once.
inline QByteArray makeGif(QSize size, const std::vector<GifFrame> &frames, std::optional<int> loopCount = std::nullopt) {
  using detail::appendWord;
  QByteArray out("GIF89a");
  appendWord(out, size.width());
  appendWord(out, size.height());
  out.append(char(0x91)); // a global colour table of 4 entries
  out.append(char(0));
  out.append(char(0));
  for (const QColor &color : kGifPalette) {
    out.append(char(color.red()));
    out.append(char(color.green()));
    out.append(char(color.blue()));
  }
  if (loopCount) {
    out.append("\x21\xff\x0bNETSCAPE2.0\x03\x01", 16);
    appendWord(out, *loopCount);
    out.append(char(0));
  }
  for (const GifFrame &frame : frames) {
    out.append("\x21\xf9\x04\x04", 4); // graphic control: keep the previous frame, no transparency
    appendWord(out, frame.delayCentiseconds);
    out.append(char(0));
    out.append(char(0));
    out.append(char(0x2c));
    appendWord(out, 0);
    appendWord(out, 0);
    appendWord(out, size.width());
    appendWord(out, size.height());
    out.append(char(0));
    out.append(char(2)); // minimum code size
    const QByteArray data = detail::lzwSolid(size.width() * size.height(), frame.colorIndex);
    for (qsizetype at = 0; at < data.size(); at += 255) {
      const QByteArray block = data.mid(at, 255);
      out.append(char(block.size()));
      out.append(block);
    }
    out.append(char(0));
  }
  out.append(char(0x3b));
  return out;
}

} // namespace testsupport
