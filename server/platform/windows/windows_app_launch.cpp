// The application database's launching and opener operations: starting an application of each
// entry kind (plain, elevated, through an association handler, or as a packaged application
// activated for files and URIs), the programs that open a target and the default one, the four
// default applications, console command lines, PowerShell processes and showing a path in the
// file browser.
//
// Everything runs on the GUI thread and blocks it until Windows answers. Each operation that
// uses COM or the shell holds its own apartment-threaded ComApartmentScope; nested scopes are
// fine. Results are false, empty or null on any failure; nothing throws and nothing shows a
// message of its own.
#include "server/platform/windows/windows_app_database.h"

#include "server/core/child_process.h"
#include "server/platform/windows/assoc_handlers.h"
#include "server/platform/windows/com_apartment_scope.h"
#include "server/platform/windows/overloaded.h"
#include "server/platform/windows/wide_text.h"
#include "server/platform/windows/windows_launching.h"

#include "win32/registry.h"
#include "win32/shell_launch.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMimeDatabase>
#include <QProcess>

#include <array>

namespace {

Q_LOGGING_CATEGORY(lcAppLaunch, "orvanta.platform.apps")

namespace fs = std::filesystem;
using winlaunch::AssociationKey;

// The console host's own identifier as the delegation terminal: the user chose the classic
// console over Windows Terminal.
constexpr QStringView kConhostDelegation = u"{B23D10C0-E52E-411E-9D5B-C09FDF709C7D}";
constexpr DWORD kDelegationValueBytes = 128;

QString appDatabaseText(const char *text) { return QCoreApplication::translate("WindowsAppDatabase", text); }

bool isExplorer(const fs::path &program) {
  return win::pathText(program.filename()).compare(u"explorer.exe", Qt::CaseInsensitive) == 0;
}

ApplicationPtr newExecutableApplication(const fs::path &program, const QString &name, const QString &associationKey) {
  WindowsAppRecord record;
  record.id = QStringLiteral("win32:") + win::pathText(program).toLower();
  record.name = name.isEmpty() ? win::pathText(program.stem()) : name;
  record.entry = ExecutableEntry{program, associationKey};
  return std::make_shared<WindowsApplication>(std::move(record));
}

ApplicationPtr shellOpenApplication(const QString &target) {
  const auto key = winlaunch::classifyTarget(target);
  const QString friendly = key ? winlaunch::friendlyAppName(key->key) : QString();
  WindowsAppRecord record;
  record.id = QStringLiteral("shell-open:") + (key ? key->key : QString());
  record.name = friendly.isEmpty() ? QStringLiteral("Open") : friendly;
  record.entry = ShellOpenEntry{target};
  return std::make_shared<WindowsApplication>(std::move(record));
}

QString listText(const QStringList &texts) { return QLatin1Char('[') + texts.join(QStringLiteral(", ")) + u']'; }

} // namespace

bool WindowsAppDatabase::launch(const AbstractApplication &application, const QStringList &arguments) {
  const auto *windowsApplication = dynamic_cast<const WindowsApplication *>(&application);
  if (!windowsApplication)
    return false;
  const WindowsAppRecord &record = windowsApplication->record();
  const ComApartmentScope apartment;
  return std::visit(
      Overloaded{
          [&](const ShortcutEntry &entry) { return launchShortcut(record, entry, arguments); },
          [&](const InternetShortcutEntry &entry) {
            const QString file = win::pathText(entry.filePath);
            qCInfo(lcAppLaunch).noquote() << "[win-app-db] Launching" << file;
            return winlaunch::shellExecute(QStringLiteral("open"), file);
          },
          [&](const ExecutableEntry &entry) { return launchExecutable(record, entry, arguments); },
          [&](const PackagedEntry &entry) { return launchPackaged(record, entry, arguments); },
          [&](const ShellOpenEntry &) {
            bool ok = !arguments.isEmpty();
            for (const QString &argument : arguments) {
              qCInfo(lcAppLaunch).noquote() << "[win-app-db] Shell-opening" << argument;
              ok = winlaunch::shellExecute(QStringLiteral("open"), argument) && ok;
            }
            return ok;
          },
      },
      record.entry);
}

bool WindowsAppDatabase::launchShortcut(const WindowsAppRecord &record, const ShortcutEntry &entry,
                                        const QStringList &arguments) {
  const QString link = win::pathText(entry.linkPath);
  const bool direct = entry.target.isEmpty() || (arguments.isEmpty() && !record.elevated);
  if (direct && record.elevated) {
    qCInfo(lcAppLaunch).noquote() << "[win-app-db] Launching elevated" << link;
    return winlaunch::shellExecute(QStringLiteral("runas"), link);
  }
  if (direct) {
    const QString joined = winlaunch::joinArguments(arguments);
    qCInfo(lcAppLaunch).noquote() << "[win-app-db] Launching" << link << "args" << joined;
    const bool ok = winlaunch::shellExecute(QStringLiteral("open"), link, joined);
    if (!ok)
      qCWarning(lcAppLaunch).noquote() << "[win-app-db] Failed to launch" << record.name;
    return ok;
  }
  QString parameters = entry.arguments;
  if (const QString joined = winlaunch::joinArguments(arguments); !joined.isEmpty()) {
    if (!parameters.isEmpty())
      parameters += u' ';
    parameters += joined;
  }
  qCInfo(lcAppLaunch).noquote() << "[win-app-db] Launching" << entry.target << "args" << parameters;
  return winlaunch::shellExecute(record.elevated ? QStringLiteral("runas") : QStringLiteral("open"), entry.target,
                                 parameters, entry.workingDirectory);
}

bool WindowsAppDatabase::launchExecutable(const WindowsAppRecord &record, const ExecutableEntry &entry,
                                          const QStringList &arguments) {
  const QString program = win::pathText(entry.exePath);
  if (record.elevated) {
    qCInfo(lcAppLaunch).noquote() << "[win-app-db] Launching elevated" << program;
    return winlaunch::shellExecute(QStringLiteral("runas"), program, winlaunch::joinArguments(arguments));
  }
  if (!arguments.isEmpty() && !entry.associationKey.isEmpty() &&
      winlaunch::invokeAssociationHandler(entry.associationKey, entry.exePath, arguments)) {
    qCInfo(lcAppLaunch).noquote() << "[win-app-db] Invoked assoc handler" << program << "with" << listText(arguments);
    return true;
  }
  const QString joined = winlaunch::joinArguments(arguments);
  qCInfo(lcAppLaunch).noquote() << "[win-app-db] Launching" << program << "args" << joined;
  return winlaunch::shellExecute(QStringLiteral("open"), program, joined);
}

bool WindowsAppDatabase::launchPackaged(const WindowsAppRecord &record, const PackagedEntry &entry,
                                        const QStringList &arguments) {
  const QString target = launchTarget(entry);
  // An elevated start goes through the shell, which takes no arguments for an AUMID.
  if (record.elevated) {
    qCInfo(lcAppLaunch).noquote() << "[win-app-db] Launching elevated" << target;
    return winlaunch::shellExecute(QStringLiteral("runas"), target);
  }
  if (arguments.isEmpty()) {
    qCInfo(lcAppLaunch).noquote() << "[win-app-db] Launching" << target;
    return winlaunch::shellExecute(QStringLiteral("open"), target);
  }
  QStringList files;
  QStringList uris;
  for (const QString &argument : arguments) {
    const auto key = winlaunch::classifyTarget(argument);
    (key && key->kind == AssociationKey::Kind::Scheme ? uris : files).push_back(argument);
  }
  qCInfo(lcAppLaunch).noquote() << "[win-app-db] Activating packaged app" << entry.appUserModelId << "files"
                                << listText(files) << "uris" << listText(uris);
  return winlaunch::activatePackagedApp(entry.appUserModelId, files, uris);
}

bool WindowsAppDatabase::runInTerminal(const QStringList &commandLine, const RunInTerminalOptions &options) {
  if (commandLine.isEmpty())
    return false;
  const QString interpreter = winlaunch::commandInterpreter();
  const QString parameters = winlaunch::terminalParameters(commandLine, options);
  const ComApartmentScope apartment;
  return winlaunch::shellExecute(QStringLiteral("open"), interpreter, parameters,
                                 options.workingDirectory.value_or(QString()));
}

std::unique_ptr<QProcess> WindowsAppDatabase::startShellProcess(const QString &script) {
  auto process = std::make_unique<QProcess>();
  core::prepareChildProcess(*process);
  process->setProgram(winlaunch::shellProgram());
  process->setArguments({QStringLiteral("-NoProfile"), QStringLiteral("-NonInteractive"),
                         QStringLiteral("-EncodedCommand"), winlaunch::encodeShellScript(script)});
  return process;
}

ApplicationPtr WindowsAppDatabase::handlerApplication(const fs::path &program, const QString &name,
                                                      const QString &associationKey) const {
  const fs::path normal = program.lexically_normal();
  if (ApplicationPtr indexed = m_byId.value(QStringLiteral("win32:") + win::pathText(normal).toLower()))
    return indexed;
  return newExecutableApplication(normal, name, associationKey);
}

std::vector<ApplicationPtr> WindowsAppDatabase::findOpeners(const QString &target) {
  const auto key = winlaunch::classifyTarget(target);
  if (!key)
    return {};
  const ComApartmentScope apartment;
  std::vector<ApplicationPtr> openers;
  if (key->kind == AssociationKey::Kind::Extension) {
    for (const AssocHandlerInfo &handler : enumerateAssocHandlers(win::toWide(key->key), ASSOC_FILTER_RECOMMENDED))
      openers.push_back(handlerApplication(win::toPath(win::fromWide(handler.executable.c_str(),
                                                                     handler.executable.size())),
                                           handler.uiName, key->key));
  } else if (key->kind == AssociationKey::Kind::Directory) {
    if (ApplicationPtr browser = fileBrowser())
      openers.push_back(std::move(browser));
    for (const AssocHandlerInfo &handler : enumerateAssocHandlers(win::toWide(key->key), ASSOC_FILTER_NONE)) {
      ApplicationPtr application = handlerApplication(
          win::toPath(win::fromWide(handler.executable.c_str(), handler.executable.size())), handler.uiName, key->key);
      const bool listed = std::ranges::any_of(
          openers, [&](const ApplicationPtr &opener) { return opener->id() == application->id(); });
      if (!listed)
        openers.push_back(std::move(application));
    }
  }
  if (openers.empty()) {
    if (const auto program = winlaunch::associationString(winlaunch::AssocString::Executable, key->key))
      openers.push_back(handlerApplication(win::toPath(*program), winlaunch::friendlyAppName(key->key), {}));
    else
      openers.push_back(shellOpenApplication(target));
  }
  return openers;
}

ApplicationPtr WindowsAppDatabase::findDefaultOpener(const QString &target) {
  const auto key = winlaunch::classifyTarget(target);
  if (!key)
    return nullptr;
  if (key->kind == AssociationKey::Kind::Directory)
    return fileBrowser();
  if (key->kind == AssociationKey::Kind::Scheme) {
    // Only a registered URL protocol opens; anything else would end in the shell's error box.
    DWORD size = 0;
    if (RegGetValueW(HKEY_CLASSES_ROOT, win::toWide(key->key).c_str(), win::toWide(u"URL Protocol").c_str(),
                     RRF_RT_ANY, nullptr, nullptr, &size) != ERROR_SUCCESS)
      return nullptr;
  }
  const ComApartmentScope apartment;
  if (const auto program = winlaunch::associationString(winlaunch::AssocString::Executable, key->key))
    return handlerApplication(win::toPath(*program), winlaunch::friendlyAppName(key->key), {});
  return shellOpenApplication(target);
}

namespace {

// A file name that classifies as the MIME type's preferred extension; empty when it has none.
QString mimeProbeName(const QString &mimeType) {
  const QString suffix = QMimeDatabase().mimeTypeForName(mimeType).preferredSuffix();
  return suffix.isEmpty() ? QString() : QStringLiteral("content.") + suffix;
}

} // namespace

std::vector<ApplicationPtr> WindowsAppDatabase::findOpenersForMime(const QString &mimeType) {
  const QString probe = mimeProbeName(mimeType);
  return probe.isEmpty() ? std::vector<ApplicationPtr>() : findOpeners(probe);
}

ApplicationPtr WindowsAppDatabase::findDefaultOpenerForMime(const QString &mimeType) {
  const QString probe = mimeProbeName(mimeType);
  return probe.isEmpty() ? nullptr : findDefaultOpener(probe);
}

ApplicationPtr WindowsAppDatabase::fileBrowser() {
  const ComApartmentScope apartment;
  if (const auto handler = winlaunch::folderHandler(); handler && !isExplorer(handler->first))
    return handlerApplication(handler->first, winlaunch::friendlyAppName(handler->second), handler->second);
  fs::path program;
  if (const QString windir = qEnvironmentVariable("WINDIR"); !windir.isEmpty())
    program = win::toPath(windir) / "explorer.exe";
  else if (const auto found = winlaunch::searchPath(QStringLiteral("explorer.exe")))
    program = *found;
  else
    return nullptr;
  return newExecutableApplication(program, appDatabaseText("File Explorer"), {});
}

ApplicationPtr WindowsAppDatabase::textEditor() {
  const ComApartmentScope apartment;
  const QString txt = QStringLiteral(".txt");
  if (const auto program = winlaunch::associationString(winlaunch::AssocString::Executable, txt))
    return handlerApplication(win::toPath(*program), winlaunch::friendlyAppName(txt), {});
  if (const auto notepad = winlaunch::searchPath(QStringLiteral("notepad.exe")))
    return newExecutableApplication(*notepad, {}, {});
  return nullptr;
}

ApplicationPtr WindowsAppDatabase::webBrowser() {
  const ComApartmentScope apartment;
  const QString http = QStringLiteral("http");
  if (const auto program = winlaunch::associationString(winlaunch::AssocString::Executable, http))
    return handlerApplication(win::toPath(*program), winlaunch::friendlyAppName(http), {});
  return nullptr;
}

ApplicationPtr WindowsAppDatabase::terminalEmulator() {
  const ComApartmentScope apartment;
  std::array<WCHAR, kDelegationValueBytes / sizeof(WCHAR)> buffer{};
  DWORD size = kDelegationValueBytes;
  const bool read = RegGetValueW(HKEY_CURRENT_USER, win::toWide(u"Console\\%%Startup").c_str(),
                                 win::toWide(u"DelegationTerminal").c_str(), RRF_RT_REG_SZ, nullptr, buffer.data(),
                                 &size) == ERROR_SUCCESS;
  const bool conhost = read && win::fromWide(buffer.data()).compare(kConhostDelegation, Qt::CaseInsensitive) == 0;
  if (!conhost) {
    if (const auto terminal = winlaunch::searchPath(QStringLiteral("wt.exe")))
      return newExecutableApplication(*terminal, appDatabaseText("Terminal"), {});
  }
  return newExecutableApplication(win::toPath(winlaunch::commandInterpreter()), appDatabaseText("Command Prompt"), {});
}

bool WindowsAppDatabase::revealApp(const AbstractApplication &application) {
  return showInFileBrowser(application.path(), true);
}

ApplicationPtr WindowsAppDatabase::locationOpener(const AbstractApplication &application) {
  const auto *windowsApplication = dynamic_cast<const WindowsApplication *>(&application);
  if (windowsApplication && std::holds_alternative<PackagedEntry>(windowsApplication->record().entry))
    return nullptr;
  return fileBrowser();
}

bool WindowsAppDatabase::showInFileBrowser(const fs::path &path, bool select) {
  fs::path shown = path;
  std::error_code error;
  const fs::file_status status = fs::symlink_status(shown, error);
  if (error || !fs::exists(status)) {
    shown = shown.parent_path();
    if (shown.empty())
      return false;
    select = false;
  }
  const ComApartmentScope apartment;
  if (select) {
    const auto handler = winlaunch::folderHandler();
    if (!handler || isExplorer(handler->first))
      return winlaunch::shellExecute(QStringLiteral("open"), QStringLiteral("explorer.exe"),
                                     QStringLiteral("/select,\"") + win::pathText(shown) + u'"');
    // Another file manager may not know /select: open the folder that holds the path.
    if (!shown.parent_path().empty())
      shown = shown.parent_path();
  }
  return winlaunch::shellExecute(QStringLiteral("open"), win::pathText(shown));
}

std::expected<void, QString> WindowsAppDatabase::moveToTrash(const std::vector<fs::path> &paths) {
  // The shell moves the paths before a missing one and then stops: check them all first, so a
  // failed call leaves everything where it was.
  win::WideString list;
  for (const fs::path &path : paths) {
    std::error_code error;
    if (!fs::exists(fs::symlink_status(path, error)))
      return std::unexpected(appDatabaseText("No such file: %1").arg(win::pathText(path)));
    list += win::widePath(fs::absolute(path, error));
    list += WCHAR(0);
  }
  if (list.empty())
    return {};
  list += WCHAR(0);
  SHFILEOPSTRUCTW operation{};
  operation.wFunc = FO_DELETE;
  operation.pFrom = list.c_str();
  operation.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
  const ComApartmentScope apartment;
  if (const int result = SHFileOperationW(&operation); result != 0 || operation.fAnyOperationsAborted) {
    qCWarning(lcAppLaunch) << "Moving to the recycle bin failed with" << result;
    return std::unexpected(appDatabaseText("Failed to move to the recycle bin"));
  }
  return {};
}
