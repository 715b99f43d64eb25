/*
 * Takes ownership of the data of each write, so it is freed on refusal too, and a refused write
 * leaves the earlier records untouched. Data that gives no selection still counts as written.
 */
#include "tests/support/clipboard/loopback_clipboard_server.h"

#include <QMimeData>

#include <memory>

namespace testsupport {

bool LoopbackClipboardServer::setMimeData(QMimeData *data, const ClipboardCopyOptions &options) {
  std::unique_ptr<QMimeData> owned(data);
  if (refuse)
    return false;
  written.push_back({owned->formats(), options, owned->text()});
  lastData.clear();
  for (const QString &format : owned->formats())
    lastData.push_back({format, owned->data(format)});
  if (!reportsWrites)
    return true;
  if (std::optional<ClipboardSelection> selection = mimeDataToSelection(owned.get()))
    emit selectionAdded(*selection);
  return true;
}

ClipboardServerFactory loopbackClipboardFactory(LoopbackClipboardServer *&server) {
  ClipboardServerFactory factory;
  // Holds a reference to the caller's pointer variable, which must outlive the factory.
  factory.registerServer([&server] {
    auto made = std::make_unique<LoopbackClipboardServer>();
    server = made.get();
    return made;
  });
  return factory;
}

} // namespace testsupport
