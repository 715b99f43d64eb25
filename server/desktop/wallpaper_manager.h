// The desktop wallpaper: WallpaperManager sets it from an image file through the first platform
// backend that is available here, and says whether it can be set at all. Beside it, readOsRelease
// reads the freedesktop operating-system description, which Windows does not have; its callers
// then use their own fallbacks.
//
// The manager is used on the GUI thread; a backend may finish its future on another thread.
#pragma once

#include <QCoreApplication>
#include <QFuture>
#include <QString>

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

enum class WallpaperPlacement { Cover, Contain, Stretch, Center, Tile };

// What a backend is asked to do; the manager checks the path and passes the rest on unchanged.
struct WallpaperRequest {
  std::string path; // UTF-8
  std::optional<std::string> screen;
  std::optional<WallpaperPlacement> placement;
};

using WallpaperResult = std::expected<void, QString>;

class AbstractWallpaperBackend {
public:
  virtual ~AbstractWallpaperBackend() = default;
  virtual std::string id() const = 0;
  virtual bool isAvailable() const = 0;
  // Whether the backend can give each screen its own wallpaper.
  virtual bool supportsPerScreen() const = 0;
  virtual QFuture<WallpaperResult> setWallpaper(const WallpaperRequest &request) = 0;
};

class WallpaperManager {
  Q_DECLARE_TR_FUNCTIONS(WallpaperManager)

public:
  using Candidates = std::function<std::vector<std::unique_ptr<AbstractWallpaperBackend>>()>;

  // `candidates` is asked once, on first use; without it no backend qualifies.
  explicit WallpaperManager(Candidates candidates = {});
  ~WallpaperManager();
  WallpaperManager(const WallpaperManager &) = delete;
  WallpaperManager &operator=(const WallpaperManager &) = delete;

  // A path that is not a regular file, or no backend, ends with an error at once.
  QFuture<WallpaperResult> setWallpaper(const WallpaperRequest &request);
  bool isSupported();

private:
  AbstractWallpaperBackend *backend();

  Candidates m_candidates;
  bool m_resolved = false;
  std::unique_ptr<AbstractWallpaperBackend> m_backend;
};

struct OsRelease {
  bool found = false;
  QString prettyName; // PRETTY_NAME
  QString id;         // ID
  QString versionId;  // VERSION_ID
};

// Reads "/etc/os-release"; tests hand in another file.
OsRelease readOsRelease(const std::filesystem::path &file = "/etc/os-release");
