// The "Keyboard" and "Keybinds" singletons: thin QML faces of Keyboard::Shortcut and the
// keybind manager.
#include "server/config/keyboard_qml.h"

#include "server/config/config_qml.h"
#include "server/config/keybind_manager.h"
#include "server/config/keyboard_shortcut.h"
#include "server/core/qml_singleton_instances.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QPointer>
#include <QQmlEngine>

namespace {

Keyboard::Shortcut shortcutOf(int key, int modifiers) {
  return Keyboard::Shortcut(key, Qt::KeyboardModifiers::fromInt(modifiers));
}

// An unbound or unreadable binding gives an empty string. The valid check can't be left to
// sequenceText(), which still returns text for an invalid shortcut whose key is a modifier key.
QString sequenceOf(Keybind bind) {
  const Keyboard::Shortcut shortcut = KeybindManager::instance()->shortcutFor(bind);
  return shortcut.valid ? shortcut.sequenceText() : QString();
}

// The check on valid matters here too: the token list of an invalid shortcut is not empty when its
// key is a modifier key.
QVariantList tokensOf(Keybind bind) {
  const Keyboard::Shortcut shortcut = KeybindManager::instance()->shortcutFor(bind);
  return shortcut.valid ? shortcut.tokens() : QVariantList();
}

// One object for every engine, owned by the application rather than by a script engine.
template <typename Bridge> QObject *sharedInstance(QQmlEngine *, QJSEngine *) {
  // The pointer clears itself when the application object deletes its child, so a later call makes
  // a new bridge instead of returning a dangling one.
  static QPointer<Bridge> instance;
  if (!instance)
    instance = new Bridge(QCoreApplication::instance());
  // An engine deletes the singleton objects it is given unless they are marked as C++ owned;
  // without this, the first engine to close would take the bridge away from the others.
  QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
  return instance;
}

} // namespace

KeyboardBridge::KeyboardBridge(const QObject *engine, QObject *parent) : QObject(parent), m_engine(engine) {}

int KeyboardBridge::resolveKey(int key, quint32 scanCode) const { return Keyboard::resolveKey(key, scanCode); }

QString KeyboardBridge::serialize(int key, int modifiers) const { return shortcutOf(key, modifiers).toString(); }

QVariantList KeyboardBridge::tokens(int key, int modifiers) const { return shortcutOf(key, modifiers).tokens(); }

QVariantList KeyboardBridge::tokensForString(const QString &shortcut) const {
  if (shortcut.isEmpty())
    return {};
  const Keyboard::Shortcut parsed = Keyboard::Shortcut::fromString(shortcut);
  return parsed.valid ? parsed.tokens() : QVariantList();
}

// Any modifier bit is enough, Shift included: Shift+A passes, plain A gets the message, and plain
// F5 passes through the key range.
QString KeyboardBridge::validate(int key, int modifiers) const {
  if (modifiers != 0 || (key >= Qt::Key_F1 && key <= Qt::Key_F24))
    return {};
  return tr("Modifier required");
}

// The scheme is looked up on every call, so a changed setting applies to the next key press. A
// destroyed engine leaves m_engine null, which selects the default scheme like a missing "Config"
// does.
int KeyboardBridge::matchNavigation(int key, int modifiers) const {
  const ConfigBridge *config = m_engine ? qmlSingletonInstances().find<ConfigBridge>(m_engine) : nullptr;
  const QStringView scheme = config && config->emacsMode() ? u"emacs" : u"default";
  return Keyboard::matchNavigationScheme(key, Qt::KeyboardModifiers::fromInt(modifiers), scheme);
}

// Both manager signals are forwarded to the one notify signal that the four properties share, so
// rebinding any keybind makes QML read all four again.
KeybindBridge::KeybindBridge(QObject *parent) : QObject(parent) {
  KeybindManager *manager = KeybindManager::instance();
  connect(manager, &KeybindManager::keybindChanged, this, &KeybindBridge::keybindsChanged);
  connect(manager, &KeybindManager::keybindsReloaded, this, &KeybindBridge::keybindsChanged);
}

QString KeybindBridge::toggleActionPanelSequence() const { return sequenceOf(Keybind::ToggleActionPanel); }

QVariantList KeybindBridge::toggleActionPanelTokens() const { return tokensOf(Keybind::ToggleActionPanel); }

QString KeybindBridge::openSearchAccessorySequence() const { return sequenceOf(Keybind::OpenSearchFilter); }

QVariantList KeybindBridge::openSearchAccessoryTokens() const { return tokensOf(Keybind::OpenSearchFilter); }

void registerKeyboardQmlTypes() {
  // The bridge is made without a parent because the engine that asks for it becomes its owner.
  qmlRegisterSingletonType<KeyboardBridge>("Orvanta", 1, 0, "Keyboard",
                                           [](QQmlEngine *engine, QJSEngine *) -> QObject * { return new KeyboardBridge(engine); });
  qmlRegisterSingletonType<KeybindBridge>("Orvanta", 1, 0, "Keybinds", sharedInstance<KeybindBridge>);
}
