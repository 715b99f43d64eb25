#include "server/views/alert_model.h"

#include "server/core/text_preview.h"
#include "server/themes/theme_service.h"
#include "server/views/alert_widget.h"
#include "server/views/navigation_controller.h"

#include <utility>

namespace {

// The start of a long message, and a note that it goes on, so an answer is never given to what
// the person was told in full when it was not.
QString shownMessage(const QString &message) {
  if (message.size() <= AlertModel::kMaxMessageLength)
    return core::shownParagraphs(message, AlertModel::kMaxMessageLength);
  return core::shownParagraphs(message, AlertModel::kMaxMessageLength) + QStringLiteral("\n\n") +
         core::cutNote(message.size(), AlertModel::kMaxMessageLength - 1);
}

} // namespace

AlertModel::AlertModel(NavigationController *navigation, QObject *parent) : QObject(parent) {
  connect(navigation, &NavigationController::confirmAlertRequested, this, &AlertModel::show);
  connect(navigation, &NavigationController::currentViewChanged, this, [this] {
    if (m_pending)
      cancel();
  });
}

AlertModel::~AlertModel() { delete m_pending; }

void AlertModel::show(DialogContentWidget *widget) {
  auto *alert = qobject_cast<AlertWidget *>(widget);
  if (!alert)
    return;
  if (AlertWidget *previous = std::exchange(m_pending, nullptr)) {
    // Replaced without an answer: that counts as cancelled. Visibility stays as it is.
    previous->cancel();
    previous->deleteLater();
  }
  m_pending = alert;
  // Withdrawn by whoever asked it (what it warned of is over): it goes as an answer would.
  connect(alert, &DialogContentWidget::closeRequested, this, [this, alert] {
    if (m_pending == alert)
      takePending()->deleteLater();
  });
  // Alerts carry extensions' texts: the dialog gets what it can show, never a megabyte to lay out.
  m_title = core::shownLine(alert->title());
  m_message = shownMessage(alert->message());
  m_confirmText = core::shownLine(alert->confirmText());
  m_cancelText = core::shownLine(alert->cancelText());
  const std::shared_ptr<const ThemeFile> theme = ThemeService::currentTheme();
  // No theme installed: the dialog's own colours.
  m_confirmColor = theme ? theme->colorValue(alert->confirmColor()) : QColor();
  m_cancelColor = theme ? theme->colorValue(alert->cancelColor()) : QColor();
  if (const std::optional<ImageURL> &icon = alert->icon()) {
    m_iconSource = icon->toUrl().toString();
    m_iconBadged = icon->type() == ImageURL::Type::Builtin;
  } else {
    m_iconSource.clear();
    m_iconBadged = false;
  }
  emit changed();
  m_visible = true;
  emit visibleChanged();
}

AlertWidget *AlertModel::takePending() {
  AlertWidget *alert = std::exchange(m_pending, nullptr);
  if (alert) {
    m_visible = false;
    emit visibleChanged();
  }
  return alert;
}

// The dialog is gone before the handler runs, so a handler may show the next alert at once.
void AlertModel::confirm() {
  if (AlertWidget *alert = takePending()) {
    alert->confirm();
    alert->deleteLater();
  }
}

void AlertModel::cancel() {
  if (AlertWidget *alert = takePending()) {
    alert->cancel();
    alert->deleteLater();
  }
}
