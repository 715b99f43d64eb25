// The attached type "ShortcutInhibitor": lets a window receive key combinations that the desktop
// would otherwise take (the shortcut recorder turns it on while it captures). The inhibition is
// held for the top of the window's chain of transient parents, so a dialog inhibits for the
// window it belongs to.
//
// The manager is the start-up's, reached through a process-wide pointer to its holder that the
// start-up sets. Windows gets the dummy manager, so there the attached type only keeps
// its property. GUI thread only.
#pragma once

#include "server/core/hook_guard.h"
#include "server/quick/window_bound_attached.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QWindow;

class AbstractShortcutInhibitManager : public QObject {
  Q_OBJECT

public:
  using QObject::QObject;

  virtual bool isAvailable() = 0;
  // True when the window is now inhibited.
  virtual bool inhibit(QWindow *window) = 0;
  virtual void release(QWindow *window) = 0;
};

class DummyShortcutInhibitManager final : public AbstractShortcutInhibitManager {
  Q_OBJECT

public:
  using AbstractShortcutInhibitManager::AbstractShortcutInhibitManager;

  bool isAvailable() override { return false; }
  bool inhibit(QWindow *) override { return false; }
  void release(QWindow *) override {}
};

// It owns the manager.
struct ShortcutInhibitorHolder {
  std::unique_ptr<AbstractShortcutInhibitManager> manager;
};

// The holder the attached objects read; null (the default) means no manager.
void setShortcutInhibitorHolder(ShortcutInhibitorHolder *holder);
// Sets the holder until the guard goes.
core::HookGuard scopedShortcutInhibitorHolder(ShortcutInhibitorHolder *holder);
ShortcutInhibitorHolder *shortcutInhibitorHolder();

class ShortcutInhibitorAttached : public WindowBoundAttached {
  Q_OBJECT

public:
  explicit ShortcutInhibitorAttached(QObject *attachee);

protected:
  void update() override;
  void leaveWindow(QWindow *window) override;

private:
  QPointer<QWindow> m_inhibitedWindow;
};

// Only carries the attached object; QML cannot create it.
class ShortcutInhibitor : public QObject {
  Q_OBJECT
  QML_ATTACHED(ShortcutInhibitorAttached)

public:
  static ShortcutInhibitorAttached *qmlAttachedProperties(QObject *object) {
    return new ShortcutInhibitorAttached(object);
  }
};
