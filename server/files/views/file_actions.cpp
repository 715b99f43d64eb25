/*
 * Builds the panel of actions offered for one file and implements two of them: showing it in the
 * file browser and running it as a program. The panel's entries are chosen once, from the
 * services, MIME type and extension found at that moment; an action runs later and looks its
 * services up again from the context it is given. Both actions follow one pattern: try the launch,
 * show a toast and leave the window open on failure, close it on success.
 */
#include "server/files/views/file_actions.h"

#include "server/apps/app_actions.h"
#include "server/apps/app_service.h"
#include "server/clipboard/clipboard_selection.h"
#include "server/config/keybind_manager.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/text_utils.h"
#include "server/core/toast_service.h"
#include "server/files/file_service.h"
#include "server/images/builtin_icons.h"
#include "server/snippets/views/create_shortcut_action.h"
#include "server/snippets/views/shortcut_actions.h"
#include "server/views/action_panel_state.h"
#include "server/views/copy_to_clipboard_action.h"
#include "server/views/navigation_controller.h"
#include "server/views/paste_to_focused_window_action.h"
#include "server/views/set_wallpaper_action.h"

#include <QMimeDatabase>
#include <QMimeType>

#include <array>
#include <string_view>
#include <utility>

namespace FileActions {

namespace {

constexpr int kFileToastMs = 2000;

// Never offered on Windows, where programs open through their applications.
constexpr std::array<std::string_view, 1> kExecutableExtensions{".AppImage"};

// Gives null when any link of the chain is missing, so a caller has a single pointer to check.
AppService *fileApps(ApplicationContext *context) {
  return context && context->services ? context->services->appService() : nullptr;
}

void fileDangerToast(ApplicationContext *context, const QString &title) {
  if (context && context->services)
    if (ToastService *toasts = context->services->toastService())
      toasts->setToast(title, ToastStyle::danger, QString(), kFileToastMs);
}

void closeFileWindow(ApplicationContext *context) {
  if (context && context->navigation)
    context->navigation->closeWindow(CloseWindowOptions{});
}

// Matches the extension exactly, dot and case included: /opt/Tool.AppImage yields .AppImage and
// matches, while /opt/tool.appimage does not.
bool isExecutableFile(const std::filesystem::path &path) {
  // Kept in a local because text only points into it. The cast is needed as u8string() holds
  // char8_t from C++20 on.
  const std::u8string extension = path.extension().u8string();
  const std::string_view text(reinterpret_cast<const char *>(extension.data()), extension.size());
  for (std::string_view executable : kExecutableExtensions)
    if (text == executable)
      return true;
  return false;
}

} // namespace

RevealFileInFolderAction::RevealFileInFolderAction(std::filesystem::path path)
    : AbstractAction(tr("Show in file browser"), ImageURL(BuiltinIcon::Folder)), m_path(std::move(path)) {
  shortcuts = {Keyboard::Shortcut(Qt::Key_Return, Qt::ControlModifier)};
}

void RevealFileInFolderAction::execute(ApplicationContext *context) {
  AppService *apps = fileApps(context);
  // A missing app service counts as a failed launch, so the person sees the same toast for both.
  if (!apps || !apps->showInFileBrowser(m_path, true)) {
    fileDangerToast(context, tr("Failed to open folder"));
    return;
  }
  closeFileWindow(context);
}

RunExecutableAction::RunExecutableAction(std::filesystem::path path) : m_path(std::move(path)) {}

QString RunExecutableAction::title() const { return tr("Run executable"); }

std::optional<ImageURL> RunExecutableAction::icon() const { return ImageURL(BuiltinIcon::Terminal); }

void RunExecutableAction::execute(ApplicationContext *context) {
  // The start itself needs no context, since startDetachedProgram is static and gets the path as
  // its only list element. A null context just loses the toast, the closing and the recent entry.
  if (!AppService::startDetachedProgram({core::pathText(m_path)})) {
    fileDangerToast(context, tr("Failed to start executable"));
    return;
  }
  closeFileWindow(context);
  // Reached only after a successful start, so a program that failed to launch is not added to the
  // recent files.
  if (context && context->services)
    if (FileService *files = context->services->fileService())
      files->addRecentFile(m_path);
}

} // namespace FileActions

std::unique_ptr<ActionPanelState> fileItemActionPanel(const std::filesystem::path &path, ApplicationContext *context) {
  const QString text = core::pathText(path);
  const QString name = QString::fromStdString(core::lastPathComponent(path));
  const QMimeType mime = QMimeDatabase().mimeTypeForFile(text);
  ServiceRegistry *services = context ? context->services : nullptr;
  AppService *apps = services ? services->appService() : nullptr;
  // Without an app service this list is empty and fileBrowser is null, which drops the open and
  // reveal entries while the copy entries remain.
  const std::vector<ApplicationPtr> openers = apps ? apps->findUniqueOpeners(text) : std::vector<ApplicationPtr>{};
  const ApplicationPtr fileBrowser = apps ? apps->fileBrowser() : nullptr;

  auto panel = std::make_unique<ActionPanelState>();
  panel->setShortcutPreset(ActionPanelState::ReturnShortcutPreset);

  ActionPanelSectionState *first = panel->addSection();
  if (!openers.empty())
    first->addAction(std::make_shared<OpenFileAction>(path, openers.front()));
  if (FileActions::isExecutableFile(path)) {
    auto run = std::make_shared<FileActions::RunExecutableAction>(path);
    // Running is primary only where no application opens the file; otherwise the open action
    // stands before it in the section. This is set before the move, which empties run.
    run->primary = openers.empty();
    first->addAction(std::move(run));
  }
  if (fileBrowser)
    first->addAction(std::make_shared<FileActions::RevealFileInFolderAction>(path));
  first->addAction(std::make_shared<OpenWithAction>(text));
  if (mime.name().startsWith(QLatin1String("image/")) && FileActions::canSetWallpaper(services))
    first->addAction(std::make_shared<FileActions::SetWallpaperAction>(path));
  first->addAction(std::make_shared<CreateShortcutAction>(
      ShortcutPrefill{.link = text, .name = name, .application = {}, .icon = {}},
      QCoreApplication::translate("CreateShortcutAction", "Create shortcut"), ImageURL(BuiltinIcon::Link)));

  ActionPanelSectionState *second = panel->addSection();
  // The branch dereferences services, so it relies on this check saying no to a null registry.
  if (canPasteToFocusedWindow(services)) {
    auto paste = std::make_shared<PasteToFocusedWindowAction>(ClipboardFilePath{text}, services->appRuntime());
    paste->shortcuts = {Keyboard::Shortcut(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier)};
    second->addAction(std::move(paste));
  }
  // The same string as in the path entry below, but wrapped as ClipboardFilePath, so the clipboard
  // code can tell a file from plain text.
  auto copyFile = std::make_shared<CopyToClipboardAction>(ClipboardFilePath{text},
                                                          QCoreApplication::translate("file-list-item", "Copy file"));
  copyFile->shortcuts = {Keyboard::Shortcut::fromKeybind(Keybind::CopyAction)};
  second->addAction(std::move(copyFile));
  second->addAction(
      std::make_shared<CopyToClipboardAction>(ClipboardText{text}, QCoreApplication::translate("file-list-item", "Copy file path")));
  second->addAction(
      std::make_shared<CopyToClipboardAction>(ClipboardText{name}, QCoreApplication::translate("file-list-item", "Copy file name")));
  if (mime.isValid())
    second->addAction(std::make_shared<CopyToClipboardAction>(
        ClipboardText{mime.name()}, QCoreApplication::translate("file-list-item", "Copy mime type")));
  return panel;
}
