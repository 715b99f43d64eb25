// "viewHosts" in the QML tests: the initial properties that view hosts hand their components, so
// a test loads a component exactly as the launcher window would.
#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

class ViewHostFixture : public QObject {
  Q_OBJECT

public:
  using QObject::QObject;

  // What an EmptyViewHost passes to "EmptyView"; with `withIcon` a built-in icon, else an invalid
  // one.
  Q_INVOKABLE QVariantMap emptyViewProperties(const QString &title, const QString &description, bool withIcon) const;
};
