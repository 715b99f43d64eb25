/*
 * Changes the calculation history and reports the outcome. Pin and unpin start their write as soon
 * as they are executed, while the two deletions put it in a callback handed to the navigation's
 * confirmAlert. In each case the service returns a future for the write, which goes to the toast
 * service together with a text for success and one for failure. Without a calculator service there
 * is no future to follow, so the failure text is shown directly.
 */
#include "server/calculator/views/calc_history_actions.h"

#include "server/calculator/calculator_service.h"
#include "server/core/application_context.h"
#include "server/core/database_file.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/images/builtin_icons.h"
#include "server/views/navigation_controller.h"

namespace {

// A missing context or registry gives null just as a missing service does, so callers have one
// pointer to check.
CalculatorService *calculator(ApplicationContext *context) {
  return context && context->services ? context->services->calculator() : nullptr;
}

ToastService *toastsOf(ApplicationContext *context) {
  return context && context->services ? context->services->toastService() : nullptr;
}

// Without a toast service the message is dropped silently.
void toast(ApplicationContext *context, const QString &title, ToastStyle style) {
  if (ToastService *toasts = toastsOf(context))
    toasts->setToast(title, style, {}, ToastService::kDefaultDurationMs);
}

// The list changes at once, so the change is confirmed at once, in the stores' words.
void confirm(ApplicationContext *context, CalculatorService &service, const CalculatorService::WriteFuture &written,
             const QString &done, const QString &failed) {
  // The write has already been started when this runs, because the call that starts it is an
  // argument of confirm(). Without a toast service the write goes on and its outcome is not shown.
  if (ToastService *toasts = toastsOf(context))
    toasts->confirm(done, failed, written, service.database());
}

} // namespace

// The action keeps the record's id, not the record, and the service is looked up only when the
// action is executed.
PinCalculatorHistoryRecordAction::PinCalculatorHistoryRecordAction(QString id)
    : AbstractAction(tr("Pin entry"), ImageURL(BuiltinIcon::Pin)), m_id(std::move(id)) {}

// A failed pin says so rather than confirming what did not happen.
void PinCalculatorHistoryRecordAction::execute(ApplicationContext *context) {
  if (CalculatorService *service = calculator(context))
    confirm(context, *service, service->pinRecord(m_id), tr("Entry pinned"), tr("Failed to pin entry"));
  else
    toast(context, tr("Failed to pin entry"), ToastStyle::danger);
}

UnpinCalculatorHistoryRecordAction::UnpinCalculatorHistoryRecordAction(QString id)
    : AbstractAction(tr("Unpin entry"), ImageURL(BuiltinIcon::PinDisabled)), m_id(std::move(id)) {}

void UnpinCalculatorHistoryRecordAction::execute(ApplicationContext *context) {
  // The service is checked before unpinRecord() is called, so the failure toast below means that
  // no write was started.
  if (CalculatorService *service = calculator(context))
    confirm(context, *service, service->unpinRecord(m_id), tr("Entry unpinned"), tr("Failed to unpin entry"));
  else
    toast(context, tr("Failed to unpin entry"), ToastStyle::danger);
}

RemoveCalculatorHistoryRecordAction::RemoveCalculatorHistoryRecordAction(QString id)
    : AbstractAction(tr("Delete entry"), ImageURL(BuiltinIcon::Trash)), m_id(std::move(id)) {
  // Set in the body because style belongs to the base class, and a constructor's initialiser list
  // cannot name an inherited member.
  style = Style::Danger;
}

void RemoveCalculatorHistoryRecordAction::execute(ApplicationContext *context) {
  // Without navigation the question cannot be asked, so nothing is deleted and no toast appears.
  if (!context || !context->navigation)
    return;
  // execute() returns without deleting. The callback holds its own copy of the id and not the
  // action, so it does not need the action to be still there. The context is held as a plain
  // pointer and must still be valid when the callback runs.
  context->navigation->confirmAlert(tr("Are you sure?"), tr("The calculation will be removed from your history."),
                                    tr("Delete"), [context, id = m_id] {
                                      // Looked up when the callback runs, not when the question
                                      // was asked, so a service that is gone by then ends in the
                                      // failure toast.
                                      if (CalculatorService *service = calculator(context))
                                        confirm(context, *service, service->removeRecord(id), tr("Entry removed"),
                                                tr("Failed to remove entry"));
                                      else
                                        toast(context, tr("Failed to remove entry"), ToastStyle::danger);
                                    });
}

RemoveAllCalculatorHistoryRecordsAction::RemoveAllCalculatorHistoryRecordsAction()
    : AbstractAction(tr("Delete all entries"), ImageURL(BuiltinIcon::Trash)) {
  style = Style::Danger;
}

void RemoveAllCalculatorHistoryRecordsAction::execute(ApplicationContext *context) {
  // The same rule as for one entry: no question, no deletion.
  if (!context || !context->navigation)
    return;
  // No id is needed here, so the context is all the callback holds, again as a plain pointer that
  // must outlast the question.
  context->navigation->confirmAlert(tr("Are you sure?"), tr("All your past calculations will be lost forever"),
                                    tr("Delete all"), [context] {
                                      if (CalculatorService *service = calculator(context))
                                        confirm(context, *service, service->removeAllRecords(), tr("All entries removed"),
                                                tr("Failed to remove all entries"));
                                      else
                                        toast(context, tr("Failed to remove all entries"), ToastStyle::danger);
                                    });
}
