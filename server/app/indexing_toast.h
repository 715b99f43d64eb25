// An indexer that scans for itself reports its progress as a spinner toast in the footer: retitled
// in place while the scan runs, closed when it ends. It never pushes aside a toast someone else
// shows. (Windows Search and Everything keep their own index and never report a scan.)
#pragma once

#include "server/files/file_indexer.h"

#include <QPointer>

class Toast;
class ToastService;

class IndexingToast {
public:
  explicit IndexingToast(ToastService &toasts) : m_toasts(toasts) {}

  void show(const AbstractFileIndexer::ScanStatus &status);

private:
  ToastService &m_toasts;
  QPointer<Toast> m_own; // the toast shown last, while it exists
};

// Queued to the GUI thread when the indexer reports from its own; bound to the toast service.
void connectIndexingToast(AbstractFileIndexer &indexer, ToastService &toasts);
