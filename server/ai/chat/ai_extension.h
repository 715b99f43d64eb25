// The built-in "ai" extension: Quick AI (also offered as a fallback for the search text), the chat
// window, the last conversation in Quick AI, and the stored conversations' list. Its preference
// values carry the configured AI providers, which it hands to the AI service whenever they are
// applied; the service then follows them (new providers, dropped ones, changed settings).
//
// GUI thread only.
#pragma once

#include "server/ai/chat/conversation_history_view_host.h"
#include "server/commands/builtin_command.h"
#include "server/commands/builtin_command_repository.h"
#include "server/commands/builtin_preferences.h"
#include "server/core/hook_guard.h"
#include "server/views/view_command.h"

#include <QCoreApplication>

class RootItemManager;
namespace AI {
class Service;
}

class AiExtension : public TypedCommandRepository<AiPreferences> {
  Q_DECLARE_TR_FUNCTIONS(AiExtension)

public:
  // `ai`, which its providers' preferences reach, outlives the extension; null: they reach nothing.
  explicit AiExtension(AI::Service *ai = nullptr);

  QString id() const override { return QStringLiteral("ai"); }
  QString displayName() const override { return tr("AI"); }
  QString description() const override { return {}; }
  ImageURL iconUrl() const override;

  void preferencesChanged(const AiPreferences &preferences) override;

private:
  AI::Service *m_ai;
};

class QuickAICommand : public GuardedBuiltinCallbackCommand {
  Q_DECLARE_TR_FUNCTIONS(QuickAICommand)

public:
  QString id() const override { return QStringLiteral("quick"); }
  QString name() const override { return tr("Quick AI"); }
  ImageURL iconUrl() const override;
  QStringList keywords() const override { return {"ask", "chat"}; }
  bool supportsFallback() const override { return true; }
  void execute(const CommandController &controller) override;
};

class AIChatCommand : public BuiltinCallbackCommand {
  Q_DECLARE_TR_FUNCTIONS(AIChatCommand)

public:
  QString id() const override { return QStringLiteral("chat"); }
  QString name() const override { return tr("AI Chat"); }
  QString description() const override { return tr("Open your AI conversations in a dedicated window."); }
  ImageURL iconUrl() const override;
  QStringList keywords() const override { return {"chat", "conversation", "window"}; }
  void execute(const CommandController &controller) override;
};

class OpenLastChatCommand : public GuardedBuiltinCallbackCommand {
  Q_DECLARE_TR_FUNCTIONS(OpenLastChatCommand)

public:
  QString id() const override { return QStringLiteral("last-chat"); }
  QString name() const override { return tr("Open Last AI Chat"); }
  QString description() const override { return tr("Pick up your most recent AI conversation."); }
  ImageURL iconUrl() const override;
  QStringList keywords() const override { return {"resume", "continue", "recent", "conversation"}; }
  void execute(const CommandController &controller) override;
};

class ConversationHistoryCommand : public BuiltinViewCommand<ConversationHistoryViewHost> {
  Q_DECLARE_TR_FUNCTIONS(ConversationHistoryCommand)

public:
  QString id() const override { return QStringLiteral("conversations"); }
  QString name() const override { return tr("Browse AI Conversations"); }
  QString description() const override { return tr("Reopen and continue previous AI conversations."); }
  ImageURL iconUrl() const override;
  QStringList keywords() const override { return {"chat", "history"}; }
};

// The AI's built-in extension: its commands and its preferences, the providers among them, which
// go to the AI service.
core::HookGuard installAiChat(RootItemManager &rootItems, AI::Service *ai);
