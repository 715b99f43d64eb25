#include "server/platform/windows/windows_image_mime.h"

#include "server/platform/windows/wide_text.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QMimeData>

#include <cstring>

WindowsImageMime::WindowsImageMime() : m_pngFormat(CLIPFORMAT(RegisterClipboardFormatW(win::toWide(u"PNG").c_str()))) {}

FORMATETC WindowsImageMime::description(CLIPFORMAT format) const {
  return FORMATETC{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
}

bool WindowsImageMime::canConvertFromMime(const FORMATETC &format, const QMimeData *mimeData) const {
  return (format.cfFormat == m_pngFormat || format.cfFormat == CF_DIB) && (format.tymed & TYMED_HGLOBAL) &&
         mimeData && mimeData->hasFormat(kPngMimeType);
}

bool WindowsImageMime::convertFromMime(const FORMATETC &format, const QMimeData *mimeData, STGMEDIUM *medium) const {
  if (!medium || !canConvertFromMime(format, mimeData))
    return false;
  QByteArray bytes = mimeData->data(kPngMimeType);
  if (format.cfFormat == CF_DIB) {
    const QImage image = QImage::fromData(bytes, "PNG");
    bytes.clear();
    if (!image.isNull()) {
      QBuffer buffer;
      buffer.open(QIODevice::WriteOnly);
      QImageWriter writer(&buffer, "BMP");
      if (writer.write(image) && buffer.data().size() > kBitmapFileHeaderBytes)
        bytes = buffer.data().mid(kBitmapFileHeaderBytes);
    }
  }
  if (bytes.isEmpty())
    return false;
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, SIZE_T(bytes.size()));
  if (!memory)
    return false;
  void *target = GlobalLock(memory);
  if (!target) {
    GlobalFree(memory);
    return false;
  }
  std::memcpy(target, bytes.constData(), std::size_t(bytes.size()));
  GlobalUnlock(memory);
  medium->tymed = TYMED_HGLOBAL;
  medium->hGlobal = memory;
  medium->pUnkForRelease = nullptr;
  return true;
}

QList<FORMATETC> WindowsImageMime::formatsForMime(const QString &mimeType, const QMimeData *) const {
  if (mimeType != kPngMimeType)
    return {};
  return {description(m_pngFormat), description(CF_DIB)};
}

bool WindowsImageMime::canConvertToMime(const QString &mimeType, IDataObject *dataObject) const {
  if (mimeType != kPngMimeType || !dataObject)
    return false;
  FORMATETC format = description(m_pngFormat);
  return dataObject->QueryGetData(&format) == S_OK;
}

QVariant WindowsImageMime::convertToMime(const QString &mimeType, IDataObject *dataObject, QMetaType) const {
  if (!canConvertToMime(mimeType, dataObject))
    return {};
  FORMATETC format = description(m_pngFormat);
  STGMEDIUM medium{};
  QByteArray bytes;
  if (dataObject->GetData(&format, &medium) == S_OK) {
    if (medium.tymed == TYMED_HGLOBAL) {
      if (const void *source = GlobalLock(medium.hGlobal)) {
        bytes = QByteArray(static_cast<const char *>(source), qsizetype(GlobalSize(medium.hGlobal)));
        GlobalUnlock(medium.hGlobal);
      }
    }
    ReleaseStgMedium(&medium);
  }
  return bytes;
}

QString WindowsImageMime::mimeForFormat(const FORMATETC &format) const {
  return format.cfFormat == m_pngFormat ? kPngMimeType : QString();
}
