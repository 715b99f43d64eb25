// The panel that records a key combination for a root item ("ShortcutRecorderPanel"). Its QML
// captures every key press while it is the active panel, calls accept() and then requestClose()
// on a captured shortcut, and clear() and requestClose() on Backspace. The recorded shortcut is
// applied only through the change callback of the action that opened the panel.
//
// GUI thread only.
#pragma once

#include "server/images/image_url.h"
#include "server/views/action_panel_view.h"

#include <QString>

#include <functional>

class ShortcutRecorderPanelView : public ActionPanelView {
  Q_OBJECT
  // The URL form of the icon.
  Q_PROPERTY(QString icon READ iconSource CONSTANT)
  // What the recorded shortcut will belong to; the QML checks the shortcut against the others.
  Q_PROPERTY(QString shortcutId READ shortcutId CONSTANT)
  // The text form of the current shortcut; empty when there is none.
  Q_PROPERTY(QString currentShortcut READ currentShortcut NOTIFY currentShortcutChanged)

public:
  // Called with the new shortcut's text form; the empty text removes the shortcut.
  using ChangeCallback = std::function<void(const QString &)>;

  ShortcutRecorderPanelView(const QString &title, const ImageURL &icon, QString shortcutId, QString currentShortcut,
                            QObject *parent = nullptr);

  void setChangeCallback(ChangeCallback callback) { m_changeCallback = std::move(callback); }

  QString iconSource() const { return m_icon.toString(); }
  const ImageURL &icon() const { return m_icon; }
  QString shortcutId() const { return m_shortcutId; }
  QString currentShortcut() const { return m_currentShortcut; }

  Q_INVOKABLE void accept(int key, int modifiers);
  Q_INVOKABLE void clear();
  Q_INVOKABLE void requestClose();

  QUrl componentUrl() const override;
  QVariantMap properties() const override;

signals:
  void currentShortcutChanged();

private:
  void setCurrentShortcut(const QString &text);

  ImageURL m_icon;
  QString m_shortcutId;
  QString m_currentShortcut;
  ChangeCallback m_changeCallback;
};
