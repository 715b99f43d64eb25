/*
 * Builds the function that asks about shell commands: it fills an alert, hands it to the launcher
 * window and passes the chosen button on to the caller's answer function. The window is held
 * through a QPointer, since the returned function may be called after it is gone.
 */
#include "server/snippets/shell_approval_alert.h"

#include "server/views/alert_widget.h"
#include "server/views/navigation_controller.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace {

QString approvalText(const char *text) { return QCoreApplication::translate("ShellApprovalAlert", text); }

} // namespace

SnippetService::ShellApproval shellApprovalByAlert(NavigationController *navigation) {
  return [navigation = QPointer<NavigationController>(navigation)](const QString &snippetName,
                                                                   const QStringList &commands,
                                                                   std::function<void(bool)> answer) {
    // With no window to ask in, the answer is no at once.
    if (!navigation) {
      answer(false);
      return;
    }
    const bool wasVisible = navigation->isWindowVisible();
    auto *alert = new CallbackAlertWidget;
    alert->setTitle(approvalText("Run shell commands?"));
    // The two-argument arg() fills both places in one pass, so a "%2" inside a snippet's name
    // stays as text.
    alert->setMessage(approvalText("The snippet \"%1\" was not written in this launcher. Expanding it runs:\n%2")
                          .arg(snippetName, commands.join(u'\n')));
    alert->setConfirmText(approvalText("Run"), ThemeColorRole::AccentRed);
    alert->setCancelText(approvalText("Don't run"), ThemeColorRole::CoreForeground);
    alert->setCallback([navigation, wasVisible, answer = std::move(answer)](bool yes) {
      if (!navigation)
        return;
      if (!wasVisible)
        navigation->closeWindow();
      QTimer::singleShot(0, navigation, [answer, yes] { answer(yes); });
    });
    navigation->showAlert(alert);
  };
}
