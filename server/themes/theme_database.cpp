#include "server/themes/theme_database.h"

#include "server/core/directories.h"
#include "server/themes/theme_logging.h"

#include <QFileSystemWatcher>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace fs = std::filesystem;

namespace {

QString pathText(const fs::path &path) {
  const std::u8string text = path.u8string();
  return QString::fromUtf8(reinterpret_cast<const char *>(text.data()), static_cast<qsizetype>(text.size()));
}

// The theme files of one folder, by file name; nothing for a folder that cannot be read.
std::vector<fs::path> themeFilesIn(const fs::path &directory) {
  std::vector<fs::path> files;
  std::error_code error;
  fs::directory_iterator it(directory, error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    std::error_code typeError;
    if (it->is_directory(typeError))
      continue;
    if (it->path().extension() == ".toml")
      files.push_back(it->path());
  }
  std::ranges::sort(files);
  return files;
}

// Whether following the parents of `theme` comes back to it (a loop further up that does not
// pass through `theme` is its members' own).
bool inheritsFromItself(const ThemeFile *theme) {
  std::unordered_set<const ThemeFile *> seen{theme};
  for (const ThemeFile *parent = theme->parent().get(); parent; parent = parent->parent().get()) {
    if (!seen.insert(parent).second)
      return parent == theme;
  }
  return false;
}

} // namespace

ThemeDatabase::ThemeDatabase() : ThemeDatabase(themeDirectories()) {}

ThemeDatabase::ThemeDatabase(std::vector<fs::path> directories)
    : m_directories(std::move(directories)), m_watcher(new QFileSystemWatcher) {
  // The user's folder is made before watching starts, so that its first theme is noticed too.
  if (!m_directories.empty()) {
    std::error_code error;
    if (!fs::is_directory(m_directories.front(), error))
      fs::create_directories(m_directories.front(), error);
  }

  if (const QStringList watched = m_watcher->directories(); !watched.isEmpty())
    m_watcher->removePaths(watched);
  for (const fs::path &directory : m_directories) {
    std::error_code error;
    if (fs::is_directory(directory, error))
      m_watcher->addPath(pathText(directory));
  }

  m_timer.setSingleShot(true);
  m_timer.setInterval(50);
  connect(&m_timer, &QTimer::timeout, this, &ThemeDatabase::scan);
  connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { m_timer.start(); });
  connect(m_watcher, &QFileSystemWatcher::fileChanged, this, [this] { m_timer.start(); });
}

ThemeDatabase::~ThemeDatabase() { m_watcher->deleteLater(); }

std::vector<fs::path> ThemeDatabase::themeDirectories() {
  std::vector<fs::path> result;
  for (fs::path &directory : core::dataDirs("themes")) {
    if (std::ranges::find(result, directory) == result.end())
      result.push_back(std::move(directory));
  }
  return result;
}

void ThemeDatabase::scan() {
  std::vector<std::shared_ptr<ThemeFile>> themes;
  std::unordered_map<QString, std::shared_ptr<ThemeFile>> byId;

  const auto dark = std::make_shared<ThemeFile>(makeDarkTheme());
  const auto light = std::make_shared<ThemeFile>(makeLightTheme());
  for (const auto &builtin : {dark, light}) {
    themes.push_back(builtin);
    byId.emplace(builtin->id(), builtin);
  }

  QStringList seenFiles;
  for (const fs::path &directory : m_directories) {
    for (const fs::path &file : themeFilesIn(directory)) {
      // A FIFO or a device has no edits to watch for (and a device may change all the time).
      if (std::error_code typeError; fs::is_regular_file(file, typeError))
        seenFiles << pathText(file);
      auto parsed = ThemeFile::fromFile(file);
      if (!parsed) {
        qCCritical(lcThemes) << "Failed to parse theme file at" << pathText(file) << parsed.error();
        continue;
      }
      if (byId.contains(parsed->theme.id()))
        continue;
      for (const std::string &warning : parsed->warnings)
        qCWarning(lcThemes) << "Warning for theme" << parsed->theme.id() << ":" << QString::fromStdString(warning);
      auto theme = std::make_shared<ThemeFile>(std::move(parsed->theme));
      byId.emplace(theme->id(), theme);
      themes.push_back(std::move(theme));
    }
  }

  const auto isBuiltin = [](const ThemeFile &theme) {
    return theme.id() == kDarkThemeId || theme.id() == kLightThemeId;
  };
  const auto builtinFor = [&](const ThemeFile &theme) { return theme.isDark() ? dark : light; };

  for (const auto &theme : themes) {
    if (isBuiltin(*theme))
      continue;
    if (const auto it = byId.find(theme->inherits()); it != byId.end()) {
      theme->setParent(it->second);
    } else {
      qCWarning(lcThemes) << "failed to find inherited theme" << theme->inherits() << "falling back to default";
      theme->setParent(builtinFor(*theme));
    }
  }
  // Themes whose parents lead back to themselves would have no base colours (and would keep one
  // another alive for ever): such a theme inherits from its built-in theme instead.
  for (const auto &theme : themes) {
    if (!isBuiltin(*theme) && inheritsFromItself(theme.get())) {
      qCWarning(lcThemes) << "Theme" << theme->id() << "inherits from itself through" << theme->inherits()
                          << "falling back to default";
      theme->setParent(builtinFor(*theme));
    }
  }
  for (const auto &theme : themes) {
    if (!isBuiltin(*theme))
      emit themeChanged(*theme);
  }

  m_themes = std::move(themes);
  watchFiles(seenFiles);
}

void ThemeDatabase::watchFiles(const QStringList &files) {
  if (const QStringList watched = m_watcher->files(); !watched.isEmpty())
    m_watcher->removePaths(watched);
  if (!files.isEmpty())
    m_watcher->addPaths(files);
}

std::shared_ptr<ThemeFile> ThemeDatabase::find(const QString &id) const {
  const auto it = std::ranges::find_if(m_themes, [&](const auto &theme) { return theme->id() == id; });
  return it == m_themes.end() ? nullptr : *it;
}
