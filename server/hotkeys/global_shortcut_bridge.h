// The global shortcut service as the shortcut recorders see it, the QML singleton
// "GlobalShortcuts", one per engine. It exists also when the service does not: then switching
// capture mode does nothing and validate() runs only the conflict rules.
//
// The service is looked up at every call in the registry its window entered for the engine, so a
// service made or dropped later is followed; the backend's keyCaptured is passed on from the
// backend of the last service seen.
//
// GUI thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class AbstractGlobalShortcutBackend;
class GlobalShortcutService;
class ServiceRegistry;

class GlobalShortcutBridge : public QObject {
  Q_OBJECT
  // "@toggle-launcher", the id of the launcher hot key's binding.
  Q_PROPERTY(QString toggleId READ toggleId CONSTANT)

public:
  // Without a registry there is never a service.
  explicit GlobalShortcutBridge(const ServiceRegistry *services, QObject *parent = nullptr);

  QString toggleId() const;

  // One switch, not a count: the recorder that turns it off ends capture mode for all.
  Q_INVOKABLE void setCapturing(bool capturing);
  // The conflict rules first; then, in capture mode, the backend's refusal of a trial
  // registration. Empty when the shortcut can be bound.
  Q_INVOKABLE QString validate(int key, int modifiers, const QString &excludeId);

signals:
  // A key event the backend saw in capture mode, already on the GUI thread.
  void keyCaptured(int key, int modifiers, bool down);

private:
  GlobalShortcutService *service();

  QPointer<const ServiceRegistry> m_services;
  QPointer<AbstractGlobalShortcutBackend> m_backend;
};

// Registers "GlobalShortcuts" (one object per engine, owned by the engine) in the module "Orvanta" 1.0.
void registerGlobalShortcutsQmlType();
