// The QML singletons "Keyboard" (shortcut forms for the views and the shortcut recorder) and
// "Keybinds" (the labels of the two keybinds the launcher window shows). Every engine has its own
// "Keyboard", owned by the engine, whose navigation scheme is the one its window's "Config"
// follows; one "Keybinds", a child of the application object, is shared by every engine. GUI
// thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

class KeyboardBridge : public QObject {
  Q_OBJECT
  Q_PROPERTY(int physicalCtrlModifier READ physicalCtrlModifier CONSTANT)

public:
  // The navigation scheme is that of the "Config" entered for `engine`; without one, the default.
  explicit KeyboardBridge(const QObject *engine = nullptr, QObject *parent = nullptr);

  int physicalCtrlModifier() const { return Qt::ControlModifier; }

  Q_INVOKABLE int resolveKey(int key, quint32 scanCode) const;
  // The text form of key and modifiers, as the configuration stores it.
  Q_INVOKABLE QString serialize(int key, int modifiers) const;
  Q_INVOKABLE QVariantList tokens(int key, int modifiers) const;
  // Nothing for an empty text or one that does not read as a shortcut.
  Q_INVOKABLE QVariantList tokensForString(const QString &shortcut) const;
  // Empty when the shortcut may be recorded: it has a modifier, or its key is F1 to F24.
  Q_INVOKABLE QString validate(int key, int modifiers) const;
  // The list-navigation direction under the configured scheme: 0 none, 1 up, 2 down, 3 left, 4 right.
  Q_INVOKABLE int matchNavigation(int key, int modifiers) const;

private:
  QPointer<const QObject> m_engine;
};

class KeybindBridge : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString toggleActionPanelSequence READ toggleActionPanelSequence NOTIFY keybindsChanged)
  Q_PROPERTY(QVariantList toggleActionPanelTokens READ toggleActionPanelTokens NOTIFY keybindsChanged)
  Q_PROPERTY(QString openSearchAccessorySequence READ openSearchAccessorySequence NOTIFY keybindsChanged)
  Q_PROPERTY(QVariantList openSearchAccessoryTokens READ openSearchAccessoryTokens NOTIFY keybindsChanged)

public:
  explicit KeybindBridge(QObject *parent = nullptr);

  QString toggleActionPanelSequence() const;
  QVariantList toggleActionPanelTokens() const;
  QString openSearchAccessorySequence() const;
  QVariantList openSearchAccessoryTokens() const;

signals:
  // A binding was set, or the configuration's bindings were loaded again.
  void keybindsChanged();
};

// Registers "Keyboard" and "Keybinds" as singletons of the module "Orvanta" 1.0.
void registerKeyboardQmlTypes();
