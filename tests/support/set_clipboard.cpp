// orvanta-test-set-clipboard TEXT [SECONDS]: puts TEXT on the clipboard of the display in
// DISPLAY, as a person copying in another program would, and keeps serving it (an X11 clipboard
// lives with its owner) until another program takes the clipboard, SECONDS pass (30 by default)
// or it is ended.
#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv) {
  QGuiApplication app(argc, argv);
  const QStringList arguments = QGuiApplication::arguments();
  if (arguments.size() < 2) {
    std::fprintf(stderr, "usage: orvanta-test-set-clipboard TEXT [SECONDS]\n");
    return 2;
  }
  const int seconds = arguments.size() > 2 ? arguments.at(2).toInt() : 30;
  QClipboard *clipboard = QGuiApplication::clipboard();
  clipboard->setText(arguments.at(1), QClipboard::Clipboard);
  QObject::connect(clipboard, &QClipboard::changed, &app, [clipboard](QClipboard::Mode mode) {
    if (mode == QClipboard::Clipboard && !clipboard->ownsClipboard())
      QGuiApplication::quit();
  });
  QTimer::singleShot(seconds * 1000, &app, &QGuiApplication::quit);
  std::printf("set\n");
  std::fflush(stdout);
  return QGuiApplication::exec();
}
