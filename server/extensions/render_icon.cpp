// Renders the extension icon of new extension projects from the program's logo at build time:
// the logo in white on a rounded plate, 512 by 512 pixels.
//   orvanta_render_extension_icon LOGO.svg OUT.png
#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s LOGO.svg OUT.png\n", argv[0]);
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);

  QFile logo(QString::fromLocal8Bit(argv[1]));
  if (!logo.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  // The logo draws in the current colour, which an SVG renderer takes as black.
  QByteArray svg = logo.readAll();
  svg.replace("currentColor", "#ffffff");
  QSvgRenderer renderer(svg);
  if (!renderer.isValid()) {
    std::fprintf(stderr, "%s is not a valid SVG image\n", argv[1]);
    return 1;
  }

  constexpr int kSize = 512;
  QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x31, 0x2e, 0x81));
    painter.drawRoundedRect(QRectF(16, 16, kSize - 32, kSize - 32), 112, 112);
    renderer.render(&painter, QRectF(96, 96, kSize - 192, kSize - 192));
  }
  if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
