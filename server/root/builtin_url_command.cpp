#include "server/root/builtin_url_command.h"

#include "server/apps/app_service.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/views/navigation_controller.h"

void BuiltinUrlCommand::execute(const CommandController &controller) {
  const ApplicationContext *context = controller.context();
  ServiceRegistry *services = context ? context->services : nullptr;
  const AppService *apps = services ? services->appService() : nullptr;
  const ApplicationPtr browser = apps ? apps->webBrowser() : nullptr;
  ToastService *toasts = services ? services->toastService() : nullptr;
  if (!browser) {
    if (toasts)
      toasts->setToast(QStringLiteral("No browser to open the link"), ToastStyle::danger);
    return;
  }
  // A browser that did not start opened nothing: the window stays with the text typed.
  if (!services->appService()->launch(*browser,
                                      {QString::fromUtf8(url(controller.launchProps().arguments).toEncoded())})) {
    if (toasts)
      toasts->setToast(QStringLiteral("Failed to open link"), ToastStyle::danger);
    return;
  }
  if (NavigationController *navigation = context->navigation) {
    navigation->showHud(QStringLiteral("Opened in browser"));
    navigation->clearSearchText();
  }
}
