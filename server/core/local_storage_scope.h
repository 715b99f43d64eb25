// A handle on one namespace of the local storage (local_storage_service.h), for code that keeps
// its values in a namespace of its own. Kept apart from the service so that holding one needs no
// database header.
#pragma once

#include <QJsonValue>
#include <QString>

#include <utility>

class LocalStorageService;

// One namespace of the service. A plain value: any number may exist, none holds state of its own.
// A scope without a service (no main database) reads null and stores nothing.
class LocalStorageScope {
public:
  LocalStorageScope() = default;
  LocalStorageScope(LocalStorageService *service, QString namespaceId)
      : m_service(service), m_namespace(std::move(namespaceId)) {}

  QJsonValue getItem(const QString &key) const;
  bool setItem(const QString &key, const QJsonValue &value) const;

  LocalStorageService *service() const { return m_service; }
  const QString &namespaceId() const { return m_namespace; }

private:
  LocalStorageService *m_service = nullptr;
  QString m_namespace;
};
