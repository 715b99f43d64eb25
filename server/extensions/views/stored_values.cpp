/*
 * Converts field values to JSON text for the local storage and back. Writing and reading build the
 * same key and use the same one-element array wrapper, so the two must change together; without a
 * storage service both do nothing.
 */
#include "server/extensions/views/stored_values.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>

#include <utility>

Q_LOGGING_CATEGORY(lcStoredValues, "orvanta.extensions.stored")

StoredValues::StoredValues(LocalStorageScope scope, QString command)
    : m_scope(std::move(scope)), m_command(std::move(command)) {}

QString StoredValues::namespaceFor(const QString &extensionId) { return extensionId + QStringLiteral(":stored-values"); }

// Command "search", kind "form" and id "city" give "search/form/city".
QString StoredValues::key(const QString &kind, const QString &id) const { return m_command + u'/' + kind + u'/' + id; }

std::optional<QJsonValue> StoredValues::value(const QString &kind, const QString &id) const {
  if (!enabled())
    return std::nullopt;
  const QJsonValue stored = m_scope.getItem(key(kind, id));
  if (!stored.isString())
    return std::nullopt;
  // Wrapped in an array: a document holds no bare scalar.
  const QJsonDocument document = QJsonDocument::fromJson(stored.toString().toUtf8());
  // Text that does not parse yields a null document, which is no array. "[5]" gives 5 and "[]"
  // nothing, while "[null]" gives a JSON null, distinct from nullopt.
  if (!document.isArray() || document.array().size() != 1)
    return std::nullopt;
  return document.array().first();
}

void StoredValues::keep(const QString &kind, const QString &id, const QJsonValue &value) const {
  if (!enabled())
    return;
  const QString text = QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
  // The value is the user's: the log names the field alone.
  if (!m_scope.setItem(key(kind, id), text))
    qCWarning(lcStoredValues).noquote() << "StoredValues: failed to keep the value of" << kind << id;
}
