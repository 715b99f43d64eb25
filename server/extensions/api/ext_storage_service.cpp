#include "server/extensions/api/ext_storage_service.h"

#include "server/core/local_storage_service.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

std::string storageText(const char *text) {
  return QCoreApplication::translate("ExtStorageService", text).toStdString();
}

std::string storageUnavailable() { return storageText("Local storage is not available"); }

// A JSON value as its compact text. Scalars are written inside an array and taken out of it.
std::string storedJsonText(const QJsonValue &value) {
  if (value.isObject())
    return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact).toStdString();
  const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
  return wrapped.mid(1, wrapped.size() - 2).toStdString();
}

// The value of a JSON text the params reader has already checked; null when empty.
QJsonValue storedJsonValue(const std::string &text) {
  if (text.empty())
    return QJsonValue::Null;
  const QByteArray wrapped = "[" + QByteArray::fromStdString(text) + "]";
  const QJsonDocument document = QJsonDocument::fromJson(wrapped);
  return document.isArray() && !document.array().isEmpty() ? document.array().at(0) : QJsonValue(QJsonValue::Null);
}

} // namespace

ExtStorageService::ExtStorageService(tsapi::RpcTransport *channel, LocalStorageService *storage, QString namespaceId)
    : tsapi::AbstractStorage(channel), m_storage(storage), m_namespace(std::move(namespaceId)) {}

tsapi::Future<tsapi::JsonText> ExtStorageService::get(std::string key) {
  if (!m_storage)
    return tsapi::failed<tsapi::JsonText>(storageUnavailable());
  const QJsonValue value = m_storage->getItem(m_namespace, QString::fromStdString(key));
  return tsapi::ready<tsapi::JsonText>(tsapi::JsonText{storedJsonText(value)});
}

tsapi::Future<void> ExtStorageService::set(std::string key, std::string value) {
  if (!m_storage)
    return tsapi::failed<void>(storageUnavailable());
  if (!m_storage->setItem(m_namespace, QString::fromStdString(key), storedJsonValue(value)))
    return tsapi::failed<void>(storageText("Failed to store the item"));
  return tsapi::succeeded();
}

tsapi::Future<void> ExtStorageService::remove(std::string key) {
  if (!m_storage)
    return tsapi::failed<void>(storageUnavailable());
  const QString itemKey = QString::fromStdString(key);
  // removeItem says false for a missing item too; only a stored one that stays is a failure.
  const bool stored = !m_storage->getItem(m_namespace, itemKey).isNull();
  if (!m_storage->removeItem(m_namespace, itemKey) && stored)
    return tsapi::failed<void>(storageText("Failed to remove the item"));
  return tsapi::succeeded();
}

tsapi::Future<void> ExtStorageService::clear() {
  if (!m_storage)
    return tsapi::failed<void>(storageUnavailable());
  if (!m_storage->clearNamespace(m_namespace))
    return tsapi::failed<void>(storageText("Failed to clear the storage"));
  return tsapi::succeeded();
}

tsapi::Future<tsapi::JsonText> ExtStorageService::list() {
  if (!m_storage)
    return tsapi::failed<tsapi::JsonText>(storageUnavailable());
  return tsapi::ready<tsapi::JsonText>(tsapi::JsonText{storedJsonText(m_storage->listNamespaceItems(m_namespace))});
}
