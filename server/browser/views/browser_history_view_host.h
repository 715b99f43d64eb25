// The history of every connected browser, searched in the browsers as the user types: the first
// change of the text searches at once, later ones within 100 ms wait for the timer, and the last
// text is always searched. The merged answers (newest visit first) are ranked again by the
// section. A detail pane shows the selected entry; when no browser can be searched, an empty page
// says why. Leaving the view discards the results in the service.
//
// GUI thread only.
#pragma once

#include "server/browser/views/browser_access_view_host.h"
#include "server/browser/views/browser_history_section.h"

#include <QTimer>

#include <chrono>
#include <optional>

class BrowserHistoryViewHost : public BrowserAccessViewHost {
  Q_OBJECT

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
  QVariantList detailMetadata() const override;

  const BrowserHistorySection &section() const { return m_section; }
  BrowserHistorySection &section() { return m_section; }
  QTimer &searchTimer() { return m_timer; }

protected:
  bool hasSelection() const override { return m_selected.has_value(); }

private:
  void refreshAccess();
  void search();
  void timerFired();
  void rebuild();
  void selectEntry(const std::optional<BrowserExtensionService::BrowserHistoryItem> &entry);

  BrowserHistorySection m_section;
  QTimer m_timer;
  bool m_searchPending = false;
  QString m_searchText;
  QString m_sentQuery;
  QString m_appliedQuery;
  std::optional<BrowserExtensionService::BrowserHistoryItem> m_selected;
};
