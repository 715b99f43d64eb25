// What the settings tests share: a service registry with a real configuration manager over a
// private profile, the user file read back as compact JSON, and a colour scheme the test picks.
#pragma once

#include "server/config/config_manager.h"
#include "server/core/service_registry.h"
#include "server/settings/settings_qml.h"
#include "tests/support/temp_profile.h"
#include "tests/support/test_files.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>
#include <ostream>
#include <memory>
#include <string>

// Entry maps print as their JSON in failure messages.
inline void PrintTo(const QVariantMap &map, std::ostream *out) {
  *out << QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact).toStdString();
}

namespace settingstest {

inline void registerSettingsTypesOnce() {
  static const bool registered = [] {
    registerSettingsQmlTypes();
    return true;
  }();
  static_cast<void>(registered);
}

// The user file without its comment header and "$schema", compact, keys sorted.
inline std::string userKeysOf(const std::filesystem::path &userFile) {
  const std::string text = testsupport::readFile(userFile);
  const std::size_t start = text.find('{');
  if (start == std::string::npos)
    return "<no object>";
  QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(text.substr(start))).object();
  object.remove(QStringLiteral("$schema"));
  return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// The registry of a server with only its configuration, over a fresh profile.
class ConfigBench {
public:
  explicit ConfigBench(const std::string &userJson = "{}") {
    qunsetenv("ORVANTA_OVERRIDES");
    m_userFile = std::filesystem::path(m_profile.root().toStdString()) / "settings.json";
    testsupport::writeFile(m_userFile, userJson);
    m_registry.setConfig(std::make_unique<config::Manager>(m_userFile));
  }

  config::Manager &config() { return *m_registry.config(); }
  ServiceRegistry &registry() { return m_registry; }
  testsupport::TempProfile &profile() { return m_profile; }
  std::string userKeys() const { return userKeysOf(m_userFile); }
  // An edit of the user file by someone else, loaded as the watcher would load it.
  void editUserFile(const std::string &json) {
    testsupport::writeFile(m_userFile, json);
    config().reload();
  }

private:
  testsupport::TempProfile m_profile;
  std::filesystem::path m_userFile;
  ServiceRegistry m_registry;
};

// Puts the colour scheme the configuration sees under the test's control for its lifetime.
class ColorSchemeScope {
public:
  explicit ColorSchemeScope(Qt::ColorScheme scheme) : m_scheme(scheme) {
    m_previous = config::setColorSchemeSource([this] { return m_scheme; });
  }
  ~ColorSchemeScope() { config::setColorSchemeSource(m_previous); }
  ColorSchemeScope(const ColorSchemeScope &) = delete;
  ColorSchemeScope &operator=(const ColorSchemeScope &) = delete;

  void set(Qt::ColorScheme scheme) { m_scheme = scheme; }

private:
  Qt::ColorScheme m_scheme;
  config::ColorSchemeSource m_previous;
};

} // namespace settingstest
