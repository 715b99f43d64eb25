#include "server/browser/views/browser_tabs_section.h"

#include "server/browser/views/browser_rows.h"
#include "server/clipboard/clipboard_selection.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/snippets/views/create_shortcut_action.h"
#include "server/snippets/views/shortcut_actions.h"
#include "server/views/action_panel_state.h"
#include "server/views/actions.h"
#include "server/views/copy_to_clipboard_action.h"
#include "server/views/navigation_controller.h"

#include <QPointer>

QString BrowserTabsSection::title() const { return m_tabs ? tr("Tabs ({count})") : tr("Playing Media ({count})"); }

QString BrowserTabsSection::subtitle(const Tab &tab) const { return displayHost(tab.url); }

ImageURL BrowserTabsSection::icon(const Tab &tab) const {
  return browserPageIcon(tab.url, BuiltinIcon::AppWindowSidebarLeft);
}

std::vector<ListItemAccessory> BrowserTabsSection::accessories(const Tab &tab) const {
  if (!tab.audible)
    return {};
  ListItemAccessory sound;
  sound.text = tab.muted ? tr("Muted") : tr("Playing");
  return {sound};
}

QString BrowserTabsSection::id(const Tab &tab) const { return browserRowId(tab.browserId, std::to_string(tab.id)); }

std::unique_ptr<ActionPanelState> BrowserTabsSection::buildActionPanel(const Tab &tab) {
  return BrowserTabActionGenerator::generate(applicationContext(), tab);
}

fuzzy::Match BrowserTabsSection::match(const Tab &tab, const fzf::Query &query, fzf::Matcher &matcher) const {
  return matcher.matchWeighted({{tab.url, 1.0}, {tab.title, 0.6}}, query);
}

namespace {

ToastService *tabToasts(ApplicationContext *context) {
  return context && context->services ? context->services->toastService() : nullptr;
}

BrowserExtensionService *tabBrowsers(ApplicationContext *context) {
  return context && context->services ? context->services->browserExtension() : nullptr;
}

void switchToTab(ApplicationContext *context, const BrowserExtensionService::BrowserTab &tab) {
  BrowserExtensionService *browsers = tabBrowsers(context);
  QFuture<ipc::Result<void>> focusing =
      browsers ? browsers->focusTab(tab.browserId, tab.id)
               : QtFuture::makeReadyValueFuture(ipc::Result<void>(std::unexpected(std::string("No such browser"))));
  ToastService *toasts = tabToasts(context);
  QPointer<NavigationController> navigation = context ? context->navigation : nullptr;
  if (toasts)
    focusing.then(toasts, [toasts, navigation](const ipc::Result<void> &result) {
      if (result)
        return;
      // The window closed when the switch began: bring it back so that the failure is seen.
      if (navigation)
        navigation->showWindow();
      toasts->setToast(BrowserTabActionGenerator::tr("Failed to switch to tab: %1")
                           .arg(QString::fromStdString(result.error())),
                       ToastStyle::danger, {}, 2000);
    });
  if (navigation)
    navigation->closeWindow({.popToRootType = PopToRootType::Default, .clearRootSearch = true});
}

void closeTab(ApplicationContext *context, const BrowserExtensionService::BrowserTab &tab) {
  BrowserExtensionService *browsers = tabBrowsers(context);
  if (!browsers)
    return;
  QFuture<ipc::Result<void>> closing = browsers->closeTab(tab.browserId, tab.id);
  if (ToastService *toasts = tabToasts(context))
    closing.then(toasts, [toasts](const ipc::Result<void> &result) {
      if (!result)
        toasts->setToast(
            BrowserTabActionGenerator::tr("Failed to close tab: %1").arg(QString::fromStdString(result.error())),
            ToastStyle::danger, {}, 2000);
    });
}

} // namespace

std::unique_ptr<ActionPanelState> BrowserTabActionGenerator::generate(ApplicationContext *,
                                                                      const BrowserExtensionService::BrowserTab &tab) {
  auto panel = std::make_unique<ActionPanelState>();
  panel->setShortcutPreset(ActionPanelState::ReturnShortcutPreset);

  ActionPanelSectionState *main = panel->addSection();
  // Return comes with the preset.
  main->addAction(std::make_shared<StaticAction>(
      tr("Switch to tab"), ImageURL::builtin(BuiltinIcon::Switch),
      StaticAction::Callback([tab](ApplicationContext *context) { switchToTab(context, tab); })));
  ImageURL shortcutIcon = ImageURL::builtin(BuiltinIcon::ArrowsContract);
  shortcutIcon.setBackgroundTint(ThemeColorRole::AccentRed);
  main->addAction(std::make_shared<CreateShortcutAction>(
      ShortcutPrefill{QString::fromStdString(tab.url), QString::fromStdString(tab.title), {}, {}},
      tr("Convert to shortcut"), shortcutIcon));
  AbstractAction *closing = main->addAction(std::make_shared<StaticAction>(
      tr("Close tab"), ImageURL::builtin(BuiltinIcon::Trash),
      StaticAction::Callback([tab](ApplicationContext *context) { closeTab(context, tab); })));
  closing->shortcuts = {Keyboard::Shortcut::fromKeybind(Keybind::RemoveAction)};

  ActionPanelSectionState *copies = panel->addSection();
  AbstractAction *copyUrl = copies->addAction(
      std::make_shared<CopyToClipboardAction>(ClipboardText{QString::fromStdString(tab.url)}, tr("Copy URL")));
  copyUrl->shortcuts = {Keyboard::Shortcut::fromKeybind(Keybind::CopyAction)};
  copies->addAction(
      std::make_shared<CopyToClipboardAction>(ClipboardText{QString::fromStdString(tab.title)}, tr("Copy Title")));
  copies->addAction(std::make_shared<CopyToClipboardAction>(ClipboardText{QString::number(tab.id)}, tr("Copy ID")));
  return panel;
}
