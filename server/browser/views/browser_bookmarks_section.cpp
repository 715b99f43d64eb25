#include "server/browser/views/browser_bookmarks_section.h"

#include "server/browser/views/browser_rows.h"
#include "server/clipboard/clipboard_selection.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/root/app_actions.h"
#include "server/snippets/create_shortcut_action.h"
#include "server/snippets/shortcut_actions.h"
#include "server/views/action_panel_state.h"
#include "server/views/actions.h"
#include "server/views/copy_to_clipboard_action.h"
#include "server/views/navigation_controller.h"

#include <QUrl>

BrowserBookmarksSection::BrowserBookmarksSection() {
  setSelectionCallback([this](const Bookmark *bookmark) {
    if (selectionHandler)
      selectionHandler(bookmark ? std::optional<Bookmark>(*bookmark) : std::nullopt);
  });
}

QString BrowserBookmarksSection::title(const Bookmark &bookmark) const {
  return bookmark.title.empty() ? displayHost(bookmark.url) : QString::fromStdString(bookmark.title);
}

QString BrowserBookmarksSection::subtitle(const Bookmark &bookmark) const { return displayHost(bookmark.url); }

ImageURL BrowserBookmarksSection::icon(const Bookmark &bookmark) const {
  return browserPageIcon(bookmark.url, BuiltinIcon::Bookmark);
}

QString BrowserBookmarksSection::id(const Bookmark &bookmark) const {
  return browserRowId(bookmark.browserId, bookmark.id);
}

fuzzy::Match BrowserBookmarksSection::match(const Bookmark &bookmark, const fzf::Query &query,
                                            fzf::Matcher &matcher) const {
  return matcher.matchWeighted({{bookmark.title, 1.0}, {bookmark.url, 0.6}}, query);
}

std::unique_ptr<ActionPanelState> BrowserBookmarksSection::buildActionPanel(const Bookmark &bookmark) {
  const QString url = QString::fromStdString(bookmark.url);
  const QString title = QString::fromStdString(bookmark.title);
  auto panel = std::make_unique<ActionPanelState>();
  panel->setShortcutPreset(ActionPanelState::ReturnShortcutPreset);

  ActionPanelSectionState *main = panel->addSection();
  main->addAction(std::make_shared<OpenInBrowserAction>(QUrl(url, QUrl::TolerantMode),
                                                        OpenInBrowserAction::tr("Open in browser")));
  AbstractAction *detail = main->addAction(std::make_shared<StaticAction>(
      detailShown ? tr("Hide Details") : tr("Show Details"), ImageURL::builtin(BuiltinIcon::AppWindowSidebarRight),
      std::function<void()>([toggle = detailToggleHandler] {
        if (toggle)
          toggle();
      })));
  detail->shortcuts = {Keyboard::Shortcut(Qt::Key_I, Qt::ControlModifier)};
  AbstractAction *copyUrl = main->addAction(std::make_shared<CopyToClipboardAction>(ClipboardText{url}, tr("Copy URL")));
  copyUrl->shortcuts = {Keyboard::Shortcut::fromKeybind(Keybind::CopyAction)};
  main->addAction(std::make_shared<CopyToClipboardAction>(ClipboardText{title}, tr("Copy Title")));
  ImageURL shortcutIcon = ImageURL::builtin(BuiltinIcon::ArrowsContract);
  shortcutIcon.setBackgroundTint(ThemeColorRole::AccentRed);
  main->addAction(
      std::make_shared<CreateShortcutAction>(ShortcutPrefill{url, title, {}, {}}, tr("Convert to shortcut"), shortcutIcon));

  ActionPanelSectionState *danger = panel->addSection();
  AbstractAction *remove = danger->addAction(std::make_shared<StaticAction>(
      tr("Delete Bookmark"), ImageURL::builtin(BuiltinIcon::Trash),
      StaticAction::Callback([bookmark](ApplicationContext *context) { confirmDelete(context, bookmark); })));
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
