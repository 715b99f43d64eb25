/*
 * Shows past dictations as a searchable list with a detail pane and actions on the selected one.
 * The store's change signal leads to reload(), which sets the list again and refreshes the detail.
 * Items are shared pointers to the store's entries, so a panel or an open alert can still use an
 * entry that has left the list. Long dictations shape the code: titles and previews decode only a
 * prefix, counts are cached for one entry, and the full text is decoded when an action runs.
 */
#include "server/dictation/views/dictation_history_view_host.h"

#include "server/commands/markdown_escape.h"
#include "server/config/keybind_manager.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/text_preview.h"
#include "server/core/toast_service.h"
#include "server/dictation/dictation_service.h"
#include "server/dictation/views/dictation_views_services.h"
#include "server/dictation/views/transcribe_command.h"
#include "server/images/builtin_icons.h"
#include "server/views/actions.h"
#include "server/views/alert_widget.h"
#include "server/views/copy_to_clipboard_action.h"
#include "server/views/navigation_controller.h"
#include "server/views/paste_to_focused_window_action.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QStringList>

using dictationviews::dictationOf;

namespace {

// The class name is the translation context, so these texts are looked up beside the view's own.
QString historyText(const char *text) { return QCoreApplication::translate("DictationHistoryViewHost", text); }

QVariantMap metadataRow(const QString &label, const QString &value) {
  return {{QStringLiteral("label"), label}, {QStringLiteral("value"), value}};
}

// Without a context, services or a toast service the message is dropped, so callers need no checks
// of their own.
void historyToast(ApplicationContext *context, const QString &title, ToastStyle style) {
  if (ToastService *toasts = context && context->services ? context->services->toastService() : nullptr)
    toasts->setToast(title, style, {}, ToastService::kDefaultDurationMs);
}

void confirmClearHistory(ApplicationContext *context) {
  if (!context || !context->navigation)
    return;
  auto *alert = new CallbackAlertWidget;
  alert->setTitle(historyText("Remove all dictations?"));
  alert->setMessage(historyText("Your whole dictation history will be lost forever."));
  alert->setConfirmText(historyText("Remove all"), ThemeColorRole::AccentRed);
  // Runs when the user confirms, perhaps long after the alert opened, so the service is looked up
  // then and not captured.
  alert->setConfirmCallback([context] {
    DictationService *service = dictationOf(context);
    if (!service)
      return;
    service->history().clear();
    historyToast(context, historyText("Dictation history cleared"), ToastStyle::success);
  });
  context->navigation->showAlert(alert);
}

} // namespace

// Null when there is no dictation service. The history belongs to that service, so callers ask
// again instead of keeping the pointer.
DictationHistory *DictationHistoryViewHost::history() const {
  DictationService *service = dictationOf(context());
  return service ? &service->history() : nullptr;
}

void DictationHistoryViewHost::setupView() {
  setSearchPlaceholderText(historyText("Search dictations..."));
  setEmptyState(historyText("No dictations yet"), historyText("Everything you dictate shows up here."), dictationIcon());
  // The view is the connection's context, so the connection ends with the view even though the
  // store lives on.
  if (DictationHistory *store = history())
    QObject::connect(store, &DictationHistory::changed, this, [this] { reload(); });
  reload();
}

void DictationHistoryViewHost::reload() {
  const DictationHistory *store = history();
  // Without a store the list is set to empty, which leaves the empty state to show.
  setItems(store ? store->sharedEntries() : std::vector<DictationHistory::EntryPtr>(), true, true);
  updateDetail();
}

// One line of at most kTitleLimit UTF-16 units, ellipsis included.
QString DictationHistoryViewHost::title(const DictationHistory::EntryPtr &entry) const {
  // A few lines' worth past the leading blanks fills the title, however long the dictation.
  const std::size_t first = std::min(entry->text.find_first_not_of(" \t\n\r\f\v"), entry->text.size());
  // For text that is all blanks the search finds nothing, and the minimum turns that into the
  // text's size: substr then gives an empty view instead of throwing. Four times the limit is read
  // because simplified() folds each run of blanks into one space and so shortens the prefix.
  const QString text = core::textPrefix(std::string_view(entry->text).substr(first), 4 * kTitleLimit).simplified();
  if (text.size() <= kTitleLimit)
    return text;
  // One unit is left for the ellipsis, so a cut title is no longer than the limit.
  qsizetype cut = kTitleLimit - 1;
  // Never half a surrogate pair before the ellipsis.
  if (text.at(cut - 1).isHighSurrogate())
    --cut;
  return text.left(cut) + QChar(0x2026);
}

QString DictationHistoryViewHost::id(const DictationHistory::EntryPtr &entry) const {
  return QString::number(entry->createdAt);
}

ImageURL DictationHistoryViewHost::icon(const DictationHistory::EntryPtr &entry) const {
  static_cast<void>(entry);
  return dictationIcon();
}

// Part seconds are dropped and minutes do not roll over into hours: 125999 ms gives "02:05" and
// 3725000 ms gives "62:05".
QString DictationHistoryViewHost::durationText(std::uint64_t durationMs) {
  const std::uint64_t seconds = durationMs / 1000;
  return QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QChar(u'0')).arg(seconds % 60, 2, 10, QChar(u'0'));
}

// The text, or its start with a notice, followed by the rows of facts. The time, duration, word
// count and language are present for every entry; the style and snippet rows only where the entry
// has them.
std::optional<DictationHistoryViewHost::Detail> DictationHistoryViewHost::detailFor(
    const DictationHistory::EntryPtr &shared) const {
  const DictationHistory::Entry &entry = *shared;
  const Counts counts = countsOf(shared);
  // Counted in UTF-16 units, as QString measures, so it compares directly with the preview limit.
  // A text of exactly that length is still shown whole.
  const qsizetype length = counts.length;
  Detail detail;
  // Dictated words are plain text: a "*" or a leading "#" shows as spoken, not as markdown. Only
  // the start of a huge dictation is decoded and shown; the copy and paste actions take all of it.
  if (length <= core::kDetailPreviewLength) {
    detail.content = escapeMarkdown(QString::fromStdString(entry.text));
  } else {
    // The asterisks around the notice stay outside the escaping, so they set it in italics while
    // the characters within it stay literal. %L1 and %L2 print the numbers with the locale's digit
    // grouping.
    detail.content = escapeMarkdown(core::textPrefix(entry.text, core::kDetailPreviewLength)) + QStringLiteral("\n\n*") +
                     escapeMarkdown(historyText("\u2026 The preview shows the first %L1 of %L2 characters.")
                                        .arg(core::kDetailPreviewLength)
                                        .arg(length)) +
                     u'*';
  }
  // The entry stores seconds since the epoch; the conversion shows them in the user's time zone.
  const QDateTime dictatedAt = QDateTime::fromSecsSinceEpoch(qint64(entry.createdAt)).toLocalTime();
  detail.metadata.append(metadataRow(historyText("Dictated at"), dictatedAt.toString(Qt::TextDate)));
  detail.metadata.append(metadataRow(historyText("Duration"), durationText(entry.durationMs)));
  detail.metadata.append(metadataRow(historyText("Words"), QString::number(counts.words)));
  detail.metadata.append(metadataRow(historyText("Language"), entry.language ? QString::fromStdString(*entry.language)
                                                                             : historyText("Auto-detected")));
  if (entry.style)
    detail.metadata.append(metadataRow(historyText("Style"), core::textPrefix(*entry.style, core::kRowPreviewLength)));
  if (entry.snippet)
    detail.metadata.append(
        metadataRow(historyText("Snippet"), core::textPrefix(*entry.snippet, core::kRowPreviewLength)));
  return detail;
}

// Counting walks the whole text, so the result is kept for the entry counted last and reused while
// the detail is rebuilt for it.
DictationHistoryViewHost::Counts DictationHistoryViewHost::countsOf(const DictationHistory::EntryPtr &entry) const {
  // A weak pointer does not keep a removed dictation in memory, and it locks to null once the
  // entry is gone, so a new entry at the same address is not mistaken for the counted one.
  if (m_countedEntry.lock() != entry) {
    m_counts = {.length = core::utf16Length(entry->text), .words = core::wordCount(entry->text)};
    m_countedEntry = entry;
  }
  return m_counts;
}

// Copy comes first, then paste where possible, then the original text if the entry has one, and
// the two removals last. The lambdas capture the entry and not the view, so they do not depend on
// the selection staying the same.
std::unique_ptr<ActionPanelState> DictationHistoryViewHost::buildActionPanel(const DictationHistory::EntryPtr &entry) {
  auto panel = std::make_unique<ActionPanelState>();
  panel->setShortcutPreset(ActionPanelState::ReturnShortcutPreset);
  ActionPanelSectionState *section = panel->addSection();
  // Built at every selection: the actions hold the shared entry and decode its text as they run.
  const auto text = [entry]() -> ClipboardContent { return ClipboardText{QString::fromStdString(entry->text)}; };

  section->addAction(std::make_shared<CopyToClipboardAction>(text, historyText("Copy")));
  // Where nothing can be pasted the entry would only close the window.
  const ApplicationContext *app = context();
  if (canPasteToFocusedWindow(app ? app->services : nullptr))
    section->addAction(std::make_shared<PasteToFocusedWindowAction>(text, app->services->appRuntime()));
  if (entry->original)
    section->addAction(std::make_shared<CopyToClipboardAction>(
        [entry]() -> ClipboardContent { return ClipboardText{QString::fromStdString(*entry->original)}; },
        historyText("Copy Original")));

  // The action only asks; the removal happens in the alert's callback. That callback holds the
  // shared entry, so what it removes is the dictation the user was asked about, even if the list
  // has been reloaded meanwhile.
  AbstractAction *remove = section->addAction(std::make_shared<StaticAction>(
      historyText("Remove Dictation"), ImageURL(BuiltinIcon::Trash), [entry](ApplicationContext *context) {
        if (!context || !context->navigation)
          return;
        context->navigation->confirmAlert(
            historyText("Are you sure?"), historyText("The dictation will be removed from your history."),
            historyText("Remove"), [context, entry] {
              // A missing service and a refused removal give the same failure toast. A removal
              // that succeeds shows no toast.
              DictationService *service = dictationOf(context);
              if (!service || !service->history().remove(*entry))
                historyToast(context, historyText("Failed to remove dictation"), ToastStyle::danger);
            });
      }));
  remove->style = AbstractAction::Style::Danger;
  remove->shortcuts = {Keyboard::Shortcut::fromKeybind(Keybind::RemoveAction)};

  // Acts on the whole history, so it takes no entry and has a confirmation alert of its own.
  AbstractAction *clear = section->addAction(std::make_shared<StaticAction>(
      historyText("Remove All Dictations"), ImageURL(BuiltinIcon::Trash),
      [](ApplicationContext *context) { confirmClearHistory(context); }));
  clear->style = AbstractAction::Style::Danger;
  clear->shortcuts = {Keyboard::Shortcut::fromKeybind(Keybind::DangerousRemoveAction)};
  return panel;
}

fuzzy::Match DictationHistoryViewHost::match(const DictationHistory::EntryPtr &entry, const fzf::Query &query,
                                             fzf::Matcher &matcher) const {
  // Only the dictated text is searched: a style, a snippet or the original wording does not make
  // an entry match. With a single field, the weight of 1.0 leaves the score as it is.
  return matcher.matchWeighted({{core::searchedText(entry->text), 1.0}}, query);
}
