// The Storage namespace of one command run: the extension's items in local storage, in the
// namespace "<extension id>:data" that every command of the extension shares and that goes with
// the extension. Values are kept as local storage keeps them (arrays, objects and null as the
// empty string). A statement that fails is answered with an error, never as success.
//
// GUI thread only.
#pragma once

#include "server/extensions/api/services.h"

#include <QString>

class LocalStorageService;

class ExtStorageService final : public tsapi::AbstractStorage {
  Q_OBJECT

public:
  // `storage` is borrowed; null when there is no main database.
  ExtStorageService(tsapi::RpcTransport *channel, LocalStorageService *storage, QString namespaceId);

  const QString &namespaceId() const { return m_namespace; }

  tsapi::Future<tsapi::JsonText> get(std::string key) override;
  tsapi::Future<void> set(std::string key, std::string value) override;
  tsapi::Future<void> remove(std::string key) override;
  tsapi::Future<void> clear() override;
  tsapi::Future<tsapi::JsonText> list() override;

private:
  LocalStorageService *m_storage;
  QString m_namespace;
};
