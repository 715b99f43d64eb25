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
  if (!browser) {
    if (ToastService *toasts = services ? services->toastService() : nullptr)
      toasts->setToast(QStringLiteral("No browser to open the link"), ToastStyle::danger);
    return;
  }
  // What the browser cannot open is the browser's to say; the launcher moves on either way.
  services->appService()->launch(*browser,
                                 {QString::fromUtf8(url(controller.launchProps().arguments).toEncoded())});
  if (NavigationController *navigation = context->navigation) {
    navigation->showHud(QStringLiteral("Opened in browser"));
    navigation->clearSearchText();
  }
}
