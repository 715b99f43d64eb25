/*
 * Constructs a server from each registered maker to ask whether it can run, then keeps one; the
 * dummy copies straight through QClipboard.
 */
#include "server/clipboard/abstract_clipboard_server.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>

bool DummyClipboardServer::setMimeData(QMimeData *data, const ClipboardCopyOptions &) {
  // QClipboard takes ownership of the data and returns no result, so true means only handed over.
  QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
  return true;
}

std::unique_ptr<AbstractClipboardServer> ClipboardServerFactory::createServer() const {
  std::vector<std::unique_ptr<AbstractClipboardServer>> kept;
  for (const Maker &make : m_makers) {
    std::unique_ptr<AbstractClipboardServer> server = make();
    if (server && server->isActivatable())
      kept.push_back(std::move(server));
  }
  if (kept.empty())
    return std::make_unique<DummyClipboardServer>();
  // Stable, so equal priorities keep registration order: of 5, 10, 10 the 10 registered first
  // wins.
  std::ranges::stable_sort(kept, [](const auto &a, const auto &b) { return a->priority() > b->priority(); });
  return std::move(kept.front());
}
