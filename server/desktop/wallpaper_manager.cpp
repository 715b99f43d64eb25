/*
 * Picks a wallpaper backend on first need and passes requests for existing image paths on to it;
 * separately, it reads three keys from an os-release file. isSupported() and setWallpaper() both
 * go through backend(), which settles the choice once for the manager's lifetime.
 */
#include "server/desktop/wallpaper_manager.h"

#include "common/file_read.h"

#include <QFuture>

#include <system_error>
#include <utility>

namespace {

constexpr std::uintmax_t kMaxOsReleaseSize = 64 * 1024;

QFuture<WallpaperResult> failed(QString error) {
  return QtFuture::makeReadyValueFuture(WallpaperResult(std::unexpected(std::move(error))));
}

QString unquoted(const QString &value) {
  // "13" in quotes has size 4 and gives mid(1, 2), so 13. The size test comes first because an
  // empty value has no front(), and a lone quote would match itself and vanish.
  if (value.size() > 1 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
    return value.mid(1, value.size() - 2);
  return value;
}

} // namespace

WallpaperManager::WallpaperManager(Candidates candidates) : m_candidates(std::move(candidates)) {}

WallpaperManager::~WallpaperManager() = default;

AbstractWallpaperBackend *WallpaperManager::backend() {
  if (m_resolved)
    return m_backend.get();
  // Set before the search, so finding nothing is remembered too and the candidates are not built
  // again.
  m_resolved = true;
  if (!m_candidates)
    return nullptr;
  // The first available one stays; the others go with the list.
  for (std::unique_ptr<AbstractWallpaperBackend> &candidate : m_candidates()) {
    if (candidate && candidate->isAvailable()) {
      m_backend = std::move(candidate);
      break;
    }
  }
  // Frees whatever the factory captured; m_resolved keeps later calls from getting here.
  m_candidates = {};
  return m_backend.get();
}

bool WallpaperManager::isSupported() { return backend() != nullptr; }

QFuture<WallpaperResult> WallpaperManager::setWallpaper(const WallpaperRequest &request) {
  AbstractWallpaperBackend *chosen = backend();
  if (!chosen)
    return failed(tr("Setting the wallpaper is not supported in the current environment"));
  std::error_code error;
  // Going through u8string makes the bytes count as UTF-8, not as text in the Windows code page.
  const std::filesystem::path path(std::u8string(request.path.begin(), request.path.end()));
  // The overload with an error code reports a failed lookup without throwing.
  if (!std::filesystem::is_regular_file(path, error) || error)
    return failed(tr("No such file: %1").arg(QString::fromStdString(request.path)));
  return chosen->setWallpaper(request);
}

OsRelease readOsRelease(const std::filesystem::path &file) {
  OsRelease release;
  // Read without blocking, so a FIFO in its place is an absent file rather than a hang.
  const auto content = core::readRegularFile(file, kMaxOsReleaseSize);
  if (!content)
    return release;
  release.found = true;
  const QString text = QString::fromStdString(*content);
  for (const QString &line : text.split(u'\n')) {
    const QStringList parts = line.split(u'=');
    if (parts.size() != 2)
      continue;
    const QString value = unquoted(parts[1]);
    if (parts[0] == u"PRETTY_NAME")
      release.prettyName = value;
    else if (parts[0] == u"ID")
      release.id = value;
    else if (parts[0] == u"VERSION_ID")
      release.versionId = value;
  }
  return release;
}
