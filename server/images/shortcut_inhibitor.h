// The attached type "ShortcutInhibitor": lets a window receive key combinations that the desktop
// would otherwise take (the shortcut recorder turns it on while it captures). The inhibition is
// held for the top of the window's chain of transient parents, so a dialog inhibits for the
// window it belongs to.
//
// The manager is a service of the registry, reached through a process-wide pointer to its holder
// that the start-up sets. Windows gets the dummy manager, so there the attached type only keeps
// its property. GUI thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QQuickItem;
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

// The registry's member: it owns the manager.
struct ShortcutInhibitorHolder {
  std::unique_ptr<AbstractShortcutInhibitManager> manager;
};

// The holder the attached objects read; null (the default) means no manager.
void setShortcutInhibitorHolder(ShortcutInhibitorHolder *holder);
ShortcutInhibitorHolder *shortcutInhibitorHolder();

class ShortcutInhibitorAttached : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)

public:
  explicit ShortcutInhibitorAttached(QObject *attachee);
  ~ShortcutInhibitorAttached() override;

  bool enabled() const { return m_enabled; }
  void setEnabled(bool enabled);

signals:
  void enabledChanged();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void trackWindow(QWindow *window);
  void update();

  QPointer<QQuickItem> m_item;
  QPointer<QWindow> m_window;
  QPointer<QWindow> m_inhibitedWindow;
  bool m_enabled = false;
  bool m_surfaceReady = false;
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
