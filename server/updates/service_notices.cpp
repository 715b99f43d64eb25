/*
 * Adapts the news and update services to the interfaces used by the root search and the launcher
 * window. It keeps no state beyond the two service pointers: queries go straight to the services,
 * and their change signals are passed on. A null service reads as no news, no update or an empty
 * version.
 */
#include "server/updates/service_notices.h"

#include "server/updates/news_service.h"
#include "server/updates/update_service.h"

ServiceRootNotices::ServiceRootNotices(NewsService *news, UpdateService *updates) : m_news(news), m_updates(updates) {
  // Signal to signal, so no slot is needed; connecting a null sender would only give a warning.
  if (m_news)
    connect(m_news, &NewsService::itemsChanged, this, &AbstractRootNotices::newsChanged);
  if (m_updates)
    connect(m_updates, &UpdateService::updateChanged, this, &AbstractRootNotices::updateChanged);
}

std::vector<RootNewsEntry> ServiceRootNotices::newsItems() const {
  std::vector<RootNewsEntry> entries;
  if (!m_news)
    return entries;
  // Hands over the function that builds the panel, not a finished panel.
  for (const NewsItem *item : m_news->items())
    entries.push_back({item->id, item->title, item->subtitle, item->icon, item->actionPanel});
  return entries;
}

std::shared_ptr<AbstractAction> ServiceRootNotices::createDismissAction(const std::string &id) const {
  return std::make_shared<DismissNewsAction>(id);
}

std::optional<RootUpdateEntry> ServiceRootNotices::availableUpdate() const {
  // Either missing part ends here, so the dereference below has a value.
  if (!m_updates || !m_updates->availableUpdate())
    return std::nullopt;
  const UpdateInfo &update = *m_updates->availableUpdate();
  return RootUpdateEntry{update.tag, update.version, update.releaseUrl, update.downloadUrl};
}

QString ServiceRootNotices::currentVersion() const { return m_updates ? m_updates->currentVersion() : QString(); }

std::shared_ptr<AbstractAction> ServiceRootNotices::createInstallAction() const {
  return std::make_shared<InstallUpdateAction>();
}

std::shared_ptr<AbstractAction> ServiceRootNotices::createSkipAction() const {
  return std::make_shared<SkipUpdateVersionAction>();
}

// The null check comes first, so an absent service counts as having nothing to show.
bool ServiceLauncherNotices::hasNews() const { return m_news && m_news->hasItems(); }

bool ServiceLauncherNotices::hasUpdate() const { return m_updates && m_updates->availableUpdate().has_value(); }
