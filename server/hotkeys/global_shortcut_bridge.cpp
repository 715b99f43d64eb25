#include "server/hotkeys/global_shortcut_bridge.h"

#include "server/config/keyboard_shortcut.h"
#include "server/core/service_registry.h"
#include "server/desktop/abstract_global_shortcut_backend.h"
#include "server/desktop/global_shortcut_service.h"
#include "server/hotkeys/config_global_shortcuts.h"
#include "server/hotkeys/shortcut_conflict.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QQmlEngine>

GlobalShortcutBridge::GlobalShortcutBridge(QObject *parent) : QObject(parent) { service(); }

QString GlobalShortcutBridge::toggleId() const { return ConfigGlobalShortcuts::toggleId; }

GlobalShortcutService *GlobalShortcutBridge::service() {
  ServiceRegistry *registry = ServiceRegistry::instance();
  GlobalShortcutService *current = registry ? registry->globalShortcuts() : nullptr;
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
                                                 [](QQmlEngine *, QJSEngine *) -> QObject * {
                                                   // Owned by the application, shared by every engine.
                                                   static QPointer<GlobalShortcutBridge> instance;
                                                   if (!instance)
                                                     instance = new GlobalShortcutBridge(QCoreApplication::instance());
                                                   QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
                                                   return instance.data();
                                                 });
}
