// Feeds one clipboard history view with its page of entries: runs the service's page query in the
// background, says when loading starts and ends, and loads again whenever the search text, the
// kind filter or the stored history changes.
//
// Never two loads at once: whatever changes while a load runs is folded into one more load after
// it, and the result of the outdated load is dropped unseen. GUI thread only; the query itself
// runs on the global pool and comes back through the watcher.
#pragma once

#include "server/clipboard/clipboard_selection.h"

#include <QFutureWatcher>
#include <QObject>
#include <QString>

#include <optional>

class ClipboardService;

class ClipboardHistoryController : public QObject {
  Q_OBJECT

public:
  // Only the first page is ever loaded.
  static constexpr std::int32_t kPageSize = 1000;

  // `service` outlives the controller. Nothing is loaded until a filter is set or the history
  // changes.
  explicit ClipboardHistoryController(ClipboardService *service, QObject *parent = nullptr);

  void setFilter(const QString &text);
  void setKindFilter(std::optional<ClipboardOfferKind> kind);
  // Starts a load at once, whether or not one runs.
  void reload();

  bool isLoading() const { return m_loading; }

signals:
  // True when a load starts, false just before its page is delivered.
  void dataLoadingChanged(bool value);
  void dataRetrieved(const ClipboardHistoryPage &res);

private:
  void requestLoad();
  void handleResults();

  ClipboardService *m_service;
  QFutureWatcher<ClipboardHistoryPage> m_watcher;
  QString m_query;
  std::optional<ClipboardOfferKind> m_kind;
  bool m_loading = false;
  bool m_reloadPending = false;
};
