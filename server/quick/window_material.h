// The attached type "WindowMaterial": lets a window, or any item in one, ask a window material
// backend to blur what lies behind the window, with a corner radius and an optional region.
//
// The backend is the start-up's, reached through a process-wide pointer to its holder that the
// start-up sets; without a holder or an available backend the attached object keeps
// its properties and signals but never changes a window. The Windows build ships only the null
// backend (its look comes from WindowsWindow); another backend can be plugged in the same way.
// GUI thread only.
#pragma once

#include "server/core/hook_guard.h"
#include "server/quick/window_bound_attached.h"

#include <QObject>
#include <QRect>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QWindow;

class WindowMaterialBackend : public QObject {
  Q_OBJECT

public:
  using QObject::QObject;

  virtual bool isAvailable() = 0;
  virtual bool applyMaterial(QWindow *window, int radius, const QRect &region) = 0;
  virtual bool clearMaterial(QWindow *window) = 0;
};

// What Windows gets: nothing is available and nothing is done.
class NullWindowMaterialBackend final : public WindowMaterialBackend {
  Q_OBJECT

public:
  using WindowMaterialBackend::WindowMaterialBackend;

  bool isAvailable() override { return false; }
  bool applyMaterial(QWindow *, int, const QRect &) override { return false; }
  bool clearMaterial(QWindow *) override { return false; }
};

// It owns the backend.
struct WindowMaterialHolder {
  std::unique_ptr<WindowMaterialBackend> backend;
};

// The holder the attached objects read; null (the default) means no backend. The start-up's guard
// owns the holder and clears this before the holder goes.
void setWindowMaterialHolder(WindowMaterialHolder *holder);
// Sets the holder until the guard goes.
core::HookGuard scopedWindowMaterialHolder(WindowMaterialHolder *holder);
WindowMaterialHolder *windowMaterialHolder();

class WindowMaterialAttached : public WindowBoundAttached {
  Q_OBJECT
  Q_PROPERTY(int radius READ radius WRITE setRadius NOTIFY radiusChanged)
  Q_PROPERTY(QRect region READ region WRITE setRegion NOTIFY regionChanged)
  Q_PROPERTY(bool supportsRegionalBlur READ supportsRegionalBlur CONSTANT)

public:
  explicit WindowMaterialAttached(QObject *attachee);

  int radius() const { return m_radius; }
  void setRadius(int radius);
  QRect region() const { return m_region; }
  void setRegion(const QRect &region);
  bool supportsRegionalBlur() const;

signals:
  void radiusChanged();
  void regionChanged();

protected:
  void update() override;
  void leaveWindow(QWindow *window) override;
  void enterWindow(QWindow *window) override;
  void surfaceLost() override { m_applied = false; }

private:
  int m_radius = 0;
  QRect m_region;
  bool m_regionSet = false;
  bool m_applied = false;
  QMetaObject::Connection m_widthConnection;
  QMetaObject::Connection m_heightConnection;
};

// Only carries the attached object; QML cannot create it.
class WindowMaterial : public QObject {
  Q_OBJECT
  QML_ATTACHED(WindowMaterialAttached)

public:
  static WindowMaterialAttached *qmlAttachedProperties(QObject *object) { return new WindowMaterialAttached(object); }
};
