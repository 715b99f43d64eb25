// The PNG converter of the Windows clipboard: "image/png" content is offered to other programs
// both as the registered format "PNG", unchanged, and as a device-independent bitmap (CF_DIB) for
// programs that only take bitmaps; "PNG" that another program offers reads as "image/png".
//
// On Windows it is one of Qt's clipboard converters and registers itself with Qt's Windows
// platform layer while it exists; elsewhere it is the same conversions in a class of its own.
// Called on the GUI thread, when Qt renders or reads clipboard data.
#pragma once

#include "win32/data_object.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

#ifdef _WIN32
#include <QtGui/qwindowsmimeconverter.h>
#endif

class QMimeData;

class WindowsImageMime
#ifdef _WIN32
    : public QWindowsMimeConverter
#endif
{
public:
  static inline const QString kPngMimeType = QStringLiteral("image/png");
  // The bitmap file header that a packed DIB does without.
  static constexpr int kBitmapFileHeaderBytes = 14;

  WindowsImageMime();

#ifdef _WIN32
#define ORVANTA_MIME_OVERRIDE override
#else
#define ORVANTA_MIME_OVERRIDE
#endif
  bool canConvertFromMime(const FORMATETC &format, const QMimeData *mimeData) const ORVANTA_MIME_OVERRIDE;
  bool convertFromMime(const FORMATETC &format, const QMimeData *mimeData, STGMEDIUM *medium) const ORVANTA_MIME_OVERRIDE;
  QList<FORMATETC> formatsForMime(const QString &mimeType, const QMimeData *mimeData) const ORVANTA_MIME_OVERRIDE;
  bool canConvertToMime(const QString &mimeType, IDataObject *dataObject) const ORVANTA_MIME_OVERRIDE;
  QVariant convertToMime(const QString &mimeType, IDataObject *dataObject, QMetaType preferredType) const ORVANTA_MIME_OVERRIDE;
  QString mimeForFormat(const FORMATETC &format) const ORVANTA_MIME_OVERRIDE;
#undef ORVANTA_MIME_OVERRIDE

  CLIPFORMAT pngFormat() const { return m_pngFormat; }

private:
  FORMATETC description(CLIPFORMAT format) const;

  CLIPFORMAT m_pngFormat = 0;
};
