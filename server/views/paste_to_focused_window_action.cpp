#include "server/views/paste_to_focused_window_action.h"

#include "server/clipboard/paste_service.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/desktop/app_runtime.h"
#include "server/views/navigation_controller.h"

#include <utility>

namespace {

ApplicationPtr frontmostApp(const AppRuntime *apps) { return apps ? apps->frontmostApp() : nullptr; }

} // namespace

PasteToFocusedWindowAction::PasteToFocusedWindowAction(ClipboardContent content, AppRuntime *apps, ImageURL icon)
    : AbstractAction(tr("Copy to focused window"), std::move(icon)), m_content(std::move(content)), m_apps(apps) {}

PasteToFocusedWindowAction::PasteToFocusedWindowAction(ContentSource source, AppRuntime *apps, ImageURL icon)
    : AbstractAction(tr("Copy to focused window"), std::move(icon)), m_source(std::move(source)), m_apps(apps) {}

PasteToFocusedWindowAction::~PasteToFocusedWindowAction() = default;

QString PasteToFocusedWindowAction::title() const {
  if (const ApplicationPtr app = frontmostApp(m_apps))
    return tr("Paste to %1").arg(app->name());
  return tr("Paste to active window");
}

std::optional<ImageURL> PasteToFocusedWindowAction::icon() const {
  if (const ApplicationPtr app = frontmostApp(m_apps))
    return app->icon();
  return m_icon;
}

void PasteToFocusedWindowAction::execute(ApplicationContext *context) {
  ServiceRegistry *services = context ? context->services : nullptr;
  if (PasteService *paste = services ? services->pasteService() : nullptr)
    paste->pasteContent(m_source ? m_source() : m_content,
                        ClipboardCopyOptions{.concealed = m_concealed, .transient = false, .sourceApp = {}}, false);
  // Whatever the paste says: the window the user came from gets the focus back.
  if (context && context->navigation)
    context->navigation->closeWindow();
}

bool canPasteToFocusedWindow(const ServiceRegistry *services) {
  const PasteService *paste = services ? services->pasteService() : nullptr;
  return paste && paste->supportsPaste();
}
