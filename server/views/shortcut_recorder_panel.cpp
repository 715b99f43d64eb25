#include "server/views/shortcut_recorder_panel.h"

#include <QJSEngine>

#include <utility>

ShortcutRecorderPanelView::ShortcutRecorderPanelView(const QString &title, const ImageURL &icon, QString shortcutId,
                                                     QString currentShortcut, QObject *parent)
    : ActionPanelView(parent), m_icon(icon), m_shortcutId(std::move(shortcutId)),
      m_currentShortcut(std::move(currentShortcut)) {
  m_title = title;
  QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership); // handed to QML as "view"
}

void ShortcutRecorderPanelView::accept(int key, int modifiers) {
  const Keyboard::Shortcut shortcut(key, Qt::KeyboardModifiers::fromInt(modifiers), true);
  setCurrentShortcut(shortcut.toString());
}

void ShortcutRecorderPanelView::clear() { setCurrentShortcut({}); }

void ShortcutRecorderPanelView::requestClose() { emit closeRequested(); }

void ShortcutRecorderPanelView::setCurrentShortcut(const QString &text) {
  if (text != m_currentShortcut) {
    m_currentShortcut = text;
    emit currentShortcutChanged();
  }
  if (m_changeCallback)
    m_changeCallback(text);
}

QUrl ShortcutRecorderPanelView::componentUrl() const {
  return orvantaComponentUrl(QStringLiteral("ShortcutRecorderPanel"));
}

QVariantMap ShortcutRecorderPanelView::properties() const {
  return {{QStringLiteral("view"), QVariant::fromValue<QObject *>(const_cast<ShortcutRecorderPanelView *>(this))}};
}
