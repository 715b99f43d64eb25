// The history of every connected browser, searched in the browsers as the user types: the first
// change of the text searches at once, later ones within 100 ms wait for the timer, and the last
// text is always searched. The merged answers (newest visit first) are ranked again by the
// section. A detail pane shows the selected entry; when no browser can be searched, an empty page
// says why. Leaving the view discards the results in the service.
//
// GUI thread only.
#pragma once

#include "server/browser/views/browser_access.h"
#include "server/browser/views/browser_history_section.h"
#include "server/views/list_view_host.h"

#include <QTimer>
#include <QVariantList>

#include <chrono>
#include <optional>

class BrowserHistoryViewHost : public ListViewHost {
  Q_OBJECT
  Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY accessChanged)
  Q_PROPERTY(QString emptyDescription READ emptyDescription NOTIFY accessChanged)
  // The URL form of the icon; empty while ready.
  Q_PROPERTY(QString emptyIcon READ emptyIconSource NOTIFY accessChanged)
  Q_PROPERTY(bool detailVisible READ detailVisible NOTIFY detailChanged)
  Q_PROPERTY(QVariantList detailMetadata READ detailMetadata NOTIFY detailChanged)

public:
  static constexpr std::chrono::milliseconds kSearchInterval{100};

  BrowserHistoryViewHost();
  ~BrowserHistoryViewHost() override;

  void initialize() override;
  // The access check and the first search, once the window shows the view.
  void pushed() override;
  void textChanged(const QString &text) override;
  // Stops the throttle and drops the service's results, answers in flight included.
  void deactivate() override;
  // "BrowserHistoryView", with the host itself as "host".
  QUrl qmlComponentUrl() const override;
  QVariantMap qmlProperties() const override;
  std::unique_ptr<ActionPanelState> emptyActionPanel() override;

  QString emptyTitle() const;
  QString emptyDescription() const;
  ImageURL emptyIcon() const;
  QString emptyIconSource() const;
  bool detailVisible() const { return m_showDetail && m_selected.has_value(); }
  QVariantList detailMetadata() const;

  BrowserAccess access() const { return m_access; }
  const BrowserHistorySection &section() const { return m_section; }
  BrowserHistorySection &section() { return m_section; }
  QTimer &searchTimer() { return m_timer; }
  bool showDetail() const { return m_showDetail; }

signals:
  void accessChanged();
  void detailChanged();

private:
  BrowserExtensionService *service() const;
  void refreshAccess();
  void search();
  void timerFired();
  void rebuild();
  void selectEntry(const std::optional<BrowserExtensionService::BrowserHistoryItem> &entry);
  void toggleDetail();
  void requestAccess(const std::string &browserId);

  BrowserHistorySection m_section;
  QTimer m_timer;
  bool m_searchPending = false;
  QString m_searchText;
  QString m_sentQuery;
  QString m_appliedQuery;
  BrowserAccess m_access = BrowserAccess::Ready;
  std::optional<BrowserExtensionService::BrowserHistoryItem> m_selected;
  bool m_showDetail = false;
};
