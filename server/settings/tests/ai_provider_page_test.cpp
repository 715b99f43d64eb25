// The page of one AI provider: the built-in provider with its model catalogue and downloads from
// a local hub, configured instances with and without a provider object, errors, field writes
// (keys to local storage only), removal, and copying an error.
#include "server/settings/ai_settings_model.h"

#include "server/ai/model_download.h"
#include "server/images/image_url_qml.h"
#include "server/settings/tests/ai_settings_fixtures.h"
#include "server/settings/tests/settings_fixtures.h"
#include "tests/support/log_capture.h"
#include "tests/support/wait_until.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace Qt::StringLiterals;

// A configuration, a local model hub, the AI world and the settings model over them. The members
// are made in the order they are declared, and that order matters: the hub must exist before its
// address goes into the environment variable, the variable must be set before the world makes its
// registry, and the model comes last because it works on that registry. Destruction runs the other
// way round.
class ProviderPageBench {
public:
  ProviderPageBench() : world(bench.registry()), model(&bench.registry()) {}

  AIProviderPage &page() { return *model.provider(); }
  std::vector<std::string> statuses() {
    std::vector<std::string> list;
    for (const AIProviderModelRow &row : page().models()->rows())
      list.push_back(row.status.toStdString());
    return list;
  }
  // The pointer leads into the page's row list, which may be refilled on a change, so the tests
  // look the row up again instead of keeping it. Null when no row has the id.
  const AIProviderModelRow *modelRow(std::string_view id) {
    for (const AIProviderModelRow &row : page().models()->rows())
      if (row.modelId.toStdString() == id)
        return &row;
    return nullptr;
  }

  settingstest::ConfigBench bench;
  // The model hub of the local provider's downloads, read when its registry is made.
  testsupport::LocalHttpServer hub;
  testsupport::ScopedVariable endpoint{"HF_ENDPOINT", hub.baseUrl().toString()};
  testsupport::ScopedVariable token{"HF_TOKEN", std::nullopt};
  aitest::AiWorld world;
  AISettingsModel model;
};

// Follows the catalogue through its states: all absent, one file installed, one download running
// and cancelled, and the installed file removed again.
TEST(AIProviderPage, TheBuiltInProviderListsItsCatalogueWithDownloadStates) {
  ProviderPageBench b;
  EXPECT_FALSE(b.page().valid()) << "nothing selected";
  b.model.setSelectedProviderId(u"local"_s);
  AIProviderPage &page = b.page();
  EXPECT_TRUE(page.valid());
  EXPECT_TRUE(page.builtin());
  EXPECT_EQ(page.name(), u"Built-in"_s);
  EXPECT_EQ(page.typeLabel(), u"Built-in"_s);
  EXPECT_TRUE(page.icon().isValid());
  EXPECT_EQ(page.statusText(), u"No models installed"_s);
  std::vector<std::string> labels;
  for (const AIProviderFieldRow &row : page.fields()->rows())
    labels.push_back(row.label.toStdString());
  EXPECT_EQ(labels, (std::vector<std::string>{"Keep models loaded", "Run models on"}));

  const std::vector<LocalModelSpec> &catalogue = localModelCatalogue();
  ASSERT_EQ(page.models()->rowCount(), int(catalogue.size()));
  // One "absent" for each catalogue entry, so a single model with another state fails the
  // comparison.
  EXPECT_EQ(b.statuses(), std::vector<std::string>(catalogue.size(), "absent"));
  const AIProviderModelRow &first = page.models()->rows()[0];
  EXPECT_EQ(first.modelId.toStdString(), catalogue[0].id);
  EXPECT_TRUE(first.meta.startsWith(u"Transcription \u00B7 "_s)) << first.meta.toStdString();
  // -1 stands for no download in progress; a running one reports a fraction between 0 and 1.
  EXPECT_EQ(first.progress, -1);

  // An installed file shows at once, through the registry's change.
  const LocalModelSpec &small = *b.world.models().findModel("whisper-small-q5_1")->spec;
  aitest::installLocalModel(b.world.models(), small.id);
  // Emitted by hand. The checks below follow without a turn of the event loop, so the page has to
  // refresh its rows within the signal.
  emit b.world.models().modelsChanged();
  EXPECT_EQ(b.modelRow(small.id)->status, u"installed"_s);
  EXPECT_EQ(page.statusText(), u"1 model(s) installed"_s);

  // A download that stalls half-way is "downloading" with its fraction; cancelling ends it.
  const LocalModelSpec &turbo = *b.world.models().findModel("whisper-large-v3-turbo-q5_0")->spec;
  // The hub answers by exact path, put together from the repository, revision and file name of the
  // catalogue entry.
  const QString path = u"/"_s + QString::fromUtf8(turbo.repository) + u"/resolve/"_s + QString::fromUtf8(turbo.revision) +
                       u"/"_s + QString::fromUtf8(turbo.fileName);
  // The body has 4096 bytes, but the hub stops after 1024 and keeps the connection waiting. The
  // download can therefore neither finish nor fail by itself, which leaves time to see it running
  // and to cancel it.
  b.hub.setResponse(path, {.status = 200, .body = QByteArray(4096, 'w'), .dropAfter = 1024, .stallAfterDrop = true});
  page.download(QString::fromUtf8(turbo.id));
  // The download proceeds in the event loop, so its state is polled. Waiting for a progress above
  // 0 makes sure that some bytes have arrived, not just that the download was started.
  ASSERT_TRUE(testsupport::waitUntil([&] {
    const AIProviderModelRow *row = b.modelRow(turbo.id);
    return row && row->status == u"downloading"_s && row->progress > 0;
  }));
  EXPECT_LT(b.modelRow(turbo.id)->progress, 1);
  page.cancelDownload(QString::fromUtf8(turbo.id));
  ASSERT_TRUE(testsupport::waitUntil([&] { return b.modelRow(turbo.id)->status == u"absent"_s; }));

  // Removal needs no waiting: the row and the file on disk are both checked right after the call.
  page.removeModel(QString::fromUtf8(small.id));
  EXPECT_EQ(b.modelRow(small.id)->status, u"absent"_s);
  EXPECT_FALSE(std::filesystem::exists(b.world.models().modelPath(small)));

  // The built-in provider is never removed.
  page.remove();
  EXPECT_TRUE(page.valid());
}

TEST(AIProviderPage, AConfiguredInstanceWithoutItsProviderIsNotConnected) {
  settingstest::ConfigBench bench;
  // The list names only "openai", so the ollama instance configured below has an entry but no
  // provider object.
  aitest::AiWorld world(bench.registry(), {"openai"});
  AISettingsModel model(&bench.registry());
  // The instance id "ollama-2" differs from its type "ollama" on purpose: the name has to come
  // from the id, the label and the icon from the type.
  world.setProviders(R"({"ollama-2":{"type":"ollama","fields":{"url":"http://h:1"}}})");
  model.setSelectedProviderId(u"ollama-2"_s);
  AIProviderPage &page = *model.provider();
  EXPECT_TRUE(page.valid());
  EXPECT_FALSE(page.builtin());
  EXPECT_EQ(page.providerId(), u"ollama-2"_s);
  EXPECT_EQ(page.name(), u"ollama-2"_s);
  EXPECT_EQ(page.typeLabel(), u"Ollama"_s);
  EXPECT_EQ(page.icon().value<ImageUrl>(), ImageUrl(AI::findProviderType("ollama")->icon()));
  EXPECT_EQ(page.statusText(), u"Not connected"_s);
  EXPECT_EQ(page.models()->rowCount(), 0);
  ASSERT_EQ(page.fields()->rowCount(), 2);
  EXPECT_EQ(page.fields()->rows()[1].value, u"http://h:1"_s) << "the stored value";

  // An id nobody configured.
  model.setSelectedProviderId(u"nobody"_s);
  // The page keeps the id it was given, but with neither an entry nor a provider behind it
  // everything else is empty.
  EXPECT_FALSE(page.valid());
  EXPECT_EQ(page.providerId(), u"nobody"_s);
  EXPECT_TRUE(page.name().isEmpty());
  EXPECT_TRUE(page.typeLabel().isEmpty());
  EXPECT_TRUE(page.statusText().isEmpty());
  EXPECT_FALSE(page.icon().isValid());
  EXPECT_EQ(page.fields()->rowCount(), 0);
}

// Runs a table of statuses through one provider and checks error, details and clipboard for each.
TEST(AIProviderPage, OnlyAFailedStatusIsAnErrorAndItCopiesWithItsDetails) {
  ProviderPageBench b;
  b.world.setProviders(R"({"ollama":{"type":"ollama","fields":{}}})");
  b.model.setSelectedProviderId(u"ollama"_s);
  aitest::ScriptedProvider *provider = b.world.provider("ollama");
  ASSERT_NE(provider, nullptr);
  struct Case {
    const char *name;
    std::optional<AI::ProviderStatus> status;
    const char *error;
    const char *details;
  };
  // Only kind 1 counts as an error. The cases with kinds 0 and 2 carry a message and details as
  // well, so a page that went by the text alone would fail them.
  const std::vector<Case> cases = {
      {"failed", AI::ProviderStatus{1, "Connection refused", "GET http://h:1/api/tags"}, "Connection refused",
       "GET http://h:1/api/tags"},
      {"failed, no details", AI::ProviderStatus{1, "Timed out", std::nullopt}, "Timed out", ""},
      {"still working", AI::ProviderStatus{0, "Loading", "x"}, "", ""},
      {"other kind", AI::ProviderStatus{2, "Odd", "y"}, "", ""},
      {"no status", std::nullopt, "", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    provider->currentStatus = c.status;
    // Setting the status does not tell the page; this signal makes it read the status again.
    emit provider->modelsUpdated();
    EXPECT_EQ(b.page().error().toStdString(), c.error);
    EXPECT_EQ(b.page().errorDetails().toStdString(), c.details);
    b.page().copyErrorDetails();
    // Message and details are joined by an empty line even when a part is missing: "Timed out"
    // without details is copied with two line breaks after it, and a case without an error copies
    // just the two line breaks.
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), std::string(c.error) + "\n\n" + c.details);
  }
}

TEST(AIProviderPage, ListedModelsAreAvailableAndBorrowTheProviderIcon) {
  ProviderPageBench b;
  b.world.setProviders(R"({"ollama":{"type":"ollama","fields":{}}})");
  aitest::ScriptedProvider *provider = b.world.provider("ollama");
  ASSERT_NE(provider, nullptr);
  // The first model has no icon and must show the provider's; the second has its own, which must
  // win.
  provider->listed = {{.id = "llama3", .name = "Llama 3", .capabilities = AI::kCompletion | AI::kTools},
                      {.id = "llava", .name = "LLaVA", .description = "Sees", .icon = ImageURL(BuiltinIcon::Eye)}};
  // Sent before the provider is selected, so the rows checked below are the ones the page fills in
  // on selection.
  emit provider->modelsUpdated();
  b.model.setSelectedProviderId(u"ollama"_s);
  const auto &rows = b.page().models()->rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].meta, u"Completion \u00B7 Tools"_s);
  EXPECT_EQ(rows[0].icon.value<ImageUrl>(), ImageUrl(provider->providerIcon));
  EXPECT_EQ(rows[1].icon.value<ImageUrl>(), ImageUrl(ImageURL(BuiltinIcon::Eye)));
  EXPECT_EQ(rows[1].description, u"Sees"_s);
  for (const AIProviderModelRow &row : rows) {
    EXPECT_EQ(row.status, u"available"_s);
    EXPECT_EQ(row.progress, -1);
  }
  EXPECT_EQ(b.page().statusText(), u"2 model(s)"_s);

  // A provider that manages no models refuses downloads; the refusal is only logged.
  testsupport::LogCapture log;
  b.page().download(u"llama3"_s);
  b.page().removeModel(u"llama3"_s);
  // The whole list of warnings is compared, so a further warning or another order fails too.
  EXPECT_EQ(log.texts(QtWarningMsg),
            (std::vector<std::string>{"Could not start model download: This provider does not manage models",
                                      "Could not remove model: This provider does not manage models"}));
  // Both requests reached the provider, so the refusal comes from there and not from the page.
  EXPECT_EQ(provider->calls, (std::vector<std::string>{"download llama3", "remove llama3"}));
}

TEST(AIProviderPage, FieldsGoToTheConfigurationAndKeysToLocalStorage) {
  ProviderPageBench b;
  // A second instance is configured so that the comparison below also shows that saving one
  // provider leaves the other's entry unchanged.
  b.world.setProviders(R"({"ollama":{"type":"ollama","fields":{"url":"http://h:1"}},"openai":{"type":"openai","fields":{}}})");
  b.model.setSelectedProviderId(u"ollama"_s);
  QSignalSpy configChanged(&b.world.config(), &config::Manager::configChanged);

  // The text of the file is kept for comparison, since a rewrite with the same settings would not
  // show in the parsed values.
  const std::string before = b.world.userFile();
  b.page().setField(u"url"_s, u"http://h:1"_s);
  b.page().setField(u"nothing"_s, u"x"_s);
  EXPECT_EQ(b.world.userFile(), before) << "the stored text, or no such field: nothing written";
  EXPECT_EQ(configChanged.count(), 0);

  b.page().setField(u"url"_s, u"http://h:2"_s);
  b.page().setField(u"name"_s, u"Home"_s);
  // The new url replaces the old one in place, and the name, which had no value yet, is added
  // after it.
  EXPECT_EQ(b.world.providersJson(),
            R"({"ollama":{"type":"ollama","fields":{"url":"http://h:2","name":"Home"}},"openai":{"type":"openai","fields":{}}})");
  EXPECT_EQ(b.page().fields()->rows()[1].value, u"http://h:2"_s) << "the change refilled the form";

  // A key: local storage, then the running provider takes it; the configuration stays.
  b.model.setSelectedProviderId(u"openai"_s);
  aitest::ScriptedProvider *openai = b.world.provider("openai");
  ASSERT_NE(openai, nullptr);
  // The provider may have been configured before, so the test expects exactly one call more than
  // this count.
  const std::size_t configures = openai->configured.size();
  const std::string withUrl = b.world.userFile();
  // The two field writes above went to the configuration; clearing the spy lets the count below
  // cover the key alone.
  configChanged.clear();
  b.page().setField(u"apiKey"_s, u"sk-new"_s);
  EXPECT_EQ(b.world.secret(u"openai"_s, u"apiKey"_s), u"sk-new"_s);
  EXPECT_EQ(b.world.userFile(), withUrl);
  EXPECT_EQ(configChanged.count(), 0);
  // An assertion that ends the test, because the next line reads the last element of this list.
  ASSERT_EQ(openai->configured.size(), configures + 1);
  EXPECT_EQ(aitest::variantsOf(openai->configured.back()).value(u"apiKey"_s), u"sk-new"_s);

  // The built-in provider gets an entry of its own on its first change.
  b.model.setSelectedProviderId(u"local"_s);
  b.page().setField(u"device"_s, u"cpu"_s);
  // Searched for as a part of the text, because the entries of the other two providers are in it
  // as well.
  EXPECT_NE(b.world.providersJson().find(R"("local":{"type":"local","fields":{"device":"cpu"}})"), std::string::npos);
  EXPECT_TRUE(b.page().valid());
  // Row 1 of the built-in provider's form is "Run models on", the field just written.
  EXPECT_EQ(b.page().fields()->rows()[1].currentOption.toMap().value(u"id"_s), u"cpu"_s);
}

TEST(AIProviderPage, RemovingDeletesTheKeysOnlyOnceTheEntryIsGone) {
  ProviderPageBench b;
  // The key goes to local storage and not into the entry, which is why the configuration below
  // shows empty fields.
  b.model.addProvider(u"openai"_s, {{u"apiKey"_s, u"sk-test-4711"_s}});
  b.model.setSelectedProviderId(u"openai"_s);
  ASSERT_TRUE(b.page().valid());

  // The configuration cannot be written: the provider stays as it was, key and all.
  const std::filesystem::path blocker = std::filesystem::path(b.world.config().userConfigPath()).concat(".tmp");
  // A directory now has the name of the configuration file with ".tmp" added, which makes the save
  // fail. The "keep" inside it matters: an empty directory could be removed by a plain file
  // removal.
  std::filesystem::create_directories(blocker / "keep");
  {
    testsupport::LogCapture log;
    b.page().remove();
  }
  EXPECT_EQ(b.world.providersJson(), R"({"openai":{"type":"openai","fields":{}}})");
  EXPECT_EQ(b.world.secret(u"openai"_s, u"apiKey"_s), u"sk-test-4711"_s);
  EXPECT_TRUE(b.page().valid());

  // With the directory and its content gone, the same call succeeds, so the failure above was due
  // to the write alone.
  std::filesystem::remove_all(blocker);
  b.page().remove();
  EXPECT_EQ(b.world.providersJson(), "{}");
  // The provider's whole storage namespace has to be empty, not just the one key.
  EXPECT_TRUE(b.world.storage().listNamespaceItems(u"ai:openai"_s).isEmpty());
  EXPECT_FALSE(b.page().valid()) << "the overview shows again";
  // The selected id stays after the removal, so it is the page's valid(), not an empty id, that
  // tells whether a provider is shown.
  EXPECT_EQ(b.model.selectedProviderId(), u"openai"_s);
}

} // namespace
