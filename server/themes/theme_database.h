// Every theme the launcher can show: the two built-in themes and the theme files of the theme
// folders (the user's first, then the installation's). Ids are unique, the first one wins, so a
// file never replaces a built-in theme. A change in a theme folder, or in a theme file read by the
// last scan (editors that save in place change no folder), rescans 50 ms after the last change.
// GUI thread only.
#pragma once

#include "server/themes/theme_file.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <filesystem>
#include <memory>
#include <vector>

class QFileSystemWatcher;

class ThemeDatabase : public QObject {
  Q_OBJECT

public:
  // Over themeDirectories(). Prepares watching; does not scan.
  ThemeDatabase();
  // Over the given folders, in order of precedence; the first is the user's and is created when
  // missing. Does not scan.
  explicit ThemeDatabase(std::vector<std::filesystem::path> directories);
  ~ThemeDatabase() override;

  // "themes" in every data folder, the user's first; each folder once.
  static std::vector<std::filesystem::path> themeDirectories();

  const std::vector<std::filesystem::path> &directories() const { return m_directories; }

  // Rebuilds the list from the built-in themes and the folders, links parents and announces every
  // theme read from a file with themeChanged. Never fails as a whole.
  void scan();

  // From the last scan; null for an unknown id.
  std::shared_ptr<ThemeFile> find(const QString &id) const;
  std::vector<std::shared_ptr<ThemeFile>> themes() const { return m_themes; }

signals:
  // Emitted during each scan for every theme from a file, changed or not, before find() and
  // themes() answer from the new scan.
  void themeChanged(const ThemeFile &theme);

private:
  // Replaces the watched files (the folders stay watched).
  void watchFiles(const QStringList &files);

  std::vector<std::filesystem::path> m_directories;
  QFileSystemWatcher *m_watcher; // released with deleteLater
  std::vector<std::shared_ptr<ThemeFile>> m_themes;
  QTimer m_timer;
};
