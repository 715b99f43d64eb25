// orvanta-test-set-clipboard TEXT [SECONDS]: puts TEXT on the clipboard of the display in
// DISPLAY, as a person copying in another program would, and keeps serving it (an X11 clipboard
// lives with its owner) until another program takes the clipboard, SECONDS pass (30 by default)
// or it is ended. `--file PATH` in place of TEXT copies the UTF-8 text of that file: one argument
// holds at most 128 KiB.
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv) {
  QGuiApplication app(argc, argv);
  QStringList arguments = QGuiApplication::arguments();
  QString text;
  if (arguments.size() > 2 && arguments.at(1) == QStringLiteral("--file")) {
    QFile file(arguments.at(2));
    if (!file.open(QIODevice::ReadOnly)) {
      std::fprintf(stderr, "orvanta-test-set-clipboard: cannot read %s\n", qPrintable(arguments.at(2)));
      return 2;
    }
    text = QString::fromUtf8(file.readAll());
    arguments.removeAt(1);
  } else if (arguments.size() >= 2) {
    text = arguments.at(1);
  } else {
    std::fprintf(stderr, "usage: orvanta-test-set-clipboard TEXT|--file PATH [SECONDS]\n");
    return 2;
  }
  const int seconds = arguments.size() > 2 ? arguments.at(2).toInt() : 30;
  QClipboard *clipboard = QGuiApplication::clipboard();
  clipboard->setText(text, QClipboard::Clipboard);
  QObject::connect(clipboard, &QClipboard::changed, &app, [clipboard](QClipboard::Mode mode) {
    if (mode == QClipboard::Clipboard && !clipboard->ownsClipboard())
      QGuiApplication::quit();
  });
  QTimer::singleShot(seconds * 1000, &app, &QGuiApplication::quit);
  std::printf("set\n");
  std::fflush(stdout);
  return QGuiApplication::exec();
}
