#include "server/app/app_controllers.h"

#include "server/ai/chat/chat_window.h"
#include "server/ai/tools/tool_registry.h"
#include "server/app/extension_launch_guard.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/files/file_action_panel.h"
#include "server/files/views/file_actions.h"
#include "server/images/favicon_service.h"
#include "server/root/root_entrypoints.h"
#include "server/settings/settings_window_adapter.h"
#include "server/snippets/shell_approval_alert.h"
#include "server/snippets/snippet_service.h"
#include "server/views/action_panel_state.h"
#include "server/views/navigation_controller.h"
#include "server/views/overlay_controller.h"
#include "server/views/settings_controller.h"

#include <QGuiApplication>

#include <memory>
#include <optional>

core::HookGuard installControllers(ApplicationContext &context, ServiceRegistry &registry, FaviconService *favicons) {
  core::HookGuard hooks = FaviconService::scopedInstance(favicons);
  // Undone before the hooks.
  core::HookGuard controllers;
  // Closing windows never ends the server; only a quit request does.
  QGuiApplication::setQuitOnLastWindowClosed(false);
  context.navigation = new NavigationController(&context);
  controllers.add([&context] {
    delete context.navigation;
    context.navigation = nullptr;
  });
  context.navigation->setEntrypointDirectory(std::make_shared<RootEntrypointDirectory>(*registry.rootItemManager()));
  context.navigation->setLaunchGuard(std::make_shared<ExtensionLaunchGuard>(registry.extensionManager()));
  context.overlay = new OverlayController(&context);
  controllers.add([&context] {
    delete context.overlay;
    context.overlay = nullptr;
  });
  context.services = &registry;
  context.settings = new SettingsController(&context);
  // With its window, if one is left.
  controllers.add([&context] {
    delete context.settings;
    context.settings = nullptr;
  });
  context.settings->setWindowFactory(SettingsWindowAdapter::factory());
  ServiceRegistry *services = &registry;
  context.settings->setToolLookup(
      [services](const QString &providerId, const QString &toolName) -> std::optional<QString> {
        const AI::ToolRegistry *tools = services->toolRegistry();
        const AI::ToolRegistry::Entry *entry =
            tools ? tools->findByKey(providerId.toStdString(), toolName.toStdString()) : nullptr;
        return entry ? std::optional(QString::fromStdString(entry->key)) : std::nullopt;
      });
  context.chat = new ChatWindowController(&context);
  // An open chat window stops its answer and goes with its sessions.
  controllers.add([&context] {
    delete context.chat;
    context.chat = nullptr;
  });
  // Background work (headless extension runs) finds the controllers here, until they go.
  registry.setAppContext(&context);
  controllers.add([services] { services->setAppContext(nullptr); });
  // Shell code from outside asks in the launcher window before it runs.
  if (SnippetService *snippets = registry.snippetService()) {
    snippets->setShellApproval(shellApprovalByAlert(context.navigation));
    hooks.add([services] {
      if (SnippetService *snippets = services->snippetService())
        snippets->setShellApproval({});
    });
  }
  // The root search's file rows get the panel every file row offers.
  hooks.add(scopedFileActionPanelBuilder(fileItemActionPanel));
  hooks.add(std::move(controllers));
  return hooks;
}
