// Inline images of a document's rich text: math under "orvanta-math:/" and ordinary images by
// URL. DocumentTextImages sizes every image object of one text document: math through the math
// renderer (kept alive while the document shows it), other images from their format's width,
// height and maximum width and, once known, their natural size. DocumentImageCache, one per QML
// engine, shares loaded images and natural sizes among all documents of that engine, so text that
// is only measured (off-screen delegates, table cells) takes the sizes a visible block learned
// without loading anything itself; `sizesChanged` tells the measurers to measure again.
//
// GUI thread only.
#pragma once

#include "server/markdown/markdown_math.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QSize>
#include <QTextObjectInterface>
#include <QUrl>

#include <memory>
#include <optional>

class QTextDocument;

class DocumentImageCache : public QObject {
  Q_OBJECT

public:
  explicit DocumentImageCache(QObject *parent = nullptr);

  // The engine's cache: its first direct child of this type, else a new child. Null for null.
  static DocumentImageCache *forEngine(QObject *engine);

  std::optional<QImage> cachedImage(const QUrl &url);
  std::optional<QSize> cachedSize(const QUrl &url);
  // Records a loaded image and its natural size; a null image is ignored.
  void store(const QUrl &url, const QImage &image);

signals:
  // New or changed natural sizes since the last emission; at most one per event-loop turn.
  void sizesChanged();

private:
  QCache<QUrl, QImage> m_images;
  QCache<QUrl, QSize> m_sizes;
  bool m_notificationPending = false;
};

class DocumentTextImages : public QObject, public QTextObjectInterface {
  Q_OBJECT
  Q_INTERFACES(QTextObjectInterface)
  Q_PROPERTY(QQuickTextDocument *document READ document WRITE setDocument NOTIFY documentChanged)
  Q_PROPERTY(bool measuring READ measuring WRITE setMeasuring NOTIFY measuringChanged)
  Q_PROPERTY(qreal devicePixelRatio READ devicePixelRatio WRITE setDevicePixelRatio NOTIFY devicePixelRatioChanged)

public:
  explicit DocumentTextImages(QObject *parent = nullptr);
  ~DocumentTextImages() override;

  // A measuring handler for a plain document, owned by it, taking sizes only from `cache`.
  static DocumentTextImages *installMeasuringImages(QTextDocument *document, DocumentImageCache *cache);

  QQuickTextDocument *document() const { return m_document; }
  void setDocument(QQuickTextDocument *document);
  bool measuring() const { return m_measuring; }
  void setMeasuring(bool measuring);
  qreal devicePixelRatio() const { return m_devicePixelRatio; }
  void setDevicePixelRatio(qreal ratio);

  QSizeF intrinsicSize(QTextDocument *doc, int posInDocument, const QTextFormat &format) override;
  // Paints nothing: the text item draws the image resource registered by intrinsicSize.
  void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int posInDocument,
                  const QTextFormat &format) override;

signals:
  void documentChanged();
  void measuringChanged();
  void devicePixelRatioChanged();

private:
  void attach(QTextDocument *document);
  void markAllDirty();

  QPointer<QQuickTextDocument> m_document;
  QPointer<QTextDocument> m_attached;
  QPointer<DocumentImageCache> m_cache;
  // Keeps each formula the document shows alive while it shows it.
  QHash<QUrl, std::shared_ptr<const math::Resource>> m_mathHandles;
  QMetaObject::Connection m_textDocumentConnection;
  bool m_measuring = false;
  qreal m_devicePixelRatio = 1.0;
};
