// The AI service over recording providers: how successive provider entries create, configure and
// destroy provider objects; the settings each receives (configured fields, secrets from the local
// storage of the profile's real main database, schema defaults); the model list and chat streams.
#include "server/ai/ai_service.h"

#include "server/ai/provider_types.h"
#include "server/core/local_storage_service.h"
#include "tests/support/ai/fake_ai.h"
#include "tests/support/core/profile_database.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_profile.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <glaze/glaze.hpp>

#include <string>
#include <vector>

namespace {

using testsupport::RecordingProvider;

// A parse failure is a non-fatal check, so the caller goes on with whatever was read; the failing
// JSON is printed beside it.
AI::ProviderEntries entries(const std::string &json) {
  AI::ProviderEntries parsed;
  EXPECT_TRUE(PreferenceCustomCodec<AiProviders>::read(json, parsed)) << json;
  return parsed;
}

// glz::write_json returns an error context that converts to true on failure, hence EXPECT_FALSE.
// Comparing settings as text also pins the order of their keys, which the settings test relies on.
std::string jsonOf(const PreferenceValues &values) {
  std::string text;
  EXPECT_FALSE(glz::write_json(values, text));
  return text;
}

// Runs a real AI::Service and a real LocalStorageService, while the factory makes providers that
// write what happens to them into one shared log. Tests feed entries in through setProviderEntries
// and read the outcome back through takeEvents and lastSettings.
class AiServiceTest : public ::testing::Test {
protected:
  // Members are initialized in declaration order, so the temporary profile is already in place
  // when this opens the main database, although m_opened stands last in the class.
  AiServiceTest() : m_opened(testsupport::openProfileMainDatabase()) {}

  void SetUp() override {
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test touches the empty
    // optionals.
    ASSERT_TRUE(m_opened.database) << m_opened.database.error();
    storage.emplace(m_opened.database.connection());
    AI::ProviderFactory factory;
    // Four types get a creator. "mistral" is left out on purpose of the unknown-type test, which
    // expects a type without a creator to be reported; a creator added for it here would break
    // that test.
    for (const char *type : {"ollama", "openai", "openai-compatible", "llama-cpp"})
      factory.add(type, [this](const std::string &id, std::string_view type) {
        auto provider = std::make_unique<RecordingProvider>(id, std::string(type), log);
        // A non-owning pointer: the service owns the object once it is returned. It may be used
        // while the service still holds that provider; a provider made later under the same id
        // overwrites it.
        made[id] = provider.get();
        return provider;
      });
    // The service keeps using the storage it is given by pointer. It is declared after storage, so
    // it is destroyed before it.
    service.emplace(&*storage, std::move(factory));
  }

  // The events since the last call.
  std::vector<std::string> takeEvents() { return std::exchange(log->events, {}); }
  // The settings of the provider's latest configure call.
  std::string lastSettings(const std::string &id) {
    // Searched from the back, so that of several configure calls for one id the latest is found.
    for (auto it = log->configured.rbegin(); it != log->configured.rend(); ++it)
      if (it->first == id)
        return jsonOf(it->second);
    // Differs from "{}", so a provider configured with empty settings can be told from one that
    // was never configured.
    return "(never configured)";
  }

  testsupport::TempProfile profile;
  // Shared with the providers, so a provider's "destroy" event still has a log to go to and can be
  // read after the object is gone.
  std::shared_ptr<RecordingProvider::Log> log = std::make_shared<RecordingProvider::Log>();
  std::map<std::string, RecordingProvider *> made;
  std::optional<LocalStorageService> storage;
  std::optional<AI::Service> service;

private:
  testsupport::ProfileMainDatabase m_opened;
};

// One call of setProviderEntries: the complete set of entries, not a difference to the last set,
// and the exact events in order that it must cause.
struct EntriesStep {
  const char *name;
  const char *entries;
  std::vector<std::string> events;
};

TEST_F(AiServiceTest, SuccessiveEntriesCreateConfigureAndDestroyOnlyWhatChanged) {
  // The built-in provider is handed over ready-made, not through the factory, so it has no entry
  // in made. addProvider configures and refreshes it at once.
  auto local = std::make_unique<RecordingProvider>("local", "local", log);
  service->addProvider(std::move(local));
  ASSERT_EQ(takeEvents(), (std::vector<std::string>{"configure local", "refresh local"}));

  // The steps share one service, and each starts from the state the one before left, so they
  // cannot be reordered. For example, the removal step leaves out both o2 and x but expects
  // "destroy o2" alone, because x never had an object. A new object is configured and then
  // refreshed; a change to an existing one brings a configure without a refresh.
  const EntriesStep steps[] = {
      {"a new entry is created, configured, refreshed",
       R"({"o1":{"type":"ollama","fields":{"url":"http://a"}}})",
       {"configure o1", "refresh o1"}},
      {"the same entries again change nothing", R"({"o1":{"type":"ollama","fields":{"url":"http://a"}}})", {}},
      {"a second entry leaves the first alone",
       R"({"o1":{"type":"ollama","fields":{"url":"http://a"}},"o2":{"type":"ollama","fields":{"url":"http://b"}}})",
       {"configure o2", "refresh o2"}},
      {"one changed field reconfigures that provider only",
       R"({"o1":{"type":"ollama","fields":{"url":"http://a"}},"o2":{"type":"ollama","fields":{"url":"http://c"}}})",
       {"configure o2"}},
      {"an entry of type local creates nothing",
       R"({"o1":{"type":"ollama","fields":{"url":"http://a"}},"o2":{"type":"ollama","fields":{"url":"http://c"}},)"
       R"("x":{"type":"local","fields":{}}})",
       {}},
      {"a removed entry destroys its provider; the built-in one stays without an entry",
       R"({"o1":{"type":"ollama","fields":{"url":"http://a"}}})",
       {"destroy o2"}},
      {"a changed type makes a new object of the new type",
       R"({"o1":{"type":"openai-compatible","fields":{"url":"http://a"}}})",
       {"destroy o1", "configure o1", "refresh o1"}},
      {"an entry for the built-in provider configures it, never replaces it",
       R"({"o1":{"type":"openai-compatible","fields":{"url":"http://a"}},"local":{"type":"ollama","fields":{}}})",
       {"configure local"}},
  };
  for (const EntriesStep &step : steps) {
    // A new spy for each step, so the count of 1 below is per step. It holds even for the step
    // where the same entries come again and no provider is touched.
    QSignalSpy modelsChanged(&*service, &AI::Service::modelsChanged);
    service->setProviderEntries(entries(step.entries));
    EXPECT_EQ(takeEvents(), step.events) << step.name;
    EXPECT_EQ(modelsChanged.count(), 1) << step.name;
  }
  ASSERT_NE(service->findProvider("o1"), nullptr);
  EXPECT_EQ(service->findProvider("o1")->type(), "openai-compatible");
  ASSERT_NE(service->findProvider("local"), nullptr);
  // The last step's entry for "local" says "ollama", yet the object keeps its own type.
  EXPECT_EQ(service->findProvider("local")->type(), "local");
  EXPECT_EQ(service->findProvider("o2"), nullptr);
}

TEST_F(AiServiceTest, AnEntryOfAnUnknownTypeIsLoggedAndTheOthersStillWork) {
  testsupport::LogCapture capture;
  // "warp-drive" is in no table, "ollama" has a creator, and "mistral" is a known type without
  // one. The good entry sits between the two bad ones, so stopping at the first fault would be
  // noticed.
  service->setProviderEntries(entries(R"({"a":{"type":"warp-drive","fields":{}},"b":{"type":"ollama","fields":{}},)"
                                      R"("c":{"type":"mistral","fields":{"apiKey":"k"}}})"));
  const std::vector<std::string> warnings = capture.texts(QtWarningMsg);
  EXPECT_EQ(warnings, (std::vector<std::string>{R"(Unknown AI provider type "warp-drive" for provider "a")",
                                                R"(Unknown AI provider type "mistral" for provider "c")"}))
      << "a type of the table without a creator is as unknown as one outside it";
  EXPECT_NE(service->findProvider("b"), nullptr);
  // The search includes the quotation marks: a bare k would already match the word "Unknown" in
  // the expected warnings.
  for (const testsupport::LogLine &line : capture.lines)
    EXPECT_EQ(line.text.find("\"k\""), std::string::npos) << "no setting reaches the log: " << line.text;
}

TEST_F(AiServiceTest, SettingsAreTheFieldsWithStoredSecretsOverThemAndDefaultsForTheRest) {
  // Secrets are filed under a key made from the provider's id. The one stored for "other" must not
  // turn up in l1's settings.
  ASSERT_TRUE(storage->setItem(AI::providerKey("l1"), QStringLiteral("apiKey"), QStringLiteral("from-storage")));
  ASSERT_TRUE(storage->setItem(AI::providerKey("other"), QStringLiteral("apiKey"), QStringLiteral("not-mine")));
  // l1 has apiKey both configured and stored, and a field "extra" beyond the ones the others show.
  // Its configured fields come first in their order, with "from-storage" put in place of
  // "from-config"; then the missing name and url are appended with their defaults. l2 starts from
  // name alone, so url and apiKey follow it.
  service->setProviderEntries(entries(R"({"l1":{"type":"llama-cpp","fields":{"apiKey":"from-config","extra":1}},)"
                                      R"("l2":{"type":"llama-cpp","fields":{"name":"Mine"}},)"
                                      R"("c":{"type":"openai-compatible","fields":{}}})"));
  EXPECT_EQ(lastSettings("l1"),
            R"({"apiKey":"from-storage","extra":1,"name":"","url":"http://localhost:8080"})")
      << "the stored password beats the configured value; other fields keep their place";
  EXPECT_EQ(lastSettings("l2"), R"({"name":"Mine","url":"http://localhost:8080","apiKey":""})");
  EXPECT_EQ(lastSettings("c"), R"({"name":"","url":"","apiKey":""})")
      << "no default URL: the placeholder only suggests one";

  // A secret saved later reaches the provider when it is reconfigured.
  ASSERT_TRUE(storage->setItem(AI::providerKey("l2"), QStringLiteral("apiKey"), QStringLiteral("new")));
  // Drops the events of the entries above, so that the next comparison sees the reconfigure calls
  // alone.
  takeEvents();
  service->reconfigureProvider("l2");
  // An id without a provider is passed over: no event and no failure.
  service->reconfigureProvider("nobody");
  EXPECT_EQ(takeEvents(), std::vector<std::string>{"configure l2"});
  EXPECT_EQ(lastSettings("l2"), R"({"name":"Mine","url":"http://localhost:8080","apiKey":"new"})");
}

TEST_F(AiServiceTest, AProviderOfATypeOutsideTheTableGetsEmptySettings) {
  service->addProvider(std::make_unique<RecordingProvider>("odd", "odd-type", log));
  // The provider is still configured, just with nothing in it; otherwise the text would be "(never
  // configured)".
  EXPECT_EQ(lastSettings("odd"), "{}");
}

TEST_F(AiServiceTest, ModelListsFilterByAnySharedBitAndStreamsNeedAKnownProvider) {
  service->setProviderEntries(entries(R"({"a":{"type":"ollama","fields":{}},"b":{"type":"ollama","fields":{}}})"));
  // Created after the entries are set, so their own modelsChanged is not counted with the two
  // updates below.
  QSignalSpy modelsChanged(&*service, &AI::Service::modelsChanged);
  made["a"]->setModels({{.id = "vision-only", .name = "V", .capabilities = AI::kVision},
                        {.id = "text", .name = "T", .capabilities = AI::kCompletion}});
  made["b"]->setModels({{.id = "tools:1", .name = "Tools", .capabilities = AI::kTools | AI::kCompletion}});
  EXPECT_EQ(modelsChanged.count(), 2) << "each provider's update is relayed";

  std::vector<std::string> refs;
  // One shared bit is enough. The mask asks for vision or tools: "vision-only" matches by the
  // first, "tools:1" by the second, and "text" has neither, so two of the three models are listed.
  for (const AI::ProviderModel &row : service->listModels(AI::kVision | AI::kTools))
    refs.push_back(row.ref.toString());
  EXPECT_EQ(refs, (std::vector<std::string>{"a:vision-only", "b:tools:1"}));
  EXPECT_EQ(service->listModels().size(), 3u);
  EXPECT_TRUE(service->isModelAvailable({"b", "tools:1"}, AI::kCompletion));
  EXPECT_FALSE(service->isModelAvailable({"a", "vision-only"}, AI::kCompletion));
  // Provider "c" does not exist, and the answer is a plain false.
  EXPECT_FALSE(service->isModelAvailable({"c", "text"}, AI::kCompletion));

  testsupport::LogCapture capture;
  // No model chosen and a model of an unknown provider both give a null stream, which callers have
  // to check for.
  EXPECT_EQ(service->createChatCompletion(std::nullopt, {}), nullptr);
  EXPECT_EQ(service->createChatCompletion(AI::ModelRef{"nobody", "text"}, {}), nullptr);
  EXPECT_TRUE(capture.lines.empty()) << "no stream, no log line";
  const auto stream = service->createChatCompletion(AI::ModelRef{"a", "text"}, {});
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->model().id, "text");
  // The provider is asked for the bare model id "text", without the "a:" that the reference
  // carries.
  EXPECT_EQ(made["a"]->requestedModels, std::vector<std::string>{"text"});
  ASSERT_EQ(capture.texts(QtInfoMsg).size(), 1u);
  EXPECT_EQ(capture.texts(QtInfoMsg)[0], R"(created chat completion for model "text")");
}

TEST(ProviderTypesTest, TheTableFindsByExactIdAndBuildsEachTypesSchema) {
  // The exact count is pinned, so adding or removing a type means changing this number too.
  ASSERT_EQ(AI::providerTypes().size(), 22u);
  ASSERT_NE(AI::findProviderType("local"), nullptr);
  // Comparing addresses shows that the lookup returns the table's own row and not a copy.
  EXPECT_EQ(AI::findProviderType("local"), &AI::providerTypes()[0]);
  EXPECT_TRUE(AI::findProviderType("local")->isBuiltIn());
  EXPECT_EQ(AI::findProviderType("Local"), nullptr);
  EXPECT_EQ(AI::findProviderType("goose")->name, "goose");

  // Writes a schema in short form: "*" marks a password field and "?" one that is not required, so
  // "apiKey*?" is an optional password.
  const auto names = [](std::string_view type) {
    std::vector<std::string> result;
    for (const Preference &field : AI::findProviderType(type)->schema())
      result.push_back(field.name.toStdString() + (std::holds_alternative<Preference::PasswordData>(field.data) ? "*" : "") +
                       (field.required ? "" : "?"));
    return result;
  };
  EXPECT_EQ(names("local"), (std::vector<std::string>{"keepLoaded", "device"}));
  EXPECT_EQ(names("claude-code"), std::vector<std::string>{"command?"}) << "a preset has no Name field";
  EXPECT_EQ(names("acp"), (std::vector<std::string>{"name", "command"}));
  EXPECT_EQ(names("openai"), std::vector<std::string>{"apiKey*"});
  EXPECT_EQ(names("openai-compatible"), (std::vector<std::string>{"name", "url", "apiKey*?"}));

  const std::vector<Preference> local = AI::findProviderType("local")->schema();
  // The default is dereferenced without a check, so every field of the "local" schema has to have
  // one. Note that keepLoaded defaults to the text "60", not to a number.
  PreferenceValues defaults;
  for (const Preference &field : local)
    defaults[field.name.toStdString()] = *field.defaultValue;
  EXPECT_EQ(jsonOf(defaults), R"({"keepLoaded":"60","device":"gpu"})");
}

} // namespace
