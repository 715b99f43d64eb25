#include "server/extensions/core/create_extension_view_host.h"

#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/text_utils.h"
#include "server/core/toast_service.h"
#include "server/extensions/core/create_extension_success_view_host.h"
#include "server/images/builtin_icons.h"
#include "server/views/action_panel_state.h"
#include "server/views/action_panel_view.h"
#include "server/views/actions.h"
#include "server/views/completion_model.h"
#include "server/views/navigation_controller.h"

#include <QLoggingCategory>
#include <QQmlEngine>
#include <QVariantList>

#include <filesystem>
#include <system_error>

Q_LOGGING_CATEGORY(lcCreateExtension, "orvanta.extensions.create")

namespace {

std::filesystem::path expandedLocation(const QString &location) {
  return core::expandPath(std::filesystem::path(location.toStdString()));
}

} // namespace

CreateExtensionViewHost::CreateExtensionViewHost(ExtensionBoilerplateGenerator generator, QObject *parent)
    : FormViewBase(parent), m_generator(std::move(generator)), m_templateModel(new CompletionModel(this)) {}

void CreateExtensionViewHost::initialize() {
  QVariantList items;
  for (const ExtensionBoilerplateGenerator::Template &made : ExtensionBoilerplateGenerator::templates())
    items.push_back(QVariantMap{{QStringLiteral("id"), made.resource}, {QStringLiteral("displayName"), made.name}});
  m_templateModel->setItems(items);
  if (!items.isEmpty())
    selectTemplate(items.front().toMap());

  auto panel = std::make_unique<ActionPanelState>();
  panel->addSection()->addAction(
      std::make_shared<StaticAction>(tr("Create extension"), ImageURL(BuiltinIcon::EnterKey), [this] { submit(); }));
  setActions(std::move(panel));
}

QUrl CreateExtensionViewHost::qmlComponentUrl() const {
  return orvantaComponentUrl(QStringLiteral("CreateExtensionFormView"));
}

QVariantMap CreateExtensionViewHost::qmlProperties() const {
  auto *host = const_cast<CreateExtensionViewHost *>(this);
  return {{QStringLiteral("host"), QVariant::fromValue(static_cast<QObject *>(host))}};
}

void CreateExtensionViewHost::setField(QString &field, const QString &value) {
  if (field == value)
    return;
  field = value;
  emit formChanged();
}

void CreateExtensionViewHost::selectTemplate(const QVariantMap &item) {
  m_selectedTemplate = item;
  emit formChanged();
}

bool CreateExtensionViewHost::validate() {
  const QString threeChars = tr("Min. 3 chars");
  const auto check = [](QString &error, bool fine, const QString &text) {
    error = fine ? QString() : text;
    return fine;
  };
  std::error_code ignored;
  // Every field is checked, so that one submit shows every mistake.
  bool valid = check(m_authorError, m_author.size() >= 3, threeChars);
  valid = check(m_titleError, m_title.size() >= 3, threeChars) && valid;
  valid = check(m_descriptionError, m_description.size() >= 16, tr("Min. 16 chars")) && valid;
  valid = check(m_locationError, !m_location.isEmpty() && std::filesystem::is_directory(expandedLocation(m_location), ignored),
                tr("Must exist")) &&
          valid;
  valid = check(m_commandTitleError, m_commandTitle.size() >= 3, threeChars) && valid;
  valid = check(m_commandDescriptionError, m_commandDescription.size() >= 3, threeChars) && valid;
  emit errorsChanged();
  return valid;
}

void CreateExtensionViewHost::submit() {
  ApplicationContext *app = context();
  ToastService *toasts = app && app->services ? app->services->toastService() : nullptr;
  if (!validate()) {
    if (toasts)
      toasts->setToast(tr("Form has errors"), ToastStyle::danger);
    return;
  }
  ExtensionBoilerplateGenerator::Request request{
      .author = m_author,
      .title = m_title,
      .description = m_description,
      .commands = {{.title = m_commandTitle,
                    .description = m_commandDescription,
                    .templateId = m_selectedTemplate.value(QStringLiteral("id")).toString()}}};
  const auto made = m_generator.generate(expandedLocation(m_location), request);
  if (!made) {
    if (toasts)
      toasts->setToast(tr("Failed to create extension"), ToastStyle::danger);
    qCCritical(lcCreateExtension).noquote() << "Failed to create extension with error" << made.error();
    return;
  }
  NavigationController *navigation = app ? app->navigation : nullptr;
  const QString title = m_title;
  popSelf();
  if (!navigation)
    return;
  navigation->pushView(new CreateExtensionSuccessViewHost(title, *made));
  navigation->setNavigationIcon(ImageURL::emoji(QStringLiteral("🥳")));
  navigation->setNavigationTitle(tr("Extension created!"));
}

void registerCreateExtensionQmlType() {
  qmlRegisterUncreatableType<CreateExtensionViewHost>("Orvanta", 1, 0, "CreateExtensionViewHost",
                                                      QStringLiteral("made by the program"));
}
