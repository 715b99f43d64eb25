// AI::LocalProvider over a real registry in a private profile (model files made sparse, at the
// catalogue's size) and the scripted stand-in for orvanta-inference.
#include "server/ai/local/local_provider.h"

#include "tests/support/log_capture.h"
#include "tests/support/program_runner.h"
#include "tests/support/scoped_state.h"
#include "tests/support/temp_profile.h"
#include "tests/support/wait_until.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The terms are taken as views, so the text behind them has to stay alive while the options are in
// use; the tests pass literals.
AI::TranscriptionOptions optionsFor(std::optional<std::string> model, std::vector<std::string_view> terms = {}) {
  AI::TranscriptionOptions options;
  options.model = std::move(model);
  options.vocabulary = std::move(terms);
  return options;
}

class LocalProviderTest : public ::testing::Test {
protected:
  LocalProviderTest() { provider.refreshModels(); }

  // Creates an empty file and stretches it to the catalogue's exact size, which is all that
  // isInstalled() compares. The temporary stream is closed at the end of its statement, before the
  // resize. A failed ASSERT here leaves only this helper, not the test that called it.
  void install(std::string_view id) {
    const auto entry = registry.findModel(id);
    ASSERT_TRUE(entry) << id;
    const fs::path path = registry.modelPath(*entry->spec);
    std::ofstream(path).flush();
    fs::resize_file(path, std::uintmax_t(entry->spec->size));
  }

  // Folds the three outcomes into one string, so a test can compare with a single EXPECT_EQ: the
  // text itself, "error: " plus the message, or "<unfinished>". result() would block on an
  // unfinished future, so the wait comes first.
  std::string transcribed(const AI::TranscriptionOptions &options, std::size_t samples = 1600) {
    Audio::Recording recording;
    recording.samples.assign(samples, 0.5f);
    auto future = provider.transcribe(recording, options);
    if (!testsupport::waitUntil([&] { return future.isFinished(); }))
      return "<unfinished>";
    const auto &result = future.result();
    return result ? result->text : "error: " + result.error();
  }

  // The reference points into the static catalogue and stays valid for the whole run. With the
  // present order Whisper gives "whisper-large-v3-turbo-q5_0" and Parakeet gives
  // "parakeet-tdt-0.6b-v3-q8_0".
  const LocalModelSpec &first(LocalEngine engine) {
    for (const LocalModelSpec &spec : localModelCatalogue())
      if (spec.engine == engine)
        return spec;
    throw std::logic_error("no such engine in the catalogue");
  }

  // The order of these members matters. The profile has to be in place before the registry, whose
  // constructor creates its models folder under the data directory, and the provider comes last
  // because it refers to the registry. Destruction runs the other way, so the provider goes first.
  testsupport::TempProfile profile;
  QTemporaryDir stubDir;
  testsupport::ScopedVariable stubLog{"ORVANTA_INFERENCE_STUB_LOG", stubDir.filePath("stub.log")};
  testsupport::ScopedVariable stubSteps{"ORVANTA_INFERENCE_STUB", QStringLiteral("answer")};
  LocalModelRegistry registry;
  AI::LocalProvider provider{registry, [] {
    return std::optional(fs::path(testsupport::programPath("orvanta-test-inference-stub").toStdString()));
  }};
};

TEST_F(LocalProviderTest, PreferencesReachTheRuntimeAndAWrongTypeKeepsTheDefault) {
  // `keep` without a value stands for a model that stays loaded until the program quits, while 0s
  // means unloading at once.
  struct Case {
    const char *what;
    PreferenceValues values;
    bool gpu;
    std::optional<std::chrono::seconds> keep;
    bool warned;
  };
  const auto values = [](std::initializer_list<std::pair<const char *, glz::generic>> entries) {
    PreferenceValues result;
    for (const auto &[key, value] : entries)
      result[key] = value;
    return result;
  };
  // The number 60 is refused because the option is stored as text, yet the default is 60 seconds
  // too. Only the expected warning tells the refusal from an accepted value.
  const Case cases[] = {
      {"nothing stored", {}, true, 60s, false},
      {"cpu, until quit", values({{"device", "cpu"}, {"keepLoaded", "always"}}), false, std::nullopt, false},
      {"unload at once", values({{"keepLoaded", "0"}}), true, 0s, false},
      {"the number 60", values({{"keepLoaded", 60.0}}), true, 60s, true},
      {"no such option", values({{"device", "tpu"}}), true, 60s, true},
  };
  // One provider takes all the rows in turn, so the order tests something as well: "the number 60"
  // follows a row that set 0s and must still give 60s. A refused or missing value therefore falls
  // back to the default, not to the previous setting.
  for (const Case &c : cases) {
    // Made anew for each row, so a warning from an earlier row is not counted again.
    testsupport::LogCapture log;
    provider.configure(c.values);
    EXPECT_EQ(provider.runtime().useGpu(), c.gpu) << c.what;
    EXPECT_EQ(provider.runtime().keepLoaded(), c.keep) << c.what;
    const auto warnings = log.texts(QtWarningMsg);
    const bool warned = std::ranges::any_of(warnings, [](const std::string &w) { return w.starts_with("Ignoring preference"); });
    EXPECT_EQ(warned, c.warned) << c.what;
  }
}

TEST_F(LocalProviderTest, TranscriptionNeedsAnInstalledModelAndPrimesOnlyWhisper) {
  EXPECT_EQ(transcribed(optionsFor(std::nullopt)), "error: No model was specified");
  EXPECT_EQ(transcribed(optionsFor("no-such-model")), "error: Model could not be found");
  const LocalModelSpec &whisper = first(LocalEngine::Whisper);
  const LocalModelSpec &parakeet = first(LocalEngine::Parakeet);
  // The id is in the catalogue but its file is not on disk yet, and the answer is the same as for
  // an unknown id. This and the check that no child runs must stay above the install() calls.
  EXPECT_EQ(transcribed(optionsFor(std::string(whisper.id))), "error: Model could not be found");
  EXPECT_FALSE(provider.runtime().isRunning()) << "no child for a model that is not there";

  install(whisper.id);
  install(parakeet.id);
  const std::vector<std::string_view> terms{"a", "b"};
  // The stub answers with the sample count and, after a bar, the prompt it was given. Two terms
  // arrive as "a, b"; without terms the bar is missing, and Parakeet gets no prompt even when
  // terms are passed.
  EXPECT_EQ(transcribed(optionsFor(std::string(whisper.id), terms)), "1600 samples|a, b");
  EXPECT_EQ(transcribed(optionsFor(std::string(whisper.id))), "1600 samples");
  EXPECT_EQ(transcribed(optionsFor(std::string(parakeet.id), terms)), "1600 samples");
}

TEST_F(LocalProviderTest, ModelsListTheInstalledOnesAndTheCatalogueWithItsStates) {
  const std::vector<AI::ManagedModel> none = provider.managedModels();
  ASSERT_EQ(none.size(), localModelCatalogue().size());
  EXPECT_TRUE(std::ranges::all_of(none, [](const AI::ManagedModel &m) {
    return m.state == AI::ManagedModel::State::NotInstalled && m.progress == -1;
  }));
  EXPECT_TRUE(provider.models().empty());
  // The mask is taken from the first row itself, so that row is certain to match.
  const std::uint32_t bits = localModelCatalogue().front().capabilities;
  const auto suggested = provider.suggestModel(bits, 0);
  ASSERT_TRUE(suggested) << "the first catalogue model, installed or not";
  EXPECT_EQ(suggested->id, localModelCatalogue().front().id);
  EXPECT_FALSE(provider.suggestModel(bits, 1)) << "nothing for quick tasks";

  const LocalModelSpec &parakeet = first(LocalEngine::Parakeet);
  install(parakeet.id);
  const std::vector<AI::Model> installed = provider.models();
  ASSERT_EQ(installed.size(), 1u);
  EXPECT_EQ(installed[0].id, parakeet.id);
  // 1 is the vendor number that the catalogue gives its Parakeet rows.
  EXPECT_EQ(installed[0].icon->toString(), AI::localModelIcon(1).toString());
  const auto states = provider.managedModels();
  EXPECT_EQ(std::ranges::count_if(states, [](const AI::ManagedModel &m) { return m.state == AI::ManagedModel::State::Installed; }), 1);
  EXPECT_EQ(provider.id(), "local");
  EXPECT_EQ(provider.displayName(), "Built-in");
}

TEST_F(LocalProviderTest, DownloadProgressIsPassedOnOncePerInterval) {
  QSignalSpy changed(&provider, &AI::AbstractProvider::managedModelsChanged);
  // Twenty signals in a row without a turn of the event loop: none may get through directly, they
  // only start the timer.
  for (int i = 0; i < 20; ++i)
    emit registry.downloadProgress(QStringLiteral("whisper-small"), i, 20);
  EXPECT_EQ(changed.count(), 0);
  ASSERT_TRUE(provider.changeTimer().isActive());
  EXPECT_EQ(provider.changeTimer().interval(), AI::LocalProvider::kChangeIntervalMs);
  // Restarting with 0 replaces the interval checked just above, so the test need not wait for it.
  // The cast is needed because the accessor hands out a const timer.
  const_cast<QTimer &>(provider.changeTimer()).start(0);
  ASSERT_TRUE(testsupport::waitUntil([&] { return changed.count() == 1; }));
  // A timer that kept repeating at 0 ms would fire again during this pause, so a count still at 1
  // shows that it fires once.
  testsupport::settle(50ms);
  EXPECT_EQ(changed.count(), 1);
  // Installs and removals are passed on at once, to both signals.
  QSignalSpy updated(&provider, &AI::AbstractProvider::modelsUpdated);
  emit registry.modelsChanged();
  EXPECT_EQ(updated.count(), 1);
  EXPECT_EQ(changed.count(), 2);
}

// The real service: a file of the catalogue's size counts as installed, but holds no model.
TEST_F(LocalProviderTest, ASparseModelFileReachesTheServiceWhichCannotLoadIt) {
  AI::LocalProvider real{registry, [] {
    return std::optional(fs::path(testsupport::programPath("orvanta-inference").toStdString()));
  }};
  const LocalModelSpec &whisper = first(LocalEngine::Whisper);
  install(whisper.id);
  // Speech, so that the voice detection keeps it and the model is asked for.
  QFile clip(QStringLiteral(ORVANTA_ENGINE_TEST_DATA "/speech-clip.wav"));
  ASSERT_TRUE(clip.open(QIODevice::ReadOnly));
  const QByteArray wav = clip.readAll();
  Audio::Recording recording;
  // Skips the 44 bytes of a plain PCM WAV header and reads the rest as 16-bit samples.
  const auto *pcm = reinterpret_cast<const std::int16_t *>(wav.constData() + 44);
  // 3 * 16000 = 48000 samples are three seconds at 16 kHz. They take 96000 bytes, so the clip must
  // be at least 96044 bytes long with its header. Dividing by 32768 maps -32768 to -1.0 and 32767
  // to just under 1.0.
  for (std::size_t i = 0; i < 3 * 16000; ++i)
    recording.samples.push_back(float(pcm[i]) / 32768.0f);
  auto future = real.transcribe(recording, optionsFor(std::string(whisper.id)));
  // The wait is given 60 seconds explicitly, since a real process has to start and try the file.
  ASSERT_TRUE(testsupport::waitUntil([&] { return future.isFinished(); }, std::chrono::seconds(60)));
  ASSERT_FALSE(future.result());
  EXPECT_EQ(future.result().error(), "Failed to load whisper model " + registry.modelPath(whisper).string());
}

TEST_F(LocalProviderTest, APreloadStartsTheServiceOnlyForAnInstalledModel) {
  provider.preload(std::string(first(LocalEngine::Whisper).id));
  EXPECT_FALSE(provider.runtime().isRunning());
  install(first(LocalEngine::Whisper).id);
  provider.preload(std::string(first(LocalEngine::Whisper).id));
  // Checked without waiting: the child has to be running by the time preload() returns.
  EXPECT_TRUE(provider.runtime().isRunning());
  provider.release();
  // Once the load is answered nothing holds the child: the idle release takes over.
  EXPECT_TRUE(testsupport::waitUntil([&] { return provider.runtime().idleTimer().isActive(); }));
}

} // namespace
