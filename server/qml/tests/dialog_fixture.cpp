#include "server/qml/tests/dialog_fixture.h"

#include "server/core/file_chooser_service.h"
#include "server/core/service_registry.h"
#include "server/images/image_url.h"
#include "server/launcher/launcher_window.h"
#include "server/qml/tests/launcher_fixture.h"
#include "server/views/alert_model.h"
#include "server/views/alert_widget.h"
#include "tests/support/launcher/headless_launcher.h"

#include <QPointer>

DialogFixture::DialogFixture(LauncherFixture &launcher, QObject *parent) : QObject(parent), m_launcher(launcher) {}

void DialogFixture::showAlert(const QVariantMap &options) {
  auto *alert = new CallbackAlertWidget();
  if (options.contains("title"))
    alert->setTitle(options.value("title").toString());
  if (options.contains("message"))
    alert->setMessage(options.value("message").toString());
  if (options.contains("confirmText"))
    alert->setConfirmText(options.value("confirmText").toString(), alert->confirmColor());
  if (options.contains("cancelText"))
    alert->setCancelText(options.value("cancelText").toString(), alert->cancelColor());
  if (options.contains("icon")) {
    const QString icon = options.value("icon").toString();
    alert->setIcon(icon.isEmpty() ? std::nullopt : std::optional(ImageURL::fromIconName(icon)));
  }
  QPointer<DialogFixture> self(this);
  alert->setConfirmCallback([self, next = options.value("next").toMap()] {
    if (self) {
      ++self->m_confirmed;
      emit self->answered();
      if (!next.isEmpty())
        self->showAlert(next);
    }
  });
  alert->setCancelCallback([self] {
    if (self) {
      ++self->m_cancelled;
      emit self->answered();
    }
  });
  m_launcher.launcher().launcher().alertModel()->show(alert);
}

void DialogFixture::reset() {
  m_confirmed = m_cancelled = m_saveAnswers = 0;
  m_savedPath.clear();
  emit answered();
  emit saveAnswered();
}

void DialogFixture::requestSave(const QString &fileName, const QString &directory) {
  SaveFileRequest request{.fileName = fileName.toStdString()};
  if (!directory.isEmpty())
    request.directory = std::filesystem::path(directory.toStdString());
  QPointer<DialogFixture> self(this);
  ServiceRegistry::instance()->fileChooser()->saveFile(request, [self](std::optional<std::filesystem::path> path) {
    if (!self)
      return;
    ++self->m_saveAnswers;
    self->m_savedPath = path ? QString::fromStdString(path->string()) : QString();
    emit self->saveAnswered();
  });
}

void DialogFixture::cancelSave() { ServiceRegistry::instance()->fileChooser()->cancel(); }
