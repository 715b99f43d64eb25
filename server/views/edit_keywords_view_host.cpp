#include "server/views/edit_keywords_view_host.h"

#include "server/core/application_context.h"
#include "server/core/database_file.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/images/builtin_icons.h"
#include "server/views/action_panel_state.h"
#include "server/views/action_panel_view.h"

#include <utility>

EditKeywordsViewHost::EditKeywordsViewHost(Getter getter, Setter setter, QString infoText, QObject *parent)
    : EditKeywordsViewHost(
          std::move(getter),
          [setter = std::move(setter)](const QString &keywords) {
            const bool stored = setter && setter(keywords);
            return QtFuture::makeReadyValueFuture(stored ? core::WriteResult()
                                                         : core::WriteResult(std::unexpected(core::madeNoText(std::string()))));
          },
          std::move(infoText), nullptr, parent) {}

EditKeywordsViewHost::EditKeywordsViewHost(Getter getter, Writer writer, QString infoText,
                                           const core::DatabaseFile *store, QObject *parent)
    : FormViewBase(parent), m_getter(std::move(getter)), m_writer(std::move(writer)), m_store(store),
      m_infoText(std::move(infoText)) {}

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
  const QFuture<core::WriteResult> written =
      m_writer ? m_writer(m_keywords)
               : QtFuture::makeReadyValueFuture(core::WriteResult(std::unexpected(core::madeNoText(std::string()))));
  ApplicationContext *app = context();
  if (ToastService *toasts = app && app->services ? app->services->toastService() : nullptr)
    toasts->confirm(tr("Keywords edited"), tr("Failed to edit keywords"), written, m_store);
  if (written.isFinished() && !written.result() && !core::DatabaseFile::keeps(written.result().error()))
    return;
  popSelf();
}
