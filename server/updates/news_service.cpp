/*
 * Decides which built-in announcements are shown and remembers the ones the user dismissed. The
 * items are built once in the constructor, which then loads the dismissed ids; each query filters
 * the items against those ids and the current configuration. Dismissals come from the dismiss
 * action or from an action wrapped in AutoDismissProxy, and both end in dismiss(), which updates
 * the list, writes the file and signals the change.
 */
#include "server/updates/news_service.h"

#include "server/apps/app_actions.h"
#include "server/config/config_manager.h"
#include "server/core/application_context.h"
#include "server/core/directories.h"
#include "server/core/service_registry.h"
#include "server/updates/updates_logging.h"
#include "server/updates/updates_records.h"
#include "server/views/action_panel_state.h"

#include "build_info.h"

#include <QUrl>

#include <algorithm>

namespace {

// Running the wrapped action dismisses the item, whatever the action's own outcome.
class AutoDismissProxy : public ProxyAction {
public:
  // Takes ownership of the wrapped action and keeps its own copy of the id, so it does not depend
  // on the news item.
  AutoDismissProxy(std::string id, std::unique_ptr<AbstractAction> wrapped)
      : ProxyAction(std::move(wrapped)), m_id(std::move(id)) {}

protected:
  // Finds the service through the context when the action has run, so a panel holds no pointer to
  // it. Without a context or a news service nothing is dismissed.
  void afterExecute(ApplicationContext *context) override {
    if (NewsService *news = context && context->services ? context->services->newsService() : nullptr)
      news->dismiss(m_id);
  }

private:
  std::string m_id;
};

} // namespace

NewsService::NewsService(config::Manager &config) : NewsService(config, core::stateDir() / "news.json") {}

// load() runs in the body, when the state file and the dismissed list are already constructed.
NewsService::NewsService(config::Manager &config, std::filesystem::path statePath)
    : m_config(config), m_stateFile(std::move(statePath), {.category = &lcUpdates(), .component = "NewsService", .what = QT_TRANSLATE_NOOP("StateFile", "the news you dismissed")}), m_items(allItems()) {
  load();
}

QUrl NewsService::telemetryPageUrl() {
  return QUrl(QString::fromUtf8(build_info::websiteUrl) + QStringLiteral("/docs/telemetry"));
}

std::vector<NewsItem> NewsService::allItems() {
  std::vector<NewsItem> items;
  NewsItem telemetry;
  // This id is what the state file stores. Changing it would show the notice again to users who
  // dismissed it, because their stored id would no longer match.
  telemetry.id = kTelemetryNoticeId;
  telemetry.title = QCoreApplication::translate("NewsService", "Telemetry");
  telemetry.subtitle = QCoreApplication::translate("NewsService", "We now collect basic usage statistics on startup");
  telemetry.icon = ImageURL::builtin(BuiltinIcon::Megaphone).setBackgroundTint(ThemeColorRole::AccentYellow);
  // Captures nothing and makes a new panel on each call, so it stays valid wherever the function
  // is copied.
  telemetry.actionPanel = [](ApplicationContext *) {
    auto panel = std::make_unique<ActionPanelState>();
    panel->setShortcutPreset(ActionPanelState::ReturnShortcutPreset);
    auto learnMore = std::make_shared<AutoDismissProxy>(
        kTelemetryNoticeId, std::make_unique<OpenInBrowserAction>(
                                telemetryPageUrl(), QCoreApplication::translate("NewsService", "Learn more")));
    learnMore->primary = true;
    panel->addSection()->addAction(std::move(learnMore));
    return panel;
  };
  items.push_back(std::move(telemetry));
  return items;
}

bool NewsService::isVisible(const NewsItem &item) const {
  if (isDismissed(item.id))
    return false;
  // Read at every call: the notice follows the switch without a signal.
  if (item.id == kTelemetryNoticeId && !m_config.value().telemetry.system_info)
    return false;
  return true;
}

// The pointers lead into m_items, which is filled in the constructor and must not be changed
// afterwards, or they would dangle.
std::vector<const NewsItem *> NewsService::items() const {
  std::vector<const NewsItem *> visible;
  for (const NewsItem &item : m_items)
    if (isVisible(item))
      visible.push_back(&item);
  return visible;
}

// Applies the same rule as items(), but stops at the first visible item and builds no list.
bool NewsService::hasItems() const {
  return std::ranges::any_of(m_items, [this](const NewsItem &item) { return isVisible(item); });
}

bool NewsService::isDismissed(const std::string &id) const { return std::ranges::find(m_dismissed, id) != m_dismissed.end(); }

void NewsService::dismiss(const std::string &id) {
  // A repeated dismissal would otherwise add a duplicate, write the file again and signal a change
  // that did not happen.
  if (isDismissed(id))
    return;
  // The id is added before the signal, so receivers that query items() in response no longer get
  // it. If saving fails, the item still stays dismissed for this run.
  m_dismissed.push_back(id);
  save();
  emit itemsChanged();
}

void NewsService::load() {
  std::string text;
  std::optional<std::string> error;
  core::ReadFailure unread;
  switch (m_stateFile.read(text, unread)) {
  case core::StateFileRead::Missing: // a fresh profile, or nothing dismissed yet: no fault
    break;
  case core::StateFileRead::Failed:
    error = core::failureLogText(unread);
    break;
  case core::StateFileRead::Read: {
    updates::NewsState state;
    // The ids are taken over only when the whole text parses; after an error the partly filled
    // state is dropped and the file is marked as rejected.
    error = updates::readState(state, text);
    if (!error)
      m_dismissed = std::move(state.dismissed);
    else
      m_stateFile.reject();
    break;
  }
  }
  // Nothing counts as dismissed; the file stays as it is until the next dismissal keeps it aside.
  if (error)
    qCWarning(lcUpdates).noquote() << "NewsService: Failed to parse news state:" << QString::fromStdString(*error);
}

// Writes the whole list, not just the newest id, so a dismissal whose save failed reaches the file
// with the next one that succeeds. Failures are only logged.
void NewsService::save() const {
  const std::expected<std::string, std::string> json = updates::writeState(updates::NewsState{m_dismissed});
  if (!json) {
    qCWarning(lcUpdates).noquote() << "NewsService: Failed to serialize news state:" << QString::fromStdString(json.error());
    return;
  }
  if (const core::WriteResult written = m_stateFile.write(*json); !written)
    qCWarning(lcUpdates).noquote() << "NewsService: Failed to open news state file for writing:"
                                   << updates::pathText(m_stateFile.path())
                                   << QString::fromStdString(core::failureLogText(written.error()));
}

DismissNewsAction::DismissNewsAction(std::string id)
    : AbstractAction(tr("Dismiss"), ImageURL::builtin(BuiltinIcon::Xmark)), m_id(std::move(id)) {}

// Does nothing when the context, its services or the news service is missing.
void DismissNewsAction::execute(ApplicationContext *context) {
  if (NewsService *news = context && context->services ? context->services->newsService() : nullptr)
    news->dismiss(m_id);
}
