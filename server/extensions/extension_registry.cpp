#include "server/extensions/extension_registry.h"

#include "server/core/directories.h"
#include "server/core/folder_watch.h"
#include "server/core/local_storage_service.h"
#include "server/core/text_utils.h"
#include "server/core/zip_archive.h"

#include <QFutureWatcher>
#include <QLoggingCategory>
#include <QtConcurrent/QtConcurrentRun>

Q_LOGGING_CATEGORY(lcRegistry, "orvanta.extensions.registry")

namespace {

constexpr int kChangeDelayMs = 100;

QString errorText(const std::error_code &error) { return QString::fromStdString(error.message()); }

// What the install task owns: copies, never the registry's state.
struct InstallJob {
  QString id;
  QByteArray bytes;
  std::filesystem::path staging;
  std::filesystem::path target;
  std::filesystem::path setAside; // where the previous bundle waits during the move
  ExtensionRegistry::RenameFolder rename;
};

bool existsNoFollow(const std::filesystem::path &path) {
  std::error_code error;
  return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found && !error;
}

// Removes a folder of the task's own; false when it is still there afterwards.
bool removeFolder(const std::filesystem::path &path) {
  std::error_code error;
  std::filesystem::remove_all(path, error);
  return !existsNoFollow(path);
}

// Runs on a pool thread: touches only the file system and the job.
bool runInstall(const InstallJob &job) {
  const core::ZipArchive archive = core::ZipArchive::openBytes(job.bytes);
  if (!archive.isOpen()) {
    qCCritical(lcRegistry) << "Failed to create unzipper";
    return false;
  }
  const auto discardStaging = [&job] { removeFolder(job.staging); };
  if (!removeFolder(job.staging)) {
    qCCritical(lcRegistry).noquote() << "Failed to remove the leftover staging folder" << core::pathText(job.staging);
    return false;
  }
  if (const auto extracted = archive.extractAll(job.staging, 1); !extracted) {
    qCCritical(lcRegistry).noquote() << "Failed to extract the bundle for" << job.id << "-" << extracted.error();
    discardStaging();
    return false;
  }
  std::error_code error;
  if (std::filesystem::symlink_status(job.staging / "package.json", error).type() !=
      std::filesystem::file_type::regular) {
    qCCritical(lcRegistry).noquote() << "Extracted bundle for" << job.id << "has no package.json, discarding";
    discardStaging();
    return false;
  }

  // The previous bundle is only set aside until the new one is in its place.
  const bool replacing = existsNoFollow(job.target);
  if (replacing) {
    if (!removeFolder(job.setAside)) {
      qCCritical(lcRegistry).noquote() << "Failed to remove" << core::pathText(job.setAside);
      discardStaging();
      return false;
    }
    if (const std::error_code moved = job.rename(job.target, job.setAside)) {
      qCCritical(lcRegistry).noquote() << "Failed to move the previous bundle aside:" << core::pathText(job.target)
                                       << errorText(moved);
      discardStaging();
      return false;
    }
  }
  if (const std::error_code moved = job.rename(job.staging, job.target)) {
    qCCritical(lcRegistry).noquote() << "Failed to move extension bundle into" << core::pathText(job.target)
                                     << errorText(moved);
    discardStaging();
    if (replacing) {
      if (const std::error_code back = job.rename(job.setAside, job.target))
        qCCritical(lcRegistry).noquote() << "Failed to restore the previous bundle from"
                                         << core::pathText(job.setAside) << errorText(back);
    }
    return false;
  }
  if (replacing && !removeFolder(job.setAside))
    qCWarning(lcRegistry).noquote() << "Failed to remove the replaced bundle" << core::pathText(job.setAside);
  return true;
}

} // namespace

ExtensionRegistry::ExtensionRegistry(LocalStorageService *storage, std::vector<std::filesystem::path> directories,
                                     RenameFolder rename)
    : m_directories(std::move(directories)), m_watcher(new core::FolderWatch(this)), m_storage(storage),
      m_rename(std::move(rename)) {
  if (!m_rename)
    m_rename = [](const std::filesystem::path &from, const std::filesystem::path &to) {
      std::error_code error;
      std::filesystem::rename(from, to, error);
      return error;
    };
  m_changeTimer.setInterval(kChangeDelayMs);
  m_changeTimer.setSingleShot(true);
  // The bundles too: a bundle copied in by hand may get its manifest after its folder is seen.
  connect(m_watcher, &core::FolderWatch::changed, &m_changeTimer, qOverload<>(&QTimer::start));
  m_watcher->setRoots(m_directories, 1);
  connect(&m_changeTimer, &QTimer::timeout, this, &ExtensionRegistry::extensionsChanged);
}

ExtensionRegistry::~ExtensionRegistry() = default;

QStringList ExtensionRegistry::watchedFolders() const { return m_watcher->folders(); }

std::vector<ExtensionManifest> ExtensionRegistry::scanAll() {
  m_installed.clear();
  std::vector<ExtensionManifest> manifests;
  for (const std::filesystem::path &directory : m_directories) {
    std::error_code error;
    std::filesystem::directory_iterator entries(directory, error);
    if (error)
      continue;
    // A listing that fails part-way ends this folder's scan; the other folders are still scanned.
    for (auto it = entries; it != std::filesystem::directory_iterator(); it.increment(error)) {
      if (error)
        break;
      const std::filesystem::path path = it->path();
      std::error_code typeError;
      if (!std::filesystem::is_directory(path, typeError))
        continue;
      const QString name = QString::fromStdString(core::lastPathComponent(path));
      if (name.startsWith(u'.'))
        continue;
      if (const auto winner = m_installed.constFind(name); winner != m_installed.cend()) {
        qCWarning(lcRegistry).noquote() << core::pathText(path)
                                        << "shadowed by extension with same directory name in higher precedence "
                                           "directory"
                                        << core::pathText(winner->parent_path());
        continue;
      }
      auto manifest = loadExtensionManifest(path);
      if (!manifest) {
        qCCritical(lcRegistry).noquote() << "Failed to load bundle at" << core::pathText(path)
                                         << manifest.error().message;
        continue;
      }
      m_installed.insert(name, path);
      manifests.push_back(std::move(*manifest));
    }
  }
  return manifests;
}

QFuture<bool> ExtensionRegistry::installFromZip(const QString &id, const QByteArray &bytes,
                                                std::function<void(bool)> callback) {
  const auto refuse = [this, &callback] {
    QMetaObject::invokeMethod(
        this,
        [callback = std::move(callback)] {
          if (callback)
            callback(false);
        },
        Qt::QueuedConnection);
    return QtFuture::makeReadyValueFuture(false);
  };
  if (!isPlainPathElement(id) || m_directories.empty()) {
    qCCritical(lcRegistry).noquote() << "Refusing to install an extension with the id" << id;
    return refuse();
  }
  if (m_installing.contains(id)) {
    qCWarning(lcRegistry).noquote() << "An install of" << id << "is already running";
    return refuse();
  }
  const std::filesystem::path userDirectory = m_directories.front();
  const std::string name = id.toStdString();
  InstallJob job{id, bytes, userDirectory / (".staging-" + name), userDirectory / name,
                 userDirectory / (".old-" + name), m_rename};
  m_installing.insert(id);
  QFuture<bool> future = QtConcurrent::run([job = std::move(job)] { return runInstall(job); });
  auto *watcher = new QFutureWatcher<bool>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, id, callback = std::move(callback)] {
    m_installing.remove(id);
    watcher->deleteLater();
    if (watcher->isCanceled())
      return;
    const bool installed = watcher->result();
    if (callback)
      callback(installed);
    if (installed) {
      emit extensionAdded(id);
      emit extensionsChanged();
    }
  });
  watcher->setFuture(future);
  return future;
}

bool ExtensionRegistry::uninstall(const QString &id) {
  const auto found = m_installed.constFind(id);
  if (found == m_installed.cend()) {
    qCWarning(lcRegistry).noquote() << "Tried to uninstall extension with id" << id
                                    << "but could not find any installation of it";
    return false;
  }
  const std::filesystem::path bundle = *found;
  std::error_code error;
  if (!std::filesystem::is_directory(bundle, error))
    return false;
  // A link to a bundle elsewhere loses the link, never what it points to.
  std::filesystem::remove_all(bundle, error);
  std::filesystem::remove_all(core::dataDir() / "support" / id.toStdString(), error);
  m_installed.remove(id);
  if (m_storage) {
    m_storage->clearNamespace(id);
    m_storage->clearNamespace(id + QStringLiteral(":data"));
    m_storage->clearNamespace(id + QStringLiteral(":stored-values"));
  }
  emit extensionUninstalled(id);
  emit extensionsChanged();
  return true;
}
