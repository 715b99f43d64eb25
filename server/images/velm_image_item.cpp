#include "server/images/velm_image_item.h"

#include "server/images/image_stream.h"
#include "server/images/image_url_qml.h"
#include "server/themes/theme_service.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGSimpleTextureNode>
#include <QSGTexture>

#include <algorithm>
#include <cmath>

namespace {

bool fuzzyEqualRatio(double a, double b) { return std::abs(a - b) * 1e12 <= std::min(std::abs(a), std::abs(b)); }

ImageURL parseSource(const QVariant &source) {
  if (source.typeId() == QMetaType::QString) {
    const QString text = source.toString();
    return text.isEmpty() ? ImageURL() : ImageURL::fromUrlString(text);
  }
  if (source.metaType() == QMetaType::fromType<ImageUrl>())
    return source.value<ImageUrl>().url();
  QVariant copy = source;
  if (copy.isValid() && copy.canConvert<ImageUrl>() && copy.convert(QMetaType::fromType<ImageUrl>()))
    return copy.value<ImageUrl>().url();
  return {};
}

} // namespace

VelmImageItem::VelmImageItem(QQuickItem *parent) : QQuickItem(parent) {
  setFlag(ItemHasContents);
  if (ThemeService *themes = ThemeService::installed())
    connect(themes, &ThemeService::themeChanged, this, [this] {
      // The stream may show a fallback drawn in the theme's colours for a reference that is not.
      if (ImageUrl(m_url).isThemeSensitive() || (m_stream && m_stream->followsTheme()))
        reload();
    });
}

VelmImageItem::~VelmImageItem() {
  delete m_stream;
  delete m_pendingTexture;
}

void VelmImageItem::setSource(const QVariant &source) {
  if (m_source == source)
    return;
  m_source = source;
  emit sourceChanged();
  m_url = parseSource(source);
  reload();
}

void VelmImageItem::setSourceSize(const QSize &size) {
  if (m_sourceSize == size)
    return;
  m_sourceSize = size;
  emit sourceSizeChanged();
  reload();
}

void VelmImageItem::setFillMode(FillMode mode) {
  if (m_fillMode == mode)
    return;
  m_fillMode = mode;
  emit fillModeChanged();
  update();
}

void VelmImageItem::setCache(bool cache) {
  if (m_cache == cache)
    return;
  m_cache = cache;
  emit cacheChanged();
}

void VelmImageItem::setSafetyMargins(bool margins) {
  if (m_safetyMargins == margins)
    return;
  m_safetyMargins = margins;
  emit safetyMarginsChanged();
  reload();
}

void VelmImageItem::setFallbackEnabled(bool enabled) {
  if (m_fallback == enabled)
    return;
  m_fallback = enabled;
  emit fallbackEnabledChanged();
  reload();
}

void VelmImageItem::setStatus(Status status) {
  if (m_status == status)
    return;
  m_status = status;
  emit statusChanged();
}

void VelmImageItem::clearImage() {
  delete m_pendingTexture;
  m_pendingTexture = nullptr;
  m_image = QImage();
  m_imageKey = 0;
  m_textureDirty = true;
}

void VelmImageItem::makePendingTexture(QQuickWindow *window) {
  m_pendingTexture = window->createTextureFromImage(m_image, QQuickWindow::TextureHasMipmaps);
}

void VelmImageItem::reload() {
  m_reloadPending = false;
  if (m_stream) {
    // Cut first: a stream's late signals must not reach the item.
    m_stream->disconnect(this);
    m_stream->deleteLater();
    m_stream = nullptr;
  }
  if (!m_url.isValid()) {
    clearImage();
    setImplicitSize(0, 0);
    setStatus(Null);
    update();
    return;
  }
  const int width = m_sourceSize.width() > 0 ? m_sourceSize.width() : int(std::ceil(this->width()));
  const int height = m_sourceSize.height() > 0 ? m_sourceSize.height() : int(std::ceil(this->height()));
  if (width <= 0 || height <= 0) {
    m_reloadPending = true;
    return;
  }
  const double ratio = window() ? window()->effectiveDevicePixelRatio() : qApp->devicePixelRatio();
  const double scale = std::max(width, height) <= 128 ? std::max(2.0, ratio) : ratio;
  const QSize pixels(int(std::ceil(width * scale)), int(std::ceil(height * scale)));

  m_stream = new ImageStream(
      m_url, pixels, {.safetyMargins = m_safetyMargins, .cache = m_cache, .fallbackEnabled = m_fallback}, this);
  connect(m_stream, &ImageStream::frameReady, this, [this, scale, width, height](const QImage &frame) {
    ++m_streamEvents;
    takeFrame(frame, scale, width, height);
  });
  connect(m_stream, &ImageStream::failed, this, [this] {
    ++m_streamEvents;
    setStatus(Error);
  });
  const int eventsBefore = m_streamEvents;
  // A cached frame has been taken within start(); so has a failure of a kind without a loader,
  // which must not be overwritten by Loading.
  if (m_stream->start() || m_streamEvents != eventsBefore)
    return;
  clearImage();
  setStatus(Loading);
  update();
}

double VelmImageItem::framePixelRatio(QSize frameSize, int width, int height, double scale) {
  const double r = std::max(double(frameSize.height()) / height, double(frameSize.width()) / width);
  if (r > scale)
    return scale;
  if (r < 1)
    return 1;
  return r;
}

void VelmImageItem::takeFrame(const QImage &frame, double scale, int width, int height) {
  const double ratio = framePixelRatio(frame.size(), width, height, scale);
  if (frame.cacheKey() == m_imageKey && !m_image.isNull() && fuzzyEqualRatio(m_image.devicePixelRatio(), ratio)) {
    setStatus(Ready);
    return;
  }
  QImage image = frame;
  image.setDevicePixelRatio(ratio);
  m_image = image;
  m_imageKey = frame.cacheKey();
  setImplicitSize(m_image.width() / ratio, m_image.height() / ratio);
  delete m_pendingTexture;
  m_pendingTexture = nullptr;
  if (QQuickWindow *w = window())
    makePendingTexture(w);
  m_textureDirty = true;
  setStatus(Ready);
  update();
}

void VelmImageItem::itemChange(ItemChange change, const ItemChangeData &data) {
  QQuickItem::itemChange(change, data);
  if (change == ItemSceneChange && data.window) {
    if (!m_image.isNull() && !m_pendingTexture) {
      makePendingTexture(data.window);
      m_textureDirty = true;
      update();
    }
  } else if (change == ItemVisibleHasChanged && data.boolValue) {
    if (m_reloadPending) {
      reload();
    } else if (!m_image.isNull()) {
      m_textureDirty = true;
      update();
    }
  }
}

void VelmImageItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
  QQuickItem::geometryChange(newGeometry, oldGeometry);
  if (qFuzzyCompare(newGeometry.size(), oldGeometry.size()))
    return;
  if (m_sourceSize.width() <= 0 || m_sourceSize.height() <= 0) {
    if (m_reloadPending) {
      reload();
      return;
    }
    if (m_image.isNull()) {
      if (m_url.isValid())
        reload();
      return;
    }
  }
  // A loaded image is laid out anew, not requested again.
  update();
}

std::pair<QRectF, QRectF> VelmImageItem::layout(QSizeF itemSize, QSize pixelSize, double ratio, int mode) {
  const double w = itemSize.width();
  const double h = itemSize.height();
  const QSizeF image(pixelSize.width() / ratio, pixelSize.height() / ratio);
  QRectF target(0, 0, w, h);
  QRectF source(0, 0, pixelSize.width(), pixelSize.height());
  if (image.isEmpty())
    return {target, source};
  if (mode == PreserveAspectFit) {
    const QSizeF fitted = image.scaled(itemSize, Qt::KeepAspectRatio);
    target = QRectF((w - fitted.width()) / 2, (h - fitted.height()) / 2, fitted.width(), fitted.height());
  } else if (mode == PreserveAspectCrop) {
    const QSizeF covering = image.scaled(itemSize, Qt::KeepAspectRatioByExpanding);
    const double fx = w / covering.width();
    const double fy = h / covering.height();
    source = QRectF((1 - fx) / 2 * pixelSize.width(), (1 - fy) / 2 * pixelSize.height(), fx * pixelSize.width(),
                    fy * pixelSize.height());
  }
  return {target, source};
}

QSGNode *VelmImageItem::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *) {
  if (m_image.isNull()) {
    delete oldNode;
    return nullptr;
  }
  auto *node = static_cast<QSGSimpleTextureNode *>(oldNode);
  if (!node) {
    node = new QSGSimpleTextureNode;
    node->setOwnsTexture(true);
    node->setFiltering(QSGTexture::Linear);
  }
  if (m_textureDirty) {
    if (!m_pendingTexture && window())
      makePendingTexture(window());
    if (m_pendingTexture) {
      m_pendingTexture->setMipmapFiltering(QSGTexture::Linear);
      node->setTexture(m_pendingTexture); // the node deletes the texture it had
      m_pendingTexture = nullptr;
      m_textureDirty = false;
    }
  }
  if (!node->texture()) {
    delete node;
    return nullptr;
  }
  const auto [target, source] = layout(size(), m_image.size(), m_image.devicePixelRatio(), m_fillMode);
  node->setRect(target);
  node->setSourceRect(source);
  return node;
}
