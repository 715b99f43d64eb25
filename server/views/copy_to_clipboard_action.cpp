/*
 * Copies content to the clipboard and reports the outcome: a HUD after the action succeeds, a
 * failure toast otherwise. The copying itself is a free function, so other callers share the
 * failure toast but show their own success.
 */
#include "server/views/copy_to_clipboard_action.h"

#include "server/clipboard/clipboard_service.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/views/navigation_controller.h"

#include <utility>

CopyToClipboardAction::CopyToClipboardAction(ClipboardContent content, const QString &title,
                                             ClipboardCopyOptions options, ImageURL icon)
    : AbstractAction(title.isEmpty() ? tr("Copy to clipboard") : title, std::move(icon)),
      m_content(std::move(content)), m_options(std::move(options)) {}

CopyToClipboardAction::CopyToClipboardAction(ContentSource source, const QString &title, ClipboardCopyOptions options,
                                             ImageURL icon)
    : AbstractAction(title.isEmpty() ? tr("Copy to clipboard") : title, std::move(icon)), m_source(std::move(source)),
      m_options(std::move(options)) {}

CopyToClipboardAction::~CopyToClipboardAction() = default;

void CopyToClipboardAction::execute(ApplicationContext *context) {
  // A source is called only now, so it yields the content as of execution, and it takes precedence
  // over m_content. Success implies a context, which is why it is used below without a null check;
  // failure has already been reported.
  if (!copyToClipboard(context, m_source ? m_source() : m_content, m_options))
    return;
  if (context->navigation)
    context->navigation->showHud(tr("Copied to clipboard"), ImageURL(BuiltinIcon::CopyClipboard));
}

// A missing context, registry or clipboard service counts as a failed copy. The toast needs the
// registry too, so without one the return value is the only sign.
bool copyToClipboard(ApplicationContext *context, const ClipboardContent &content,
                     const ClipboardCopyOptions &options) {
  ServiceRegistry *services = context ? context->services : nullptr;
  ClipboardService *clipboard = services ? services->clipboard() : nullptr;
  if (clipboard && clipboard->copyContent(content, options))
    return true;
  if (ToastService *toasts = services ? services->toastService() : nullptr)
    toasts->failure(CopyToClipboardAction::tr("Failed to copy to clipboard"));
  return false;
}
