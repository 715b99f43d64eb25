#include "server/clipboard/views/clipboard_extension.h"

#include "server/clipboard/clipboard_service.h"
#include "server/clipboard/views/clipboard_actions.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/root/root_item_manager.h"
#include "server/views/navigation_controller.h"

namespace {

ImageURL clipboardIcon() {
  ImageURL icon = ImageURL::builtin(BuiltinIcon::CopyClipboard);
  icon.setBackgroundTint(ThemeColorRole::AccentRed);
  return icon;
}

ImageURL clearIcon() {
  ImageURL icon = clipboardIcon();
  icon.setBadge(BuiltinIcon::Xmark);
  return icon;
}

constexpr int kToastMs = 2000;

} // namespace

ClipboardExtension::ClipboardExtension(ClipboardService *service, std::vector<AI::ToolContribution> tools)
    : m_service(service) {
  addCommand(std::make_shared<ClipboardHistoryCommand>());
  addCommand(std::make_shared<ClipboardClearCommand>(service));
  addCommand(std::make_shared<ClearClipboardHistoryCommand>(service));
  for (AI::ToolContribution &tool : tools)
    addTool(std::move(tool));
}

ImageURL ClipboardExtension::iconUrl() const { return clipboardIcon(); }

void ClipboardExtension::preferencesInitialized(const ClipboardPreferences &preferences) {
  if (m_service && preferences.eraseOnStartup)
    m_service->removeAllSelections();
}

void ClipboardExtension::preferencesChanged(const ClipboardPreferences &preferences) {
  if (!m_service)
    return;
  m_service->setMonitoring(preferences.monitoring);
  QList<QByteArray> apps;
  for (const QString &app : preferences.ignoredApps)
    apps.push_back(app.toUtf8());
  m_service->setIgnoredApps(apps);
  m_service->setEviction(evictionThresholdSeconds(preferences.evictionThreshold), preferences.preserveTagged);
  m_service->setIgnorePasswords(preferences.ignorePasswords);
}

ImageURL ClipboardHistoryCommand::iconUrl() const { return clipboardIcon(); }

ImageURL ClipboardClearCommand::iconUrl() const { return clearIcon(); }

void ClipboardClearCommand::execute(const CommandController &controller) {
  const ApplicationContext *context = controller.context();
  ServiceRegistry *registry = context ? context->services : nullptr;
  NavigationController *navigation = context ? context->navigation : nullptr;
  if (m_service && m_service->clear()) {
    if (navigation)
      navigation->showHud(tr("Clipboard cleared"), ImageURL::emoji(QStringLiteral("🤫")));
  } else if (ToastService *toasts = registry ? registry->toastService() : nullptr) {
    toasts->setToast(tr("Failed to clear clipboard"), ToastStyle::danger, {}, kToastMs);
  }
}

ImageURL ClearClipboardHistoryCommand::iconUrl() const { return clearIcon(); }

void ClearClipboardHistoryCommand::execute(const CommandController &controller) {
  const ApplicationContext *context = controller.context();
  NavigationController *navigation = context ? context->navigation : nullptr;
  if (!navigation)
    return;
  ClipboardService *service = m_service;
  ToastService *toasts = context->services ? context->services->toastService() : nullptr;
  navigation->confirmAlert(tr("Are you sure?"), clearClipboardHistoryMessage(service),
                           [service, toasts] {
                             if (service && toasts)
                               toasts->confirm(tr("Clipboard history cleared"), tr("Failed to clear clipboard history"),
                                               service->removeAllSelections(), service->database());
                             else if (toasts)
                               toasts->setToast(tr("Failed to clear clipboard history"), ToastStyle::danger, {},
                                                kToastMs);
                           });
}

core::HookGuard installClipboard(RootItemManager &rootItems, ClipboardService *clipboard,
                                 std::vector<AI::ToolContribution> tools) {
  rootItems.addBuiltinExtension(std::make_shared<ClipboardExtension>(clipboard, std::move(tools)));
  return {};
}
