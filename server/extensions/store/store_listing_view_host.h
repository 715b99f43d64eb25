// What the listings of both stores (QML component "StoreListingView") share: the failed fetch
// shown where the list would be, with its Retry on the pointer, on Return and in the panel.
//
// GUI thread only.
#pragma once

#include "server/views/list_view_host.h"

class StoreListingViewHost : public ListViewHost {
  Q_OBJECT
  // Why the last fetch failed (the network's own words), shown where the list would be; empty
  // while the listing is there or loading.
  Q_PROPERTY(QString fetchError READ fetchError NOTIFY fetchErrorChanged)

public:
  using ListViewHost::ListViewHost;

  QString fetchError() const { return m_fetchError; }
  // Fetches the listing again after a failure (the empty view's Retry).
  Q_INVOKABLE virtual void retry() = 0;
  // While the listing could not be fetched: "Retry" on Return.
  std::unique_ptr<ActionPanelState> emptyActionPanel() override;

  // "StoreListingView", with the host as "host".
  QUrl qmlComponentUrl() const override;
  QVariantMap qmlProperties() const override;

signals:
  void fetchErrorChanged();

protected:
  // How many rows the listing shows.
  virtual int listedCount() const = 0;
  // An empty error: the listing is there or on its way.
  void setFetchError(const QString &error);
  // The fetch failed: the toast `failure` says so, and the empty view why.
  void fetchFailed(const QString &failure, const QString &error);

private:
  QString m_fetchError;
  bool m_offersRetry = false; // the view's actions are the Retry panel
};
