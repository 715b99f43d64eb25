#include "server/clipboard/drag_and_drop_mime_data.h"

#include <QFile>
#include <QImage>
#include <QLoggingCategory>
#include <QMimeDatabase>
#include <QUrl>

#include <algorithm>

Q_LOGGING_CATEGORY(lcClipboardDrag, "orvanta.clipboard.drag")

namespace {

const QString kDragUriListFormat = QStringLiteral("text/uri-list");

} // namespace

DragAndDropSelectionMimeData::DragAndDropSelectionMimeData(const ClipboardSelection &selection,
                                                           const std::filesystem::path &dragImageBase)
    : m_dragImageBase(QString::fromStdU16String(dragImageBase.u16string())) {
  const bool hasUriList = std::ranges::any_of(
      selection.offers, [](const ClipboardDataOffer &offer) { return offer.mimeType == kDragUriListFormat; });
  for (const ClipboardDataOffer &offer : selection.offers) {
    if (!hasUriList && !m_imageMimeType && offer.mimeType.startsWith(QLatin1String("image/"))) {
      m_formats.push_back(kDragUriListFormat);
      m_imageMimeType = offer.mimeType;
    }
    if (!m_formats.contains(offer.mimeType))
      m_formats.push_back(offer.mimeType);
    setData(offer.mimeType, offer.data);
  }
}

QStringList DragAndDropSelectionMimeData::formats() const { return m_formats; }

QVariant DragAndDropSelectionMimeData::retrieveData(const QString &mimeType, QMetaType type) const {
  if (m_imageMimeType && mimeType == kDragUriListFormat) {
    if (const std::optional<QString> file = dragImageFile())
      return QVariantList{QUrl::fromLocalFile(*file)};
  }
  return QMimeData::retrieveData(mimeType, type);
}

std::optional<QString> DragAndDropSelectionMimeData::dragImageFile() const {
  if (m_dragFilePath)
    return m_dragFilePath;
  const QByteArray bytes = QMimeData::retrieveData(*m_imageMimeType, QMetaType::fromType<QByteArray>()).toByteArray();
  const QString suffix = QMimeDatabase().mimeTypeForName(*m_imageMimeType).preferredSuffix();
  QString path;
  if (suffix.isEmpty()) {
    // A type the system names no file suffix for: hand over a PNG of it.
    path = m_dragImageBase + QStringLiteral(".png");
    const QImage image = QImage::fromData(bytes);
    if (image.isNull() || !image.save(path, "PNG")) {
      qCWarning(lcClipboardDrag) << "[DND] failed to save image data as PNG";
      return std::nullopt;
    }
  } else {
    path = m_dragImageBase + QLatin1Char('.') + suffix;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() ||
        !file.flush()) {
      qCWarning(lcClipboardDrag).noquote() << "[DND] failed to write drag image to" << path;
      return std::nullopt;
    }
  }
  m_dragFilePath = path;
  return path;
}
