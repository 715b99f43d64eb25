// The platform side of system-wide key combinations: it claims them from the operating system
// and reports their presses and releases by id. The global shortcut service owns the one
// instance and decides what is registered; the backend only does what it is told.
//
// Every signal is emitted on the GUI thread, and every operation is called there.
#pragma once

#include "server/config/keyboard_shortcut.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <expected>

struct GlobalShortcutRegistration {
  QString id;
  Keyboard::Shortcut shortcut;
  QString name;
};

class AbstractGlobalShortcutBackend : public QObject {
  Q_OBJECT

public:
  explicit AbstractGlobalShortcutBackend(QObject *parent = nullptr) : QObject(parent) {}
  ~AbstractGlobalShortcutBackend() override;

  // Names the backend ("win32-hotkey" on Windows).
  virtual QString id() const = 0;
  // Whether global shortcuts can work at all here.
  virtual bool isAvailable() const = 0;
  // Emits ready on success; until then the backend holds nothing.
  virtual bool start() = 0;
  // Replaces the registration of the same id; the error text says why the system refused.
  virtual std::expected<void, QString> registerShortcut(const GlobalShortcutRegistration &registration) = 0;
  // An unknown id is ignored.
  virtual void unregisterShortcut(const QString &id) = 0;
  virtual void unregisterAll() = 0;
  // In capture mode the backend reports key events with keyCaptured.
  virtual void setCapturing(bool capturing) = 0;
  // Swallows the coming release of a key that was held while the launcher window hid, so that
  // the application getting the foreground sees no lone release. A backend without a keyboard
  // hook cannot, and does nothing.
  virtual void suppressKeyRelease(std::uint32_t virtualKey);

signals:
  // The timestamps are the backend's own; the service does not read them.
  void shortcutActivated(const QString &id, qint64 timestamp);
  void shortcutReleased(const QString &id, qint64 timestamp);
  // Started, holding no registrations.
  void ready();
  void keyCaptured(int key, int modifiers, bool down);
};
