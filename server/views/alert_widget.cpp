/*
 * Carries an alert's texts and colours and turns the answer into a call of onConfirm() or
 * onCancel(). Both answers run their hook first, then mark the alert handled and emit
 * closeRequested(). A dismissal counts as a cancel unless an answer was already given.
 */
#include "server/views/alert_widget.h"

DialogContentWidget::~DialogContentWidget() = default;

AlertWidget::AlertWidget()
    : m_title(tr("Are you sure?")), m_message(tr("This action cannot be undone")),
      m_icon(ImageURL(BuiltinIcon::Warning).setFill(ThemeColorRole::AccentRed)), m_confirmText(tr("Confirm")),
      m_cancelText(tr("Cancel")), m_confirmColor(ThemeColorRole::AccentRed),
      m_cancelColor(ThemeColorRole::CoreForeground) {}

AlertWidget::~AlertWidget() = default;

void AlertWidget::setConfirmText(const QString &text, const ColorLike &color) {
  m_confirmText = text;
  m_confirmColor = color;
}

void AlertWidget::setCancelText(const QString &text, const ColorLike &color) {
  m_cancelText = text;
  m_cancelColor = color;
}

void AlertWidget::confirm() {
  onConfirm();
  m_handled = true;
  emit closeRequested();
}

void AlertWidget::cancel() {
  onCancel();
  m_handled = true;
  emit closeRequested();
}

void AlertWidget::onDismiss() {
  if (!m_handled)
    onCancel();
}

CallbackAlertWidget::~CallbackAlertWidget() = default;

void CallbackAlertWidget::onConfirm() {
  // Either callback may be unset. When both are set, the one taking the result runs before the one
  // for this answer.
  if (m_resultCallback)
    m_resultCallback(true);
  if (m_confirmCallback)
    m_confirmCallback();
}

void CallbackAlertWidget::onCancel() {
  if (m_resultCallback)
    m_resultCallback(false);
  if (m_cancelCallback)
    m_cancelCallback();
}
