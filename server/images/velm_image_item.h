// VelmImageItem (QML "VelmImage"): shows one image reference. It asks the image stream for the
// image at the pixel size at which it will be drawn (at least twice the logical size for icons up
// to 128 units, so they stay sharp when scaled), keeps the latest frame as a texture with mipmaps,
// reloads when the theme changes and the image depends on it, and lays the texture out by its
// fill mode. An item without a size loads nothing until it gets one.
//
// GUI thread, except updatePaintNode, which runs on the render thread while the GUI thread waits.
#pragma once

#include "server/images/image_url.h"

#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QSize>
#include <QVariant>

class ImageStream;
class QSGTexture;

class VelmImageItem : public QQuickItem {
  Q_OBJECT
  Q_PROPERTY(QVariant source READ source WRITE setSource NOTIFY sourceChanged)
  Q_PROPERTY(QSize sourceSize READ sourceSize WRITE setSourceSize NOTIFY sourceSizeChanged)
  Q_PROPERTY(FillMode fillMode READ fillMode WRITE setFillMode NOTIFY fillModeChanged)
  Q_PROPERTY(bool cache READ cache WRITE setCache NOTIFY cacheChanged)
  Q_PROPERTY(bool safetyMargins READ safetyMargins WRITE setSafetyMargins NOTIFY safetyMarginsChanged)
  Q_PROPERTY(bool fallbackEnabled READ fallbackEnabled WRITE setFallbackEnabled NOTIFY fallbackEnabledChanged)
  Q_PROPERTY(Status status READ status NOTIFY statusChanged)

public:
  enum FillMode { Stretch = 0, PreserveAspectFit = 1, PreserveAspectCrop = 2 };
  Q_ENUM(FillMode)
  enum Status { Null = 0, Ready = 1, Loading = 2, Error = 3 };
  Q_ENUM(Status)

  explicit VelmImageItem(QQuickItem *parent = nullptr);
  ~VelmImageItem() override;

  QVariant source() const { return m_source; }
  void setSource(const QVariant &source);
  QSize sourceSize() const { return m_sourceSize; }
  void setSourceSize(const QSize &size);
  FillMode fillMode() const { return FillMode(m_fillMode); }
  void setFillMode(FillMode mode);
  bool cache() const { return m_cache; }
  void setCache(bool cache);
  bool safetyMargins() const { return m_safetyMargins; }
  void setSafetyMargins(bool margins);
  bool fallbackEnabled() const { return m_fallback; }
  void setFallbackEnabled(bool enabled);
  Status status() const { return Status(m_status); }

  const ImageURL &imageReference() const { return m_url; }
  // The frame shown, with its device pixel ratio; null while nothing is shown.
  const QImage &image() const { return m_image; }

  // The pixel ratio a frame of `frameSize` gets when it was requested for a logical size of
  // width × height at `scale`: its own ratio to the logical size, capped at the scale, never
  // below 1.
  static double framePixelRatio(QSize frameSize, int width, int height, double scale);
  // The target and source rectangles of a texture with `pixelSize` at `ratio` in an item of
  // `itemSize` under `mode`. The source rectangle is in texture pixels.
  static std::pair<QRectF, QRectF> layout(QSizeF itemSize, QSize pixelSize, double ratio, int mode);

signals:
  void sourceChanged();
  void sourceSizeChanged();
  void fillModeChanged();
  void cacheChanged();
  void safetyMarginsChanged();
  void fallbackEnabledChanged();
  void statusChanged();

protected:
  void itemChange(ItemChange change, const ItemChangeData &data) override;
  void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
  QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;

private:
  void reload();
  void takeFrame(const QImage &frame, double scale, int width, int height);
  void setStatus(Status status);
  void clearImage();
  void makePendingTexture(QQuickWindow *window);

  QVariant m_source;
  ImageURL m_url;
  QSize m_sourceSize{-1, -1};
  int m_fillMode = PreserveAspectFit;
  bool m_cache = true;
  bool m_safetyMargins = false;
  bool m_fallback = true;
  int m_status = Null;
  ImageStream *m_stream = nullptr;
  QImage m_image;
  qint64 m_imageKey = 0;
  QSGTexture *m_pendingTexture = nullptr;
  bool m_textureDirty = false;
  bool m_reloadPending = false;
  int m_streamEvents = 0; // frames and failures of any stream, to see what start() delivered
};
