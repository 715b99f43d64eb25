// The values that a command's views keep for its next launch: the form fields and search-bar
// dropdowns that the extension marks storeValue. They live in the local storage, in a namespace of
// the extension's own ("<extension id>:stored-values", cleared with the extension), apart from the
// namespace the extension itself reads and lists, so that its LocalStorage never meets them. One
// item per field under "<command>/<kind>/<id>", holding the compact JSON of the value: a list of
// paths, a number or a date comes back as it went, not as the store's scalar text.
//
// GUI thread only, as the storage is.
#pragma once

#include "server/core/local_storage_scope.h"

#include <QJsonValue>
#include <QString>

#include <optional>

class StoredValues {
public:
  // Keeps nothing and restores nothing.
  StoredValues() = default;
  StoredValues(LocalStorageScope scope, QString command);

  // The namespace of an extension's stored values.
  static QString namespaceFor(const QString &extensionId);

  bool enabled() const { return m_scope.service() != nullptr; }
  // What was kept for the field, if anything; an item that does not read is nothing.
  std::optional<QJsonValue> value(const QString &kind, const QString &id) const;
  void keep(const QString &kind, const QString &id, const QJsonValue &value) const;

private:
  QString key(const QString &kind, const QString &id) const;

  LocalStorageScope m_scope;
  QString m_command;
};
