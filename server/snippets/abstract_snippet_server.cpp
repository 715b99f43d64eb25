#include "server/snippets/abstract_snippet_server.h"

#include <QTimer>

NullSnippetServer::NullSnippetServer(QObject *parent) : AbstractSnippetServer(parent) {
  // As every server: once, after whoever made it has connected.
  QTimer::singleShot(0, this, &AbstractSnippetServer::ready);
}
