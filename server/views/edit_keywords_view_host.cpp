#include "server/views/edit_keywords_view_host.h"

#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/images/builtin_icons.h"
#include "server/views/action_panel_state.h"
#include "server/views/action_panel_view.h"

#include <utility>

EditKeywordsViewHost::EditKeywordsViewHost(Getter getter, Setter setter, QString infoText, QObject *parent)
    : FormViewBase(parent), m_getter(std::move(getter)), m_setter(std::move(setter)), m_infoText(std::move(infoText)) {}

void EditKeywordsViewHost::initialize() {
  m_keywords = m_getter ? m_getter() : QString();
  auto panel = std::make_unique<ActionPanelState>();
  panel->setShortcutPreset(ActionPanelState::CtrlReturnShortcutPreset);
  panel->addSection()->addAction(
      std::make_shared<StaticAction>(tr("Submit"), ImageURL(BuiltinIcon::EnterKey), [this] { submit(); }));
  setActions(std::move(panel));
  emit formChanged();
}

QUrl EditKeywordsViewHost::qmlComponentUrl() const {
  return orvantaComponentUrl(QStringLiteral("EditKeywordsFormView"));
}

QVariantMap EditKeywordsViewHost::qmlProperties() const {
  auto *host = const_cast<EditKeywordsViewHost *>(this);
  return {{QStringLiteral("host"), QVariant::fromValue(static_cast<QObject *>(host))}};
}

void EditKeywordsViewHost::setKeywords(const QString &keywords) {
  if (keywords == m_keywords)
    return;
  m_keywords = keywords;
  emit formChanged();
}

void EditKeywordsViewHost::submit() {
  const bool stored = m_setter && m_setter(m_keywords);
  ApplicationContext *app = context();
  ToastService *toasts = app && app->services ? app->services->toastService() : nullptr;
  if (!stored) {
    if (toasts)
      toasts->failure(tr("Failed to edit keywords"));
    return;
  }
  if (toasts)
    toasts->success(tr("Keywords edited"));
  popSelf();
}
