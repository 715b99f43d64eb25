#include "server/clipboard/views/clipboard_actions.h"

#include "server/apps/app_actions.h"
#include "server/apps/app_service.h"
#include "server/clipboard/clipboard_service.h"
#include "server/config/keybind_manager.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/settings_page_keys.h"
#include "server/core/text_utils.h"
#include "server/core/toast_service.h"
#include "server/images/builtin_icons.h"
#include "server/views/action_panel_state.h"
#include "server/views/action_panel_view.h"
#include "server/views/actions.h"
#include "server/views/edit_keywords_view_host.h"
#include "server/views/navigation_controller.h"
#include "server/views/settings_controller.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>

#include <filesystem>

namespace {

constexpr int kEntryToastMs = 2000;

ClipboardService *entryClipboard(ApplicationContext *context) {
  return context && context->services ? context->services->clipboard() : nullptr;
}

AppService *entryApps(ApplicationContext *context) {
  return context && context->services ? context->services->appService() : nullptr;
}

void entryToast(ApplicationContext *context, const QString &title, ToastStyle style) {
  if (context && context->services)
    if (ToastService *toasts = context->services->toastService())
      toasts->setToast(title, style, QString(), kEntryToastMs);
}

// An edit of the history counts at once; it is confirmed in the stores' words, as kept when it is.
void confirmEntryEdit(ApplicationContext *context, ClipboardService *service,
                      const ClipboardService::WriteFuture &written, const QString &done, const QString &failed) {
  if (context && context->services)
    if (ToastService *toasts = context->services->toastService())
      toasts->confirm(done, failed, written, service ? service->database() : nullptr);
}

void closeEntryWindow(ApplicationContext *context) {
  if (context && context->navigation)
    context->navigation->closeWindow(CloseWindowOptions{});
}

Keyboard::Shortcut entryKeybind(Keybind bind) { return Keyboard::Shortcut::fromKeybind(bind); }

Keyboard::Shortcut entryOpenWithShortcut() { return Keyboard::Shortcut(Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier); }

// The lines of a uri-list, blank ones dropped.
QStringList entryUriLines(const QByteArray &bytes) {
  return QString::fromUtf8(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

bool isRegularEntryFile(const QString &path) {
  std::error_code error;
  return std::filesystem::is_regular_file(std::filesystem::symlink_status(path.toStdU16String(), error));
}

QString entrySectionText(const char *text) { return QCoreApplication::translate("ClipboardHistorySection", text); }

std::shared_ptr<AbstractAction> entryOpenAction(const ApplicationPtr &application, const QString &target) {
  auto open = std::make_shared<OpenAppAction>(application, QStringLiteral("Open"), QStringList{target});
  open->shortcuts = {entryKeybind(Keybind::OpenAction)};
  return open;
}

std::shared_ptr<AbstractAction> entryOpenWithAction(const QString &target) {
  auto openWith = std::make_shared<OpenWithAction>(target);
  openWith->shortcuts = {entryOpenWithShortcut()};
  return openWith;
}

std::shared_ptr<AbstractAction> entrySaveAction(SaveAsAction::PayloadProducer producer) {
  auto save = std::make_shared<SaveAsAction>(std::move(producer));
  save->shortcuts = {entryKeybind(Keybind::SaveAction)};
  return save;
}

} // namespace

QString suggestedClipboardFileName(const ClipboardHistoryEntry &entry) {
  const QString base = QStringLiteral("clipboard-") +
                       QDateTime::fromSecsSinceEpoch(entry.updatedAt).toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  QString suffix = QMimeDatabase().mimeTypeForName(core::mimeTypeWithoutParameters(entry.mimeType)).preferredSuffix();
  if (suffix.isEmpty()) {
    if (entry.kind == ClipboardOfferKind::Image)
      return base;
    suffix = QStringLiteral("txt");
  }
  return base + u'.' + suffix;
}

std::unique_ptr<ActionPanelState> clipboardEntryActionPanel(const ClipboardHistoryEntry &entry,
                                                            ClipboardDefaultAction defaultAction,
                                                            ApplicationContext *context) {
  ClipboardService *service = entryClipboard(context);
  AppService *apps = entryApps(context);
  auto panel = std::make_unique<ActionPanelState>();
  panel->setShortcutPreset(ActionPanelState::ReturnShortcutPreset);
  ActionPanelSectionState *main = panel->addSection();

  const bool usable =
      entry.encryption == ClipboardEncryptionType::None || (service && service->hasEncryptionKey());
  if (!usable) {
    // The encryption setting, where a missing key is dealt with, is on the advanced page.
    main->addAction(std::make_shared<StaticAction>(entrySectionText("Open Settings"), ImageURL(BuiltinIcon::Cog),
                                                   [](ApplicationContext *context) {
                                                     if (context && context->settings)
                                                       context->settings->openPage(SettingsPageKey::kAdvanced);
                                                     closeEntryWindow(context);
                                                   }));
  }
  if (usable) {
    auto copy = std::make_shared<CopyClipboardSelection>(entry.id);
    copy->shortcuts = {entryKeybind(Keybind::CopyAction)};
    // The first two take Return and Shift+Return, in the order of the view's default action.
    if (canPasteToFocusedWindow(context ? context->services : nullptr)) {
      auto paste = std::make_shared<PasteClipboardSelection>(entry.id, context->services->appRuntime());
      if (defaultAction == ClipboardDefaultAction::Paste) {
        main->addAction(std::move(paste));
        main->addAction(std::move(copy));
      } else {
        main->addAction(std::move(copy));
        main->addAction(std::move(paste));
      }
    } else {
      main->addAction(std::move(copy));
    }
  }

  if (entry.kind == ClipboardOfferKind::File) {
    const std::expected<QByteArray, OfferDataError> bytes =
        service ? service->readPreferredOffer(entry.id) : std::unexpected(OfferDataError::DataUnavailable);
    const QStringList lines = bytes ? entryUriLines(*bytes) : QStringList();
    if (lines.size() == 1) {
      const QUrl url(lines.front());
      const QString path = url.path(QUrl::FullyDecoded);
      if (!path.isEmpty() && QFileInfo::exists(path)) {
        if (ApplicationPtr opener = apps ? apps->findDefaultOpener(path) : nullptr)
          main->addAction(entryOpenAction(opener, path));
        main->addAction(entryOpenWithAction(path));
        const QString local = url.toLocalFile();
        if (!local.isEmpty() && isRegularEntryFile(local))
          main->addAction(entrySaveAction([local]() -> std::expected<SaveAsPayload, QString> {
            const std::filesystem::path file(local.toStdU16String());
            return SaveAsPayload{.suggestedFileName = core::lastPathComponent(file), .content = file};
          }));
      }
    }
  } else if (entry.kind == ClipboardOfferKind::Link) {
    const std::expected<QByteArray, OfferDataError> bytes =
        service ? service->readPreferredOffer(entry.id) : std::unexpected(OfferDataError::DataUnavailable);
    if (bytes) {
      const QString url = QString::fromUtf8(*bytes);
      if (ApplicationPtr opener = apps ? apps->findDefaultOpener(url) : nullptr)
        main->addAction(entryOpenAction(opener, url));
      main->addAction(entryOpenWithAction(url));
    }
  } else if (usable) {
    const QString mime = core::mimeTypeWithoutParameters(entry.mimeType);
    const QString fileName = suggestedClipboardFileName(entry);
    if (ApplicationPtr opener = apps ? apps->findDefaultOpenerForMime(mime) : nullptr) {
      auto open = std::make_shared<OpenClipboardSelectionAction>(opener, entry.id, fileName, entrySectionText("Open"));
      open->shortcuts = {entryKeybind(Keybind::OpenAction)};
      main->addAction(std::move(open));
    }
    auto openWith = std::make_shared<OpenClipboardSelectionWithAction>(entry.id, mime, fileName);
    openWith->shortcuts = {entryOpenWithShortcut()};
    main->addAction(std::move(openWith));
  }

  if (usable && entry.kind != ClipboardOfferKind::File) {
    const QString id = entry.id;
    const std::string fileName = suggestedClipboardFileName(entry).toStdString();
    main->addAction(entrySaveAction([service, id, fileName]() -> std::expected<SaveAsPayload, QString> {
      const std::expected<QByteArray, OfferDataError> bytes =
          service ? service->readPreferredOffer(id) : std::unexpected(OfferDataError::DataUnavailable);
      if (!bytes)
        return std::unexpected(entrySectionText("Failed to read clipboard data"));
      return SaveAsPayload{.suggestedFileName = fileName, .content = *bytes};
    }));
  }

  ActionPanelSectionState *tags = panel->addSection();
  auto pin = std::make_shared<PinClipboardAction>(entry.id, entry.pinnedAt == 0);
  pin->shortcuts = {entryKeybind(Keybind::PinAction)};
  tags->addAction(std::move(pin));
  auto keywords = std::make_shared<EditClipboardKeywordsAction>(entry.id);
  keywords->shortcuts = {entryKeybind(Keybind::EditAction)};
  tags->addAction(std::move(keywords));

  ActionPanelSectionState *removals = panel->addSection();
  auto remove = std::make_shared<RemoveSelectionAction>(entry.id);
  remove->shortcuts = {entryKeybind(Keybind::RemoveAction)};
  removals->addAction(std::move(remove));
  auto removeAll = std::make_shared<RemoveAllSelectionsAction>();
  removeAll->shortcuts = {entryKeybind(Keybind::DangerousRemoveAction)};
  removals->addAction(std::move(removeAll));
  return panel;
}

// --- PasteClipboardSelection ---

PasteClipboardSelection::PasteClipboardSelection(const QString &id, AppRuntime *apps)
    : PasteToFocusedWindowAction(ClipboardSelectionId{id}, apps) {
  m_concealed = true;
}

// --- CopyClipboardSelection ---

CopyClipboardSelection::CopyClipboardSelection(QString id)
    : AbstractAction(tr("Copy to clipboard"), ImageURL(BuiltinIcon::CopyClipboard)), m_id(std::move(id)) {}

void CopyClipboardSelection::execute(ApplicationContext *context) {
  ClipboardService *service = entryClipboard(context);
  // Concealed: the copy is not recorded again; the service moves the entry to the top.
  if (!service || !service->copySelectionRecord(m_id, ClipboardCopyOptions{.concealed = true, .transient = false,
                                                                            .sourceApp = std::nullopt})) {
    entryToast(context, tr("Failed to copy to clipboard"), ToastStyle::danger);
    return;
  }
  if (context->navigation)
    context->navigation->showHud(tr("Selection copied to clipboard"));
}

// --- OpenClipboardSelectionAction ---

OpenClipboardSelectionAction::OpenClipboardSelectionAction(ApplicationPtr application, QString id, QString fileName,
                                                           QString title)
    : AbstractAction(std::move(title), application ? std::optional(application->icon()) : std::nullopt),
      m_application(std::move(application)), m_id(std::move(id)), m_fileName(std::move(fileName)) {}

void OpenClipboardSelectionAction::execute(ApplicationContext *context) {
  ClipboardService *service = entryClipboard(context);
  const std::expected<QString, OfferDataError> file =
      service ? service->exportOffer(m_id, m_fileName) : std::unexpected(OfferDataError::DataUnavailable);
  if (!file || file->isEmpty()) {
    entryToast(context, tr("Failed to read clipboard data"), ToastStyle::danger);
    return;
  }
  AppService *apps = entryApps(context);
  if (!apps || !m_application || !apps->launch(*m_application, {*file})) {
    entryToast(context, QCoreApplication::translate("OpenAppAction", "Failed to start app"), ToastStyle::danger);
    return;
  }
  closeEntryWindow(context);
}

// --- OpenClipboardSelectionWithAction ---

OpenClipboardSelectionWithAction::OpenClipboardSelectionWithAction(QString id, QString mimeType, QString fileName)
    : ListSubmenuAction(QCoreApplication::translate("OpenWithAction", "Open with..."), ImageURL(BuiltinIcon::ArrowUp)),
      m_id(std::move(id)), m_mimeType(std::move(mimeType)), m_fileName(std::move(fileName)) {}

std::unique_ptr<ActionPanelState> OpenClipboardSelectionWithAction::buildState(ApplicationContext *context) {
  auto state = std::make_unique<ActionPanelState>();
  state->setShortcutPreset(ActionPanelState::NoShortcutPreset);
  ActionPanelSectionState *section = state->addSection();
  if (AppService *apps = entryApps(context))
    for (const ApplicationPtr &application : apps->findOpenersForMime(m_mimeType))
      section->addAction(
          std::make_shared<OpenClipboardSelectionAction>(application, m_id, m_fileName, application->name()));
  return state;
}

// --- PinClipboardAction ---

PinClipboardAction::PinClipboardAction(QString id, bool pin)
    : AbstractAction(pin ? tr("Pin") : tr("Unpin"), ImageURL(BuiltinIcon::Pin)), m_id(std::move(id)),
      m_pin(pin) {}

void PinClipboardAction::execute(ApplicationContext *context) {
  ClipboardService *service = entryClipboard(context);
  if (!service) {
    entryToast(context, tr("Failed to change pin status"), ToastStyle::danger);
    return;
  }
  confirmEntryEdit(context, service, service->setPinned(m_id, m_pin),
                   m_pin ? tr("Selection pinned") : tr("Selection unpinned"), tr("Failed to change pin status"));
}

// --- EditClipboardKeywordsAction ---

EditClipboardKeywordsAction::EditClipboardKeywordsAction(QString id)
    : AbstractAction(tr("Edit keywords"), ImageURL(BuiltinIcon::Text)), m_id(std::move(id)) {}

void EditClipboardKeywordsAction::execute(ApplicationContext *context) {
  ClipboardService *service = entryClipboard(context);
  if (!service || !context->navigation)
    return;
  const QString id = m_id;
  auto *editor = new EditKeywordsViewHost(
      [service, id] { return service->retrieveKeywords(id).value_or(QString()); },
      [service, id](const QString &keywords) { return service->setKeywords(id, keywords); },
      tr("Additional keywords that will be used to index this selection."), service->database());
  context->navigation->pushView(editor);
  context->navigation->setNavigationTitle(title());
}

// --- RemoveSelectionAction ---

RemoveSelectionAction::RemoveSelectionAction(QString id)
    : AbstractAction(tr("Remove entry"), ImageURL(BuiltinIcon::Trash)), m_id(std::move(id)) {
  style = Style::Danger;
}

void RemoveSelectionAction::execute(ApplicationContext *context) {
  if (!context || !context->navigation)
    return;
  context->navigation->confirmAlert(tr("Are you sure?"), tr("The entry will be removed from your clipboard history."),
                                    tr("Remove"), [context, id = m_id] {
                                      ClipboardService *service = entryClipboard(context);
                                      if (service)
                                        confirmEntryEdit(context, service, service->removeSelection(id),
                                                         tr("Entry removed"), tr("Failed to remove entry"));
                                      else
                                        entryToast(context, tr("Failed to remove entry"), ToastStyle::danger);
                                    });
}

// --- RemoveAllSelectionsAction ---

RemoveAllSelectionsAction::RemoveAllSelectionsAction()
    : AbstractAction(tr("Remove all"), ImageURL(BuiltinIcon::Trash)) {
  style = Style::Danger;
}

void RemoveAllSelectionsAction::execute(ApplicationContext *context) {
  if (!context || !context->navigation)
    return;
  context->navigation->confirmAlert(tr("Are you sure?"), clearClipboardHistoryMessage(entryClipboard(context)),
                                    tr("Delete all"), [context] {
                                      ClipboardService *service = entryClipboard(context);
                                      if (service)
                                        confirmEntryEdit(context, service, service->removeAllSelections(),
                                                         tr("All selections were removed"),
                                                         tr("Failed to remove all selections"));
                                      else
                                        entryToast(context, tr("Failed to remove all selections"), ToastStyle::danger);
                                    });
}

QString clearClipboardHistoryMessage(const ClipboardService *service) {
  // Mass removals spare tagged entries unless the preferences say otherwise.
  return !service || service->preservesTagged()
             ? QCoreApplication::translate("RemoveAllSelectionsAction",
                                           "Every entry will be removed, except the pinned ones and those with "
                                           "keywords.")
             : QCoreApplication::translate("RemoveAllSelectionsAction",
                                           "Every entry will be removed, the pinned ones too.");
}
