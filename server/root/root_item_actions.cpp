/*
 * Runs the actions offered for root items, extensions, themes and the calculator, each reaching
 * the services through the ApplicationContext handed to execute(). Destructive actions go through
 * confirm(), which defers their effect until the user agrees; the effect then looks up its service
 * and reports with a toast. Changes kept in the configuration are reported through reportChange(),
 * which can add the configuration's reason for a refusal, while report() shows a bare outcome.
 * Installing an extension is the asynchronous path: execute() starts the download and returns, and
 * the rest happens in callbacks that hold copies and guarded pointers.
 */
#include "server/root/root_item_actions.h"

#include "server/config/config_manager.h"
#include "server/config/keybind_manager.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/extensions/extension_registry.h"
#include "server/images/builtin_icons.h"
#include "server/root/alias_form_view_host.h"
#include "server/root/root_item_deeplink.h"
#include "server/root/root_item_manager.h"
#include "server/root/root_logging.h"
#include "server/themes/theme_service.h"
#include "server/views/alert_widget.h"
#include "server/views/copy_to_clipboard_action.h"
#include "server/views/navigation_controller.h"
#include "server/views/settings_controller.h"
#include "server/views/shortcut_recorder_panel.h"

#include <QFutureWatcher>
#include <QPointer>

#include <functional>
#include <utility>

namespace {

// Null when the context or its services are missing. Callers that report an outcome treat that as
// a failed change; the others do nothing.
RootItemManager *rootItems(ApplicationContext *context) {
  return context && context->services ? context->services->rootItemManager() : nullptr;
}

// Every report of these actions: the title, a message only for a refused change, the usual duration.
void toast(ApplicationContext *context, const QString &title, ToastStyle style, const QString &message = {}) {
  // Without a context, services or a toast service the message is dropped. The change has run by
  // then, so its outcome does not depend on whether it can be shown.
  if (context && context->services)
    if (ToastService *toasts = context->services->toastService())
      toasts->setToast(title, style, message, ToastService::kDefaultDurationMs);
}

// Null is a valid answer: reportChange() then still runs its change and shows the plain success or
// failure title.
config::Manager *configOf(ApplicationContext *context) {
  return context && context->services ? context->services->config() : nullptr;
}

// Runs `change`; when it fails and the configuration refused a change meanwhile, the failure
// toast says the configuration's reason (a settings file that does not read, most often).
void reportChange(ApplicationContext *context, const std::function<bool()> &change, const QString &success,
                  const QString &failure) {
  config::Manager *config = configOf(context);
  // The mark must be taken before the change runs, or the reason of an earlier refusal would be
  // shown for an unrelated failure. With the count at 3 before and 3 after, the failure came from
  // elsewhere (the item was no favourite, say) and the toast gets no message; at 4 afterwards,
  // lastChangeError() belongs to this attempt.
  const std::uint64_t mark = config ? config->refusalCount() : 0;
  const bool ok = change();
  QString reason;
  if (!ok && config && config->refusalCount() != mark)
    reason = QString::fromStdString(config->lastChangeError());
  toast(context, ok ? success : failure, ok ? ToastStyle::success : ToastStyle::danger, reason);
}

// For outcomes known only as a flag, such as a ranking reset or an uninstall: no refusal count is
// compared, so a failure shows its title alone.
void report(ApplicationContext *context, bool ok, const QString &success, const QString &failure) {
  toast(context, ok ? success : failure, ok ? ToastStyle::success : ToastStyle::danger);
}

// The confirmation of a destructive action: the alert's own icon and cancel button, the texts
// given here, and `effect` run only when the user confirms. The callback holds copies of what the
// effect needs, never the action, which dies with its panel.
void confirm(ApplicationContext *context, const QString &title, const QString &message, const QString &confirmText,
             std::function<void()> effect) {
  // No navigation means no question can be asked, so the effect does not run at all: it has no
  // path around the confirmation.
  NavigationController *nav = context ? context->navigation : nullptr;
  if (!nav)
    return;
  auto *alert = new CallbackAlertWidget;
  alert->setTitle(title);
  alert->setMessage(message);
  alert->setConfirmText(confirmText, ThemeColorRole::AccentRed);
  // The effect is moved into the callback because execute() has returned long before the user
  // answers. A declined alert drops it without any toast.
  alert->setCallback([effect = std::move(effect)](bool confirmed) {
    if (confirmed)
      effect();
  });
  nav->showAlert(alert);
}

} // namespace

// --- ResetItemRanking ---

ResetItemRanking::ResetItemRanking(EntrypointId id)
    : AbstractAction(tr("Reset ranking"), ImageURL(BuiltinIcon::ArrowCounterClockwise)), m_id(std::move(id)) {}

// The manager is looked up after the confirmation, not when the question appears, so the waiting
// alert holds just the context pointer and a copy of the id. RootItemManager::resetRanking()
// returns true whatever the id, so the failure text stands for a manager that could not be
// reached.
void ResetItemRanking::execute(ApplicationContext *context) {
  confirm(context, tr("Are you sure?"),
          tr("You will have to rebuild search history for this item in order for it to reappear on top of the root "
             "search results."),
          tr("Reset"), [context, id = m_id] {
            RootItemManager *manager = rootItems(context);
            report(context, manager && manager->resetRanking(id), tr("Ranking was successfully reset"),
                   tr("Unable to reset ranking"));
          });
}

// --- ToggleItemAsFavorite ---

ToggleItemAsFavorite::ToggleItemAsFavorite(EntrypointId id, bool isFavorite)
    : AbstractAction(isFavorite ? tr("Remove from favorites") : tr("Add to favorites"),
                     ImageURL(isFavorite ? BuiltinIcon::StarDisabled : BuiltinIcon::Star)),
      m_id(std::move(id)), m_isFavorite(isFavorite) {
  // A fixed combination, unlike the move, copy and alias actions, which take theirs from a
  // Keybind.
  shortcuts = {Keyboard::Shortcut(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier)};
}

void ToggleItemAsFavorite::execute(ApplicationContext *context) {
  RootItemManager *manager = rootItems(context);
  // Asks for the opposite of the state captured at construction, not of the current one. If the
  // item left the favourites meanwhile, setFavorite(id, false) finds no entry and returns false,
  // which shows the failure title without a reason. Capturing by reference works because
  // reportChange() calls the lambda before it returns.
  const auto change = [&] { return manager && manager->setFavorite(m_id, !m_isFavorite); };
  // The "Successfuly" spelling is the product's established text.
  if (m_isFavorite)
    reportChange(context, change, tr("Successfuly removed from favorites"), tr("Failed to remove from favorites"));
  else
    reportChange(context, change, tr("Successfuly added to favorites"), tr("Failed to add to favorites"));
}

// --- MoveFavoriteUpAction, MoveFavoriteDownAction ---

MoveFavoriteUpAction::MoveFavoriteUpAction(EntrypointId id)
    : AbstractAction(tr("Move up in favorites"), ImageURL(BuiltinIcon::ArrowUp)), m_id(std::move(id)) {
  shortcuts = {Keyboard::Shortcut::fromKeybind(Keybind::MoveUpAction)};
}

// The result is dropped on purpose of the interface: moveFavoriteUp() returns false for the first
// favourite and for an item that is none, and neither case shows a toast.
void MoveFavoriteUpAction::execute(ApplicationContext *context) {
  if (RootItemManager *manager = rootItems(context))
    manager->moveFavoriteUp(m_id);
}

MoveFavoriteDownAction::MoveFavoriteDownAction(EntrypointId id)
    : AbstractAction(tr("Move down in favorites"), ImageURL(BuiltinIcon::ArrowDown)), m_id(std::move(id)) {
  shortcuts = {Keyboard::Shortcut::fromKeybind(Keybind::MoveDownAction)};
}

// Mirrors MoveFavoriteUpAction: the last favourite stays where it is, again without a toast.
void MoveFavoriteDownAction::execute(ApplicationContext *context) {
  if (RootItemManager *manager = rootItems(context))
    manager->moveFavoriteDown(m_id);
}

// --- CopyItemDeeplink ---

CopyItemDeeplink::CopyItemDeeplink(EntrypointId id)
    : AbstractAction(tr("Copy Deeplink"), ImageURL(BuiltinIcon::CopyClipboard)), m_id(std::move(id)) {
  shortcuts = {Keyboard::Shortcut::fromKeybind(Keybind::CopyAction)};
}

// The HUD message depends on the copy having succeeded; when copyToClipboard() returns false, this
// method adds no message of its own.
void CopyItemDeeplink::execute(ApplicationContext *context) {
  if (!copyToClipboard(context, ClipboardText{rootItemDeeplink(m_id)}, ClipboardCopyOptions{.concealed = true}))
    return;
  if (context->navigation)
    context->navigation->showHud(tr("Deeplink copied in clipboard"));
}

// --- SetRootItemAliasAction ---

SetRootItemAliasAction::SetRootItemAliasAction(EntrypointId id)
    : AbstractAction(tr("Set alias"), ImageURL(BuiltinIcon::Text)), m_id(std::move(id)) {
  shortcuts = {Keyboard::Shortcut::fromKeybind(Keybind::EditSecondaryAction)};
}

// Changes nothing by itself: the form gets the id and takes over from there. Without navigation
// there is nowhere to push the view, and the action does nothing.
void SetRootItemAliasAction::execute(ApplicationContext *context) {
  if (NavigationController *nav = context ? context->navigation : nullptr)
    nav->pushView(new AliasFormViewHost(m_id));
}

// --- OpenItemPreferencesAction ---

OpenItemPreferencesAction::OpenItemPreferencesAction(EntrypointId id)
    : AbstractAction(tr("Open Preferences"), ImageURL(BuiltinIcon::Cog)), m_id(std::move(id)) {}

// Navigation and settings are tested separately, so a missing launcher window does not keep the
// settings from opening. The launcher is closed before the settings are asked to open.
void OpenItemPreferencesAction::execute(ApplicationContext *context) {
  if (!context)
    return;
  if (context->navigation)
    context->navigation->closeWindow();
  if (context->settings)
    context->settings->openEntrypointSettings(m_id);
}

// --- SetRootItemShortcutAction ---

SetRootItemShortcutAction::SetRootItemShortcutAction(EntrypointId id, QString itemName, ImageURL itemIcon,
                                                     QString currentShortcut)
    : SubmenuAction(tr("Set Global Shortcut"), ImageURL(BuiltinIcon::Keyboard)), m_id(std::move(id)),
      m_itemName(std::move(itemName)), m_itemIcon(std::move(itemIcon)), m_currentShortcut(std::move(currentShortcut)) {}

// The name, icon and current shortcut shown by the recorder are those given when the action was
// built; they are not read again from the manager here.
ActionPanelView *SetRootItemShortcutAction::createView(ApplicationContext *context, QObject *parent) {
  auto *view = new ShortcutRecorderPanelView(m_itemName, m_itemIcon, QString::fromStdString(m_id.toString()),
                                             m_currentShortcut, parent);
  // Holds a copy of the id rather than `this`, so a recorded shortcut can still be stored after
  // the action is gone. An empty text is passed on as it is, and setShortcut() takes it as "no
  // shortcut".
  view->setChangeCallback([context, id = m_id](const QString &text) {
    if (RootItemManager *manager = rootItems(context))
      manager->setShortcut(id, text.toStdString());
  });
  return view;
}

// --- DisableItemAction ---

DisableItemAction::DisableItemAction(EntrypointId id)
    : AbstractAction(tr("Disable item"), ImageURL(BuiltinIcon::Trash)), m_id(std::move(id)) {
  style = Style::Danger;
}

// reportChange() runs inside the confirmation callback, so its refusal mark is taken when the user
// agrees. A refusal that happens while the alert is still open is therefore not mistaken for the
// reason of this change.
void DisableItemAction::execute(ApplicationContext *context) {
  confirm(context, tr("Are you sure?"), tr("You will need to go in the settings to manually re-enable it."), tr("Disable"),
          [context, id = m_id] {
            RootItemManager *manager = rootItems(context);
            reportChange(context, [&] { return manager && manager->disableItem(id); }, tr("Item disabled"),
                         tr("Failed to disable"));
          });
}

// --- UninstallExtensionAction ---

UninstallExtensionAction::UninstallExtensionAction(QString extensionId)
    : AbstractAction(tr("Uninstall Extension"), ImageURL(BuiltinIcon::ComputerChip)),
      m_extensionId(std::move(extensionId)) {}

// The registry is fetched once the user has confirmed; if there is none by then, the outcome is
// reported as a failed uninstall.
void UninstallExtensionAction::execute(ApplicationContext *context) {
  confirm(context, tr("Are you sure?"),
          tr("All this extension data will be permanently lost. If you just want the extension to not appear in the "
             "root search anymore, consider disabling it instead."),
          tr("Uninstall"), [context, id = m_extensionId] {
            ExtensionRegistry *registry = context && context->services ? context->services->extensionRegistry() : nullptr;
            report(context, registry && registry->uninstall(id), tr("Extension uninstalled"),
                   tr("Failed to uninstall extension"));
          });
}

// --- InstallExtensionAction ---

InstallExtensionAction::InstallExtensionAction(QString extensionId, ImageURL icon, Download download)
    : AbstractAction(tr("Install extension"), std::move(icon)), m_extensionId(std::move(extensionId)),
      m_download(std::move(download)) {}

// Starts a chain that goes on after this method returns: progress toast, download, the watcher's
// finished signal, installFromZip(), outcome toast. The context is used only before the return;
// the callbacks work with the id copy and the two QPointers.
void InstallExtensionAction::execute(ApplicationContext *context) {
  ServiceRegistry *services = context ? context->services : nullptr;
  // Calling an empty std::function throws, so an action built without a download stops here,
  // before any progress toast is shown.
  if (!services || !m_download)
    return;
  // A QPointer turns null when its object is destroyed. The callbacks run at an unknown later
  // time, so they test these two before using them.
  const QPointer<ToastService> toasts = services->toastService();
  const QPointer<ExtensionRegistry> registry = services->extensionRegistry();
  using Bytes = std::expected<QByteArray, QString>;
  // No parent: it outlives the panel and the view, and deletes itself once it has its answer.
  auto *watcher = new QFutureWatcher<Bytes>;
  if (toasts)
    toasts->dynamic(tr("Downloading extension..."));
  // The watcher is also the receiver, so the connection ends with it.
  QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, toasts, registry, id = m_extensionId] {
    // Deferred, because this code runs inside a signal of the watcher itself: it stays alive until
    // control is back in the event loop, and the future() call below still has an object to work
    // on.
    watcher->deleteLater();
    const QFuture<Bytes> future = watcher->future();
    // A cancelled future finishes too, but may hold no result, and result() must not be called
    // then. The count is tested first and the empty case becomes an ordinary error, which takes
    // the failed-download path below.
    const Bytes bytes = future.resultCount() > 0 ? future.result() : Bytes(std::unexpected(QStringLiteral("cancelled")));
    if (!bytes) {
      qCWarning(lcRoot).noquote() << "[InstallExtension] download failed:" << bytes.error();
      if (toasts)
        toasts->failure(tr("Failed to download extension"));
      return;
    }
    // The archive has arrived but the registry went away during the download. The user sees the
    // same text as for an archive that could not be installed.
    if (!registry) {
      if (toasts)
        toasts->failure(tr("Failed to extract extension archive"));
      return;
    }
    // The return value is discarded because the outcome comes through the callback's flag. The
    // toast service is tested once more there, since it may have gone in the meantime.
    static_cast<void>(registry->installFromZip(id, *bytes, [toasts](bool installed) {
      if (!toasts)
        return;
      if (installed)
        toasts->success(tr("Extension installed"));
      else
        toasts->failure(tr("Failed to extract extension archive"));
    }));
  });
  // Set after the connection is made: a download that is already finished when the future is
  // handed over would otherwise signal before anyone listens.
  watcher->setFuture(m_download(context));
}

// --- SetThemeAction ---

SetThemeAction::SetThemeAction(QString themeId)
    : AbstractAction(tr("Set theme"), ImageURL(BuiltinIcon::Brush)), m_themeId(std::move(themeId)) {}

// A missing configuration, a missing theme service and a refused selection all end in the same
// failure title and a log line. The toast gives a reason just when the configuration's refusal
// count moved during the attempt.
void SetThemeAction::execute(ApplicationContext *context) {
  config::Manager *config = configOf(context);
  // Success only when the theme is known and its choice was stored.
  reportChange(
      context,
      [&] {
        ThemeService *themes = context && context->services ? context->services->themeService() : nullptr;
        const bool ok = config && themes && themes->selectTheme(m_themeId, *config);
        if (!ok)
          qCWarning(lcRoot).noquote() << "SetThemeAction: could not select theme" << m_themeId;
        return ok;
      },
      tr("Theme successfully updated"), tr("Failed to update theme"));
}

// --- OpenCalculatorHistoryAction ---

OpenCalculatorHistoryAction::OpenCalculatorHistoryAction(QString title, std::optional<ImageURL> icon)
    : AbstractAction(std::move(title), std::move(icon)) {}

// Activates the command through navigation by its provider and entrypoint ids instead of building
// a view here.
void OpenCalculatorHistoryAction::execute(ApplicationContext *context) {
  if (NavigationController *nav = context ? context->navigation : nullptr)
    nav->activateEntrypoint(EntrypointId{"calculator", "history"});
}

// --- RefreshExchangeRatesAction ---

RefreshExchangeRatesAction::RefreshExchangeRatesAction(QString title, std::optional<ImageURL> icon)
    : AbstractAction(std::move(title), std::move(icon)) {}

// Adds no toast of its own, since activating the command is all that happens here.
void RefreshExchangeRatesAction::execute(ApplicationContext *context) {
  if (NavigationController *nav = context ? context->navigation : nullptr)
    nav->activateEntrypoint(EntrypointId{"calculator", "refresh-rates"});
}
