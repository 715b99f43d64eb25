#include "server/views/file_detail.h"

#include "server/core/text_utils.h"
#include "server/images/image_url.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QMimeType>

FileDetail describeFile(const std::filesystem::path &path, const QMimeDatabase &mimeDatabase) {
  FileDetail detail;
  const QString file = core::pathText(path);
  const QFileInfo info(file);
  // A FIFO or a device would block, or never end, when its content is sniffed or read: anything
  // but a regular file (or a folder) is typed by its name alone.
  const bool readable = info.isFile() || info.isDir();
  const QMimeType mime = mimeDatabase.mimeTypeForFile(
      file, readable || !info.exists() ? QMimeDatabase::MatchDefault : QMimeDatabase::MatchExtension);
  detail.mimeType = mime.name();
  if (detail.mimeType.startsWith(QLatin1String("image/"))) {
    detail.imageSource = ImageURL::local(path).toString();
  } else if (core::isTextMime(mime)) {
    QFile text(file);
    if (info.isFile() && info.size() <= kFileDetailTextFileLimit && text.open(QIODevice::ReadOnly))
      detail.textContent = QString::fromUtf8(text.read(kFileDetailTextBytes));
  } else {
    detail.imageSource = ImageURL::fileIcon(path).toString();
  }
  return detail;
}
