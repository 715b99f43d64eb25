// The one configuration of the server. Built from four layers, lowest first: the default
// resource ":config.jsonc", the files the user file imports, the user file, and the override
// files named by ORVANTA_OVERRIDES. Files are watched and reloaded 100 ms after the last change;
// changes made by the program are written into the user file, which is then loaded at once, so
// every change comes back as configChanged. GUI thread only, except snapshot().
#pragma once

#include "server/config/config_read_error.h"
#include "server/config/config_value.h"
#include "server/core/entrypoint_id.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace config {

// Lays `overlay` over `base` through one JSON text: later members win, records and maps merge,
// lists are replaced. Returns what could be read back, also after a failure (logged).
PartialConfig mergeValues(const PartialConfig &base, const PartialConfig &overlay);
ConfigValue mergeValues(const ConfigValue &base, const PartialConfig &overlay);

// Drops null preference values, empty aliases and shortcuts, and the entries, maps and section
// left empty by that: how a change deletes them.
void pruneProviders(PartialConfig &partial);

// ORVANTA_OVERRIDES split at the platform's path-list separator, empty parts skipped.
std::vector<std::string> splitOverridePaths(std::string_view value);

// The colour scheme that picks the light or dark entry of the theme section, for
// ConfigValue::currentThemeName and Manager::setCurrentTheme: the platform's (QStyleHints)
// unless another source is installed. Light picks "light"; dark and unknown pick "dark".
using ColorSchemeSource = std::function<Qt::ColorScheme()>;
Qt::ColorScheme currentColorScheme();
// Installs `source` (an empty one restores the platform's) and returns the one it replaces.
// GUI thread only.
ColorSchemeSource setColorSchemeSource(ColorSchemeSource source);

// A folder's device and node numbers, which tell it from another folder later made at its path.
struct FolderIdentity {
  std::uint64_t device = 0;
  std::uint64_t node = 0;
  bool operator==(const FolderIdentity &) const = default;
};

// Why the last load failed, for the person who has to fix it.
struct LoadFailure {
  std::string message; // as configLoadingError said it
  // The file that did not read (the user file or one it imports); empty when the load failed
  // before reading one (an import path that cannot be resolved).
  std::filesystem::path file;
  std::string error; // the codec's text for it
  ReadErrorPlace place;

  // "<file>, line 3, column 5: \"launcher_window.opacity\" should be a number"; the message
  // itself when no file is known. The file's full path, or its name alone.
  std::string describe(bool fullPath = true) const;
};

class Manager : public QObject {
  Q_OBJECT

public:
  // Entries of "imports" lists followed in one load, over all files; the rest are ignored with
  // one warning. Real setups import a handful, and every load on the GUI thread reads them all.
  static constexpr std::size_t kMaxImportsPerLoad = 256;
  // Paths taken from ORVANTA_OVERRIDES; the rest are ignored with one warning.
  static constexpr std::size_t kMaxOverridePaths = 64;

  // Reads the default resource (std::runtime_error when it is missing or unreadable), creates
  // a missing user file with its folders (std::filesystem::filesystem_error), and loads.
  explicit Manager(std::filesystem::path userConfigPath);

  // Valid for the manager's lifetime; its content changes at each successful load.
  const ConfigValue &value() const { return m_value; }
  // The current value for other threads: never half-changed, kept alive by the holder.
  std::shared_ptr<const ConfigValue> snapshot() const { return m_snapshot.load(); }

  const std::filesystem::path &userConfigPath() const { return m_userConfigPath; }
  const char *defaultConfigText() const { return m_defaultText.c_str(); }
  const std::vector<std::string> &overridePaths() const { return m_overridePaths; }
  // The files watched for changes right now (the user file's folder is watched besides).
  QStringList watchedFiles() const { return m_watcher.files(); }
  // Whether a change was noticed and its load waits for the quiet period to end.
  bool reloadPending() const { return m_reloadTimer.isActive(); }

  void reload();
  // Loads at once when a change waits for its quiet period, or when the user file is no longer
  // the one the last load read (its kind, size or modification time differ), which a watch may
  // not have told yet: whoever shows the settings' state next (the launcher's show) sees the
  // file as it is now. True when it loaded.
  bool reloadIfStale();

  // What the last load failed on; empty once a load went through (or none was tried).
  const std::optional<LoadFailure> &loadFailure() const { return m_loadFailure; }
  // Why the last change through the operations below was refused, in words for a toast's
  // message; empty when it was written.
  const std::string &lastChangeError() const { return m_changeError; }
  // How many changes were refused so far: a caller compares it around its change to tell whether
  // lastChangeError() is about that change.
  std::uint64_t refusalCount() const { return m_refusals; }

  // Each writes the user file and reloads it; false when nothing was written (logged).
  bool mergeWithUser(const PartialConfig &change);
  bool mergeEntrypointConfig(const EntrypointId &id, const EntrypointConfig &entry);
  bool mergeProviderConfig(std::string_view providerId, const Partial<ProviderConfig> &entry);
  bool setCurrentTheme(const Partial<ThemeVariant> &theme);
  bool updateUser(const std::function<void(PartialConfig &)> &mutation);
  bool writeUser(const PartialConfig &partial);

signals:
  void configChanged(const config::ConfigValue &next, const config::ConfigValue &prev);
  void configLoadingError(std::string_view message);
  // A load went through after one had failed: the files read again, whether or not the
  // settings differ from those kept meanwhile.
  void readsAgain();
  // A change was not written; `reason` is lastChangeError().
  void changeRefused(std::string_view reason);

private:
  void removeStaleTemporary();

  struct LoadContext {
    // A path that was passed over, and how many were, logged once per load.
    struct Skipped {
      std::string first;
      std::size_t count = 0;
      void add(const std::string &path) {
        if (count++ == 0)
          first = path;
      }
    };
    std::unordered_set<std::string> seen; // canonical paths taken in during this load
    std::size_t importsFollowed = 0;
    std::size_t importsBeyondLimit = 0;
    Skipped circular;
    Skipped missing;
  };
  // One line per kind of import that was passed over, with the count.
  static void logSkippedImports(const LoadContext &context);

  void handleFileChanged(const QString &path);
  void handleDirectoryChanged(const QString &path);
  // Watches the user file again when it is a regular file that no watch covers.
  bool rearmUserFileWatch();
  // The user file's folder ("." for a bare file name).
  std::filesystem::path userFolder() const;
  // When the folder at the user file's folder path is gone or another one (moved away, deleted,
  // made again): drops the watches of the files that were in it and watches the folder anew.
  // True when the folder itself is watched anew.
  bool rearmFolderWatch();
  // Watches the folder when it is there, and the nearest existing folder above it.
  bool watchFolder();
  // The partial of one file with its imports (and, for the top file, the overrides) laid in;
  // or the failure message.
  std::expected<PartialConfig, std::string> readPartialFile(const std::filesystem::path &path, LoadContext &context,
                                                            bool isTopFile);
  enum class ImportDirection { Beneath, Above };
  std::expected<PartialConfig, std::string> mergeImport(const std::filesystem::path &path, PartialConfig partial,
                                                        ImportDirection direction, LoadContext &context);
  // Reads the user file alone; on failure records and announces why the change is refused.
  std::optional<PartialConfig> readUserForChange();
  bool refuseChange(std::string reason);
  static std::expected<std::filesystem::path, std::string> resolveImportPath(const std::string &text,
                                                                            const std::filesystem::path &namingFile);

  QFileSystemWatcher m_watcher;
  std::filesystem::path m_userConfigPath;
  ConfigValue m_value;
  std::atomic<std::shared_ptr<const ConfigValue>> m_snapshot;
  std::string m_defaultText;
  ConfigValue m_defaultValue;
  QTimer m_reloadTimer;
  std::vector<std::string> m_overridePaths;
  QString m_folderStandIn; // the nearest existing folder above the user file's folder, watched
  std::optional<FolderIdentity> m_folderIdentity; // of the folder the watch is on
  // The user file as the last load found it, before it read it.
  struct FileStamp {
    std::filesystem::file_type type = std::filesystem::file_type::none;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type modified{};
    bool operator==(const FileStamp &) const = default;
  };
  static FileStamp stampOf(const std::filesystem::path &path);
  std::optional<FileStamp> m_userFileStamp;
  std::optional<LoadFailure> m_loadFailure;
  std::optional<LoadFailure> m_readFailure; // the first file of the running load that did not read
  std::string m_changeError;
  std::uint64_t m_refusals = 0;
};

} // namespace config
