#include "server/themes/theme_database.h"

#include "server/core/directories.h"
#include "server/core/file_io.h"
#include "server/core/state_file.h"
#include "server/themes/theme_logging.h"

#include <QCoreApplication>
#include <QFileSystemWatcher>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <chrono>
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

// Size and time of a regular file (links followed); none for anything else.
std::optional<ThemeDatabase::FileStamp> stampOf(const fs::path &path) {
  std::error_code error;
  if (!fs::is_regular_file(path, error))
    return std::nullopt;
  ThemeDatabase::FileStamp stamp;
  stamp.size = fs::file_size(path, error);
  if (error)
    return std::nullopt;
  stamp.modified = fs::last_write_time(path, error);
  if (error)
    return std::nullopt;
  return stamp;
}

// A file time ticks coarsely: a write in the same tick as the read, of the same size, would leave
// the stamp as it was. A file last written well before the read cannot be caught that way.
constexpr auto kSettledAfter = std::chrono::seconds(2);

ThemeDatabase::FileRead readThemeFile(fs::path path, std::optional<ThemeDatabase::FileStamp> stamp,
                                      std::uint64_t changeCount) {
  ThemeDatabase::FileRead read;
  read.settled = stamp && stamp->modified + kSettledAfter < fs::file_time_type::clock::now();
  read.result = std::make_shared<const Result<ThemeFile::ParseResult>>(ThemeFile::fromFile(path));
  read.path = std::move(path);
  read.stamp = stamp;
  read.changeCount = changeCount;
  return read;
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

ThemeDatabase::ThemeDatabase() : ThemeDatabase(themeDirectories(), core::stateDir() / "theme-notices.json") {}

ThemeDatabase::ThemeDatabase(std::vector<fs::path> directories, std::optional<fs::path> noticeFile)
    : m_directories(std::move(directories)), m_watcher(new QFileSystemWatcher), m_noticeFile(std::move(noticeFile)) {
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
  connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &ThemeDatabase::noteChange);
  connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &ThemeDatabase::noteChange);
  // The process-wide database is never destroyed, and the pool is waited for at exit.
  if (const QCoreApplication *application = QCoreApplication::instance())
    connect(application, &QCoreApplication::aboutToQuit, this, [abandoned = m_abandoned] { abandoned->store(true); });
}

void ThemeDatabase::noteChange() {
  ++m_changeCount;
  m_timer.start();
}

ThemeDatabase::~ThemeDatabase() {
  m_abandoned->store(true);
  m_watcher->deleteLater();
}

std::vector<fs::path> ThemeDatabase::themeDirectories() {
  std::vector<fs::path> result;
  for (fs::path &directory : core::dataDirs("themes")) {
    if (std::ranges::find(result, directory) == result.end())
      result.push_back(std::move(directory));
  }
  return result;
}

std::vector<fs::path> ThemeDatabase::listThemeFiles() const {
  std::vector<fs::path> files;
  std::size_t leftOut = 0;
  for (const fs::path &directory : m_directories) {
    for (fs::path &file : themeFilesIn(directory)) {
      if (files.size() < kMaxThemeFiles)
        files.push_back(std::move(file));
      else
        ++leftOut;
    }
  }
  if (leftOut > 0)
    qCWarning(lcThemes) << "Theme folders hold" << leftOut << "theme files beyond the" << kMaxThemeFiles
                        << "read; they are left out";
  return files;
}

void ThemeDatabase::scan() {
  std::unordered_map<fs::path::string_type, FileRead> reads;
  std::vector<const FileRead *> order;
  std::vector<std::pair<fs::path, FileStamp>> background;
  std::uintmax_t inlineBytes = 0;

  for (fs::path &file : listThemeFiles()) {
    const auto stamp = stampOf(file);
    const auto cached = m_reads.find(file.native());
    // A small file is cheaper to read again than to doubt; a large one written lately is taken as
    // read while no change was reported since (a change that is reported rescans anyway).
    const bool reusable = cached != m_reads.end() && stamp && cached->second.stamp == stamp &&
                          (cached->second.settled ||
                           (stamp->size > kInlineReadBytes && cached->second.changeCount == m_changeCount));
    FileRead read;
    if (reusable) {
      read = cached->second;
    } else if (!stamp || stamp->size > core::kMaxProfileFileSize ||
               (stamp->size <= kInlineReadBytes && inlineBytes + stamp->size <= kInlineReadBudget)) {
      // Refused or small: either way quick.
      if (stamp && stamp->size <= core::kMaxProfileFileSize)
        inlineBytes += stamp->size;
      read = readThemeFile(file, stamp, m_changeCount);
    } else {
      background.emplace_back(file, *stamp);
      if (cached == m_reads.end())
        continue;
      read = cached->second; // the earlier reading, until the new one is in
    }
    const auto [it, added] = reads.emplace(file.native(), std::move(read));
    if (added)
      order.push_back(&it->second);
  }

  applyReads(order);
  m_reads = std::move(reads);
  if (!background.empty())
    readInBackground(std::move(background));
}

void ThemeDatabase::readInBackground(std::vector<std::pair<fs::path, FileStamp>> files) {
  if (m_backgroundRead) // the scan that follows it reads these
    return;
  m_backgroundRead = true;
  QtConcurrent::run([files = std::move(files), changeCount = m_changeCount, abandoned = m_abandoned] {
    std::vector<FileRead> reads;
    reads.reserve(files.size());
    for (const auto &[path, stamp] : files) {
      if (abandoned->load()) // at exit: the pool would wait for every file otherwise
        break;
      reads.push_back(readThemeFile(path, stamp, changeCount));
    }
    return reads;
  }).then(this, [this](std::vector<FileRead> reads) {
    m_backgroundRead = false;
    for (FileRead &read : reads) {
      auto key = read.path.native();
      m_reads.insert_or_assign(std::move(key), std::move(read));
    }
    // Picks the new readings up, and reads in turn whatever changed meanwhile.
    scan();
  });
}

void ThemeDatabase::applyReads(const std::vector<const FileRead *> &reads) {
  std::vector<std::shared_ptr<ThemeFile>> themes;
  std::unordered_map<QString, std::shared_ptr<ThemeFile>> byId;

  const auto dark = std::make_shared<ThemeFile>(makeDarkTheme());
  const auto light = std::make_shared<ThemeFile>(makeLightTheme());
  for (const auto &builtin : {dark, light}) {
    themes.push_back(builtin);
    byId.emplace(builtin->id(), builtin);
  }

  QStringList seenFiles;
  std::unordered_map<QString, ParseFailure> failures;
  for (const FileRead *read : reads) {
    // A FIFO or a device has no edits to watch for (and a device may change all the time).
    if (read->stamp)
      seenFiles << pathText(read->path);
    const auto &parsed = *read->result;
    if (!parsed) {
      qCCritical(lcThemes) << "Failed to parse theme file at" << pathText(read->path) << parsed.error();
      // Otherwise the theme would just be missing from the list, with no word where one looks.
      tellParseFailure(*read, parsed.error());
      failures.try_emplace(pathText(read->path.stem()), ParseFailure{read->path, parsed.error()});
      continue;
    }
    forgetParseFailure(read->path);
    if (byId.contains(parsed->theme.id()))
      continue;
    // One line per file, however many keys it got wrong.
    if (!parsed->warnings.empty()) {
      const QString first = QString::fromStdString(parsed->warnings.front());
      if (parsed->warningCount > 1) {
        qCWarning(lcThemes) << "Warning for theme" << parsed->theme.id() << ":" << first << "(and"
                            << parsed->warningCount - 1 << "more)";
      } else {
        qCWarning(lcThemes) << "Warning for theme" << parsed->theme.id() << ":" << first;
      }
    }
    auto theme = std::make_shared<ThemeFile>(parsed->theme);
    byId.emplace(theme->id(), theme);
    themes.push_back(std::move(theme));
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

  std::erase_if(failures, [&](const auto &entry) { return byId.contains(entry.first); });
  m_themes = std::move(themes);
  m_parseFailures = std::move(failures);
  watchFiles(seenFiles);
}

void ThemeDatabase::watchFiles(const QStringList &files) {
  if (const QStringList watched = m_watcher->files(); !watched.isEmpty())
    m_watcher->removePaths(watched);
  if (!files.isEmpty())
    m_watcher->addPaths(files);
}

namespace {

// Where the person was told of a theme file that does not parse, kept across starts in the state
// folder: by path, the version of the file (its size and time) that was told.
constexpr std::size_t kMaxNoticeFileBytes = 256 * 1024;

QString stampText(const ThemeDatabase::FileStamp &stamp) {
  return QStringLiteral("%1:%2").arg(stamp.size).arg(qint64(stamp.modified.time_since_epoch().count()));
}

// The parse error as the toast's detail: where (line and column) and what, without the words the
// title says already ("Parsing error: … Error while parsing table header: expected ']'").
QString noticeDetail(QString error) {
  error.remove(QRegularExpression(QStringLiteral("^Parsing error: ")));
  error.replace(QRegularExpression(QStringLiteral(": Error while parsing ")), QStringLiteral(": "));
  return error;
}

} // namespace

void ThemeDatabase::tellParseFailure(const FileRead &read, const QString &error) {
  const QString path = pathText(read.path);
  const QString version = read.stamp ? stampText(*read.stamp) : QString();
  // What earlier starts told, read once; a file that does not read tells nothing of them.
  if (!m_toldRead) {
    m_toldRead = true;
    QJsonObject stored;
    if (m_noticeFile)
      if (const auto text = core::readRegularFile(*m_noticeFile, kMaxNoticeFileBytes))
        stored = QJsonDocument::fromJson(QByteArray::fromStdString(*text)).object();
    for (auto entry = stored.begin(); entry != stored.end(); ++entry)
      m_toldVersions.insert_or_assign(entry.key(), entry.value().toString());
  }
  // Once per version of the file: a new fault, or the same one saved again, is told anew; the
  // same file at the next start is not.
  const auto told = m_toldVersions.find(path);
  if (told != m_toldVersions.end() && told->second == version && !version.isEmpty())
    return;
  if (told != m_toldVersions.end())
    core::forgetFileNotice(read.path);
  m_toldVersions.insert_or_assign(path, version);
  saveToldVersions();
  const QString name = pathText(read.path.filename());
  core::tellFileNotice(read.path, tr("Failed to load theme %1").arg(name), noticeDetail(error), &lcThemes(),
                       "ThemeDatabase");
}

void ThemeDatabase::forgetParseFailure(const std::filesystem::path &file) {
  core::forgetFileNotice(file);
  if (m_toldVersions.erase(pathText(file)) > 0)
    saveToldVersions();
}

void ThemeDatabase::saveToldVersions() const {
  if (!m_noticeFile)
    return;
  QJsonObject told;
  // A file gone since is no longer of interest.
  for (const auto &[file, version] : m_toldVersions)
    if (std::error_code error; fs::exists(fs::path(file.toStdU16String()), error))
      told.insert(file, version);
  const QByteArray text = QJsonDocument(told).toJson(QJsonDocument::Compact);
  // Not kept nor tried again when it fails: losing which notices were told only tells a theme that
  // does not parse once more at the next start, and the next notice writes the file anew.
  std::error_code error;
  fs::create_directories(m_noticeFile->parent_path(), error);
  if (const auto written = core::replaceFile(*m_noticeFile, std::string_view(text.constData(), std::size_t(text.size())));
      !written)
    qCWarning(lcThemes).noquote() << "ThemeDatabase: the notices told could not be kept:"
                                  << QString::fromStdString(core::describeFailure(written.error()));
}

std::optional<ThemeDatabase::ParseFailure> ThemeDatabase::parseFailure(const QString &id) const {
  const auto it = m_parseFailures.find(id);
  return it == m_parseFailures.end() ? std::nullopt : std::optional(it->second);
}

std::shared_ptr<ThemeFile> ThemeDatabase::find(const QString &id) const {
  const auto it = std::ranges::find_if(m_themes, [&](const auto &theme) { return theme->id() == id; });
  return it == m_themes.end() ? nullptr : *it;
}
