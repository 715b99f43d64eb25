// The built-in "clipboard" extension: it declares the user's clipboard settings and applies them
// to the clipboard service whenever they are delivered, erases the history at start-up when asked
// to, and offers the commands that browse the history (once its view's page is in the QML module),
// clear the clipboard and clear the history.
//
// GUI thread only.
#pragma once

#include "server/clipboard/views/clipboard_history_view_host.h"
#include "server/commands/builtin_command.h"
#include "server/commands/builtin_command_repository.h"
#include "server/commands/builtin_preferences.h"
#include "server/core/hook_guard.h"
#include "server/views/view_command.h"

#include <QCoreApplication>

class ClipboardService;
class RootItemManager;

class ClipboardExtension : public TypedCommandRepository<ClipboardPreferences> {
  Q_DECLARE_TR_FUNCTIONS(ClipboardExtension)

public:
  // `service` outlives the extension; null leaves the preferences without effect. `tools` are the
  // AI tools it offers, after its commands (start-up hands it the clipboard history's).
  explicit ClipboardExtension(ClipboardService *service, std::vector<AI::ToolContribution> tools = {});

  QString id() const override { return QStringLiteral("clipboard"); }
  QString displayName() const override { return tr("Clipboard"); }
  QString description() const override { return tr("System clipboard integration"); }
  ImageURL iconUrl() const override;

  // Erases the history when eraseOnStartup is set; run once, after the first values were applied.
  void preferencesInitialized(const ClipboardPreferences &preferences) override;
  // Monitoring, excluded apps, eviction, then passwords, in that order.
  void preferencesChanged(const ClipboardPreferences &preferences) override;

private:
  ClipboardService *m_service;
};

class ClipboardHistoryCommand
    : public TypedViewCommand<ClipboardHistoryViewHost, ClipboardHistoryPreferences, NoPreferences> {
  Q_DECLARE_TR_FUNCTIONS(ClipboardHistoryCommand)

public:
  QString id() const override { return QStringLiteral("history"); }
  QString name() const override { return tr("Clipboard History"); }
  QString description() const override {
    return tr("Browse your clipboard's history, pin, edit and remove entries.");
  }
  ImageURL iconUrl() const override;
};

class ClipboardClearCommand : public BuiltinCallbackCommand {
  Q_DECLARE_TR_FUNCTIONS(ClipboardClearCommand)

public:
  // `service` outlives the command; null: nothing is cleared.
  explicit ClipboardClearCommand(ClipboardService *service) : m_service(service) {}

  QString id() const override { return QStringLiteral("clear"); }
  QString name() const override { return tr("Clear Current Clipboard Data"); }
  QString description() const override { return tr("Clear the current content of the clipboard"); }
  ImageURL iconUrl() const override;
  void execute(const CommandController &controller) override;

private:
  ClipboardService *m_service;
};

class ClearClipboardHistoryCommand : public BuiltinCallbackCommand {
  Q_DECLARE_TR_FUNCTIONS(ClearClipboardHistoryCommand)

public:
  // `service` outlives the command; null: the history is not cleared.
  explicit ClearClipboardHistoryCommand(ClipboardService *service) : m_service(service) {}

  QString id() const override { return QStringLiteral("clear-history"); }
  QString name() const override { return tr("Clear Clipboard History"); }
  QString description() const override { return tr("Clear the clipboard history"); }
  ImageURL iconUrl() const override;
  void execute(const CommandController &controller) override;

private:
  ClipboardService *m_service;
};

// The clipboard's built-in extension over the clipboard service, with the AI tools it offers (they
// stand on the AI layer, which stands on this one).
core::HookGuard installClipboard(RootItemManager &rootItems, ClipboardService *clipboard,
                                 std::vector<AI::ToolContribution> tools);
