// Renders every built-in icon into one labelled contact sheet (and pages of it, small enough to
// view at full size) so that a person can check the artwork at a glance. The test itself fails
// only on artwork that does not render at all.
#include "server/images/builtin_icons.h"

#include <QDir>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <gtest/gtest.h>

namespace {

constexpr int kColumns = 12;
constexpr int kRowsPerPage = 8;
// Each cell holds the icon from 6 to 38 pixels down and its label from 42 to 60, so a larger icon
// needs a taller cell and a lower label.
constexpr int kCellWidth = 110;
constexpr int kCellHeight = 64;
constexpr int kIconSize = 32;

// Draws the icons numbered first to first + count - 1, row by row. The numbers are cast straight
// to BuiltinIcon, so the caller keeps the range below kBuiltinIconCount.
QImage sheet(int first, int count) {
  // Rounds up, so a part-filled row gets its space: 12 icons take 1 row, 13 take 2.
  const int rows = (count + kColumns - 1) / kColumns;
  QImage image(kColumns * kCellWidth, rows * kCellHeight, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  QFont font = painter.font();
  font.setPixelSize(10);
  painter.setFont(font);
  for (int i = 0; i < count; ++i) {
    const auto icon = static_cast<BuiltinIcon>(first + i);
    const QString name = QString::fromLatin1(builtinIconName(icon));
    const QRect cell((i % kColumns) * kCellWidth, (i / kColumns) * kCellHeight, kCellWidth, kCellHeight);
    painter.setPen(QColor(230, 230, 230));
    // A one-pixel outline reaches a pixel past the rectangle's width and height; shrinking it
    // keeps the frame inside its own cell.
    painter.drawRect(cell.adjusted(0, 0, -1, -1));
    QSvgRenderer renderer(QStringLiteral(":icons/%1.svg").arg(name));
    if (renderer.isValid()) {
      renderer.setAspectRatioMode(Qt::KeepAspectRatio);
      renderer.render(&painter, QRectF(cell.center().x() - kIconSize / 2, cell.top() + 6, kIconSize, kIconSize));
    } else {
      // A red square marks an icon that does not parse, and the rest of the sheet is still drawn.
      painter.fillRect(QRect(cell.center().x() - kIconSize / 2, cell.top() + 6, kIconSize, kIconSize), Qt::red);
    }
    painter.setPen(Qt::black);
    painter.drawText(QRect(cell.left() + 2, cell.top() + 42, kCellWidth - 4, 18), Qt::AlignCenter,
                     QStringLiteral("%1 %2").arg(first + i).arg(name));
  }
  return image;
}

TEST(IconGridTest, RendersEveryIconToAContactSheet) {
  int broken = 0;
  for (int i = 0; i < BuiltinIcons::kBuiltinIconCount; ++i) {
    const QString name = QString::fromLatin1(builtinIconName(static_cast<BuiltinIcon>(i)));
    QSvgRenderer renderer(QStringLiteral(":icons/%1.svg").arg(name));
    QImage image(kIconSize, kIconSize, QImage::Format_ARGB32_Premultiplied);
    // Starting from full transparency means that a pixel with any alpha was painted by the icon.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    // An icon that paints nothing is as broken as one that does not parse.
    bool painted = false;
    for (int y = 0; y < image.height() && !painted; ++y)
      for (int x = 0; x < image.width() && !painted; ++x)
        painted = qAlpha(image.pixel(x, y)) != 0;
    if (!renderer.isValid() || !painted) {
      ++broken;
      // Not fatal, so one run names every broken icon and still writes the sheets.
      ADD_FAILURE() << "icon does not render: " << name.toStdString();
    }
  }
  EXPECT_EQ(broken, 0);

  const QString dir = QStringLiteral(ORVANTA_ICON_GRID_DIR);
  ASSERT_TRUE(QDir().mkpath(dir));
  ASSERT_TRUE(sheet(0, BuiltinIcons::kBuiltinIconCount).save(dir + QStringLiteral("/all.png")));
  const int perPage = kColumns * kRowsPerPage;
  for (int first = 0, page = 1; first < BuiltinIcons::kBuiltinIconCount; first += perPage, ++page) {
    // The last page takes what is left: 100 icons would give pages of 96 and 4.
    const int count = std::min(perPage, BuiltinIcons::kBuiltinIconCount - first);
    // Page numbers are padded to two digits, as in page-01.png, so that files sort in page order.
    ASSERT_TRUE(sheet(first, count).save(dir + QStringLiteral("/page-%1.png").arg(page, 2, 10, QLatin1Char('0'))));
  }
}

} // namespace
