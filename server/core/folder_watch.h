// Watches folder trees for entries added, removed or renamed, and follows them as they grow: a
// subfolder made later (an extension bundle copied in, a script folder) is watched as soon as it
// is seen, so files that arrive in it after the folder itself are noticed too, and a root that
// does not exist yet is waited for through the nearest folder above it that does. Changes in
// those stand-in folders count only when a root appears or goes; the rest of what happens there
// (other programs' files) is none of the watch's business.
//
// GUI thread only (the thread it lives on).
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <vector>

namespace core {

class FolderWatch : public QObject {
  Q_OBJECT

public:
  // Folders watched at most, roots first; a tree beyond it is only partly followed (logged once).
  static constexpr qsizetype kMaxFolders = 512;

  explicit FolderWatch(QObject *parent = nullptr);

  // `depth` levels of subfolders below each root are watched too (0: the roots alone). Names
  // that begin with a dot are left out below the roots, as the scans leave them out.
  void setRoots(std::vector<std::filesystem::path> roots, int depth);

  // The root and subfolders watched now, and the folders that stand in for missing roots.
  QStringList folders() const;
  QStringList standIns() const;

signals:
  // Something in a watched folder changed, or a root appeared or went.
  void changed();

private:
  void handleDirectoryChanged(const QString &path);
  // Brings the watches in line with the folders on disk; true when the watched folders changed.
  bool sync();

  QFileSystemWatcher m_watcher;
  std::vector<std::filesystem::path> m_roots;
  int m_depth = 0;
  QSet<QString> m_folders;
  QSet<QString> m_standIns;
  bool m_limitLogged = false;
};

} // namespace core
