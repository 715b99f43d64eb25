#include "server/root/alias_form_view_host.h"

#include "server/config/config_manager.h"

#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/images/builtin_icons.h"
#include "server/root/root_item.h"
#include "server/root/root_item_manager.h"
#include "server/views/action_panel_state.h"
#include "server/views/action_panel_view.h"

#include <utility>

namespace {

RootItemManager *rootItems(const ApplicationContext *context) {
  return context && context->services ? context->services->rootItemManager() : nullptr;
}

} // namespace

AliasFormViewHost::AliasFormViewHost(EntrypointId id, QObject *parent) : FormViewBase(parent), m_id(std::move(id)) {}

void AliasFormViewHost::initialize() {
  const RootItemManager *manager = rootItems(context());
  const RootItemMetadata metadata = manager ? manager->itemMetadata(m_id) : RootItemMetadata{};
  m_alias = QString::fromStdString(metadata.alias.value_or(std::string()));
  emit formChanged();
  // An item that is not indexed is named by its id.
  const QString name = metadata.item ? metadata.item->displayName() : QString::fromStdString(m_id.toString());
  setNavigationTitle(tr("Set alias - %1").arg(name));
  if (metadata.item)
    setNavigationIcon(metadata.item->iconUrl());

  auto panel = std::make_unique<ActionPanelState>();
  panel->setShortcutPreset(ActionPanelState::CtrlReturnShortcutPreset);
  panel->addSection()->addAction(
      std::make_shared<StaticAction>(tr("Submit"), ImageURL(BuiltinIcon::EnterKey), [this] { submit(); }));
  setActions(std::move(panel));
}

QUrl AliasFormViewHost::qmlComponentUrl() const { return orvantaComponentUrl(QStringLiteral("AliasFormView")); }

QVariantMap AliasFormViewHost::qmlProperties() const {
  auto *host = const_cast<AliasFormViewHost *>(this);
  return {{QStringLiteral("host"), QVariant::fromValue(static_cast<QObject *>(host))}};
}

void AliasFormViewHost::setAlias(const QString &alias) {
  if (alias == m_alias)
    return;
  m_alias = alias;
  emit formChanged();
}

void AliasFormViewHost::submit() {
  m_aliasError.clear();
  emit errorsChanged();
  ApplicationContext *app = context();
  RootItemManager *manager = rootItems(app);
  config::Manager *config = app && app->services ? app->services->config() : nullptr;
  const std::uint64_t refusals = config ? config->refusalCount() : 0;
  const bool stored = manager && manager->setAlias(m_id, m_alias.toStdString());
  ToastService *toasts = app && app->services ? app->services->toastService() : nullptr;
  if (!stored) {
    // A settings file that does not read is the usual reason: the toast says it.
    if (toasts)
      toasts->failure(tr("Failed to modify alias"), config && config->refusalCount() != refusals
                                                        ? QString::fromStdString(config->lastChangeError())
                                                        : QString());
    return;
  }
  if (toasts)
    toasts->success(tr("Alias modified"));
  popSelf();
}
