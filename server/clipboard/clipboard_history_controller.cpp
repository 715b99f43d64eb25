#include "server/clipboard/clipboard_history_controller.h"

#include "server/clipboard/clipboard_service.h"

ClipboardHistoryController::ClipboardHistoryController(ClipboardService *service, QObject *parent)
    : QObject(parent), m_service(service) {
  connect(&m_watcher, &QFutureWatcherBase::finished, this, &ClipboardHistoryController::handleResults);
  // The changes that alter what a page shows; content edits and monitoring do not reorder it.
  connect(service, &ClipboardService::selectionPinStatusChanged, this, &ClipboardHistoryController::requestLoad);
  connect(service, &ClipboardService::selectionKeywordsChanged, this, &ClipboardHistoryController::requestLoad);
  connect(service, &ClipboardService::selectionRemoved, this, &ClipboardHistoryController::requestLoad);
  connect(service, &ClipboardService::allSelectionsRemoved, this, &ClipboardHistoryController::requestLoad);
  connect(service, &ClipboardService::itemInserted, this, &ClipboardHistoryController::requestLoad);
  connect(service, &ClipboardService::selectionUpdated, this, &ClipboardHistoryController::requestLoad);
}

void ClipboardHistoryController::setFilter(const QString &text) {
  m_query = text;
  requestLoad();
}

void ClipboardHistoryController::setKindFilter(std::optional<ClipboardOfferKind> kind) {
  m_kind = kind;
  requestLoad();
}

void ClipboardHistoryController::requestLoad() {
  if (m_loading)
    m_reloadPending = true;
  else
    reload();
}

void ClipboardHistoryController::reload() {
  m_loading = true;
  emit dataLoadingChanged(true);
  m_watcher.setFuture(m_service->listAll(kPageSize, 0, ClipboardListSettings{m_query, m_kind}));
}

void ClipboardHistoryController::handleResults() {
  if (!m_watcher.isFinished())
    return;
  m_loading = false;
  if (m_reloadPending) {
    // Computed for a state that has changed since; only the next load's page is shown.
    m_reloadPending = false;
    reload();
    return;
  }
  emit dataLoadingChanged(false);
  emit dataRetrieved(m_watcher.result());
}
