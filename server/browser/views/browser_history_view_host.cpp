#include "server/browser/views/browser_history_view_host.h"

#include "server/views/section_list_model.h"
#include "server/views/view_components.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>

BrowserHistoryViewHost::BrowserHistoryViewHost()
    : BrowserAccessViewHost(
          "history", {tr("History access needed"),
                      tr("Allow the Orvanta browser extension to read your browsing history. Your browser will ask "
                         "you to confirm."),
                      tr("Update the Orvanta browser extension to search your browsing history."), BuiltinIcon::Clock}) {
  m_timer.setSingleShot(true);
  m_timer.setInterval(kSearchInterval);
}

BrowserHistoryViewHost::~BrowserHistoryViewHost() { listModel()->clearSources(); }

void BrowserHistoryViewHost::initialize() {
  ListViewHost::initialize();
  attachRows(m_section, m_section);
  setSearchPlaceholderText(tr("Search history..."));
  m_section.selectionHandler = [this](const auto &entry) { selectEntry(entry); };
  connect(&m_timer, &QTimer::timeout, this, &BrowserHistoryViewHost::timerFired);
  if (BrowserExtensionService *browsers = service()) {
    connect(browsers, &BrowserExtensionService::historyChanged, this, &BrowserHistoryViewHost::rebuild);
    connect(browsers, &BrowserExtensionService::browsersChanged, this, &BrowserHistoryViewHost::refreshAccess);
  }
}

void BrowserHistoryViewHost::pushed() { refreshAccess(); }

void BrowserHistoryViewHost::textChanged(const QString &text) {
  // The browsers search; the list filters only once their answers are in (rebuild).
  m_searchText = text;
  if (m_timer.isActive())
    m_searchPending = true;
  else
    search();
}

void BrowserHistoryViewHost::deactivate() {
  m_timer.stop();
  m_searchPending = false;
  if (BrowserExtensionService *browsers = service())
    browsers->resetHistory();
}

QUrl BrowserHistoryViewHost::qmlComponentUrl() const {
  return orvantaComponentUrl(QStringLiteral("BrowserHistoryView"));
}

QVariantList BrowserHistoryViewHost::detailMetadata() const {
  if (!m_selected)
    return {};
  const QString url = QString::fromStdString(m_selected->url);
  QVariantList rows;
  rows.push_back(QVariantMap{{"label", tr("Title")}, {"value", QString::fromStdString(m_selected->title)}});
  rows.push_back(QVariantMap{{"type", "link"}, {"label", tr("URL")}, {"value", url}, {"url", url}});
  if (m_selected->lastVisitTime > 0)
    rows.push_back(QVariantMap{
        {"label", tr("Last Visited")},
        {"value", QLocale().toString(QDateTime::fromMSecsSinceEpoch(qint64(m_selected->lastVisitTime)),
                                     QLocale::ShortFormat)}});
  rows.push_back(QVariantMap{{"label", tr("Visits")}, {"value", QLocale().toString(m_selected->visitCount)}});
  return rows;
}

void BrowserHistoryViewHost::refreshAccess() {
  updateAccess();
  if (access() == BrowserAccess::Ready)
    search();
  rebuild();
}

void BrowserHistoryViewHost::search() {
  m_sentQuery = m_searchText;
  m_timer.start();
  if (BrowserExtensionService *browsers = service())
    browsers->searchHistory(m_sentQuery.toStdString());
}

void BrowserHistoryViewHost::timerFired() {
  if (!m_searchPending)
    return;
  m_searchPending = false;
  search();
}

void BrowserHistoryViewHost::rebuild() {
  const BrowserExtensionService *browsers = service();
  const bool loading = browsers && std::ranges::any_of(browsers->browsers(), [](const auto &browser) {
                         return browser.pendingHistoryRequest.has_value();
                       });
  setLoading(loading);
  if (access() != BrowserAccess::Ready || !browsers) {
    m_section.setItems({});
    setActions(emptyActionPanel());
    return;
  }
  std::vector<BrowserExtensionService::BrowserHistoryItem> entries;
  bool more = false;
  for (const BrowserExtensionService::Browser &browser : browsers->browsers()) {
    entries.insert(entries.end(), browser.history.begin(), browser.history.end());
    more = more || browser.historyHasMore;
  }
  std::ranges::stable_sort(entries, std::ranges::greater{}, &BrowserExtensionService::BrowserHistoryItem::lastVisitTime);
  // The rows shown stay until the first answer arrives.
  if (loading && entries.empty())
    return;
  m_section.hasMore = more;
  if (m_sentQuery != m_appliedQuery) {
    m_appliedQuery = m_sentQuery;
    m_section.setItems(std::move(entries), false);
    listModel()->setFilter(m_appliedQuery);
  } else {
    m_section.setItems(std::move(entries));
  }
}

void BrowserHistoryViewHost::selectEntry(const std::optional<BrowserExtensionService::BrowserHistoryItem> &entry) {
  m_selected = entry;
  emit detailChanged();
}
