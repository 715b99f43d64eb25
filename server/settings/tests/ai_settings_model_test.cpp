// The AI settings model over the real configuration, root item manager, local storage and AI
// service: the two type lists, instance ids, adding providers with their keys kept out of the
// configuration, the picker, the setup form and the catalogue's order.
#include "server/settings/ai_settings_model.h"

#include "server/ai/acp/acp_presets.h"
#include "server/settings/tests/ai_settings_fixtures.h"
#include "server/settings/tests/settings_fixtures.h"
#include "tests/support/log_capture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Qt::StringLiterals;

class AiSettingsBench {
public:
  AiSettingsBench() : world(bench.registry()) {}

  // Keeps the row order, so comparing the result checks the order of the list as well as its
  // content.
  std::vector<std::string> types(const AIProviderTypesModel &model) const {
    std::vector<std::string> ids;
    for (const AIProviderTypeRow &row : model.rows())
      ids.push_back(row.type.toStdString());
    return ids;
  }

  // Must stay above world: members are built in this order, and world needs the registry.
  // Destruction runs the other way, so world's receiver and its connections are gone before bench
  // goes, and no dying provider calls back into world's map.
  settingstest::ConfigBench bench;
  aitest::AiWorld world;
};

// Type ids in catalogue order, starting at position from. Position 0 is the built-in type, so
// catalogueIds(1) is every type that can be added.
std::vector<std::string> catalogueIds(std::size_t from = 0) {
  std::vector<std::string> ids;
  for (std::size_t i = from; i < AI::providerTypes().size(); ++i)
    ids.emplace_back(AI::providerTypes()[i].id);
  return ids;
}

TEST(AISettingsModel, WithoutProvidersOnlyTheBuiltInOneIsConfigured) {
  AiSettingsBench s;
  ASSERT_TRUE(s.world.databaseOpen());
  AISettingsModel model(&s.bench.registry());
  ASSERT_EQ(s.types(*model.configuredTypes()), std::vector<std::string>{"local"});
  const AIProviderTypeRow &local = model.configuredTypes()->rows()[0];
  EXPECT_TRUE(local.builtin);
  EXPECT_FALSE(local.allowMultiple);
  EXPECT_EQ(local.label, u"Built-in"_s);
  EXPECT_EQ(local.category, u"Built-in"_s);
  ASSERT_EQ(local.instances.size(), 1);
  const QVariantMap instance = local.instances[0].toMap();
  EXPECT_EQ(instance.value(u"id"_s), u"local"_s);
  EXPECT_EQ(instance.value(u"statusText"_s), u"No models installed"_s);
  // For the built-in provider, having no models counts as pending; the connected ollama below,
  // with an empty list and no status, is an error.
  EXPECT_EQ(instance.value(u"health"_s), u"pending"_s);
  EXPECT_EQ(s.types(*model.availableTypes()), catalogueIds(1));
  EXPECT_TRUE(model.secretsEncrypted());

  // A configured instance moves its type over; one whose provider never came is "Not connected".
  s.world.setProviders(R"({"ollama-2":{"type":"ollama","fields":{}},"zz":{"type":"no-such-type","fields":{}}})");
  // The model was made before this edit and is not rebuilt, so its lists have to follow the
  // configuration by themselves.
  EXPECT_EQ(s.types(*model.configuredTypes()), (std::vector<std::string>{"local", "ollama"}));
  // 22 catalogue types less local and ollama leave 20.
  EXPECT_EQ(s.types(*model.availableTypes()).size(), 20u) << "an unknown type is in neither list";
  const QVariantMap ollama = model.configuredTypes()->rows()[1].instances[0].toMap();
  EXPECT_EQ(ollama.value(u"id"_s), u"ollama-2"_s);
  EXPECT_EQ(ollama.value(u"statusText"_s), u"No models found"_s) << "connected, nothing listed, no status";
  EXPECT_EQ(ollama.value(u"health"_s), u"error"_s);
}

TEST(AISettingsModel, InstanceHealthAndStatusFollowTheProvider) {
  AiSettingsBench s;
  AISettingsModel model(&s.bench.registry());
  s.world.setProviders(R"({"ollama":{"type":"ollama","fields":{}}})");
  // The service owns this object; the pointer stays good because the configuration is not changed
  // again in this test.
  aitest::ScriptedProvider *provider = s.world.provider("ollama");
  ASSERT_NE(provider, nullptr);
  struct Case {
    const char *name;
    std::vector<AI::Model> listed;
    std::optional<AI::ProviderStatus> status;
    const char *statusText;
    const char *health;
  };
  // A filled list gives the count and ready. With an empty list the provider's status text is
  // shown, and its first number picks the health: 0 gives pending, 1 gives error.
  const std::vector<Case> cases = {
      {"models", {{.id = "a", .name = "A"}, {.id = "b", .name = "B"}}, std::nullopt, "2 model(s)", "ready"},
      {"still looking", {}, AI::ProviderStatus{0, "Looking for models", {}}, "Looking for models", "pending"},
      {"failed", {}, AI::ProviderStatus{1, "Connection refused", {}}, "Connection refused", "error"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    provider->listed = c.listed;
    provider->currentStatus = c.status;
    // Setting the fields above notifies nobody; this signal makes the model read the provider
    // again, so the row is fetched after it.
    emit provider->modelsUpdated();
    const QVariantMap instance = model.configuredTypes()->rows()[1].instances[0].toMap();
    EXPECT_EQ(instance.value(u"statusText"_s).toString().toStdString(), c.statusText);
    EXPECT_EQ(instance.value(u"health"_s).toString().toStdString(), c.health);
  }
}

TEST(AISettingsModel, TheNextIdIsTheFirstFreeOne) {
  AiSettingsBench s;
  AISettingsModel model(&s.bench.registry());
  // The plain type id is tried first, then suffixes from 2. In the last case ollama-2 is in use
  // but ollama is not, so the answer is ollama, not ollama-3.
  const std::vector<std::pair<const char *, const char *>> cases = {
      {"{}", "ollama"},
      {R"({"ollama":{"type":"ollama","fields":{}}})", "ollama-2"},
      {R"({"ollama":{"type":"ollama","fields":{}},"ollama-2":{"type":"ollama","fields":{}}})", "ollama-3"},
      {R"({"ollama-2":{"type":"ollama","fields":{}}})", "ollama"},
  };
  for (const auto &[providers, next] : cases) {
    SCOPED_TRACE(providers);
    // Replaces the whole providers value, so no case sees the entries of the one before.
    s.world.setProviders(providers);
    EXPECT_EQ(model.nextProviderId(u"ollama"_s).toStdString(), next);
  }
  // The last case is still in place, so ollama-2 is taken; the comparison is case-sensitive, so
  // Ollama-2 is free.
  EXPECT_TRUE(model.isProviderIdTaken(u"ollama-2"_s));
  EXPECT_FALSE(model.isProviderIdTaken(u"Ollama-2"_s));
  EXPECT_EQ(model.nextProviderId(u"anything"_s), u"anything"_s) << "the type is not checked";
}

TEST(AISettingsModel, AddingKeepsTheKeyInLocalStorageOnly) {
  AiSettingsBench s;
  AISettingsModel model(&s.bench.registry());
  // The values part ways here: apiKey goes to the storage namespace ai:openai, and unknown, which
  // is no field of the type, is kept in neither place.
  model.addProvider(u"openai"_s, {{u"apiKey"_s, u"sk-test-4711"_s}, {u"unknown"_s, u"x"_s}});
  EXPECT_EQ(s.world.providersJson(), R"({"openai":{"type":"openai","fields":{}}})");
  EXPECT_EQ(s.world.secret(u"openai"_s, u"apiKey"_s), u"sk-test-4711"_s);
  EXPECT_EQ(s.world.storage().listNamespaceItems(u"ai:openai"_s).keys(), QStringList{u"apiKey"_s});
  EXPECT_EQ(s.world.userFile().find("sk-test-4711"), std::string::npos);
  EXPECT_EQ(s.types(*model.configuredTypes()), (std::vector<std::string>{"local", "openai"}));
  ASSERT_NE(s.world.provider("openai"), nullptr);
  EXPECT_EQ(aitest::variantsOf(s.world.provider("openai")->configured.back()).value(u"apiKey"_s), u"sk-test-4711"_s)
      << "the service hands the stored key to the provider";

  // One OpenAI only: the second add writes neither the record nor the key.
  const std::string before = s.world.userFile();
  // Asks for an id that is free, so the refusal comes from the type allowing a single instance and
  // not from an id clash. Both namespaces are checked afterwards: the first key is not
  // overwritten, and none is stored for the refused id.
  model.addProvider(u"openai"_s, {{u"apiKey"_s, u"sk-other"_s}, {u"id"_s, u"openai-work"_s}});
  EXPECT_EQ(s.world.userFile(), before);
  EXPECT_EQ(s.world.secret(u"openai"_s, u"apiKey"_s), u"sk-test-4711"_s);
  EXPECT_TRUE(s.world.storage().listNamespaceItems(u"ai:openai-work"_s).isEmpty());
}

TEST(AISettingsModel, ATakenOrEmptyIdGetsTheNextFreeOne) {
  AiSettingsBench s;
  AISettingsModel model(&s.bench.registry());
  // The four adds end up as ollama, ollama-2 (the id asked for is taken), ollama-3 (the id is
  // empty) and home, which is free and used as given.
  model.addProvider(u"ollama"_s, {{u"url"_s, u"http://a:1"_s}});
  model.addProvider(u"ollama"_s, {{u"id"_s, u"ollama"_s}, {u"url"_s, u"http://b:2"_s}});
  model.addProvider(u"ollama"_s, {{u"id"_s, QString()}});
  model.addProvider(u"ollama"_s, {{u"id"_s, u"home"_s}, {u"name"_s, u"Home"_s}});
  // The id becomes the key of the entry and is not repeated among its fields, while name and url
  // are stored there.
  EXPECT_EQ(s.world.providersJson(),
            R"({"home":{"type":"ollama","fields":{"name":"Home"}},"ollama":{"type":"ollama","fields":{"url":"http://a:1"}},)"
            R"("ollama-2":{"type":"ollama","fields":{"url":"http://b:2"}},"ollama-3":{"type":"ollama","fields":{}}})");
  const QVariantList instances = model.configuredTypes()->rows()[1].instances;
  ASSERT_EQ(instances.size(), 4);
  EXPECT_EQ(instances[0].toMap().value(u"id"_s), u"home"_s) << "in id order";
}

TEST(AISettingsModel, TheBuiltInTypeIsNeverAddedNorPicked) {
  AiSettingsBench s;
  AISettingsModel model(&s.bench.registry());
  model.addProvider(u"local"_s, {{u"id"_s, u"mine"_s}});
  EXPECT_EQ(s.world.providersJson(), "{}");
  for (const QVariant &entry : model.pickerTypes())
    EXPECT_NE(entry.toMap().value(u"type"_s), u"local"_s);
}

TEST(AISettingsModel, ThePickerListsAgentsThenCloudThenSelfHosted) {
  AiSettingsBench s;
  AISettingsModel model(&s.bench.registry());
  const auto picked = [&model] {
    std::vector<std::string> types;
    for (const QVariant &entry : model.pickerTypes())
      types.push_back(entry.toMap().value(u"type"_s).toString().toStdString());
    return types;
  };
  std::vector<std::string> expected;
  // Catalogue positions: 6 to 17 are the agents, 2 to 5 the cloud types, 1 and 18 to 21 the
  // self-hosted ones. That is 12 + 4 + 5 = 21 of the 22 types; position 0, the built-in one, is
  // left out.
  for (int index : {6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 2, 3, 4, 5, 1, 18, 19, 20, 21})
    expected.emplace_back(AI::providerTypes()[std::size_t(index)].id);
  EXPECT_EQ(picked(), expected);

  const QVariantList entries = model.pickerTypes();
  const QVariantMap claude = entries[0].toMap();
  EXPECT_EQ(claude.value(u"category"_s), u"Agents"_s);
  EXPECT_EQ(claude.value(u"needsSetup"_s), false) << "a preset is added at once";
  EXPECT_EQ(claude.value(u"configured"_s), false);
  EXPECT_EQ(claude.value(u"missing"_s).toString(), AI::acp::acpAgentPresetMissing("claude-code"));
  // Entry 11 is the twelfth and last agent, catalogue position 17; entry 12 below is the first
  // cloud type, position 2.
  const QVariantMap custom = entries[11].toMap();
  EXPECT_EQ(custom.value(u"type"_s), u"acp"_s);
  EXPECT_EQ(custom.value(u"needsSetup"_s), true);
  EXPECT_EQ(custom.value(u"missing"_s), QString());
  const QVariantMap openai = entries[12].toMap();
  EXPECT_EQ(openai.value(u"category"_s), u"Cloud APIs"_s);
  EXPECT_EQ(openai.value(u"needsSetup"_s), true) << "its key is required";
  EXPECT_EQ(openai.value(u"allowMultiple"_s), false);
  EXPECT_EQ(openai.value(u"label"_s), u"OpenAI"_s);
  EXPECT_TRUE(openai.value(u"icon"_s).isValid());

  // A configured Ollama may have another instance; a configured OpenAI may not.
  s.world.setProviders(R"({"ollama":{"type":"ollama","fields":{}},"openai":{"type":"openai","fields":{}}})");
  // A single element goes, so the comparison also shows that the rest keep their order.
  expected.erase(std::ranges::find(expected, "openai"));
  EXPECT_EQ(picked(), expected);
  for (const QVariant &entry : model.pickerTypes())
    if (entry.toMap().value(u"type"_s) == u"ollama"_s)
      EXPECT_EQ(entry.toMap().value(u"configured"_s), true);
}

TEST(AISettingsModel, TheSetupFormHoldsEveryFieldWithItsDefault) {
  AiSettingsBench s;
  AISettingsModel model(&s.bench.registry());
  // prepareSetup fills setupFields and returns the field keys in the same order, so rows[1] is url
  // and rows[2] is apiKey.
  EXPECT_EQ(model.prepareSetup(u"llama-cpp"_s), (QStringList{u"name"_s, u"url"_s, u"apiKey"_s}));
  // Refers to the model's own rows, so it is read before the next prepareSetup replaces them.
  const auto &rows = model.setupFields()->rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].value, u"http://localhost:8080"_s);
  EXPECT_EQ(rows[1].kind, u"text"_s);
  EXPECT_EQ(rows[2].kind, u"secret"_s);
  EXPECT_FALSE(rows[0].currentOption.isValid());

  // The local type's dropdowns offer their options in one section and show the chosen one.
  EXPECT_EQ(model.prepareSetup(u"local"_s), (QStringList{u"keepLoaded"_s, u"device"_s}));
  const AIProviderFieldRow &keep = model.setupFields()->rows()[0];
  EXPECT_EQ(keep.kind, u"select"_s);
  ASSERT_EQ(keep.options.size(), 1);
  const QVariantList items = keep.options[0].toMap().value(u"items"_s).toList();
  ASSERT_EQ(items.size(), 5);
  EXPECT_EQ(items[1].toMap().value(u"id"_s), u"60"_s);
  // Nothing was chosen yet, so the default, 60, selects the second of the five options.
  EXPECT_EQ(keep.currentOption.toMap().value(u"id"_s), u"60"_s);
  EXPECT_EQ(keep.currentOption.toMap().value(u"displayName"_s), u"1 minute"_s);

  // Lookups are exact.
  for (const QString &type : {u"OpenAI"_s, u" openai"_s, u"nothing"_s}) {
    SCOPED_TRACE(type.toStdString());
    EXPECT_EQ(AI::findProviderType(type.toStdString()), nullptr);
    EXPECT_TRUE(model.prepareSetup(type).isEmpty());
    // An unknown type also empties the form, which still held the two fields of the local type.
    EXPECT_EQ(model.setupFields()->rowCount(), 0);
    model.addProvider(type, {{u"apiKey"_s, u"k"_s}});
    EXPECT_EQ(s.world.providersJson(), "{}");
  }
}

TEST(AISettingsModel, TheCatalogueSortsByCategoryThenPlace) {
  std::vector<const AI::ProviderTypeInfo *> rows;
  for (const AI::ProviderTypeInfo &row : AI::providerTypes())
    rows.push_back(&row);
  ASSERT_EQ(rows.size(), 22u);
  // std::ranges::sort is not stable, so the exact order below needs a comparison that settles ties
  // within a category by itself.
  std::ranges::sort(rows, [](const auto *a, const auto *b) { return AI::compareProviderTypes(*a, *b); });
  std::vector<int> order;
  for (const AI::ProviderTypeInfo *row : rows)
    order.push_back(AI::providerTypeIndex(*row));
  // The built-in type, 0, sorts behind the rest although it stands first in the catalogue.
  EXPECT_EQ(order, (std::vector<int>{6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 2, 3, 4, 5, 1, 18, 19, 20, 21, 0}));
  EXPECT_EQ(AI::providerCategoryName(AI::ProviderTypeInfo::Category(7)), QString());
}

TEST(AISettingsModel, TheSelectionRefillsThePageOnlyWhenItChanges) {
  AiSettingsBench s;
  AISettingsModel model(&s.bench.registry());
  QSignalSpy selected(&model, &AISettingsModel::selectedProviderIdChanged);
  // The page is one object that is refilled, so a spy set before the selection sees the later
  // changes.
  QSignalSpy page(model.provider(), &AIProviderPage::changed);
  model.setSelectedProviderId(u"local"_s);
  EXPECT_EQ(selected.count(), 1);
  EXPECT_EQ(page.count(), 1);
  model.setSelectedProviderId(u"local"_s);
  EXPECT_EQ(selected.count(), 1);
  EXPECT_EQ(page.count(), 1);

  // Every configuration change says again whether keys are encrypted.
  QSignalSpy encrypted(&model, &AISettingsModel::secretsEncryptedChanged);
  s.bench.editUserFile(R"({"encrypt_sensitive_data": false})");
  EXPECT_EQ(encrypted.count(), 1);
  // Without this setting the value is true, as the first test shows, so the edit of the file has
  // to reach the model for it to turn false.
  EXPECT_FALSE(model.secretsEncrypted());
}

} // namespace
