#include "server/calculator/views/calc_history_actions.h"

#include "server/calculator/calculator_service.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/images/builtin_icons.h"
#include "server/views/navigation_controller.h"

namespace {

CalculatorService *calculator(ApplicationContext *context) {
  return context && context->services ? context->services->calculator() : nullptr;
}

void toast(ApplicationContext *context, const QString &title, ToastStyle style) {
  if (ToastService *toasts = context && context->services ? context->services->toastService() : nullptr)
    toasts->setToast(title, style, {}, ToastService::kDefaultDurationMs);
}

} // namespace

PinCalculatorHistoryRecordAction::PinCalculatorHistoryRecordAction(QString id)
    : AbstractAction(tr("Pin entry"), ImageURL(BuiltinIcon::Pin)), m_id(std::move(id)) {}

// A failed pin says so rather than confirming what did not happen.
void PinCalculatorHistoryRecordAction::execute(ApplicationContext *context) {
  CalculatorService *service = calculator(context);
  if (service && service->pinRecord(m_id))
    toast(context, tr("Entry pinned"), ToastStyle::success);
  else
    toast(context, tr("Failed to pin entry"), ToastStyle::danger);
}

UnpinCalculatorHistoryRecordAction::UnpinCalculatorHistoryRecordAction(QString id)
    : AbstractAction(tr("Unpin entry"), ImageURL(BuiltinIcon::PinDisabled)), m_id(std::move(id)) {}

void UnpinCalculatorHistoryRecordAction::execute(ApplicationContext *context) {
  CalculatorService *service = calculator(context);
  if (service && service->unpinRecord(m_id))
    toast(context, tr("Entry unpinned"), ToastStyle::success);
  else
    toast(context, tr("Failed to unpin entry"), ToastStyle::danger);
}

RemoveCalculatorHistoryRecordAction::RemoveCalculatorHistoryRecordAction(QString id)
    : AbstractAction(tr("Delete entry"), ImageURL(BuiltinIcon::Trash)), m_id(std::move(id)) {
  style = Style::Danger;
}

void RemoveCalculatorHistoryRecordAction::execute(ApplicationContext *context) {
  if (!context || !context->navigation)
    return;
  context->navigation->confirmAlert(tr("Are you sure?"), tr("The calculation will be removed from your history."),
                                    tr("Delete"), [context, id = m_id] {
                                      CalculatorService *service = calculator(context);
                                      if (service && service->removeRecord(id))
                                        toast(context, tr("Entry removed"), ToastStyle::success);
                                      else
                                        toast(context, tr("Failed to remove entry"), ToastStyle::danger);
                                    });
}

RemoveAllCalculatorHistoryRecordsAction::RemoveAllCalculatorHistoryRecordsAction()
    : AbstractAction(tr("Delete all entries"), ImageURL(BuiltinIcon::Trash)) {
  style = Style::Danger;
}

void RemoveAllCalculatorHistoryRecordsAction::execute(ApplicationContext *context) {
  if (!context || !context->navigation)
    return;
  context->navigation->confirmAlert(tr("Are you sure?"), tr("All your past calculations will be lost forever"),
                                    tr("Delete all"), [context] {
                                      CalculatorService *service = calculator(context);
                                      if (service && service->removeAllRecords())
                                        toast(context, tr("All entries removed"), ToastStyle::success);
                                      else
                                        toast(context, tr("Failed to remove all entries"), ToastStyle::danger);
                                    });
}
