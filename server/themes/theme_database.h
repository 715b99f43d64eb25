// Every theme the launcher can show: the two built-in themes and the theme files of the theme
// folders (the user's first, then the installation's). Ids are unique, the first one wins, so a
// file never replaces a built-in theme. A change in a theme folder, or in a theme file read by the
// last scan (editors that save in place change no folder), rescans 50 ms after the last change.
//
// A scan must never hold up the GUI thread, whatever lies in the folders: what was read before is
// kept and reused while its file is unchanged, small theme files (every real one) are read on the
// spot, and anything larger is read on a pool thread, after which the database scans again. Until
// then a large file's earlier reading, if any, stands in for it. Each file logs one warning line
// at most, with the count of the rest. A file that does not parse is left out, logged, and told to
// the person once per version of it (core::tellFileNotice), also across starts, with where the
// error is and what it is; once it parses again, a later fault in it is told again. GUI thread only.
#pragma once

#include "server/themes/theme_file.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class QFileSystemWatcher;

class ThemeDatabase : public QObject {
  Q_OBJECT

public:
  // Files read per scan, over all folders; the rest are left out with one warning. Keeps the
  // watches, the log and the list a person scrolls within reason.
  static constexpr std::size_t kMaxThemeFiles = 1000;
  // A theme file up to this size is read during the scan itself, and all of them together up to
  // kInlineReadBudget; the built-in template is about 3 KiB, and reading 64 KiB of theme takes
  // well under a frame.
  static constexpr std::uintmax_t kInlineReadBytes = 64 * 1024;
  static constexpr std::uintmax_t kInlineReadBudget = 256 * 1024;

  // Over themeDirectories(). Prepares watching; does not scan.
  ThemeDatabase();
  // Over the given folders, in order of precedence; the first is the user's and is created when
  // missing. Does not scan.
  // `noticeFile`: where the files told of are kept across starts; none keeps them for this run.
  explicit ThemeDatabase(std::vector<std::filesystem::path> directories,
                         std::optional<std::filesystem::path> noticeFile = std::nullopt);
  ~ThemeDatabase() override;

  // "themes" in every data folder, the user's first; each folder once.
  static std::vector<std::filesystem::path> themeDirectories();

  const std::vector<std::filesystem::path> &directories() const { return m_directories; }

  // Rebuilds the list from the built-in themes and the folders, links parents and announces every
  // theme read from a file with themeChanged. Never fails as a whole.
  void scan();

  // From the last scan; null for an unknown id.
  std::shared_ptr<ThemeFile> find(const QString &id) const;

  // A theme file of the last scan that did not parse, and why.
  struct ParseFailure {
    std::filesystem::path path;
    QString error;
  };
  // The failure of the file that would have given the id (the first in precedence), when no
  // theme of the last scan has that id; none otherwise.
  std::optional<ParseFailure> parseFailure(const QString &id) const;
  std::vector<std::shared_ptr<ThemeFile>> themes() const { return m_themes; }

  // Whether theme files are being read on a pool thread; a scan follows when they are in.
  bool readingInBackground() const { return m_backgroundRead; }

  // One theme file as read: its result, and what tells whether it can be reused.
  struct FileStamp {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type modified;
    bool operator==(const FileStamp &) const = default;
  };
  struct FileRead {
    std::filesystem::path path;
    std::optional<FileStamp> stamp; // none: not a regular file when looked at
    std::shared_ptr<const Result<ThemeFile::ParseResult>> result;
    std::uint64_t changeCount = 0; // the change notifications seen when the read began
    bool settled = false;          // modified well before the read: a later change shows in the stamp
  };

signals:
  // Emitted during each scan for every theme from a file, changed or not, before find() and
  // themes() answer from the new scan.
  void themeChanged(const ThemeFile &theme);

private:
  // The theme files of the folders in order of precedence, at most kMaxThemeFiles.
  std::vector<std::filesystem::path> listThemeFiles() const;
  // Builds the list from what was read, links parents, announces and swaps.
  void applyReads(const std::vector<const FileRead *> &reads);
  void readInBackground(std::vector<std::pair<std::filesystem::path, FileStamp>> files);
  void noteChange();
  // Replaces the watched files (the folders stay watched).
  void watchFiles(const QStringList &files);
  // The person is told of a file that does not parse once per version of it, also across starts.
  void tellParseFailure(const FileRead &read, const QString &error);
  void forgetParseFailure(const std::filesystem::path &file);
  void saveToldVersions() const;

  std::vector<std::filesystem::path> m_directories;
  QFileSystemWatcher *m_watcher; // released with deleteLater
  std::vector<std::shared_ptr<ThemeFile>> m_themes;
  std::unordered_map<QString, ParseFailure> m_parseFailures; // by the id the file would give
  QTimer m_timer;
  std::unordered_map<std::filesystem::path::string_type, FileRead> m_reads; // by path, last scan's files
  std::uint64_t m_changeCount = 0;
  std::unordered_map<QString, QString> m_toldVersions; // by path, the file version told of
  bool m_toldRead = false; // m_toldVersions holds what earlier starts stored
  std::optional<std::filesystem::path> m_noticeFile;
  bool m_backgroundRead = false;
  // Tells a running background read that nobody waits for it any more.
  std::shared_ptr<std::atomic<bool>> m_abandoned = std::make_shared<std::atomic<bool>>(false);
};
