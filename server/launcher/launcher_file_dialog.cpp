// The launcher's own file dialog as the launcher window lives with it; see the header.
#include "server/launcher/launcher_file_dialog.h"

#include "server/core/application_context.h"
#include "server/core/file_chooser_service.h"
#include "server/core/service_registry.h"
#include "server/launcher/keys/key_router.h"
#include "server/launcher/keys/type_ahead.h"
#include "server/quick/work_area_fit.h"
#include "server/views/navigation_controller.h"

#include <QQuickWindow>
#include <QTimer>

LauncherFileDialog::LauncherFileDialog(ApplicationContext &context, KeyRouter &keys, QObject *parent)
    : QObject(parent), m_context(context), m_keys(keys) {}

void LauncherFileDialog::follow(FileChooserService *chooser) {
  if (chooser) {
    connect(chooser, &FileChooserService::dialogOpened, this, &LauncherFileDialog::onOpened);
    connect(chooser, &FileChooserService::dialogClosed, this, &LauncherFileDialog::onClosed);
  }
  connect(m_context.navigation, &NavigationController::viewPoped, this, &LauncherFileDialog::cancelOnPop);
}

void LauncherFileDialog::onOpened() {
  if (!m_window || !m_window->isActive())
    return;
  m_picking = true;
  emit pickingChanged();
  // The dialog is drawn a moment before it has the keyboard: what is typed at it meanwhile
  // reaches the launcher, and is the dialog's.
  if (TypeAhead *typeAhead = m_keys.typeAhead())
    typeAhead->keepForWindow(m_window, nullptr);
  // QML opens the toolkit's dialog right after this: a window of its own, the launcher's
  // transient, shown over it. Where no window manager hands it the keyboard (the launcher is no
  // managed window), it would be left without keys behind the launcher's focus.
  QTimer::singleShot(0, this, &LauncherFileDialog::present);
}

void LauncherFileDialog::present() {
  if (m_window && m_picking)
    presentDialogsOver(m_window);
}

void LauncherFileDialog::onClosed(bool resumeCaller) {
  if (!m_picking)
    return;
  m_picking = false;
  if (TypeAhead *typeAhead = m_keys.typeAhead())
    typeAhead->windowNotComing();
  emit pickingChanged();
  // Also where the request ended without a dialog to hand the keyboard back as it hides.
  if (resumeCaller) {
    if (m_window)
      m_window->requestActivate();
    return;
  }
  m_context.navigation->closeWindow();
  // A stack kept for the dialog follows the configuration again.
  m_context.navigation->releaseSuspendedClose();
}

void LauncherFileDialog::cancelOnPop() {
  FileChooserService *chooser = m_context.services->fileChooser();
  if (m_window && m_window->isActive() && chooser && chooser->active())
    chooser->cancel();
}
