#include "server/platform/windows/windows_app_database.h"

#include "server/platform/windows/com_apartment_scope.h"
#include "server/platform/windows/wide_text.h"
#include "server/platform/windows/windows_app_sources.h"
#include "server/platform/windows/winrt_text.h"

#include "win32/winrt.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcAppDatabase, "orvanta.platform.apps")

namespace fs = std::filesystem;
using winrt::Windows::ApplicationModel::Package;
using winrt::Windows::ApplicationModel::PackageCatalog;
using winrt::Windows::ApplicationModel::PackageInstallingEventArgs;
using winrt::Windows::ApplicationModel::PackageUninstallingEventArgs;
using winrt::Windows::ApplicationModel::PackageUpdatingEventArgs;
using winrt::Windows::Management::Deployment::PackageManager;

QString lowerPathText(const fs::path &path) { return win::pathText(path).toLower(); }

bool isDirectory(const fs::path &path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

bool isRegularFile(const fs::directory_entry &entry) {
  std::error_code error;
  return entry.is_regular_file(error);
}

} // namespace

// The current user's package catalog and the three registrations; destroying the holder
// revokes them (updating, uninstalling, installing: reverse order of the members), then
// releases the catalog.
struct WindowsAppDatabase::PackageWatcher {
  PackageCatalog catalog{nullptr};
  PackageCatalog::PackageInstalling_revoker installing;
  PackageCatalog::PackageUninstalling_revoker uninstalling;
  PackageCatalog::PackageUpdating_revoker updating;
};

WindowsAppDatabase::WindowsAppDatabase() {
  connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { emit changed(); });
  scan();
  m_refreshTimer.setInterval(kRefreshInterval);
  connect(&m_refreshTimer, &QTimer::timeout, this, [this] { emit changed(); });
  m_refreshTimer.start();
  watchPackageCatalog();
}

WindowsAppDatabase::~WindowsAppDatabase() { m_packageWatcher.reset(); }

void WindowsAppDatabase::watchPackageCatalog() {
  // Runs on the system's threads: only the flag and the signal, which reaches the owner queued.
  const auto onChange = [this](bool complete) {
    if (!complete)
      return;
    m_packagesDirty.exchange(true);
    emit changed();
  };
  try {
    auto watcher = std::make_unique<PackageWatcher>();
    watcher->catalog = PackageCatalog::OpenForCurrentUser();
    watcher->installing = watcher->catalog.PackageInstalling(
        winrt::auto_revoke,
        [onChange](const PackageCatalog &, const PackageInstallingEventArgs &args) { onChange(args.IsComplete()); });
    watcher->uninstalling = watcher->catalog.PackageUninstalling(
        winrt::auto_revoke,
        [onChange](const PackageCatalog &, const PackageUninstallingEventArgs &args) { onChange(args.IsComplete()); });
    watcher->updating = watcher->catalog.PackageUpdating(
        winrt::auto_revoke,
        [onChange](const PackageCatalog &, const PackageUpdatingEventArgs &args) { onChange(args.IsComplete()); });
    m_packageWatcher = std::move(watcher);
  } catch (const winrt::hresult_error &error) {
    qCWarning(lcAppDatabase).noquote() << "[win-app-db] package watcher unavailable:" << winrtErrorMessage(error);
  }
}

std::vector<fs::path> WindowsAppDatabase::defaultSearchPaths() const {
  std::vector<fs::path> paths;
  for (REFKNOWNFOLDERID folder : {std::cref(FOLDERID_CommonPrograms), std::cref(FOLDERID_Programs)})
    if (auto path = winapps::knownFolderPath(folder))
      paths.push_back(std::move(*path));
  return paths;
}

std::vector<fs::path> WindowsAppDatabase::searchPaths() const {
  std::vector<fs::path> paths = m_customSearchPaths;
  std::ranges::move(defaultSearchPaths(), std::back_inserter(paths));
  return paths;
}

bool WindowsAppDatabase::scan() {
  m_applications.clear();
  m_byId.clear();
  m_byKey.clear();
  m_watchedDirectories.clear();

  const ComApartmentScope apartment(COINIT_APARTMENTTHREADED);
  if (m_packagesDirty.load())
    enumeratePackages();
  for (const auto &application : m_packaged)
    addApplication(application);
  for (const fs::path &folder : defaultSearchPaths())
    readStartMenuFolder(folder);
  for (REFKNOWNFOLDERID folder : {std::cref(FOLDERID_Desktop), std::cref(FOLDERID_PublicDesktop)})
    if (const auto path = winapps::knownFolderPath(folder))
      readDesktop(*path);
  readAppPaths();
  for (const fs::path &folder : m_customSearchPaths)
    readCustomSearchPath(folder);

  // Rebuilt from scratch: every directory of the last scan goes, every one of this scan comes.
  if (const QStringList watched = m_watcher.directories(); !watched.isEmpty())
    m_watcher.removePaths(watched);
  if (!m_watchedDirectories.isEmpty())
    m_watcher.addPaths(m_watchedDirectories.values());
  return !m_applications.empty();
}

void WindowsAppDatabase::enumeratePackages() {
  std::vector<std::shared_ptr<WindowsApplication>> packaged;
  try {
    const PackageManager manager;
    const auto packages = manager.FindPackagesForUser(winrt::hstring());
    // Cleared before reading, so that a change reported meanwhile is read at the next scan.
    m_packagesDirty.exchange(false);
    for (const Package &package : packages) {
      // A failure anywhere in one package skips the rest of it; what it already gave stays.
      try {
        if (package.IsFramework() || package.IsResourcePackage())
          continue;
        fs::path installLocation;
        try {
          installLocation = win::toPath(hstringToQString(package.InstalledLocation().Path()));
        } catch (const winrt::hresult_error &) {
        }
        for (const auto &entry : package.GetAppListEntries()) {
          const QString aumid = hstringToQString(entry.AppUserModelId());
          if (aumid.isEmpty())
            continue;
          QString name;
          try {
            name = hstringToQString(entry.DisplayInfo().DisplayName());
          } catch (const winrt::hresult_error &) {
            continue;
          }
          if (name.isEmpty())
            continue;
          packaged.push_back(std::make_shared<WindowsApplication>(WindowsAppRecord{
              .id = QStringLiteral("uwp:") + aumid.toLower(),
              .name = name,
              .entry = PackagedEntry{aumid, installLocation},
          }));
        }
      } catch (const winrt::hresult_error &) {
      }
    }
  } catch (const winrt::hresult_error &error) {
    // The query, or stepping through its result, failed: keep what the last good query gave and
    // try again at the next scan.
    m_packagesDirty.exchange(true);
    qCWarning(lcAppDatabase).noquote() << "[win-app-db] PackageManager query failed:" << winrtErrorMessage(error);
    return;
  }
  m_packaged = std::move(packaged);
}

void WindowsAppDatabase::addApplication(const std::shared_ptr<WindowsApplication> &application) {
  if (!application || m_byId.contains(application->id()))
    return;
  for (const ApplicationPtr &action : application->actions())
    if (action && !m_byId.contains(action->id()))
      m_byId.insert(action->id(), action);
  m_byId.insert(application->id(), application);
  for (const QString &key : application->lookupKeys()) {
    const QString lower = key.toLower();
    if (!lower.isEmpty() && !m_byKey.contains(lower))
      m_byKey.insert(lower, application);
  }
  m_applications.push_back(application);
}

void WindowsAppDatabase::watch(const fs::path &directory) { m_watchedDirectories.insert(win::pathText(directory)); }

void WindowsAppDatabase::readStartMenuFolder(const fs::path &folder) {
  if (!isDirectory(folder))
    return;
  watch(folder);
  std::error_code error;
  // Links to directories are watched but not entered (the iterator does not follow them).
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
  for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    const fs::directory_entry &entry = *it;
    std::error_code kindError;
    if (entry.is_directory(kindError))
      watch(entry.path());
    else if (isRegularFile(entry))
      addApplication(readShortcutFile(entry.path()));
  }
}

void WindowsAppDatabase::readDesktop(const fs::path &folder) {
  if (!isDirectory(folder))
    return;
  watch(folder);
  std::error_code error;
  fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
  for (; !error && it != fs::directory_iterator(); it.increment(error))
    if (isRegularFile(*it))
      addApplication(readShortcutFile(it->path()));
}

void WindowsAppDatabase::readAppPaths() {
  const QString systemRoot = qEnvironmentVariable("SystemRoot");
  const QString programFiles = qEnvironmentVariable("ProgramW6432");
  const std::optional<fs::path> systemDirectory =
      systemRoot.isEmpty() ? std::nullopt : std::optional(win::toPath(systemRoot));
  const std::optional<fs::path> storeDirectory =
      programFiles.isEmpty() ? std::nullopt : std::optional(win::toPath(programFiles) / "WindowsApps");

  for (const QString &candidate : winapps::appPathsCandidates()) {
    const fs::path path = win::toPath(candidate).lexically_normal();
    std::error_code error;
    if (!fs::exists(path, error) || winapps::isUninstaller(path))
      continue;
    if ((systemDirectory && winapps::isUnder(path, *systemDirectory)) ||
        (storeDirectory && winapps::isUnder(path, *storeDirectory)))
      continue;
    if (isLookupKey(path))
      continue;
    const QString description = winapps::versionDescription(path);
    if (description.isEmpty())
      continue;
    addExecutable(path, description, QString());
  }
}

void WindowsAppDatabase::readCustomSearchPath(const fs::path &folder) {
  if (!isDirectory(folder))
    return;
  watch(folder);
  std::error_code error;
  fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    if (!isRegularFile(*it))
      continue;
    const fs::path &path = it->path();
    if (lowerPathText(path.extension()) != u".exe") {
      addApplication(readShortcutFile(path));
      continue;
    }
    if (winapps::isUninstaller(path) || isLookupKey(path))
      continue;
    QString name = winapps::versionDescription(path);
    if (name.isEmpty())
      name = win::pathText(path.stem());
    addExecutable(path, name, QStringLiteral("Portable"));
  }
}

std::shared_ptr<WindowsApplication> WindowsAppDatabase::readShortcutFile(const fs::path &path) const {
  const QString extension = lowerPathText(path.extension());
  if (extension != u".lnk" && extension != u".url" && extension != u".appref-ms")
    return nullptr;
  if (winapps::isUninstaller(path))
    return nullptr;

  WindowsAppRecord record;
  if (extension == u".url") {
    const QString url = winapps::internetShortcutUrl(path);
    record.id = QStringLiteral("win32:") + (url.isEmpty() ? lowerPathText(path) : url.toLower());
    record.typeLabel = winapps::internetShortcutLabel(url);
    record.entry = InternetShortcutEntry{path, url};
  } else if (extension == u".lnk") {
    winapps::ResolvedLink link = winapps::resolveShellLink(path);
    const fs::path target = win::toPath(link.target);
    if (winapps::isUninstaller(target))
      return nullptr;
    // An uninstallation through the Windows Installer.
    if (lowerPathText(target.filename()) == u"msiexec.exe" && link.arguments.contains(u"/x", Qt::CaseInsensitive))
      return nullptr;
    const QString aumid = link.appUserModelId.toLower();
    if (!aumid.isEmpty() && m_byId.contains(QStringLiteral("uwp:") + aumid))
      return nullptr;
    if (!aumid.isEmpty())
      record.id = QStringLiteral("win32:aumid:") + aumid;
    else if (link.target.isEmpty())
      record.id = QStringLiteral("win32:") + lowerPathText(path);
    else
      record.id = QStringLiteral("win32:") +
                  (link.arguments.isEmpty() ? link.target : link.target + u' ' + link.arguments).toLower();
    record.entry = ShortcutEntry{path, std::move(link.target), std::move(link.arguments),
                                 std::move(link.workingDirectory), std::move(link.appUserModelId)};
  } else {
    record.id = QStringLiteral("win32:") + lowerPathText(path);
    record.entry = ShortcutEntry{path, {}, {}, {}, {}};
  }
  record.name = winapps::shellDisplayName(path);
  if (record.name.isEmpty())
    record.name = win::pathText(path.stem());
  return std::make_shared<WindowsApplication>(std::move(record));
}

void WindowsAppDatabase::addExecutable(const fs::path &path, const QString &name, const QString &typeLabel) {
  addApplication(std::make_shared<WindowsApplication>(WindowsAppRecord{
      .id = QStringLiteral("win32:") + lowerPathText(path),
      .name = name,
      .typeLabel = typeLabel,
      .entry = ExecutableEntry{path, {}},
  }));
}

bool WindowsAppDatabase::isLookupKey(const fs::path &path) const { return m_byKey.contains(lowerPathText(path)); }

void WindowsAppDatabase::setCustomSearchPaths(const std::vector<std::string> &paths) {
  std::vector<fs::path> normalised;
  for (const std::string &text : paths) {
    if (text.empty())
      continue;
    fs::path path = win::toPath(QString::fromStdString(text)).lexically_normal();
    // "dir/" and "dir/." name the same directory as "dir".
    if (path.has_relative_path() && path.filename().empty())
      path = path.parent_path();
    normalised.push_back(std::move(path));
  }
  if (normalised == m_customSearchPaths)
    return;
  m_customSearchPaths = std::move(normalised);
  emit changed();
}

ApplicationPtr WindowsAppDatabase::findById(const QString &id) const { return m_byId.value(id); }

std::vector<ApplicationPtr> WindowsAppDatabase::list() const { return m_applications; }

ApplicationPtr WindowsAppDatabase::findByKey(const QString &key) const { return m_byKey.value(key.toLower()); }
