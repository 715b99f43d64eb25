/*
 * Fills a launcher list from the conversation store and gives each row one action that opens it
 * and one that deletes it. reload starts an asynchronous listing and returns; the continuation
 * hands the rows to the list. The store's change signal starts the next reload, so a deletion
 * reaches the list through the store and not by editing rows here. setupView reads the launch
 * context first, because that decides where the open action leads.
 */
#include "server/ai/chat/conversation_history_view_host.h"

#include "server/ai/chat/chat_window.h"
#include "server/ai/chat/quick_ai_view_host.h"
#include "server/commands/command_controller.h"
#include "server/config/keybind_manager.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/images/builtin_icons.h"
#include "server/search/fuzzy_filter.h"
#include "server/views/actions.h"
#include "server/views/navigation_controller.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QPointer>

#include <glaze/json/generic.hpp>

namespace {

QString historyText(const char *source) { return QCoreApplication::translate("ConversationHistoryViewHost", source); }

// True only for {"openInWindow": true}; any other context opens in Quick AI.
bool launchOpensInWindow(const LaunchProps &props) {
  if (!props.launchContext || !props.launchContext->is_object())
    return false;
  const auto &object = props.launchContext->get_object();
  const auto found = object.find("openInWindow");
  return found != object.end() && found->second.is_boolean() && found->second.get_boolean();
}

} // namespace

AI::ConversationStore *ConversationHistoryViewHost::store() const {
  return context() && context()->services ? context()->services->conversationStore() : nullptr;
}

void ConversationHistoryViewHost::setupView() {
  // Settled before the first reload, since buildActionPanel copies the flag into each panel it
  // builds. Without a controller the flag keeps its default and conversations open in Quick AI.
  if (const CommandController *controller = commandController())
    m_openInWindow = launchOpensInWindow(controller->launchProps());
  setSearchPlaceholderText(historyText("Filter conversations..."));
  reload();
}

void ConversationHistoryViewHost::reactivated() {
  MonoListViewHost::reactivated();
  // The change handler in reload ignores changes while another view is on top, so whatever was
  // missed is fetched here.
  reload();
}

void ConversationHistoryViewHost::reload() {
  AI::ConversationStore *conversations = store();
  if (!conversations)
    return;
  // reload runs many times, and a connection per run would make one store change start several
  // listings. The flag is set after the store check, so a reload that found no store leaves the
  // connection to a later one.
  if (!m_connected) {
    m_connected = true;
    // A covered list waits until it is on top again.
    connect(conversations, &AI::ConversationStore::changed, this, [this] {
      if (isCurrentView())
        reload();
    });
  }
  // Each listing carries the number it was started with. Example: two quick reloads take 1 and 2;
  // the answer carrying 1 finds the counter at 2 and returns early, leaving the loading state on
  // for the second, in whichever order they arrive.
  const std::uint64_t generation = ++m_loadGeneration;
  setLoading(true);
  conversations->list().then(this, [this, generation](const AI::StoreResult<std::vector<AI::ConversationInfo>> &result) {
    if (generation != m_loadGeneration)
      return;
    setLoading(false);
    if (result) {
      setItems(*result);
      return;
    }
    // The rows listed before stay; the person hears why there are no newer ones.
    if (ToastService *toasts = context()->services->toastService())
      toasts->setToast(historyText("Failed to open your conversations"), ToastStyle::danger,
                       QString::fromStdString(core::failureReason(result.error())), ToastService::kDefaultDurationMs);
  });
}

QString ConversationHistoryViewHost::title(const AI::ConversationInfo &conversation) const {
  return QString::fromStdString(conversation.title);
}

QString ConversationHistoryViewHost::subtitle(const AI::ConversationInfo &conversation) const {
  // updatedAt counts milliseconds since the epoch; it is shown in local time, in the short format
  // of the system's locale.
  return QLocale::system().toString(QDateTime::fromMSecsSinceEpoch(conversation.updatedAt), QLocale::ShortFormat);
}

ImageURL ConversationHistoryViewHost::icon(const AI::ConversationInfo &) const {
  return ImageURL(BuiltinIcon::SpeechBubble);
}

QString ConversationHistoryViewHost::id(const AI::ConversationInfo &conversation) const {
  return QString::fromStdString(conversation.id);
}

std::unique_ptr<ActionPanelState> ConversationHistoryViewHost::buildActionPanel(
    const AI::ConversationInfo &conversation) {
  auto panel = std::make_unique<ActionPanelState>();
  panel->setShortcutPreset(ActionPanelState::ReturnShortcutPreset);
  ActionPanelSectionState *section = panel->addSection();
  const QString conversationId = QString::fromStdString(conversation.id);
  // The callbacks run after this method has returned, when the row behind `conversation` may have
  // been replaced and this view may be gone. They therefore hold copies of the id and the flag,
  // and a QPointer that turns null with the view.
  const bool inWindow = m_openInWindow;
  const QPointer<ConversationHistoryViewHost> self = this;
  section->addAction(std::make_shared<StaticAction>(
      historyText("Open Conversation"), ImageURL(BuiltinIcon::ArrowRight),
      [self, conversationId, inWindow](ApplicationContext *context) {
        // This path works from the context alone, so it does not need the list view to be alive.
        if (inWindow) {
          if (!context || !context->chat)
            return;
          if (context->navigation)
            context->navigation->closeWindow();
          context->chat->openConversation(conversationId);
          return;
        }
        // The Quick AI path loads under this view and is pushed from it, so it does nothing once
        // the view is gone.
        if (self)
          openConversationInQuickAI(self, conversationId);
      }));
  auto remove = std::make_shared<StaticAction>(
      historyText("Delete Conversation"), ImageURL(BuiltinIcon::Trash), [conversationId](ApplicationContext *context) {
        if (!context || !context->navigation)
          return;
        // The removal sits in the callback handed to the alert; choosing the action does not touch
        // the store by itself.
        context->navigation->confirmAlert(
            historyText("Are you sure?"), historyText("The conversation and its messages will be deleted."),
            historyText("Delete"), [context, conversationId] {
              ServiceRegistry *services = context->services;
              AI::ConversationStore *conversations = services ? services->conversationStore() : nullptr;
              ToastService *toasts = services ? services->toastService() : nullptr;
              if (!conversations)
                return;
              // The store's change reloads the list; a failure keeps the row.
              QFuture<AI::StoreResult<void>> removed = conversations->remove(conversationId.toStdString());
              // By now the removal has been started, so a missing toast service costs the message
              // and not the deletion. Using the toast service as the context object ties the
              // continuation to its lifetime, so the failure is still reported when this view has
              // closed.
              if (toasts)
                removed.then(toasts, [toasts](const AI::StoreResult<void> &result) {
                  if (!result)
                    toasts->setToast(historyText("Could not delete conversation."), ToastStyle::danger, QString(),
                                     ToastService::kDefaultDurationMs);
                });
            });
      });
  remove->style = AbstractAction::Style::Danger;
  remove->shortcuts = {KeybindManager::instance()->shortcutFor(Keybind::RemoveAction)};
  section->addAction(std::move(remove));
  return panel;
}

fuzzy::Match ConversationHistoryViewHost::match(const AI::ConversationInfo &conversation, const fzf::Query &query,
                                                fzf::Matcher &matcher) const {
  // The title is the one weighted field; the date shown as subtitle is not searched.
  return matcher.matchWeighted({{conversation.title, 1.0}}, query);
}
