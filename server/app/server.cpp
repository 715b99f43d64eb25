#include "server.h"

#include "launch_options.h"

#include <QGuiApplication>

namespace {

// The application object never sees the real command line, so no toolkit switch reaches it.
int &fixedArgumentCount() {
  static int count = 1;
  return count;
}

char **fixedArguments() {
  static char name[] = "command";
  static char *arguments[] = {name, nullptr};
  return arguments;
}

} // namespace

int startServer(const ServerLaunchOptions &options) {
  Q_UNUSED(options);
  QGuiApplication app(fixedArgumentCount(), fixedArguments());
  QGuiApplication::setApplicationName(QStringLiteral("orvanta"));
  return QGuiApplication::exec();
}
