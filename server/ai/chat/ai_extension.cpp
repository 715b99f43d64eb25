/*
 * Registers the AI commands under one extension and decides what each of them opens. A command
 * reaches the window, the services and the settings through the controller's context, which may be
 * null, as may the members it uses, so each is tested before use. Quick AI and the last chat push
 * a view into the navigation, while the chat command closes that window and opens its own.
 * Provider settings take a separate path, from the preferences straight to the AI service.
 */
#include "server/ai/chat/ai_extension.h"

#include "server/ai/ai_service.h"
#include "server/ai/chat/chat_logging.h"
#include "server/ai/chat/chat_window.h"
#include "server/ai/chat/quick_ai_view_host.h"
#include "server/commands/command_controller.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/settings_page_keys.h"
#include "server/images/builtin_icons.h"
#include "server/markdown/intro_view_host.h"
#include "server/root/root_item_manager.h"
#include "server/views/navigation_controller.h"
#include "server/views/settings_controller.h"

namespace {

ImageURL accentIcon(BuiltinIcon icon) { return ImageURL(icon).setBackgroundTint(ThemeColorRole::CoreAccent); }

// Gives null both when there is no context and when the context has no navigation, so callers need
// just one test.
NavigationController *navigationOf(const CommandController &controller) {
  return controller.context() ? controller.context()->navigation : nullptr;
}

} // namespace

AiExtension::AiExtension(AI::Service *ai) : m_ai(ai) {
  addCommand(std::make_shared<QuickAICommand>());
  addCommand(std::make_shared<AIChatCommand>());
  addCommand(std::make_shared<OpenLastChatCommand>());
  addCommand(std::make_shared<ConversationHistoryCommand>());
}

ImageURL AiExtension::iconUrl() const { return accentIcon(BuiltinIcon::Stars); }

void AiExtension::preferencesChanged(const AiPreferences &preferences) {
  if (m_ai)
    m_ai->setProviderEntries(preferences.providers);
}

ImageURL QuickAICommand::iconUrl() const { return accentIcon(BuiltinIcon::Stars); }

void QuickAICommand::execute(const CommandController &controller) {
  NavigationController *navigation = navigationOf(controller);
  ServiceRegistry *services = controller.context() ? controller.context()->services : nullptr;
  if (!navigation || !services)
    return;
  AI::Service *ai = services->ai();
  // Without a model that can do completions, an introduction leading to the provider settings is
  // pushed in place of the chat. The list is asked for on each run, so a provider added later
  // takes effect the next time.
  if (!ai || ai->listModels(AI::kCompletion).empty()) {
    // The button's callback keeps plain pointers to the navigation and the context, so both must
    // still exist when it is pressed. The settings controller is looked up only then.
    navigation->pushView(new IntroViewHost(
        tr("Set up an AI provider"),
        tr("Quick AI needs a language model before it can answer. Add an AI provider in the settings."), iconUrl(),
        tr("Open AI Settings"), [navigation, context = controller.context()] {
          navigation->closeWindow();
          if (SettingsController *settings = context->settings)
            settings->openSubpage(SettingsPageKey::kAi, SettingsPageKey::kAiProviders);
        }));
    return;
  }
  // The fallback text is what the user had typed when the command was picked as a fallback;
  // started otherwise, the view gets an empty string.
  navigation->pushView(new QuickAIViewHost(services, controller.launchProps().fallbackText.value_or(QString())));
}

ImageURL AIChatCommand::iconUrl() const { return accentIcon(BuiltinIcon::SpeechBubbleActive); }

void AIChatCommand::execute(const CommandController &controller) {
  NavigationController *navigation = navigationOf(controller);
  // The two steps are independent: a missing navigation does not keep the chat window from
  // opening.
  if (navigation)
    navigation->closeWindow();
  if (ChatWindowController *chat = controller.context() ? controller.context()->chat : nullptr)
    chat->open();
}

ImageURL OpenLastChatCommand::iconUrl() const {
  return accentIcon(BuiltinIcon::SpeechBubbleActive).setBadge(BuiltinIcon::RotateAntiClockwise);
}

void OpenLastChatCommand::execute(const CommandController &controller) {
  NavigationController *navigation = navigationOf(controller);
  ServiceRegistry *services = controller.context() ? controller.context()->services : nullptr;
  if (!navigation || !services)
    return;
  auto *host = new QuickAIViewHost(services, QString());
  // Set before the push, so the view is already in its opening state when the navigation receives
  // it.
  host->setOpening(true);
  navigation->pushView(host);
}

ImageURL ConversationHistoryCommand::iconUrl() const {
  return accentIcon(BuiltinIcon::SpeechBubble).setBadge(BuiltinIcon::MagnifyingGlass);
}

core::HookGuard installAiChat(RootItemManager &rootItems, AI::Service *ai) {
  rootItems.addBuiltinExtension(std::make_shared<AiExtension>(ai));
  // The returned guard is empty: the registration leaves no hook to undo.
  return {};
}
