#include "server/extensions/core/local_storage_view_host.h"

#include "server/core/application_context.h"
#include "server/core/local_storage_service.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/views/action_panel_state.h"
#include "server/views/actions.h"
#include "server/views/navigation_controller.h"
#include "server/views/section_list_model.h"

#include <QJsonObject>

#include <vector>

namespace {

LocalStorageService *storage(const ApplicationContext *context) {
  return context && context->services ? context->services->localStorage() : nullptr;
}

// One untitled section holding the one, primary action.
std::unique_ptr<ActionPanelState> singleActionPanel(std::shared_ptr<AbstractAction> action) {
  auto panel = std::make_unique<ActionPanelState>();
  action->primary = true;
  panel->addSection()->addAction(std::move(action));
  return panel;
}

std::vector<QString> toVector(const QStringList &texts) { return {texts.begin(), texts.end()}; }

} // namespace

QStringList inspectableNamespaces(const QStringList &namespaces) {
  QStringList shown;
  for (const QString &id : namespaces)
    if (!id.startsWith(QLatin1String("ai:"), Qt::CaseSensitive))
      shown.append(id);
  return shown;
}

// --- LocalStorageNamespaceSection ---

QString LocalStorageNamespaceSection::title() const { return tr("Namespaces ({count})"); }

ImageURL LocalStorageNamespaceSection::icon(const QString &) const { return ImageURL(BuiltinIcon::Coin); }

std::unique_ptr<ActionPanelState> LocalStorageNamespaceSection::buildActionPanel(const QString &namespaceId) {
  return singleActionPanel(std::make_shared<StaticAction>(
      tr("Browse namespace"), ImageURL(BuiltinIcon::Coin), [namespaceId](ApplicationContext *context) {
        NavigationController *navigation = context ? context->navigation : nullptr;
        if (!navigation)
          return;
        LocalStorageService *service = storage(context);
        // QJsonObject keeps its keys sorted, which is the order the list shows.
        QStringList keys = service ? service->listNamespaceItems(namespaceId).keys() : QStringList{};
        navigation->pushView(new LocalStorageItemViewHost(namespaceId, std::move(keys)));
      }));
}

fuzzy::Match LocalStorageNamespaceSection::match(const QString &namespaceId, const fzf::Query &query,
                                                 fzf::Matcher &matcher) const {
  return matcher.matchWeighted({{fzf::toUtf8(namespaceId, m_buffer), 1.0}}, query);
}

// --- LocalStorageItemSection ---

QString LocalStorageItemSection::title() const { return tr("Items ({count})"); }

ImageURL LocalStorageItemSection::icon(const QString &) const { return ImageURL(BuiltinIcon::Coin); }

std::unique_ptr<ActionPanelState> LocalStorageItemSection::buildActionPanel(const QString &key) {
  return singleActionPanel(std::make_shared<StaticAction>(
      tr("Show value"), ImageURL(BuiltinIcon::Coin), [namespaceId = m_namespaceId, key](ApplicationContext *context) {
        ToastService *toasts = context && context->services ? context->services->toastService() : nullptr;
        if (!toasts)
          return;
        LocalStorageService *service = storage(context);
        // Read afresh: the value may have changed, or gone, since the list was built. Only a text
        // has a text form here; anything else shows as an empty title.
        const QString value = service ? service->getItem(namespaceId, key).toString() : QString();
        toasts->setToast(value, ToastStyle::success, {}, ToastService::kDefaultDurationMs);
      }));
}

fuzzy::Match LocalStorageItemSection::match(const QString &key, const fzf::Query &query,
                                            fzf::Matcher &matcher) const {
  return matcher.matchWeighted({{fzf::toUtf8(key, m_buffer), 1.0}}, query);
}

// --- LocalStorageViewHost ---

void LocalStorageViewHost::initialize() {
  ListViewHost::initialize();
  listModel()->addSource(&m_section);
  setSearchPlaceholderText(tr("Search namespaces..."));
}

void LocalStorageViewHost::pushed() {
  LocalStorageService *service = storage(context());
  m_section.setItems(toVector(inspectableNamespaces(service ? service->listNamespaces() : QStringList{})));
}

// --- LocalStorageItemViewHost ---

LocalStorageItemViewHost::LocalStorageItemViewHost(QString namespaceId, QStringList keys, QObject *parent)
    : ListViewHost(parent), m_namespaceId(std::move(namespaceId)), m_keys(std::move(keys)) {}

void LocalStorageItemViewHost::initialize() {
  ListViewHost::initialize();
  m_section.setNamespaceId(m_namespaceId);
  listModel()->addSource(&m_section);
  setSearchPlaceholderText(tr("Search items..."));
}

void LocalStorageItemViewHost::pushed() { m_section.setItems(toVector(std::exchange(m_keys, {}))); }
