// LocalModelRegistry in a private profile with a local server as the model hub (HF_ENDPOINT):
// the catalogue and its install state read from the disk, the download addresses, joining a
// running install, removing while it downloads, and the hub token.
#include "server/ai/local_model_registry.h"
#include "server/ai/model_download.h"

#include "server/commands/ai_tool.h"
#include "server/core/directories.h"
#include "tests/support/local_http_server.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_state.h"
#include "tests/support/temp_profile.h"
#include "tests/support/wait_until.h"

#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// The order of the members matters. The profile comes first so that the registry works in private
// folders, the hub comes before the variable that holds its address, and both variables are set
// before the registry is built. Destruction runs in reverse, so the registry goes while its hub
// and environment still exist.
class LocalModelRegistryTest : public ::testing::Test {
protected:
  // The id must be in the catalogue, as a miss is only recorded before the entry is used. The
  // reference points at the spec itself, not into the local entry, so tests can hold it.
  const LocalModelSpec &row(std::string_view id) {
    const auto entry = registry.findModel(id);
    EXPECT_TRUE(entry) << id;
    return *entry->spec;
  }
  // Built here from the spec's parts, separately from downloadUrl(). It serves both as the
  // expected address and as the path under which the hub is given a response.
  QString filePath(const LocalModelSpec &spec) const {
    return "/" + QString::fromUtf8(spec.repository) + "/resolve/" + QString::fromUtf8(spec.revision) + "/" +
           QString::fromUtf8(spec.fileName);
  }
  // A file of `size` bytes that takes no room.
  static void makeFile(const fs::path &path, std::int64_t size) {
    // The stream creates the file, because resize_file needs one that exists, and closes it at the
    // end of the statement.
    std::ofstream(path).flush();
    fs::resize_file(path, std::uintmax_t(size));
  }

  testsupport::TempProfile profile;
  testsupport::LocalHttpServer hub;
  // Two slashes too many: the addresses still get exactly one before the repository.
  testsupport::ScopedVariable endpoint{"HF_ENDPOINT", " " + hub.baseUrl().toString() + "// "};
  // The blanks and the line break must be trimmed before the token goes into a header; the
  // download test expects it bare after "Bearer".
  testsupport::ScopedVariable token{"HF_TOKEN", QStringLiteral(" hf_token \n")};
  LocalModelRegistry registry;
};

TEST_F(LocalModelRegistryTest, TheCatalogueAndWhereItsFilesComeFrom) {
  EXPECT_EQ(registry.modelsDirectory(), core::dataDir() / "models");
  EXPECT_TRUE(fs::is_directory(registry.modelsDirectory()));
  EXPECT_EQ(registry.hubEndpoint(), hub.baseUrl().toString());

  std::vector<std::string_view> ids;
  for (const LocalModelEntry &entry : registry.models(AI::kTranscription))
    ids.push_back(entry.spec->id);
  // The order is part of the check; the install test below relies on it when it reads models()[3]
  // as whisper-small-q5_1.
  EXPECT_EQ(ids, (std::vector<std::string_view>{"whisper-large-v3-turbo-q5_0", "whisper-large-v3-turbo",
                                                "whisper-large-v3-q5_0", "whisper-small-q5_1", "whisper-small.en-q5_1",
                                                "parakeet-tdt-0.6b-v3-q8_0", "parakeet-tdt-0.6b-v3-f16"}));
  EXPECT_EQ(registry.models().size(), 7u);
  // No entry matches these capabilities, which gives an empty list and not an error.
  EXPECT_TRUE(registry.models(AI::kVision | AI::kCompletion).empty());
  EXPECT_FALSE(registry.findModel("nothing"));

  const LocalModelSpec &parakeet = row("parakeet-tdt-0.6b-v3-q8_0");
  EXPECT_EQ(parakeet.repository, "ggml-org/parakeet-GGUF");
  EXPECT_EQ(parakeet.engine, LocalEngine::Parakeet);
  EXPECT_EQ(parakeet.vendor, 1);
  const QUrl url = registry.downloadUrl(parakeet);
  EXPECT_EQ(url.toString(), hub.baseUrl().toString() + filePath(parakeet));
  // Files lie directly in the models folder, without repository or revision in the path.
  EXPECT_EQ(registry.modelPath(parakeet), registry.modelsDirectory() / "ggml-parakeet-tdt-0.6b-v3-q8_0.bin");
}

TEST_F(LocalModelRegistryTest, InstalledMeansTheExactSizeOnDisk) {
  const LocalModelSpec &small = row("whisper-small-q5_1");
  EXPECT_FALSE(registry.findModel(small.id)->installed);
  // One byte short is not installed. Only the size counts: the file of the right size below is
  // nothing but zeros and passes.
  makeFile(registry.modelPath(small), small.size - 1);
  EXPECT_FALSE(registry.isInstalled(small)) << "an old or foreign file of the same name";
  makeFile(registry.modelPath(small), small.size);
  // Looked up again, because the installed flag belongs to an entry made at the time of the call,
  // while the spec stays the same.
  EXPECT_TRUE(registry.findModel(small.id)->installed);
  EXPECT_TRUE(registry.models()[3].installed);

  const auto again = registry.install(small.id);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "Local model 'whisper-small-q5_1' is already installed");
  const auto unknown = registry.install("nothing");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "Unknown local model 'nothing'");
  // Both refusals came before any request was sent.
  EXPECT_TRUE(hub.received().isEmpty());

  QSignalSpy changed(&registry, &LocalModelRegistry::modelsChanged);
  ASSERT_TRUE(registry.remove(small.id));
  EXPECT_FALSE(fs::exists(registry.modelPath(small)));
  EXPECT_EQ(changed.count(), 1);
  ASSERT_TRUE(registry.remove(small.id)) << "a model not on disk is removed as well";
  EXPECT_EQ(changed.count(), 2);
  EXPECT_EQ(registry.remove("nothing").error(), "Unknown local model 'nothing'");
}

TEST_F(LocalModelRegistryTest, ASecondInstallJoinsTheRunningDownloadAndRemoveCancelsIt) {
  const LocalModelSpec &turbo = row("whisper-large-v3-turbo-q5_0");
  // The hub sends the start of the file, then nothing more.
  hub.setResponse(filePath(turbo), {.status = 200, .body = QByteArray(4096, 'w'), .dropAfter = 1024, .stallAfterDrop = true});
  QSignalSpy changed(&registry, &LocalModelRegistry::modelsChanged);
  // Started before the install, so that the check at the end covers what is logged during the
  // whole download and its removal.
  testsupport::LogCapture log;

  const auto first = registry.install(turbo.id);
  ASSERT_TRUE(first) << first.error().toStdString();
  EXPECT_EQ(changed.count(), 1);
  const auto second = registry.install(turbo.id);
  ASSERT_TRUE(second);
  EXPECT_EQ(*second, *first);
  EXPECT_EQ(registry.activeDownload(turbo.id), *first);
  // 1024 of the 4096 bytes arrive and the connection then stalls, so the download is surely still
  // running when it is removed.
  ASSERT_TRUE(testsupport::waitUntil([&] { return (*first)->received() == 1024; }));
  EXPECT_EQ(hub.received().size(), 1) << "one download";
  EXPECT_EQ(hub.received()[0].header("authorization"), "Bearer hf_token");

  // The bytes go to a ".part" file beside the final path, so a download cut short never looks like
  // an installed model.
  const fs::path partial = registry.modelPath(turbo).string() + ".part";
  ASSERT_TRUE(fs::exists(partial));
  // Becomes null when the registry deletes the download, which a plain pointer would not show.
  QPointer<ModelDownload> download(*first);
  // Drops the signal from the install, so the count below is that of remove() alone.
  changed.clear();
  ASSERT_TRUE(registry.remove(turbo.id));
  // The state can still be read here because remove() cancels at once but leaves the deletion to
  // the event loop.
  EXPECT_EQ(download->state(), ModelDownload::State::Cancelled);
  EXPECT_FALSE(fs::exists(partial));
  EXPECT_EQ(registry.activeDownload(turbo.id), nullptr);
  EXPECT_EQ(changed.count(), 2) << "once for the cancel, once for the removal";
  // The ended download is dropped on the next turn of the event loop.
  ASSERT_TRUE(testsupport::waitUntil([&] { return download.isNull(); }));
  for (const testsupport::LogLine &line : log.lines)
    EXPECT_FALSE(line.text.contains("hf_token")) << line.text;
}

TEST_F(LocalModelRegistryTest, AFailedDownloadIsToldAndDropped) {
  const LocalModelSpec &english = row("whisper-small.en-q5_1");
  hub.setResponse(filePath(english), {.status = 200, .body = "too short"});
  QSignalSpy changed(&registry, &LocalModelRegistry::modelsChanged);
  QSignalSpy progress(&registry, &LocalModelRegistry::downloadProgress);
  const auto started = registry.install(english.id);
  ASSERT_TRUE(started);
  QPointer<ModelDownload> download(*started);
  // Connected after install() returned, yet in time, since the failure is only reported once the
  // event loop runs in the wait below. The spy keeps what it recorded after the download is gone.
  QSignalSpy failed(download.data(), &ModelDownload::failed);
  ASSERT_TRUE(testsupport::waitUntil([&] { return download.isNull(); }));
  ASSERT_EQ(failed.count(), 1);
  EXPECT_EQ(failed[0][0].toString(),
            QString("Downloaded file has the wrong size (9 instead of %1 bytes)").arg(english.size));
  // Once for the start and once for the failure.
  EXPECT_EQ(changed.count(), 2);
  EXPECT_FALSE(registry.findModel(english.id)->installed);
  ASSERT_FALSE(progress.isEmpty());
  // The body is 9 bytes long, while the total is the size in the catalogue and not the length of
  // what the hub sent.
  EXPECT_EQ(progress.last(), (QVariantList{"whisper-small.en-q5_1", qint64(9), qint64(english.size)}));
}

// Does not use the fixture, which sets a real token. A token of blanks is trimmed to nothing, and
// then the header is left out entirely instead of being sent with an empty value.
TEST(LocalModelRegistryToken, AnEmptyTokenSendsNoAuthorization) {
  testsupport::TempProfile profile;
  testsupport::LocalHttpServer hub;
  testsupport::ScopedVariable endpoint("HF_ENDPOINT", hub.baseUrl().toString());
  testsupport::ScopedVariable token("HF_TOKEN", QStringLiteral("  "));
  LocalModelRegistry registry;
  const LocalModelSpec &spec = *registry.findModel("whisper-small-q5_1")->spec;
  const auto started = registry.install(spec.id);
  ASSERT_TRUE(started);
  // The hub has no response set for this file; only the headers of the request matter, so the test
  // does not wait for the download to end.
  ASSERT_TRUE(testsupport::waitUntil([&] { return !hub.received().isEmpty(); }));
  EXPECT_FALSE(hub.received()[0].hasHeader("authorization"));
}

TEST(LocalModelRegistryDefaults, ThePublicHubOverHttps) {
  testsupport::TempProfile profile;
  // Without this, a value set in the environment of the test run would replace the default.
  // Nothing is fetched here: the test only reads the addresses.
  testsupport::ScopedVariable endpoint("HF_ENDPOINT", std::nullopt);
  LocalModelRegistry registry;
  EXPECT_EQ(registry.hubEndpoint(), "https://huggingface.co");
  const LocalModelSpec &spec = *registry.findModel("whisper-small-q5_1")->spec;
  EXPECT_EQ(registry.downloadUrl(spec).toString(),
            "https://huggingface.co/ggerganov/whisper.cpp/resolve/main/ggml-small-q5_1.bin");
}

} // namespace
