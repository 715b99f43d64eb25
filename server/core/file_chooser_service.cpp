#include "server/core/file_chooser_service.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <utility>

FileChooserService::FileChooserService() = default;

FileChooserService::~FileChooserService() = default;

bool FileChooserService::openDialog(bool canChooseFiles, bool canChooseDirectories, bool multiple) {
  // The kind of dialog is QML's choice; the arguments only describe it.
  Q_UNUSED(canChooseFiles)
  Q_UNUSED(canChooseDirectories)
  Q_UNUSED(multiple)
  if (m_fallbackActive)
    return true;
  start();
  return false;
}

void FileChooserService::notifyFallbackDone() {
  m_fallbackActive = false;
  emit activeChanged();
  emit dialogClosed(true);
}

void FileChooserService::acceptFallbackSave(const QUrl &file) {
  if (!m_pendingSave)
    return;
  finish(QStringList{toLocalPath(file)});
}

void FileChooserService::rejectFallbackSave() {
  if (m_pendingSave)
    finish(std::nullopt);
}

QString FileChooserService::toLocalPath(const QUrl &url) const {
  QString path = url.toLocalFile();
  if (path.size() > 1 && path.endsWith(u'/') && !path.endsWith(u":/"))
    path.chop(1);
  return QDir::toNativeSeparators(path);
}

namespace {

QString typedPath(const QString &typed) {
  QString path = typed.trimmed();
  if (path == u"~" || path.startsWith(u"~/") || path.startsWith(u"~\\"))
    path = QDir::homePath() + path.mid(1);
  return QDir::fromNativeSeparators(path);
}

} // namespace

QUrl FileChooserService::folderUrl(const QString &typed) const {
  const QString path = typedPath(typed);
  return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(QDir::cleanPath(path));
}

bool FileChooserService::isFolder(const QString &typed) const {
  const QString path = typedPath(typed);
  return !path.isEmpty() && QDir::isAbsolutePath(path) && QFileInfo(path).isDir();
}

QString FileChooserService::parentFolder(const QString &typed) const {
  const QString path = QDir::cleanPath(typedPath(typed));
  if (path.isEmpty() || !QDir::isAbsolutePath(path) || QDir(path).isRoot())
    return {};
  return QDir::toNativeSeparators(QFileInfo(path).path());
}

void FileChooserService::saveFile(const SaveFileRequest &request, SaveCompletion completion) {
  if (!completion)
    completion = [](std::optional<std::filesystem::path>) {};
  if (m_fallbackActive) {
    completion(std::nullopt);
    return;
  }
  m_pendingSave = std::move(completion);
  start();

  QString directory;
  if (request.directory) {
    const std::u8string text = request.directory->u8string();
    directory = QString::fromUtf8(reinterpret_cast<const char *>(text.data()), qsizetype(text.size()));
  } else {
    directory = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  }
  const QString suggested = QDir(directory).filePath(QString::fromStdString(request.fileName));
  emit fallbackSaveRequested(QUrl::fromLocalFile(suggested));
}

void FileChooserService::cancel() {
  if (m_fallbackActive || m_pendingSave)
    finish(std::nullopt);
}

void FileChooserService::start() {
  m_fallbackActive = true;
  emit activeChanged();
  emit dialogOpened();
}

void FileChooserService::finish(std::optional<QStringList> paths) {
  m_fallbackActive = false;
  SaveCompletion pendingSave = std::exchange(m_pendingSave, nullptr);
  bool resumeCaller = true;
  if (pendingSave) {
    // A path that is no local file (an empty text) counts as no choice rather than an empty path.
    if (paths && !paths->isEmpty() && !paths->first().isEmpty()) {
      resumeCaller = false;
      const QByteArray utf8 = paths->first().toUtf8();
      pendingSave(std::filesystem::path(std::u8string(utf8.begin(), utf8.end())));
    } else {
      pendingSave(std::nullopt);
    }
  } else if (paths) {
    emit filesSelected(*paths);
  }
  emit activeChanged();
  emit dialogClosed(resumeCaller);
}
