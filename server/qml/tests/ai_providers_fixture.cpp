/*
 * Fills the launcher's service registry with local storage, a root item manager and an AI service,
 * then lets a QML test drive the providers that result. A provider list enters as a preference:
 * setProviders() stores it through the root item manager, AiPreferencesRoot passes it to the AI
 * service, and the factory given to that service decides whether a type gets the real class or a
 * scripted one. The world keeps borrowed pointers to the scripted providers by id, and an entry
 * goes when its provider is destroyed. prepare() has to succeed first; until then the calls that
 * need the world do nothing or return an empty value.
 */
#include "server/qml/tests/ai_providers_fixture.h"

#include "server/ai/ai_service.h"
#include "server/ai/providers/openai_compatible_provider.h"
#include "server/commands/builtin_preferences.h"
#include "server/config/config_manager.h"
#include "server/core/json_convert.h"
#include "server/core/local_storage_service.h"
#include "server/core/service_registry.h"
#include "server/images/builtin_icons.h"
#include "server/qml/tests/launcher_fixture.h"
#include "server/root/root_item.h"
#include "server/root/root_item_manager.h"
#include "tests/support/core/profile_database.h"
#include "tests/support/launcher/headless_launcher.h"
#include "tests/support/local_http_server.h"
#include "tests/support/test_files.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>

using namespace Qt::StringLiterals;

namespace aiprovidersfixture {

// A provider of models kept on disk whose status and model states the test sets.
class ScriptedProvider : public AI::AbstractProvider {
public:
  // The type is a parameter because the class serves two of them: "ollama" from the factory and
  // "local" from addBuiltin().
  ScriptedProvider(std::string id, std::string type) : m_id(std::move(id)), m_type(std::move(type)) {}

  std::string id() const override { return m_id; }
  std::string_view type() const override { return m_type; }
  void configure(const PreferenceValues &) override {}
  std::string displayName() const override { return m_id; }
  bool managesModels() const override { return true; }
  std::vector<AI::ManagedModel> managedModels() const override { return managed; }
  // Writes the request down and reports success without touching `managed`: downloading "x" adds
  // "download x" to `calls`, and the model changes state only when the test calls
  // setScriptedModels().
  std::expected<void, std::string> downloadModel(const std::string &modelId) override {
    calls.push_back("download " + modelId);
    return {};
  }
  void cancelDownload(const std::string &modelId) override { calls.push_back("cancel " + modelId); }
  std::expected<void, std::string> removeModel(const std::string &modelId) override {
    calls.push_back("remove " + modelId);
    return {};
  }
  std::optional<AI::ProviderStatus> status() const override { return currentStatus; }
  ImageURL icon() const override { return ImageURL(BuiltinIcon::Stars); }
  std::string_view description() const override { return "Scripted provider"; }
  // Nothing to fetch: the test sets the lists and the fixture announces them itself with
  // modelsUpdated().
  void refreshModels() override {}
  std::optional<AI::ReasoningOptions> reasoningOptions(const std::string &) const override { return std::nullopt; }
  // The entries of `managed` are not offered for chats: this list is empty, suggestModel() finds
  // none and createChatCompletion() returns null.
  std::vector<AI::Model> models(std::optional<std::uint32_t>) const override { return {}; }
  std::optional<AI::Model> suggestModel(std::uint32_t, int) const override { return std::nullopt; }
  std::shared_ptr<AI::AbstractChatCompletionStream> createChatCompletion(const std::string &,
                                                                        const AI::ChatCompletionPayload &) override {
    return nullptr;
  }
  // A default-constructed QFuture is empty and already cancelled, so no transcription ever arrives
  // through it.
  QFuture<std::expected<AI::TranscriptionResponse, std::string>> transcribe(Audio::Recording,
                                                                            const AI::TranscriptionOptions &) override {
    return {};
  }

  // Public so that the fixture can write them directly. A change here is silent until
  // modelsUpdated() is emitted.
  std::vector<AI::ManagedModel> managed;
  std::optional<AI::ProviderStatus> currentStatus;
  std::vector<std::string> calls;

private:
  std::string m_id;
  std::string m_type;
};

// The AI extension as the root item manager sees it: its preferences go to the AI service.
class AiPreferencesRoot : public TypedRootProvider<AiPreferences> {
public:
  explicit AiPreferencesRoot(AI::Service &service) : m_service(service) {}
  // setProviders() and providersJson() address the preferences by this same id, so the three have
  // to stay equal.
  QString uniqueId() const override { return u"ai"_s; }
  QString displayName() const override { return u"AI"_s; }
  ImageURL icon() const override { return ImageURL(BuiltinIcon::Stars); }
  bool isGroup() const override { return false; }
  std::vector<std::shared_ptr<RootItem>> loadItems() override { return {}; }
  // The link from a stored setting to running providers: without it an edited list would stay in
  // the preferences and the AI service would not hear of it.
  void preferencesChanged(const AiPreferences &preferences) override { m_service.setProviderEntries(preferences.providers); }

private:
  AI::Service &m_service;
};

// The order of the members matters. They are destroyed from last to first, so `receiver` goes
// before `scripted`, and a provider that dies later can no longer erase from a map that is gone.
struct World {
  testsupport::ProfileMainDatabase opened = testsupport::openProfileMainDatabase();
  testsupport::LocalHttpServer server;
  std::map<std::string, ScriptedProvider *> scripted;
  // Ends the providers' connections with the world; the service outlives it.
  QObject receiver;
};

} // namespace aiprovidersfixture

using aiprovidersfixture::ScriptedProvider;

AiProvidersFixture::AiProvidersFixture(LauncherFixture &launcher, QQmlEngine *engine)
    : QObject(engine), m_launcher(launcher) {}

// Defined here, where World is complete; the header only declares it, and the unique_ptr needs the
// full type to delete it.
AiProvidersFixture::~AiProvidersFixture() = default;

// A repeated call returns true and builds nothing. The check for services that are already
// registered comes before the first change, so a refusal leaves the registry as it was.
bool AiProvidersFixture::prepare() {
  if (m_world)
    return true;
  ServiceRegistry &registry = m_launcher.launcher().services();
  if (registry.ai() || registry.localStorage() || registry.rootItemManager())
    return false;
  m_world = std::make_unique<aiprovidersfixture::World>();
  // A main database that is already registered is kept; otherwise the one opened with the world
  // moves into the registry.
  if (!registry.mainDatabase())
    registry.setMainDatabase(std::make_unique<core::MainDatabase>(std::move(m_world->opened.database)));
  // Each step feeds the next: the storage uses the database's connection, and the root item
  // manager and the AI service are both given the storage.
  registry.setLocalStorage(std::make_unique<LocalStorageService>(registry.mainDatabase()->connection()));
  registry.setRootItemManager(std::make_unique<RootItemManager>(*registry.config(), registry.localStorage()));

  AI::ProviderFactory factory;
  factory.add("openai-compatible", [](const std::string &id, std::string_view type) {
    return std::make_unique<AI::OpenAICompatibleProvider>(id, type, QString());
  });
  auto *world = m_world.get();
  factory.add("ollama", [world](const std::string &id, std::string_view type) -> std::unique_ptr<AI::AbstractProvider> {
    auto provider = std::make_unique<ScriptedProvider>(id, std::string(type));
    world->scripted[id] = provider.get();
    // Keeps scripted() from returning a dangling pointer once the provider is gone. The signal
    // comes from the QObject destructor, when the derived part no longer exists, so the handler
    // uses only the id.
    QObject::connect(provider.get(), &QObject::destroyed, &world->receiver, [world, id] { world->scripted.erase(id); });
    return provider;
  });
  registry.setAi(std::make_unique<AI::Service>(registry.localStorage(), std::move(factory)));
  // Comes after setAi(), because the root provider holds a reference to the service.
  registry.rootItemManager()->addProvider(std::make_unique<aiprovidersfixture::AiPreferencesRoot>(*registry.ai()));
  registry.rootItemManager()->reloadProviders();
  // Gives "/models" a valid, empty list from the start, so a provider that asks early gets an
  // answer with status 200.
  serveModels({});
  return true;
}

QString AiProvidersFixture::serverUrl() const { return m_world ? m_world->server.baseUrl().toString() : QString(); }

// Sets the reply in the shape of an OpenAI model list: the id "a" becomes
// {"object":"list","data":[{"id":"a","object":"model"}]}.
void AiProvidersFixture::serveModels(const QStringList &ids) {
  if (!m_world)
    return;
  QJsonArray data;
  for (const QString &id : ids)
    data.append(QJsonObject{{u"id"_s, id}, {u"object"_s, u"model"_s}});
  const QByteArray body = QJsonDocument(QJsonObject{{u"object"_s, u"list"_s}, {u"data"_s, data}}).toJson();
  m_world->server.setResponse(u"/models"_s, testsupport::CannedResponse{200, body, "application/json"});
}

void AiProvidersFixture::setProviders(const QString &json) {
  RootItemManager *root = m_launcher.launcher().services().rootItemManager();
  if (!root)
    return;
  // Starts from the current values so that the other preferences of "ai" are written back
  // unchanged.
  PreferenceValues values = root->providerPreferenceValues(u"ai"_s);
  values["providers"] = core::fromQVariant(QJsonDocument::fromJson(json.toUtf8()).toVariant());
  root->setProviderPreferenceValues(u"ai"_s, values);
}

QString AiProvidersFixture::providersJson() const {
  RootItemManager *root = m_launcher.launcher().services().rootItemManager();
  if (!root)
    return u"<none>"_s;
  const PreferenceValues values = root->providerPreferenceValues(u"ai"_s);
  const auto found = values.find("providers");
  if (found == values.end())
    return u"<none>"_s;
  return QString::fromUtf8(QJsonDocument::fromVariant(core::toQVariant(found->second)).toJson(QJsonDocument::Compact));
}

QString AiProvidersFixture::secret(const QString &providerId, const QString &key) const {
  LocalStorageService *storage = m_launcher.launcher().services().localStorage();
  return storage ? storage->getItem(AI::providerKey(providerId.toStdString()), key).toString() : QString();
}

QString AiProvidersFixture::userFile() const {
  return QString::fromStdString(testsupport::readFile(m_launcher.launcher().services().config()->userConfigPath()));
}

// Null before prepare(), for an unknown id and for a provider of the real class, since only
// scripted ones enter the map. The callers take null as nothing to do.
ScriptedProvider *AiProvidersFixture::scripted(const QString &id) const {
  if (!m_world)
    return nullptr;
  const auto found = m_world->scripted.find(id.toStdString());
  return found == m_world->scripted.end() ? nullptr : found->second;
}

// Goes round the factory and the "providers" preference. If "local" exists already it is kept,
// together with the calls it has recorded.
void AiProvidersFixture::addBuiltin() {
  AI::Service *service = m_launcher.launcher().services().ai();
  if (!m_world || !service || service->findProvider("local"))
    return;
  auto provider = std::make_unique<ScriptedProvider>("local", "local");
  m_world->scripted["local"] = provider.get();
  auto *world = m_world.get();
  QObject::connect(provider.get(), &QObject::destroyed, &world->receiver, [world] { world->scripted.erase("local"); });
  service->addProvider(std::move(provider));
}

bool AiProvidersFixture::hasScripted(const QString &id) const { return scripted(id) != nullptr; }

// Only kind 0 with an empty message clears the status. Kind 1 with an empty message still sets an
// error, and empty details are stored as no details.
void AiProvidersFixture::setScriptedStatus(const QString &id, int kind, const QString &message, const QString &details) {
  ScriptedProvider *provider = scripted(id);
  if (!provider)
    return;
  if (message.isEmpty() && kind == 0)
    provider->currentStatus.reset();
  else
    provider->currentStatus = AI::ProviderStatus{std::uint8_t(kind), message.toStdString(),
                                                 details.isEmpty() ? std::nullopt : std::optional(details.toStdString())};
  // The page reads the status afresh whenever the service's models change.
  emit provider->modelsUpdated();
}

// Replaces the whole list. A map with id "m", state "downloading" and progress 0.4 gives a
// downloading model of size 0; without "progress" the value is -1, and a state other than the two
// tested words counts as not installed.
void AiProvidersFixture::setScriptedModels(const QString &id, const QVariantList &models) {
  ScriptedProvider *provider = scripted(id);
  if (!provider)
    return;
  provider->managed.clear();
  for (const QVariant &value : models) {
    const QVariantMap map = value.toMap();
    AI::ManagedModel model;
    model.id = map.value(u"id"_s).toString().toStdString();
    model.name = map.value(u"name"_s).toString().toStdString();
    model.description = map.value(u"description"_s).toString().toStdString();
    model.sizeBytes = map.value(u"size"_s).toULongLong();
    const QString state = map.value(u"state"_s).toString();
    model.state = state == u"installed"_s     ? AI::ManagedModel::State::Installed
                  : state == u"downloading"_s ? AI::ManagedModel::State::Downloading
                                              : AI::ManagedModel::State::NotInstalled;
    model.progress = map.value(u"progress"_s, -1.0).toDouble();
    provider->managed.push_back(std::move(model));
  }
  // Sent once, after the loop, so that listeners never read a half-filled list.
  emit provider->modelsUpdated();
}

QStringList AiProvidersFixture::scriptedCalls(const QString &id) const {
  QStringList calls;
  if (ScriptedProvider *provider = scripted(id))
    for (const std::string &call : provider->calls)
      calls.append(QString::fromStdString(call));
  return calls;
}
