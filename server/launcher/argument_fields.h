// The argument fields of the root's selection, the launcher window's part "Launcher.arguments":
// each argument's name, placeholder, type and choices, the values typed so far, and the
// navigation controller's requests to focus or check them.
//
// GUI thread only.
#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

class NavigationController;
struct CompleterState;

class ArgumentFields : public QObject {
  Q_OBJECT
  Q_CLASSINFO("QML.Element", "anonymous")
  Q_PROPERTY(bool active READ active NOTIFY fieldsChanged)
  Q_PROPERTY(QVariantList fields READ fields NOTIFY fieldsChanged)
  Q_PROPERTY(QString icon READ icon NOTIFY fieldsChanged)
  Q_PROPERTY(QVariantList values READ values NOTIFY valuesChanged)

public:
  explicit ArgumentFields(NavigationController &navigation, QObject *parent = nullptr);

  // Follows the navigation controller's fields from now on.
  void follow();

  bool active() const { return m_active; }
  QVariantList fields() const { return m_fields; }
  QString icon() const { return m_icon; }
  QVariantList values() const { return m_values; }
  // Changes nothing for an index outside the current values.
  Q_INVOKABLE void setValue(int index, const QString &value);

signals:
  // Fields came or went, before anything hears of the new fields.
  void activeChanging();
  void fieldsChanged();
  void valuesChanged();
  void validationFailed();
  void focusRequested();

private:
  void onCreated(const CompleterState &state);
  void onDestroyed();

  NavigationController &m_navigation;
  bool m_active = false;
  QVariantList m_fields;
  QString m_icon;
  QVariantList m_values;
};
