/*
 * Runs the actions on a calculator answer and builds the panel that offers them. Both calculator
 * copy actions go through recordAndCopy(), which starts the history write, copies without waiting
 * for it and then reports the copy's outcome. The two steps fail separately: a refused record does
 * not stop the copy, and a failed copy does not take the record back. Services missing from the
 * context are skipped, and a missing clipboard counts as a failed copy.
 */
#include "server/calculator/views/calculator_answer_actions.h"

#include "server/clipboard/clipboard_service.h"
#include "server/config/keybind_manager.h"
#include "server/core/application_context.h"
#include "server/core/database_file.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/images/builtin_icons.h"
#include "server/root/root_item_actions.h"
#include "server/views/action_panel_state.h"
#include "server/views/copy_to_clipboard_action.h"
#include "server/views/navigation_controller.h"

namespace {

// Kept out of the clipboard history: the calculator keeps its own.
bool copyConcealedText(ApplicationContext *context, const QString &text) {
  // A missing clipboard service and a refused copy both give false, so the caller has one failure
  // to report.
  ClipboardService *clipboard = context && context->services ? context->services->clipboard() : nullptr;
  return clipboard && clipboard->copyText(text, ClipboardCopyOptions{.concealed = true});
}

// Action serves only for its tr(): the messages are looked up in the translation context of the
// action that ran.
template <typename Action>
void recordAndCopy(ApplicationContext *context, const RootCalculatorAnswer &answer, bool addToHistory,
                   const std::weak_ptr<AbstractRootCalculator> &history, const QString &text) {
  // The copy does not wait for the history. A record the storage cannot take yet is kept and the
  // history's rule tells the person once; one refused for what it holds is said here.
  if (addToHistory)
    if (const std::shared_ptr<AbstractRootCalculator> owner = history.lock()) {
      // The locked pointer keeps the calculator alive for this call only. The continuation below
      // captures just the toast service, so the calculator may be gone when the write ends.
      QFuture<core::WriteResult> written = owner->addRecord(answer);
      // The toast service is also the continuation's context object: the handler runs in its
      // thread and is dropped if it is destroyed first, so the captured pointer is not used after
      // that. Without a toast service the outcome of the write goes unreported.
      if (ToastService *toasts = context && context->services ? context->services->toastService() : nullptr)
        written.then(toasts, [toasts](const core::WriteResult &result) {
          if (!result && !core::DatabaseFile::keeps(result.error()))
            toasts->failure(Action::tr("Failed to add the answer to the history"),
                            QString::fromStdString(core::failureReason(result.error())));
        });
    }
  if (copyConcealedText(context, text)) {
    if (context && context->navigation)
      context->navigation->showHud(Action::tr("Answer copied to clipboard"), ImageURL(BuiltinIcon::CopyClipboard));
    // Returns even if there was no navigation controller to show the message, because the copy
    // worked and the toast below is for a failed one.
    return;
  }
  if (context && context->services)
    if (ToastService *toasts = context->services->toastService())
      toasts->failure(Action::tr("Failed to copy answer"));
}

} // namespace

CopyCalculatorAnswerAction::CopyCalculatorAnswerAction(QString title, std::optional<ImageURL> icon,
                                                       RootCalculatorAnswer answer, bool addToHistory,
                                                       std::weak_ptr<AbstractRootCalculator> history)
    : AbstractAction(std::move(title), std::move(icon)), m_answer(std::move(answer)), m_addToHistory(addToHistory),
      m_history(std::move(history)) {}

void CopyCalculatorAnswerAction::execute(ApplicationContext *context) {
  // Copies the formatted answer; the unformatted one has its own action in the panel.
  recordAndCopy<CopyCalculatorAnswerAction>(context, m_answer, m_addToHistory, m_history, m_answer.answer);
}

CopyCalculatorQuestionAndAnswerAction::CopyCalculatorQuestionAndAnswerAction(
    QString title, std::optional<ImageURL> icon, RootCalculatorAnswer answer, bool addToHistory,
    std::weak_ptr<AbstractRootCalculator> history)
    : AbstractAction(std::move(title), std::move(icon)), m_answer(std::move(answer)), m_addToHistory(addToHistory),
      m_history(std::move(history)) {}

void CopyCalculatorQuestionAndAnswerAction::execute(ApplicationContext *context) {
  // Both values go in with one arg() call. Chained calls would turn the question "50%2" with the
  // answer "0" into "50%2 = %2" and then into "500 = 0".
  recordAndCopy<CopyCalculatorQuestionAndAnswerAction>(context, m_answer, m_addToHistory, m_history,
                                                       QStringLiteral("%1 = %2").arg(m_answer.question, m_answer.answer));
}

PutCalculatorAnswerInSearchBar::PutCalculatorAnswerInSearchBar(RootCalculatorAnswer answer)
    : AbstractAction(tr("Put answer in search bar"), ImageURL(BuiltinIcon::Text)), m_answer(std::move(answer)) {}

void PutCalculatorAnswerInSearchBar::execute(ApplicationContext *context) {
  // Uses the formatted answer, and neither copies nor records anything. Without a navigation
  // controller it does nothing.
  if (context && context->navigation)
    context->navigation->setSearchText(m_answer.answer);
}

std::unique_ptr<ActionPanelState> calculatorAnswerPanel(const RootCalculatorAnswer &answer,
                                                        std::weak_ptr<AbstractRootCalculator> history) {
  // The actions appear in the order they are added, and CalcLiveSection::actionPanel() builds the
  // same copies for the history view, so a change to a copy here usually belongs there too.
  auto panel = std::make_unique<ActionPanelState>();
  panel->setShortcutPreset(ActionPanelState::ReturnShortcutPreset);
  ActionPanelSectionState *section = panel->addSection();
  const ImageURL copyIcon(BuiltinIcon::CopyClipboard);
  section
      ->addAction(std::make_shared<CopyCalculatorAnswerAction>(
          QCoreApplication::translate("CopyCalculatorAnswerAction", "Copy Result"), copyIcon, answer, true,
          history))
      ->primary = true;
  // The weak history pointer is copied into both actions rather than moved, as each needs its own.
  section->addAction(std::make_shared<CopyCalculatorQuestionAndAnswerAction>(
      QCoreApplication::translate("CopyCalculatorQuestionAndAnswerAction", "Copy Question And Answer"), copyIcon,
      answer, true, history));
  // Offered only when the backend supplied such a form. The action gets no history, so this copy
  // is not recorded through it.
  if (answer.unformattedAnswer) {
    AbstractAction *unformatted = section->addAction(std::make_shared<CopyToClipboardAction>(
        ClipboardText{*answer.unformattedAnswer}, QObject::tr("Copy unformatted answer")));
    unformatted->shortcuts = {Keyboard::Shortcut::fromKeybind(Keybind::CopyAction)};
  }
  section->addAction(std::make_shared<PutCalculatorAnswerInSearchBar>(answer));
  section->addAction(std::make_shared<OpenCalculatorHistoryAction>(
      QCoreApplication::translate("OpenCalculatorHistoryAction", "Open Calculator History"),
      ImageURL(BuiltinIcon::Calculator)));
  return panel;
}
