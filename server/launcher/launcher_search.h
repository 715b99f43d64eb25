// The launcher's search bar as the current view sets it up, the launcher window's part
// "Launcher.search": whether it shows, takes typing and hides what is typed, its placeholder and
// its accessory (the view's filter beside the field); the text typed, handed to the navigation
// controller, and the text the navigation controller sets, handed to the field.
//
// GUI thread only.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QUrl>

class NavigationController;
class ViewHostBase;

class LauncherSearch : public QObject {
  Q_OBJECT
  Q_CLASSINFO("QML.Element", "anonymous")
  Q_PROPERTY(bool visible READ visible NOTIFY visibleChanged)
  Q_PROPERTY(bool interactive READ interactive NOTIFY interactiveChanged)
  Q_PROPERTY(bool redacted READ redacted NOTIFY redactedChanged)
  Q_PROPERTY(QString placeholder READ placeholder NOTIFY placeholderChanged)
  Q_PROPERTY(QUrl accessoryUrl READ accessoryUrl NOTIFY accessoryChanged)

public:
  explicit LauncherSearch(NavigationController &navigation, QObject *parent = nullptr);

  // Follows whether the bar shows, takes typing and hides what is typed, from now on.
  void followState();
  // Follows the text the navigation controller sets, and the placeholder, from now on.
  void followText();
  // The accessory is the one `host`, the current view, names, now and as it changes.
  void followAccessoryOf(ViewHostBase *host);

  bool visible() const { return m_visible; }
  bool interactive() const { return m_interactive; }
  bool redacted() const { return m_redacted; }
  // The bar shows and takes typing.
  bool editable() const { return m_visible && m_interactive; }
  QString placeholder() const { return m_placeholder; }
  QUrl accessoryUrl() const { return m_accessoryUrl; }
  // The search bar's path for typed text: stored, never echoed back as textUpdated.
  Q_INVOKABLE void forwardText(const QString &text);

signals:
  void visibleChanged();
  void interactiveChanged();
  void redactedChanged();
  void placeholderChanged();
  void accessoryChanged();
  void textUpdated(const QString &text);
  // The search field takes the keyboard with its text and cursor as they are, so that the key
  // pressed elsewhere in the window reaches it.
  void focusRequested();
  // The accessory opens its choices.
  void accessoryRequested();
  // Typed text has reached the navigation controller.
  void textTyped();
  // Text the navigation controller set has been announced as textUpdated.
  void textSet();

private:
  void readAccessory();

  NavigationController &m_navigation;
  bool m_visible = true;
  bool m_interactive = true;
  bool m_redacted = false;
  QString m_placeholder;
  QUrl m_accessoryUrl;
  QMetaObject::Connection m_accessoryConnection;
};
