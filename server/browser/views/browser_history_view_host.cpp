#include "server/browser/views/browser_history_view_host.h"

#include "server/commands/command_controller.h"
#include "server/core/application_context.h"
#include "server/core/local_storage_scope.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/views/action_panel_state.h"
#include "server/views/action_panel_view.h"
#include "server/views/navigation_controller.h"
#include "server/views/section_list_model.h"

#include <QDateTime>
#include <QJsonValue>
#include <QLocale>
#include <QPointer>

#include <algorithm>

namespace {

const QString kHistoryDetailKey = QStringLiteral("showDetail");

} // namespace

BrowserHistoryViewHost::BrowserHistoryViewHost() {
  m_timer.setSingleShot(true);
  m_timer.setInterval(kSearchInterval);
}

BrowserHistoryViewHost::~BrowserHistoryViewHost() { listModel()->clearSources(); }

BrowserExtensionService *BrowserHistoryViewHost::service() const {
  const ApplicationContext *application = context();
  return application && application->services ? application->services->browserExtension() : nullptr;
}

void BrowserHistoryViewHost::initialize() {
  ListViewHost::initialize();
  listModel()->addSource(&m_section);
  setSearchPlaceholderText(tr("Search history..."));
  if (const CommandController *controller = commandController()) {
    const QJsonValue detail = controller->storage().getItem(kHistoryDetailKey);
    m_showDetail = detail.isBool() && detail.toBool();
  }
  m_section.detailShown = m_showDetail;
  m_section.detailToggleHandler = [this] { toggleDetail(); };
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

QVariantMap BrowserHistoryViewHost::qmlProperties() const {
  return {{QStringLiteral("host"),
           QVariant::fromValue(static_cast<QObject *>(const_cast<BrowserHistoryViewHost *>(this)))}};
}

QString BrowserHistoryViewHost::emptyTitle() const {
  switch (m_access) {
  case BrowserAccess::AccessNeeded:
    return tr("History access needed");
  case BrowserAccess::UpdateNeeded:
    return tr("Browser extension update needed");
  case BrowserAccess::NoBrowser:
    return tr("No browser connected");
  default:
    return {};
  }
}

QString BrowserHistoryViewHost::emptyDescription() const {
  switch (m_access) {
  case BrowserAccess::AccessNeeded:
    return tr("Allow the Orvanta browser extension to read your browsing history. Your browser will ask you to "
              "confirm.");
  case BrowserAccess::UpdateNeeded:
    return tr("Update the Orvanta browser extension to search your browsing history.");
  case BrowserAccess::NoBrowser:
    return tr("You need to connect at least one browser to Orvanta using the browser extension in order to use "
              "this command.");
  default:
    return {};
  }
}

ImageURL BrowserHistoryViewHost::emptyIcon() const {
  switch (m_access) {
  case BrowserAccess::AccessNeeded:
    return ImageURL::builtin(BuiltinIcon::Lock).setFill(ColorLike(ThemeColorRole::AccentOrange));
  case BrowserAccess::UpdateNeeded:
    return ImageURL::builtin(BuiltinIcon::Clock).setFill(ColorLike(ThemeColorRole::AccentOrange));
  case BrowserAccess::NoBrowser:
    return ImageURL::builtin(BuiltinIcon::Link).setFill(ColorLike(ThemeColorRole::AccentRed));
  default:
    return {};
  }
}

QString BrowserHistoryViewHost::emptyIconSource() const {
  const ImageURL icon = emptyIcon();
  return icon.isValid() ? icon.toString() : QString();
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

std::unique_ptr<ActionPanelState> BrowserHistoryViewHost::emptyActionPanel() {
  const BrowserExtensionService *browsers = service();
  if (!browsers)
    return nullptr;
  return browserAccessPanel(m_access, browsers->browsers(), "history", tr("Allow in %1"), tr("Open documentation"),
                            [self = QPointer(this)](const std::string &id) {
                              if (self)
                                self->requestAccess(id);
                            });
}

void BrowserHistoryViewHost::refreshAccess() {
  BrowserExtensionService *browsers = service();
  const BrowserAccess access = browsers ? browserAccess(browsers->browsers(), "history") : BrowserAccess::NoBrowser;
  if (access != m_access) {
    m_access = access;
    emit accessChanged();
  }
  if (m_access == BrowserAccess::Ready)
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
  if (m_access != BrowserAccess::Ready || !browsers) {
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

void BrowserHistoryViewHost::toggleDetail() {
  m_showDetail = !m_showDetail;
  m_section.detailShown = m_showDetail;
  if (const CommandController *controller = commandController())
    controller->storage().setItem(kHistoryDetailKey, m_showDetail);
  listModel()->reapplySelection();
  emit detailChanged();
}

void BrowserHistoryViewHost::requestAccess(const std::string &browserId) {
  BrowserExtensionService *browsers = service();
  ApplicationContext *application = context();
  if (!browsers || !application || !application->navigation)
    return;
  NavigationController *navigation = application->navigation;
  ToastService *toasts = application->services ? application->services->toastService() : nullptr;
  browsers->requestPermission(browserId, "history").then(navigation, [navigation, toasts](const ipc::Result<void> &result) {
    if (result)
      navigation->showHud(tr("Check your browser to allow access"));
    else if (toasts)
      toasts->setToast(tr("Failed to request access: %1").arg(QString::fromStdString(result.error())),
                       ToastStyle::danger, {}, 2000);
  });
}
