// orvanta-test-get-clipboard: prints the plain text on the clipboard of the display in DISPLAY, as
// a person pasting in another program would get it, and exits; exit code 1 when it holds no text.
#include <QClipboard>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char **argv) {
  QGuiApplication app(argc, argv);
  const QString text = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
  if (text.isEmpty())
    return 1;
  std::fputs(text.toUtf8().constData(), stdout);
  return 0;
}
