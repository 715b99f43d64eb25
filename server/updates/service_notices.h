// The news and update services behind the root search's notices and the launcher window's
// compact rule. Either service may be absent (no installer: no update service); the missing one
// then shows nothing.
//
// GUI thread only. The services must outlive these objects.
#pragma once

#include "server/launcher/abstract_launcher_notices.h"
#include "server/root/root_notices.h"

class NewsService;
class UpdateService;

class ServiceRootNotices : public AbstractRootNotices {
  Q_OBJECT

public:
  ServiceRootNotices(NewsService *news, UpdateService *updates);

  std::vector<RootNewsEntry> newsItems() const override;
  std::shared_ptr<AbstractAction> createDismissAction(const std::string &id) const override;
  std::optional<RootUpdateEntry> availableUpdate() const override;
  QString currentVersion() const override;
  std::shared_ptr<AbstractAction> createInstallAction() const override;
  std::shared_ptr<AbstractAction> createSkipAction() const override;

private:
  NewsService *m_news;
  UpdateService *m_updates;
};

class ServiceLauncherNotices : public AbstractLauncherNotices {
public:
  ServiceLauncherNotices(const NewsService *news, const UpdateService *updates) : m_news(news), m_updates(updates) {}

  bool hasNews() const override;
  bool hasUpdate() const override;

private:
  const NewsService *m_news;
  const UpdateService *m_updates;
};
