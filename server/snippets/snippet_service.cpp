#include "server/snippets/snippet_service.h"

#include "server/clipboard/clipboard_service.h"
#include "server/desktop/app_runtime.h"
#include "server/desktop/window_manager.h"
#include "server/snippets/placeholder_string.h"
#include "server/snippets/snippet_expander.h"
#include "server/snippets/snippet_logging.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

using snippet::SerializedSnippet;

namespace {

int codePoints(QStringView text) { return int(text.toUcs4().size()); }

int codePoints(const std::string &text) { return codePoints(QString::fromStdString(text)); }

// What the question names: each command with the program it goes to when that is not the shell.
QStringList shellCommands(const std::string &text) {
  QStringList commands;
  const PlaceholderString parsed = PlaceholderString::forSnippet(QString::fromStdString(text));
  for (const Placeholder &placeholder : parsed.placeholders()) {
    if (placeholder.name != u"shell")
      continue;
    const QString exec = placeholder.param(QStringLiteral("exec"));
    const QString code = placeholder.param(QStringLiteral("code"));
    commands.append(exec.isEmpty() ? code : exec + QStringLiteral(": ") + code);
  }
  return commands;
}

} // namespace

SnippetService::SnippetService(std::filesystem::path path, AbstractSnippetServer *server,
                               WindowManager *windowManager, AppRuntime *appRuntime, AppService *appService,
                               ClipboardService *clipboard, ToastService *toasts)
    : m_server(server), m_database(std::move(path), toasts), m_appRuntime(appRuntime), m_appService(appService),
      m_clipboard(clipboard) {
  // The views mark the snippets a failed write left out of the file, and drop the marks.
  m_database.setUnsavedChangedHandler([this] { emit snippetsChanged(); });
  connect(m_server, &AbstractSnippetServer::keywordTriggered, this, &SnippetService::onKeywordTriggered);
  connect(m_server, &AbstractSnippetServer::undoTriggered, this, &SnippetService::onUndoTriggered);
  connect(m_server, &AbstractSnippetServer::ready, this, &SnippetService::onServerReady);
  if (windowManager)
    connect(windowManager, &WindowManager::focusChanged, this, &SnippetService::onFocusChanged);
}

std::expected<SerializedSnippet, QString> SnippetService::addSnippet(snippet::SnippetPayload payload,
                                                                     snippet::Origin origin) {
  auto added = m_database.addSnippet(std::move(payload), origin);
  if (!added)
    return added;
  if (added->expansion)
    m_server->addKeyword({added->expansion->keyword, added->expansion->word});
  emit snippetAdded();
  emit snippetsChanged();
  return added;
}

std::expected<void, QString> SnippetService::updateSnippet(const std::string &id, snippet::SnippetPayload payload) {
  std::optional<std::string> oldKeyword;
  if (const SerializedSnippet *old = m_database.findById(id); old && old->expansion)
    oldKeyword = old->expansion->keyword;
  const std::optional<snippet::Expansion> expansion = payload.expansion;
  if (auto updated = m_database.updateSnippet(id, std::move(payload)); !updated)
    return updated;
  if (oldKeyword && (!expansion || expansion->keyword != *oldKeyword))
    m_server->removeKeyword(*oldKeyword);
  // Also replaces the entry of an unchanged keyword, whose word flag may have changed.
  if (expansion)
    m_server->addKeyword({expansion->keyword, expansion->word});
  emit snippetUpdated();
  emit snippetsChanged();
  return {};
}

std::expected<SerializedSnippet, QString> SnippetService::removeSnippet(const std::string &id) {
  auto removed = m_database.removeSnippet(id);
  if (!removed)
    return removed;
  if (removed->expansion)
    m_server->removeKeyword(removed->expansion->keyword);
  emit snippetRemoved();
  emit snippetsChanged();
  return removed;
}

void SnippetService::requestShellApproval(const std::string &id, const ApprovedCallback &then) {
  const SerializedSnippet *record = m_database.findById(id);
  if (!record)
    return;
  if (!record->shellNeedsApproval || !snippet::hasShellPlaceholder(record->data)) {
    then(*record, true);
    return;
  }
  if (m_openQuestions.contains(id))
    return;
  if (!m_shellApproval) {
    then(*record, false);
    return;
  }
  const std::string text = snippet::contentText(record->data);
  m_openQuestions.insert(id);
  m_shellApproval(QString::fromStdString(record->name), shellCommands(text),
                  [service = QPointer<SnippetService>(this), id, text, then](bool yes) {
                    if (!service)
                      return;
                    service->m_openQuestions.erase(id);
                    const SerializedSnippet *current = service->m_database.findById(id);
                    // The user said yes to other commands than these.
                    if (!current || snippet::contentText(current->data) != text)
                      return;
                    if (yes)
                      if (auto approved = service->m_database.approveShell(id); !approved)
                        qCWarning(lcSnippets).noquote()
                            << "Snippets: the approval of a snippet's shell commands was not kept:" << approved.error();
                    then(*service->m_database.findById(id), yes);
                  });
}

std::optional<SnippetService::VoicePhraseMatch> SnippetService::expandVoicePhrase(
    const QString &text, const std::optional<QString> &appId) const {
  const SerializedSnippet *record = m_database.findByVoicePhrase(text.toStdString());
  if (!record || !std::holds_alternative<snippet::TextData>(record->data))
    return std::nullopt;
  if (!record->apps.empty() &&
      (!appId || std::ranges::find(record->apps, appId->toStdString()) == record->apps.end()))
    return std::nullopt;
  const SnippetExpansion expansion = SnippetExpander(m_appService)
                                         .expand(QString::fromStdString(snippet::contentText(record->data)), {},
                                                 !record->shellNeedsApproval);
  return VoicePhraseMatch{.name = record->name, .text = joinExpansionParts(expansion)};
}

void SnippetService::onServerReady() {
  // Also while expansion is off: switching it on needs no new registration.
  for (const SerializedSnippet &record : m_database.records())
    if (record.expansion)
      m_server->addKeyword({record.expansion->keyword, record.expansion->word});
}

void SnippetService::onKeywordTriggered(const std::string &trigger) {
  // Whatever this trigger does, the expansion before it can no longer be undone: a Backspace now
  // undoes this trigger on the server's side, and must not erase what was inserted earlier.
  m_lastExpansion.reset();
  if (!m_expansionEnabled)
    return;
  const SerializedSnippet *record = m_database.findByKeyword(trigger);
  if (!record)
    return;
  const ApplicationPtr app = m_appRuntime ? m_appRuntime->focusedExternalApp() : nullptr;
  const bool terminal = app && (app->isTerminalApp() || app->isTerminalEmulator());
  if (!record->apps.empty() && (!app || std::ranges::find(record->apps, app->id().toStdString()) ==
                                             record->apps.end()))
    return;
  qCInfo(lcSnippets).noquote().nospace() << "Snippet expansion: keyword=\"" << QString::fromStdString(trigger)
                                         << "\" app=" << (app ? app->id() : QStringLiteral("<unknown>"))
                                         << " terminal=" << (terminal ? "true" : "false");
  if (std::holds_alternative<snippet::FileData>(record->data))
    return;
  const bool word = record->expansion->word;
  requestShellApproval(record->id, [this, trigger, word, terminal](const SerializedSnippet &current, bool runShell) {
    deliver(current, trigger, word, terminal, runShell);
  });
}

void SnippetService::deliver(const SerializedSnippet &record, const std::string &trigger, bool word, bool terminal,
                             bool runShell) {
  const SnippetExpansion expansion =
      SnippetExpander(m_appService).expand(QString::fromStdString(snippet::contentText(record.data)), {}, runShell);
  QString text = joinExpansionParts(expansion);
  if (word)
    text += u' ';
  // The blank or punctuation character that ended a word keyword is erased too.
  const int erase = codePoints(trigger) + (word ? 1 : 0);
  const bool paste = m_server->usesPaste(int(text.size()));
  ClipboardCopyOptions concealed;
  concealed.concealed = true; // kept out of the clipboard history
  if (paste && !(m_clipboard && m_clipboard->copyText(text, concealed))) {
    // Pasting now would insert whatever the clipboard held before, in place of the keyword.
    qCWarning(lcSnippets).noquote() << "Snippets: the clipboard refused the expansion of"
                                    << QStringLiteral("\"%1\";").arg(QString::fromStdString(trigger))
                                    << "the keyword stays as typed";
    return;
  }
  int cursorMovesLeft = 0;
  if (expansion.cursorPosition) {
    m_lastExpansion.reset();
    cursorMovesLeft = codePoints(QStringView(text).mid(std::min<qsizetype>(*expansion.cursorPosition, text.size())));
  } else {
    m_lastExpansion = LastExpansion{trigger, text};
  }
  m_server->expand(text.toStdString(), erase, 0, terminal, cursorMovesLeft, paste);
  if (paste)
    QTimer::singleShot(0, this, [this] {
      if (m_clipboard)
        m_clipboard->scheduleRestore(kRestoreDelayMs);
    });
}

void SnippetService::onUndoTriggered(const std::string &trigger) {
  if (!m_undoEnabled || !m_lastExpansion || m_lastExpansion->trigger != trigger)
    return;
  // The Backspace that asked for the undo has erased one character already.
  const int backspaces = std::max(0, codePoints(m_lastExpansion->text) - 1);
  m_lastExpansion.reset();
  m_server->undo(backspaces, trigger);
}

void SnippetService::onFocusChanged() {
  m_lastExpansion.reset();
  // A keyword begun in one window must not be completed in another.
  if (m_server->isRunning())
    m_server->clear();
}
