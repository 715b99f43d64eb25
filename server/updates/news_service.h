// The launcher's built-in news: short announcements that the root search shows in its "What's
// New" section, while the search text is empty, until the user dismisses them. The items are part
// of the program; the service adds their visibility rules and the per-user list of dismissed ids
// in "news.json" of the state folder.
//
// Invariant: `m_dismissed` is what the file held (unknown ids and duplicates included) with each
// effective dismissal appended; it only grows, and is saved at each growth.
//
// GUI thread only.
#pragma once

#include "server/core/state_file.h"
#include "server/images/image_url.h"
#include "server/views/actions.h"

#include <QCoreApplication>
#include <QObject>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ActionPanelState;
class ApplicationContext;
namespace config {
class Manager;
}

struct NewsItem {
  std::string id;
  QString title;
  QString subtitle;
  ImageURL icon;
  // The item's own actions, built anew each time its panel is shown; empty: no actions.
  std::function<std::unique_ptr<ActionPanelState>(ApplicationContext *)> actionPanel;
};

class NewsService : public QObject {
  Q_OBJECT

public:
  static constexpr const char *kTelemetryNoticeId = "telemetry-notice-v1";

  // Reads "news.json" of the state folder once; the configuration is read on every query.
  explicit NewsService(config::Manager &config);
  // For tests: the state file elsewhere.
  NewsService(config::Manager &config, std::filesystem::path statePath);

  // The visible items in built-in order; they stay valid for the service's life.
  std::vector<const NewsItem *> items() const;
  bool hasItems() const;
  bool isDismissed(const std::string &id) const;
  // Appends the id, saves the file and emits itemsChanged; an id dismissed already: nothing.
  void dismiss(const std::string &id);

  const std::filesystem::path &statePath() const { return m_stateFile.path(); }
  // The documentation page of the usage report, which "Learn more" opens.
  static QUrl telemetryPageUrl();

signals:
  void itemsChanged();

private:
  static std::vector<NewsItem> allItems();
  bool isVisible(const NewsItem &item) const;
  void load();
  void save() const;

  config::Manager &m_config;
  mutable core::StateFile m_stateFile; // written by the const save()
  std::vector<NewsItem> m_items;
  std::vector<std::string> m_dismissed;
};

// Dismisses one news item; the root search adds it to every news item's panel.
class DismissNewsAction : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(DismissNewsAction)

public:
  explicit DismissNewsAction(std::string id);
  void execute(ApplicationContext *context) override;

private:
  std::string m_id;
};
