// "aiProviders" in the QML tests: the AI side of the server over the launcher fixture's
// registry, for the providers page of the settings window. prepare() gives the registry a real
// main database with its local storage, a root item manager over it, the AI extension's
// preferences and an AI service whose "openai-compatible" providers are the real class (aimed
// at a local HTTP server) and whose "ollama" providers are scripted: the test sets their status,
// error and downloadable models and reads back what was asked of them. Call it before
// settingsFixture.prepare(), so the settings object's AI model is made over this world.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <map>
#include <memory>
#include <string>

class LauncherFixture;
class QQmlEngine;
namespace aiprovidersfixture {
class ScriptedProvider;
struct World;
} // namespace aiprovidersfixture

class AiProvidersFixture : public QObject {
  Q_OBJECT

public:
  AiProvidersFixture(LauncherFixture &launcher, QQmlEngine *engine);
  ~AiProvidersFixture() override;

  // Once per test file; false when the registry already had an AI service of another fixture.
  Q_INVOKABLE bool prepare();
  // The base URL of the local OpenAI-style server and the model ids it lists under "models".
  Q_INVOKABLE QString serverUrl() const;
  Q_INVOKABLE void serveModels(const QStringList &ids);
  // Replaces the configured providers (a JSON list of entries), as an edit of the settings would.
  Q_INVOKABLE void setProviders(const QString &json);
  // The stored "providers" of the AI extension as compact JSON; "<none>" when absent.
  Q_INVOKABLE QString providersJson() const;
  // The value of one secret of a provider in local storage; empty when absent.
  Q_INVOKABLE QString secret(const QString &providerId, const QString &key) const;
  // The user's settings.json as text.
  Q_INVOKABLE QString userFile() const;
  // A scripted provider: whether it runs, its status (kind 1 is an error) and its models, each a
  // map of id, name, description, state ("absent", "downloading", "installed"), progress.
  // Runs a scripted provider as the built-in one ("local"), as the server runs its own.
  Q_INVOKABLE void addBuiltin();
  Q_INVOKABLE bool hasScripted(const QString &id) const;
  Q_INVOKABLE void setScriptedStatus(const QString &id, int kind, const QString &message, const QString &details);
  Q_INVOKABLE void setScriptedModels(const QString &id, const QVariantList &models);
  Q_INVOKABLE QStringList scriptedCalls(const QString &id) const;

private:
  aiprovidersfixture::ScriptedProvider *scripted(const QString &id) const;

  LauncherFixture &m_launcher;
  std::unique_ptr<aiprovidersfixture::World> m_world;
};
