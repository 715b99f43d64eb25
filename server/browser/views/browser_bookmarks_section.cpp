#include "server/browser/views/browser_bookmarks_section.h"

#include "server/config/keybind_manager.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/views/action_panel_state.h"
#include "server/views/actions.h"
#include "server/views/navigation_controller.h"

std::unique_ptr<ActionPanelState> BrowserBookmarksSection::buildActionPanel(const Bookmark &bookmark) {
  std::unique_ptr<ActionPanelState> panel = browserRowPanel(bookmark.url, bookmark.title, *this);
  ActionPanelSectionState *danger = panel->addSection();
  AbstractAction *remove = danger->addAction(std::make_shared<StaticAction>(
      tr("Delete Bookmark"), ImageURL::builtin(BuiltinIcon::Trash),
      StaticAction::Callback([bookmark](ApplicationContext *context) { confirmDelete(context, bookmark); })));
  remove->style = AbstractAction::Style::Danger;
  remove->shortcuts = {Keyboard::Shortcut::fromKeybind(Keybind::DangerousRemoveAction)};
  return panel;
}

void BrowserBookmarksSection::confirmDelete(ApplicationContext *context, const Bookmark &bookmark) {
  NavigationController *navigation = context ? context->navigation : nullptr;
  if (!navigation)
    return;
  const QString name = QString::fromStdString(bookmark.title.empty() ? bookmark.url : bookmark.title);
  navigation->confirmAlert(
      tr("Delete bookmark?"), tr("\"%1\" will be removed from your browser. This cannot be undone.").arg(name),
      [context, bookmark] {
        BrowserExtensionService *browsers = context->services ? context->services->browserExtension() : nullptr;
        ToastService *toasts = context->services ? context->services->toastService() : nullptr;
        if (!browsers)
          return;
        QFuture<ipc::Result<void>> removal = browsers->removeBookmark(bookmark);
        if (toasts)
          removal.then(toasts, [toasts](const ipc::Result<void> &result) {
            if (result)
              toasts->setToast(tr("Bookmark deleted"), ToastStyle::success, {}, 2000);
            else
              toasts->setToast(tr("Failed to delete bookmark: %1").arg(QString::fromStdString(result.error())),
                               ToastStyle::danger, {}, 2000);
          });
      });
}
