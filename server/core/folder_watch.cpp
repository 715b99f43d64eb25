#include "server/core/folder_watch.h"

#include "server/core/text_utils.h"

#include <QLoggingCategory>

#include <system_error>

Q_LOGGING_CATEGORY(lcFolderWatch, "orvanta.core.folderwatch")

namespace fs = std::filesystem;

namespace core {

namespace {

bool isFolder(const fs::path &path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

// The nearest folder above `path` that exists; empty when there is none.
fs::path nearestExistingAncestor(const fs::path &path) {
  fs::path ancestor = path.parent_path();
  while (!ancestor.empty() && !isFolder(ancestor)) {
    const fs::path up = ancestor.parent_path();
    if (up == ancestor)
      return {};
    ancestor = up;
  }
  return ancestor;
}

} // namespace

FolderWatch::FolderWatch(QObject *parent) : QObject(parent), m_watcher(this) {
  connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &FolderWatch::handleDirectoryChanged);
}

void FolderWatch::setRoots(std::vector<fs::path> roots, int depth) {
  m_roots = std::move(roots);
  m_depth = depth < 0 ? 0 : depth;
  sync();
}

QStringList FolderWatch::folders() const { return QStringList(m_folders.begin(), m_folders.end()); }

QStringList FolderWatch::standIns() const { return QStringList(m_standIns.begin(), m_standIns.end()); }

void FolderWatch::handleDirectoryChanged(const QString &path) {
  const bool inTree = m_folders.contains(path);
  // Subfolders made in a watched folder are watched before anything more can land in them.
  if (sync() || inTree)
    emit changed();
}

bool FolderWatch::sync() {
  QSet<QString> folders;
  QSet<QString> standIns;
  bool full = false;
  // Breadth first, so that a limited watch keeps the upper levels of every root.
  struct Pending {
    fs::path path;
    int depth;
  };
  std::vector<Pending> level;
  for (const fs::path &root : m_roots) {
    if (isFolder(root)) {
      level.push_back({root, 0});
    } else if (const fs::path ancestor = nearestExistingAncestor(root); !ancestor.empty()) {
      standIns.insert(pathText(ancestor));
    }
  }
  while (!level.empty() && !full) {
    std::vector<Pending> next;
    for (const Pending &entry : level) {
      if (folders.size() >= kMaxFolders) {
        full = true;
        break;
      }
      folders.insert(pathText(entry.path));
      if (entry.depth >= m_depth)
        continue;
      std::error_code error;
      fs::directory_iterator entries(entry.path, error);
      for (auto it = entries; !error && it != fs::directory_iterator(); it.increment(error)) {
        const fs::path child = it->path();
        if (lastPathComponent(child).starts_with('.') || !isFolder(child))
          continue;
        next.push_back({child, entry.depth + 1});
      }
    }
    level = std::move(next);
  }
  if (full && !m_limitLogged) {
    m_limitLogged = true;
    qCWarning(lcFolderWatch).noquote() << "FolderWatch: more than" << kMaxFolders
                                       << "folders to watch; changes deeper down are seen by the next rescan";
  }

  const QSet<QString> wanted = folders + standIns;
  // A folder deleted and made again keeps its path but loses its watch: asked again each time.
  const QStringList held = m_watcher.directories();
  const QSet<QString> live(held.begin(), held.end());
  QStringList toRemove;
  for (const QString &path : live)
    if (!wanted.contains(path))
      toRemove.append(path);
  if (!toRemove.isEmpty())
    m_watcher.removePaths(toRemove);
  QStringList toAdd;
  for (const QString &path : wanted)
    if (!live.contains(path))
      toAdd.append(path);
  if (!toAdd.isEmpty())
    m_watcher.addPaths(toAdd);

  const bool treeChanged = folders != m_folders;
  m_folders = std::move(folders);
  m_standIns = std::move(standIns);
  return treeChanged;
}

} // namespace core
