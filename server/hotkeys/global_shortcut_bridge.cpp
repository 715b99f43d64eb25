#include "server/hotkeys/global_shortcut_bridge.h"

#include "server/config/keyboard_shortcut.h"
#include "server/core/qml_singleton_instances.h"
#include "server/core/service_registry.h"
#include "server/desktop/abstract_global_shortcut_backend.h"
#include "server/desktop/global_shortcut_service.h"
#include "server/hotkeys/config_global_shortcuts.h"
#include "server/hotkeys/shortcut_conflict.h"

#include <QJSEngine>
#include <QQmlEngine>

GlobalShortcutBridge::GlobalShortcutBridge(const ServiceRegistry *services, QObject *parent)
    : QObject(parent), m_services(services) {
  service();
}

QString GlobalShortcutBridge::toggleId() const { return ConfigGlobalShortcuts::toggleId; }

GlobalShortcutService *GlobalShortcutBridge::service() {
  GlobalShortcutService *current = m_services ? m_services->globalShortcuts() : nullptr;
  AbstractGlobalShortcutBackend *backend = current ? current->backend() : nullptr;
  if (backend != m_backend) {
    if (m_backend)
      disconnect(m_backend, nullptr, this, nullptr);
    m_backend = backend;
    if (backend)
      connect(backend, &AbstractGlobalShortcutBackend::keyCaptured, this, &GlobalShortcutBridge::keyCaptured);
  }
  return current;
}

void GlobalShortcutBridge::setCapturing(bool capturing) {
  if (GlobalShortcutService *shortcuts = service())
    shortcuts->setCapturing(capturing);
}

QString GlobalShortcutBridge::validate(int key, int modifiers, const QString &excludeId) {
  const Keyboard::Shortcut shortcut(key, Qt::KeyboardModifiers::fromInt(modifiers), true);
  GlobalShortcutService *shortcuts = service();
  if (QString reason = checkShortcutConflict(shortcut, excludeId, shortcuts); !reason.isEmpty())
    return reason;
  if (shortcuts) {
    if (std::optional<QString> refusal = shortcuts->probe(shortcut))
      return *refusal;
  }
  return {};
}

void registerGlobalShortcutsQmlType() {
  qmlRegisterSingletonType<GlobalShortcutBridge>("Orvanta", 1, 0, "GlobalShortcuts",
                                                 [](QQmlEngine *engine, QJSEngine *) -> QObject * {
                                                   return new GlobalShortcutBridge(
                                                       qmlSingletonInstances().find<ServiceRegistry>(engine));
                                                 });
}
