#include "server/qml/tests/pixel_fixture.h"

#include "server/themes/theme_service.h"

#include <QDir>
#include <QGuiApplication>
#include <QEventLoop>
#include <QLinearGradient>
#include <QPainter>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QTimer>

#include <atomic>
#include <memory>

bool PixelFixture::grab(QQuickItem *item, const QString &name, const QString &folder) {
  if (!item || !item->window())
    return false;
  const QSharedPointer<QQuickItemGrabResult> result = item->grabToImage();
  if (!result)
    return false;
  QEventLoop loop;
  connect(result.data(), &QQuickItemGrabResult::ready, &loop, &QEventLoop::quit);
  // Only a guard against a grab that never finishes; the loop ends on ready. A software renderer
  // under a sanitizer on a busy machine can take many seconds for one frame, so the guard is long.
  QTimer::singleShot(kGrabGuardMs, &loop, &QEventLoop::quit);
  if (result->image().isNull())
    loop.exec();
  QImage image = result->image();
  if (image.isNull()) {
    // The render thread still holds on to an unfinished grab and posts to it when it is done:
    // keep it alive instead of letting that land on a deleted object.
    m_unfinished.append(result);
    return false;
  }
  // One picture pixel per item unit, whatever the screen's ratio.
  image.setDevicePixelRatio(1);
  m_images.insert(name, image);
  const QString path = QStringLiteral(ORVANTA_ARTEFACTS_DIR "/") + folder;
  QDir().mkpath(path);
  return image.save(path + u'/' + name + QStringLiteral(".png"));
}

bool PixelFixture::frame(QQuickItem *item, int timeoutMs) {
  QQuickWindow *window = item ? item->window() : nullptr;
  if (!window || !window->isVisible())
    return false;
  // The threaded render loop may be drawing a frame synchronised before this call, whose swap
  // shows nothing of what the test just changed: only a swap after a synchronisation that began
  // after this call counts. The render thread's side only sets flags it shares by value, so a
  // late signal touches nothing of this frame of the stack.
  struct Seen {
    std::atomic_bool synchronised = false;
    std::atomic_bool swapped = false;
  };
  const auto seen = std::make_shared<Seen>();
  const QMetaObject::Connection synchronising = connect(
      window, &QQuickWindow::afterSynchronizing, window, [seen] { seen->synchronised = true; }, Qt::DirectConnection);
  const QMetaObject::Connection swapping = connect(
      window, &QQuickWindow::frameSwapped, window,
      [seen] {
        if (seen->synchronised)
          seen->swapped = true;
      },
      Qt::DirectConnection);
  QEventLoop loop;
  connect(
      window, &QQuickWindow::frameSwapped, &loop,
      [&] {
        if (seen->swapped)
          loop.quit();
        else
          window->update();
      },
      Qt::QueuedConnection);
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  window->update();
  loop.exec();
  disconnect(synchronising);
  disconnect(swapping);
  return seen->swapped;
}

QColor PixelFixture::pixel(const QString &name, int x, int y) const {
  const QImage image = m_images.value(name);
  if (!image.valid(x, y))
    return {};
  return image.pixelColor(x, y);
}

int PixelFixture::width(const QString &name) const { return m_images.value(name).width(); }

QQuickItem *PixelFixture::shownWindow(const QString &title) const {
  for (QWindow *window : QGuiApplication::topLevelWindows())
    if (auto *quick = qobject_cast<QQuickWindow *>(window); quick && quick->isVisible() && quick->title() == title)
      return quick->contentItem();
  return nullptr;
}

bool PixelFixture::setTheme(const QString &id) { return ThemeService::installed()->setTheme(id); }

QString PixelFixture::writeTestImage(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  QLinearGradient gradient(0, 0, w, 0);
  gradient.setColorAt(0, QColor(0x1e, 0x88, 0xe5));
  gradient.setColorAt(1, QColor(0xff, 0x8f, 0x00));
  painter.fillRect(image.rect(), gradient);
  const int d = std::min(w, h) * 3 / 4;
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::white);
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(QRect((w - d) / 2, (h - d) / 2, d, d));
  painter.end();
  const QString path = m_files.filePath(QStringLiteral("test-%1x%2.png").arg(w).arg(h));
  return image.save(path) ? path : QString();
}
