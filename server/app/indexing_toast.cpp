/*
 * Turns each scan status into one toast that is created, rewritten or closed. The pointer kept
 * from the previous call tells the indexer's own toast from others.
 */
#include "server/app/indexing_toast.h"

#include "server/core/text_utils.h"
#include "server/core/toast_service.h"

#include <QCoreApplication>

#include <algorithm>
#include <climits>
#include <memory>

namespace {

// The count as formatCount shows it; the noun's number from the count itself ("1 file").
QString fileCountText(int count) {
  return QCoreApplication::translate("IndexingToast", "%1 files", nullptr, count).arg(core::formatCount(count));
}

} // namespace

void IndexingToast::show(const AbstractFileIndexer::ScanStatus &status) {
  Toast *current = m_toasts.current();
  if (status.finished) {
    // Both pointers are null when no toast is up, so equality alone would not do before the emit.
    if (m_own && m_own == current)
      emit m_own->destroyRequested();
    return;
  }
  if (current && current != m_own)
    return;
  const QString title = QCoreApplication::translate("IndexingToast", "Indexing %1")
                            .arg(QString::fromStdString(core::pathToUtf8(core::compressPath(status.path))));
  // A count of zero leaves the message empty. Larger counts are capped before narrowing:
  // 3000000000 becomes 2147483647 instead of wrapping.
  const QString message =
      status.fileCount != 0
          ? fileCountText(int(std::min<std::int64_t>(status.fileCount, INT_MAX)))
          : QString();
  if (current && current->style() == ToastStyle::dynamic) {
    current->setTitle(title);
    current->setMessage(message);
  } else {
    m_toasts.setToast(title, ToastStyle::dynamic, message, ToastService::kDefaultDurationMs);
  }
  m_own = m_toasts.current();
}

void connectIndexingToast(AbstractFileIndexer &indexer, ToastService &toasts) {
  // The connection's lambda owns the handler, and the connection ends with the toast service, so
  // the handler's reference to it stays valid while statuses arrive.
  auto handler = std::make_shared<IndexingToast>(toasts);
  QObject::connect(&indexer, &AbstractFileIndexer::scanStatusChanged, &toasts,
                   [handler](const AbstractFileIndexer::ScanStatus &status) { handler->show(status); });
}
