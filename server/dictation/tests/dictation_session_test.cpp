// The dictation service and its sessions in a world of test services: a fake speech provider, the
// stand-in's clipboard with its history, snippets, the simulated desktop's focused application,
// test shortcuts and scripted media. The microphone is a PulseAudio daemon of the program's own;
// the recording clock and every timer are the test's.
#include "server/dictation/dictation_service.h"
#include "server/dictation/dictation_session.h"
#include "server/dictation/media_pause_guard.h"
#include "server/dictation/transcription_session.h"

#include "server/ai/ai_service.h"
#include "tests/support/dictation/dictation_world.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_state.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <optional>
#include <regex>
#include <vector>

using namespace Qt::StringLiterals;
using dictationtest::DictationWorld;
using dictationtest::fireTimer;
using Answer = testsupport::FakeSpeechProvider::Answer;

namespace {

// Sets the two members these tests use, the id and the playing status, and leaves the others at
// their defaults.
MediaPlayer playerOf(const char *id, std::uint8_t status) {
  MediaPlayer player;
  player.id = QString::fromUtf8(id);
  player.status = status;
  return player;
}

class DictationSessionTest : public ::testing::Test {
protected:
  // A fatal failure in SetUp makes GoogleTest skip the test body, so without a microphone a test
  // stops here with the reason and does not fail later in a less clear place.
  void SetUp() override {
    ASSERT_TRUE(dictationtest::microphone().started()) << dictationtest::microphone().error().toStdString();
  }
};

// Gives an empty string when the file cannot be opened, which the caller's comparison then reports
// as a mismatch.
std::string readWholeFile(const std::filesystem::path &path) {
  QFile file(QString::fromStdString(path.string()));
  if (!file.open(QIODevice::ReadOnly))
    return {};
  return file.readAll().toStdString();
}

// Records, stops and waits until the session is gone.
void dictateAndWait(DictationWorld &world, DictationSession &session) {
  // A QPointer becomes null when its object is deleted. The reference passed in is dangling once
  // this helper has succeeded, so callers must not touch the session afterwards.
  QPointer<DictationSession> watched(&session);
  // A fatal assertion returns from this helper only. Callers wrap the call in
  // ASSERT_NO_FATAL_FAILURE so that their test ends as well.
  ASSERT_TRUE(world.speak(session));
  // The clock is moved before accept() because the recorded duration is taken from it: this
  // becomes a duration of 1500 ms in the history.
  world.clockMs = 1500;
  session.accept();
  ASSERT_TRUE(testsupport::waitUntil([&] {
    // Finished sessions are not deleted at once, so each poll collects them before it looks at the
    // pointer.
    DictationWorld::collect();
    return watched.isNull();
  }));
}

TEST_F(DictationSessionTest, TheServiceReadsTheModelPreferenceAgainstTheListedModels) {
  struct Row {
    const char *model;
    bool modelsPresent;
    DictationModelStatus status;
    std::optional<AI::ModelRef> found;
  };
  // The model's name may itself hold a colon: `p:a:b` is split at the first one, into provider `p`
  // and model `a:b`. `p:writer` does exist but can only complete text, so it counts as not
  // configured. When no model can transcribe, the answer is NoModels whatever the preference says.
  const Row rows[] = {
      {"none", true, DictationModelStatus::NotConfigured, std::nullopt},
      {"none", false, DictationModelStatus::NoModels, std::nullopt},
      {"abc", true, DictationModelStatus::NotConfigured, std::nullopt},
      {"abc", false, DictationModelStatus::NoModels, std::nullopt},
      {"", true, DictationModelStatus::NotConfigured, std::nullopt},
      {"p:a:b", true, DictationModelStatus::Ready, AI::ModelRef{"p", "a:b"}},
      {"p:a:b", false, DictationModelStatus::NoModels, std::nullopt},
      {"p:a", true, DictationModelStatus::NotConfigured, std::nullopt},
      {"p:writer", true, DictationModelStatus::NotConfigured, std::nullopt},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(std::string(row.model) + (row.modelsPresent ? " with models" : " without models"));
    DictationWorld world;
    // Replaces the provider's list with a completion model alone, so that a provider is present
    // but none of its models can transcribe.
    if (!row.modelsPresent)
      world.provider->setModels({{.id = "writer", .name = "Writer", .capabilities = AI::kCompletion}});
    world.configure(QString::fromUtf8(row.model));
    EXPECT_EQ(world.service().modelStatus(), row.status);
    const std::optional<AI::ProviderModel> configured = world.service().configuredModel();
    ASSERT_EQ(configured.has_value(), row.found.has_value());
    if (configured) {
      EXPECT_EQ(configured->ref, *row.found);
    }
    // A request is made in exactly the rows that are Ready. In the others makeRequest() returns
    // nothing, so no dictation could begin with a model that is not there.
    const std::optional<DictationRequest> request = world.service().makeRequest();
    ASSERT_EQ(request.has_value(), row.found.has_value());
    if (request) {
      EXPECT_EQ(request->model, *row.found);
    }
  }
}

TEST_F(DictationSessionTest, AutoSendsNoLanguageAndOtherValuesAreSentUnchanged) {
  const struct {
    const char *language;
    std::optional<std::string> sent;
  } rows[] = {{"auto", std::nullopt}, {"de", "de"}, {"pt-BR", "pt-BR"}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.language);
    DictationWorld world;
    // Sound and media pausing are left at what configure() sets, which the checks below show to be
    // off and on. Other tests here rely on that.
    world.configure(u"p:a:b"_s, QString::fromUtf8(row.language));
    const std::optional<DictationRequest> request = world.service().makeRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->options.language, row.sent);
    EXPECT_TRUE(request->voicePhrases.empty());
    EXPECT_FALSE(request->sound);
    EXPECT_TRUE(request->pauseMedia);
  }
}

TEST_F(DictationSessionTest, OneDictationIsBusyAtATimeAndTheServiceFollowsItsStates) {
  DictationWorld world;
  world.configure();
  DictationService &service = world.service();
  EXPECT_FALSE(service.isBusy());
  // Without a session both calls return false and do nothing, so a caller need not ask first
  // whether a dictation runs.
  EXPECT_FALSE(service.acceptActive());
  EXPECT_FALSE(service.cancelActive());

  DictationSession *first = world.start();
  ASSERT_TRUE(first);
  EXPECT_EQ(service.activeSession(), first);
  EXPECT_TRUE(service.isBusy());
  EXPECT_EQ(world.start(), nullptr) << "refused while recording";
  EXPECT_EQ(service.activeSession(), first);

  ASSERT_TRUE(world.speak(*first));
  world.clockMs = 2000;
  EXPECT_TRUE(service.acceptActive());
  EXPECT_TRUE(first->transcribing());
  EXPECT_TRUE(service.isBusy());
  // Accepting has an effect only while recording. A second call during the transcription is
  // refused and leaves the state alone.
  EXPECT_FALSE(service.acceptActive()) << "already transcribing";
  EXPECT_TRUE(first->transcribing()) << "unchanged";
  EXPECT_EQ(world.start(), nullptr) << "refused while transcribing";

  // A style makes it rewrite; a rewrite that never answers can be cancelled.
  const std::string id = service.styles().add({.id = {}, .name = "Plain", .instructions = "Tidy.", .model = "p:writer", .apps = {}});
  // The style is set while the transcription is already running and still takes part. The choice
  // of style is thus made when the transcript arrives, not when the dictation starts.
  ASSERT_TRUE(service.styles().setDefaultStyle(id));
  QSignalSpy finished(first, &DictationSession::finished);
  ASSERT_TRUE(world.provider->answer(0, AI::TranscriptionResponse{"hi there", "en"}));
  // No script is set for the completion stream, so the rewrite stays open until it is cancelled
  // below.
  ASSERT_TRUE(testsupport::waitUntil([&] { return first->rewriting(); }));
  EXPECT_TRUE(service.isBusy());
  EXPECT_FALSE(service.acceptActive());
  EXPECT_TRUE(service.cancelActive());
  // The session reports its end within the cancel call itself. The object goes later, when it is
  // collected.
  EXPECT_EQ(finished.count(), 1);

  DictationWorld::collect();
  EXPECT_EQ(service.activeSession(), nullptr);
  EXPECT_FALSE(service.isBusy());
  EXPECT_FALSE(service.acceptActive());
  EXPECT_FALSE(service.cancelActive());
  EXPECT_TRUE(service.history().entries().empty()) << "a cancelled rewrite delivers nothing";
  // The clipboard may still hold text from before this test, so only the text of this dictation is
  // ruled out.
  EXPECT_TRUE(dictationtest::clipboardText().isEmpty() || dictationtest::clipboardText() != u"hi there"_s);
}

TEST_F(DictationSessionTest, ANewDictationStartsWhileTheLastOneShowsItsMessage) {
  DictationWorld world;
  world.configure();
  DictationSession *first = world.start();
  ASSERT_TRUE(first);
  // The first session is going to delete itself during this test, so it is followed through a
  // pointer that notices.
  QPointer<DictationSession> watched(first);
  world.clockMs = 500;
  // The error is sent by hand at half a second with no speech recorded, which ends the recording
  // with a message and sends no transcription.
  emit first->transcription().recorder().errorOccurred();
  EXPECT_EQ(first->message(), u"Microphone stopped"_s);
  EXPECT_FALSE(world.service().isBusy());

  DictationSession *second = world.start();
  ASSERT_TRUE(second) << "a session showing its message is not busy";
  EXPECT_NE(second, first);
  EXPECT_EQ(world.service().activeSession(), second);
  ASSERT_TRUE(watched);
  EXPECT_FALSE(watched->isFinished()) << "left to finish by itself";
  // Fires the timer that takes the message down, which is how such a session ends when nobody
  // dismisses it.
  fireTimer(watched->messageTimer());
  DictationWorld::collect();
  EXPECT_TRUE(watched.isNull());
  // The end of the older session must not clear the service's active session, which by now is the
  // newer one.
  EXPECT_EQ(world.service().activeSession(), second);
  second->cancel();
}

// The streams of the cues that play into the test's speaker now; none when it does not answer.
std::optional<std::vector<int>> cueStreams() { return dictationtest::microphone().playingStreams(); }

// Every session makes its start and stop cues: one made while another one's sound was still
// loading could deadlock Qt's sample cache against this thread for good, in the case above. That
// case many times in a row, each in a world of its own, the cues played; each sound plays on after
// its session is gone and then lets go of its stream.
TEST_F(DictationSessionTest, DictationsOneRightAfterAnotherMakeAndPlayTheirCuesWithoutWaiting) {
  // Cues from earlier tests may still be playing, so the test first waits for silence. An
  // unanswered query gives no value, which differs from an empty list, so a silent server is not
  // mistaken for a quiet speaker.
  ASSERT_TRUE(testsupport::waitUntil([] { return cueStreams() == std::vector<int>{}; }, std::chrono::seconds(30)));
  for (int round = 0; round < 100; ++round) {
    SCOPED_TRACE(round);
    DictationWorld world;
    // Even rounds turn the cue sound on and odd rounds leave it off, so each way runs fifty times.
    world.configure(u"p:a:b"_s, u"auto"_s, round % 2 == 0);
    DictationSession *first = world.start();
    ASSERT_TRUE(first);
    QPointer<DictationSession> watched(first);
    world.clockMs = 500;
    emit first->transcription().recorder().errorOccurred();
    // A fatal check ends the test at the first bad round, so one fault is not repeated through the
    // remaining ones.
    ASSERT_EQ(first->message(), u"Microphone stopped"_s);
    DictationSession *second = world.start();
    ASSERT_TRUE(second);
    ASSERT_TRUE(watched);
    fireTimer(watched->messageTimer());
    DictationWorld::collect();
    EXPECT_EQ(world.service().activeSession(), second);
    second->cancel();
  }
  // All rounds are over and their worlds are gone, so any stream still listed would be one that
  // was never let go.
  EXPECT_TRUE(testsupport::waitUntil([] { return cueStreams() == std::vector<int>{}; }, std::chrono::seconds(30)))
      << ::testing::PrintToString(cueStreams());
}

// A cue that still plays when its dictation ends, is stopped quickly or is cancelled: the session
// goes at once, and the sound plays to its end on the audio module's thread, which then lets go of
// its stream. That nothing waited for the sound is read from the sound server: the cue's stream
// still plays once the session is gone (the null sink holds each sound about two seconds), where
// a sink stopped on this thread used to wait until its sound had drained. The start cue stops when
// the stop cue begins.
TEST_F(DictationSessionTest, ADictationEndsWhileItsCueStillPlaysAndTheCueEndsByItself) {
  // The three ways differ in which cue is still playing when the session goes: a cancel leaves the
  // start cue, the other two the stop cue.
  enum class End { Delivered, QuickStop, Cancelled };
  const struct {
    const char *name;
    End end;
  } rows[] = {{"delivered", End::Delivered}, {"a quick stop", End::QuickStop}, {"cancelled", End::Cancelled}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(testsupport::waitUntil([] { return cueStreams() == std::vector<int>{}; }, std::chrono::seconds(30)));
    DictationWorld world;
    world.configure(u"p:a:b"_s, u"auto"_s, true);
    // The answer is prepared beforehand, so the delivered row can finish without a step in
    // between. The other rows send no recording and never use it.
    world.provider->autoAnswer = Answer(AI::TranscriptionResponse{"hello", std::nullopt});
    DictationSession *session = world.start();
    ASSERT_TRUE(session);
    QPointer<DictationSession> watched(session);
    std::optional<std::vector<int>> playing;
    // The assignment inside the condition keeps the list that satisfied it. It counts as true only
    // when the sound server answered, and only then is the size read.
    ASSERT_TRUE(testsupport::waitUntil([&] { return (playing = cueStreams()) && playing->size() == 1; },
                                       std::chrono::seconds(30)))
        << "the start cue";
    // The stream's number is kept to tell the stop cue from the start cue later, as either one is
    // a single stream.
    const int startCue = playing->front();

    if (row.end == End::Cancelled) {
      session->cancel();
    } else {
      // The quick stop records no speech, so accept() finds nothing to send and shows a message.
      if (row.end == End::Delivered) {
        ASSERT_TRUE(world.speak(*session));
      }
      world.clockMs = 1200;
      session->accept();
      // Waiting for one stream is not enough, since the start cue is one as well. The number must
      // also have changed, which shows that the start cue stopped and another began.
      ASSERT_TRUE(testsupport::waitUntil(
          [&] { return (playing = cueStreams()) && playing->size() == 1 && playing->front() != startCue; },
          std::chrono::seconds(30)))
          << "the stop cue alone: " << ::testing::PrintToString(playing);
      if (row.end == End::QuickStop) {
        EXPECT_EQ(session->message(), u"Nothing to transcribe"_s);
        fireTimer(session->messageTimer());
      }
    }
    // `playing` holds the last list that was seen: the start cue after a cancel, the stop cue
    // otherwise.
    const std::vector<int> cue = *playing;
    ASSERT_TRUE(testsupport::waitUntil([&] {
      DictationWorld::collect();
      return watched.isNull();
    }));
    // The very same stream must still be there. If the end of the session had waited for the sound
    // to drain, the list would be empty by now.
    EXPECT_EQ(cueStreams(), cue) << "the cue plays on once its session is gone";
    if (row.end == End::Delivered) {
      EXPECT_EQ(dictationtest::clipboardText(), u"hello"_s);
    }
    EXPECT_TRUE(testsupport::waitUntil([] { return cueStreams() == std::vector<int>{}; }, std::chrono::seconds(30)))
        << "and then ends: " << ::testing::PrintToString(cueStreams());
  }
}

TEST_F(DictationSessionTest, ACopiedDictationIsConcealedAndRecordedInTheDictationHistoryOnly) {
  DictationWorld world;
  world.configure();
  // The blanks around the text show that a transcript is trimmed before it is delivered.
  world.provider->autoAnswer = Answer(AI::TranscriptionResponse{"  hello world  ", "en"});
  DictationSession *session = world.start(DictationAction::Copy);
  ASSERT_TRUE(session);
  QSignalSpy delivering(session, &DictationSession::delivering);
  QSignalSpy finished(session, &DictationSession::finished);
  QSignalSpy pasteFailed(session, &DictationSession::pasteFailed);
  const std::time_t before = std::time(nullptr);
  // The session is deleted when this returns, but the spies keep the signals they recorded and can
  // still be counted.
  ASSERT_NO_FATAL_FAILURE(dictateAndWait(world, *session));
  EXPECT_EQ(delivering.count(), 1);
  EXPECT_EQ(finished.count(), 1);
  EXPECT_EQ(pasteFailed.count(), 0);

  EXPECT_EQ(dictationtest::clipboardText(), u"hello world"_s);
  EXPECT_TRUE(dictationtest::clipboardConcealed());
  // The clipboard history stores in the background. The pause lets a store begin and the next wait
  // lets it end, since an empty record checked at once would prove nothing.
  testsupport::settle(std::chrono::milliseconds(50));
  ASSERT_TRUE(testsupport::waitUntil([&] { return !world.registry.clipboard()->isStoring(); }));
  EXPECT_TRUE(world.recorded.empty()) << "no clipboard history row";

  // Written in the background.
  world.service().history().finishWrites();
  const std::string file = readWholeFile(world.dataDir() / "dictation-history.json");
  // The entry is recorded once the text is delivered, which may be in the next second.
  const std::time_t after = std::time(nullptr);
  // The pattern covers the whole file, with the time as the only part that may vary. It also shows
  // that members without a value, such as the style or the snippet, are not written.
  const std::regex shape(R"re(\{"entries":\[\{"text":"hello world","createdAt":(\d+),"durationMs":1500,"language":"en"\}\]\})re");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(file, match, shape)) << file;
  const long long createdAt = std::stoll(match[1].str());
  EXPECT_GE(createdAt, before);
  EXPECT_LE(createdAt, after);

  // One dictation sends one request, for the model without its provider prefix. The same model was
  // preloaded once before that.
  ASSERT_EQ(world.provider->requests.size(), 1u);
  EXPECT_EQ(world.provider->requests[0].model, "a:b");
  EXPECT_EQ(world.provider->requests[0].language, std::nullopt);
  EXPECT_EQ(world.provider->preloads, std::vector<std::string>{"a:b"});
  EXPECT_EQ(world.provider->releases, 0) << "a sent transcription uses the preload up";
}

TEST_F(DictationSessionTest, TheTranscriptBecomesASnippetARewriteOrItselfByTheFocusedApplication) {
  // The snippets that must not apply fail for different reasons: one holds a file and not text,
  // the other belongs to an application that is not focused.
  enum class Setup { None, PhraseSnippet, FileSnippet, OtherAppSnippet, AppStyle, FailingStyle };
  // `original`, `style` and `snippet` are the values expected in the history entry. `message` is
  // empty when the session should finish without showing anything.
  struct Row {
    const char *name;
    Setup setup;
    bool editorFocused;
    const char *delivered;
    std::optional<std::string> original;
    std::optional<std::string> style;
    std::optional<std::string> snippet;
    QString message;
  };
  // The voice phrase is `Hello, World!` and the transcript `hello world`, so case and punctuation
  // do not count in the match. With the failing style the transcript itself is delivered, and the
  // entry names neither a style nor an original because nothing was changed.
  const Row rows[] = {
      {"plain", Setup::None, true, "hello world", std::nullopt, std::nullopt, std::nullopt, {}},
      {"phrase", Setup::PhraseSnippet, false, "Greetings, planet", "hello world", std::nullopt, "Greeting", {}},
      {"file snippet", Setup::FileSnippet, true, "hello world", std::nullopt, std::nullopt, std::nullopt, {}},
      {"other app's snippet", Setup::OtherAppSnippet, true, "hello world", std::nullopt, std::nullopt, std::nullopt, {}},
      {"other app's snippet, nothing focused", Setup::OtherAppSnippet, false, "hello world", std::nullopt, std::nullopt,
       std::nullopt, {}},
      {"app style", Setup::AppStyle, true, "Hello, world.", "hello world", "Editor prose", std::nullopt, {}},
      {"failing style", Setup::FailingStyle, true, "hello world", std::nullopt, std::nullopt, std::nullopt,
       u"Used original text"_s},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    DictationWorld world;
    world.configure();
    world.provider->autoAnswer = Answer(AI::TranscriptionResponse{"hello world", std::nullopt});
    SnippetService &snippets = *world.registry.snippetService();
    // The name and the voice phrase are the same in the three setups, so only the kind of content
    // and the application list decide whether the snippet applies.
    const auto addSnippet = [&](snippet::SnippetData data, std::vector<std::string> apps) {
      ASSERT_TRUE(snippets.addSnippet({.name = "Greeting", .data = std::move(data), .expansion = std::nullopt,
                                       .apps = std::move(apps), .voicePhrase = "Hello, World!"},
                                      snippet::Origin::User));
    };
    if (row.setup == Setup::PhraseSnippet)
      addSnippet(snippet::TextData{"Greetings, planet"}, {});
    if (row.setup == Setup::FileSnippet)
      addSnippet(snippet::FileData{"/tmp/greeting.txt"}, {});
    if (row.setup == Setup::OtherAppSnippet)
      addSnippet(snippet::TextData{"Greetings, planet"}, {"other.exe"});
    DictationStyles &styles = world.service().styles();
    if (row.setup == Setup::AppStyle) {
      styles.add({.id = {}, .name = "Editor prose", .instructions = "Punctuate.", .model = "p:writer", .apps = {"editor.exe"}});
      world.provider->onStream = [](testsupport::FakeChatStream &s) {
        s.onStart = [](testsupport::FakeChatStream &st) {
          // The answer is sent from the event loop, after the stream has started. The tags around
          // it must be gone from the text that is delivered.
          QTimer::singleShot(0, &st, [&st] { st.answer({"<dictation>\nHello, world.\n</dictation>"}); });
        };
      };
    }
    if (row.setup == Setup::FailingStyle)
      styles.add({.id = {}, .name = "Broken", .instructions = "x", .model = "p:gone", .apps = {"editor.exe"}});
    if (row.editorFocused)
      world.runtime->changeFrontmost(std::make_shared<testsupport::TestApplication>(u"editor.exe"_s, u"Editor"_s));

    DictationSession *session = world.start();
    ASSERT_TRUE(session);
    // Starting the recording sends nothing yet. The request goes out after accept(), which is why
    // its vocabulary is checked further down.
    if (row.setup == Setup::PhraseSnippet) {
      EXPECT_TRUE(world.provider->requests.empty());
    }
    QPointer<DictationSession> watched(session);
    QSignalSpy finished(session, &DictationSession::finished);
    ASSERT_TRUE(world.speak(*session));
    world.clockMs = 1200;
    session->accept();
    // A row with a message does not finish by itself within the test: the session stays until its
    // timer is fired by hand, so the test waits for the message instead.
    if (row.message.isEmpty()) {
      ASSERT_TRUE(testsupport::waitUntil([&] { return finished.count() > 0; }));
    } else {
      ASSERT_TRUE(testsupport::waitUntil([&] { return !session->message().isEmpty(); }));
      EXPECT_EQ(session->message(), row.message);
      EXPECT_EQ(session->messageTimer().interval(), 3000);
      EXPECT_TRUE(session->messageTimer().isActive());
      EXPECT_EQ(finished.count(), 0);
      fireTimer(session->messageTimer());
    }
    EXPECT_EQ(finished.count(), 1);
    DictationWorld::collect();
    EXPECT_TRUE(watched.isNull());

    if (row.setup == Setup::PhraseSnippet) {
      ASSERT_EQ(world.provider->requests.size(), 1u);
      EXPECT_EQ(world.provider->requests[0].vocabulary, std::vector<std::string>{"Hello, World!"})
          << "the voice phrases help the model";
    }
    EXPECT_EQ(dictationtest::clipboardText(), QString::fromUtf8(row.delivered));
    EXPECT_TRUE(dictationtest::clipboardConcealed());
    // Whatever the text became, there is one history entry, and its text is the delivered one. The
    // transcript is kept beside it only when a snippet or a style replaced it.
    const auto &entries = world.service().history().entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].text, row.delivered);
    EXPECT_EQ(entries[0].original, row.original);
    EXPECT_EQ(entries[0].style, row.style);
    EXPECT_EQ(entries[0].snippet, row.snippet);
    EXPECT_EQ(entries[0].durationMs, 1200u);
  }
}

TEST_F(DictationSessionTest, EscapeCancelsOnlyWhileTheDictationRunsAndOnlyWhenItIsFree) {
  {
    DictationWorld world;
    world.configure();
    DictationSession *session = world.start();
    ASSERT_TRUE(session);
    EXPECT_TRUE(session->holdsCancelShortcut());
    ASSERT_TRUE(world.shortcutBackend->registrations.contains(u"@dictation-cancel"_s));
    EXPECT_EQ(world.shortcutBackend->registrations.at(u"@dictation-cancel"_s), Keyboard::Shortcut(Qt::Key_Escape, Qt::NoModifier));
    QSignalSpy finished(session, &DictationSession::finished);
    // The key press goes through the shortcut backend and not through the session, so the whole
    // way from the binding to the cancel is covered.
    world.shortcutBackend->press(u"@dictation-cancel"_s);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(world.shortcutBackend->registrations.contains(u"@dictation-cancel"_s)) << "released at the end";
    EXPECT_EQ(world.provider->releases, 1) << "a cancelled recording withdraws the preload";
    EXPECT_TRUE(world.service().history().entries().empty());
  }
  {
    DictationWorld world;
    world.configure();
    // Escape is bound by someone else before the dictation starts, so the session cannot get it. A
    // missing shortcut must not prevent the recording.
    GlobalShortcutHandle taken = world.registry.globalShortcuts()->bind(
        u"someone"_s, {.shortcut = Keyboard::Shortcut(Qt::Key_Escape, Qt::NoModifier), .name = u"Someone"_s,
                       .onActivated = [] {}, .onReleased = {}});
    DictationSession *session = world.start();
    ASSERT_TRUE(session) << "runs without it";
    EXPECT_FALSE(session->holdsCancelShortcut());
    EXPECT_FALSE(world.shortcutBackend->registrations.contains(u"@dictation-cancel"_s));
    session->cancel();
  }
  {
    // A message: Escape no longer ends it, the dismiss button does.
    DictationWorld world;
    world.configure();
    // The provider answers with an error. The user sees a short general message, while the
    // provider's own words go to the log as a warning.
    world.provider->autoAnswer = Answer(std::unexpected(std::string("server on fire")));
    DictationSession *session = world.start();
    ASSERT_TRUE(session);
    QSignalSpy finished(session, &DictationSession::finished);
    // The capture has to begin before the transcription fails, or the warning would be missed.
    const testsupport::LogCapture log;
    ASSERT_TRUE(world.speak(*session));
    session->accept();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !session->message().isEmpty(); }));
    EXPECT_EQ(session->message(), u"Transcription failed"_s);
    EXPECT_TRUE(std::ranges::any_of(log.texts(QtWarningMsg), [](const std::string &line) {
      return line == "Dictation: transcription failed: server on fire";
    }));
    EXPECT_FALSE(session->holdsCancelShortcut());
    EXPECT_FALSE(world.shortcutBackend->registrations.contains(u"@dictation-cancel"_s));
    // On a session that shows its message, cancel() dismisses it and reports the end once.
    session->cancel();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(world.service().history().entries().empty());
  }
}

TEST_F(DictationSessionTest, TheElapsedTimeTicksAndTheTwelveMinuteLimitAccepts) {
  DictationWorld world;
  world.configure();
  DictationSession *session = world.start();
  ASSERT_TRUE(session);
  TranscriptionSession &transcription = session->transcription();
  EXPECT_EQ(transcription.tickTimer().interval(), 1000);
  // 720000 ms is 12 × 60 × 1000, twelve minutes.
  EXPECT_EQ(transcription.limitTimer().interval(), 720000);
  EXPECT_TRUE(transcription.limitTimer().isSingleShot());
  ASSERT_TRUE(transcription.tickTimer().isActive());
  QSignalSpy ticks(session, &DictationSession::elapsedTimeChanged);
  // Clock and timer are moved together by hand: 65 steps of 1000 ms make 65 seconds, shown as
  // 01:05.
  for (int i = 0; i < 65; ++i) {
    world.clockMs += 1000;
    fireTimer(transcription.tickTimer());
  }
  EXPECT_EQ(ticks.count(), 65);
  EXPECT_EQ(session->elapsedTime(), u"01:05"_s);

  // Some speech is needed here. With an empty recording, accepting would end in a message and not
  // in a transcription.
  ASSERT_TRUE(world.speak(*session));
  world.clockMs = 720000;
  fireTimer(transcription.limitTimer());
  EXPECT_TRUE(session->transcribing()) << "the limit accepts";
  EXPECT_FALSE(transcription.tickTimer().isActive());
  // Were the time still measured, 999999 ms would show as 16:39. The value is fixed when the
  // recording ends, at 720000 ms.
  world.clockMs = 999999;
  EXPECT_EQ(session->elapsedTime(), u"12:00"_s) << "stays at the recorded duration";
  session->cancel();
}

TEST_F(DictationSessionTest, ARecorderErrorStopsEarlyOrTranscribesWhatItHas) {
  {
    DictationWorld world;
    world.configure();
    DictationSession *session = world.start();
    ASSERT_TRUE(session);
    // The short case: half a second on the clock and no speech. What there is gets discarded, and
    // the preloaded model is released because no request will use it.
    world.clockMs = 500;
    emit session->transcription().recorder().errorOccurred();
    EXPECT_EQ(session->message(), u"Microphone stopped"_s);
    EXPECT_FALSE(session->recording());
    EXPECT_EQ(world.provider->releases, 1) << "the preload is withdrawn";
    EXPECT_TRUE(world.provider->requests.empty());
    session->cancel();
  }
  {
    DictationWorld world;
    world.configure();
    DictationSession *session = world.start();
    ASSERT_TRUE(session);
    // Three seconds of speech at 16000 samples a second, matching the 3000 ms set on the clock.
    ASSERT_TRUE(world.speak(*session, 16000 * 3));
    world.clockMs = 3000;
    emit session->transcription().recorder().errorOccurred();
    EXPECT_TRUE(session->transcribing());
    ASSERT_EQ(world.provider->requests.size(), 1u);
    // 48000 recorded samples and 4800 added ones make 52800. The test of the dump folder shows
    // that the added ones are silence at the end.
    EXPECT_EQ(world.provider->requests[0].recording.samples.size(), std::size_t(16000 * 3 + 4800));
    EXPECT_EQ(world.provider->releases, 0);
    session->cancel();
  }
}

TEST_F(DictationSessionTest, AnAnswerAfterCancelIsDropped) {
  DictationWorld world;
  world.configure();
  DictationSession *session = world.start();
  ASSERT_TRUE(session);
  ASSERT_TRUE(world.speak(*session));
  // No automatic answer is set, so the request stays open and can be answered after the cancel.
  session->accept();
  ASSERT_TRUE(session->transcribing());
  QSignalSpy finished(session, &DictationSession::finished);
  // The transcription is watched as well as the session, to see that the late answer is already
  // stopped there and not just ignored further up.
  QSignalSpy transcribed(&session->transcription(), &TranscriptionSession::transcribed);
  QSignalSpy failed(&session->transcription(), &TranscriptionSession::failed);
  session->cancel();
  EXPECT_EQ(finished.count(), 1);
  EXPECT_EQ(world.provider->releases, 0) << "the provider is not told";
  // The provider still holds the request, since it was not told of the cancel, and answers it as
  // usual.
  ASSERT_TRUE(world.provider->answer(0, AI::TranscriptionResponse{"too late", std::nullopt}));
  testsupport::settle(std::chrono::milliseconds(50));
  EXPECT_EQ(transcribed.count() + failed.count(), 0);
  EXPECT_EQ(finished.count(), 1);
  DictationWorld::collect();
  EXPECT_TRUE(world.service().history().entries().empty());
}

TEST_F(DictationSessionTest, TheDumpFolderGetsEachRecordingAsAWaveFile) {
  for (const bool folderExists : {true, false}) {
    SCOPED_TRACE(folderExists ? "folder" : "missing folder");
    DictationWorld world;
    world.configure();
    world.provider->autoAnswer = Answer(AI::TranscriptionResponse{"hi", std::nullopt});
    const QString folder = world.profile.root() + u"/dumps"_s;
    if (folderExists) {
      ASSERT_TRUE(QDir().mkpath(folder));
    }
    // The variable names the dump folder for this round and has to be set before the recording it
    // should affect.
    const testsupport::ScopedVariable dump(TranscriptionSession::kDumpDirVariable, folder);
    DictationSession *session = world.start();
    ASSERT_TRUE(session);
    ASSERT_NO_FATAL_FAILURE(dictateAndWait(world, *session));
    EXPECT_EQ(dictationtest::clipboardText(), u"hi"_s) << "dictation works either way";
    const QStringList files = QDir(folder).entryList(QDir::Files);
    // A missing folder is not created. The recording is then simply not dumped, and the checks of
    // the file do not apply.
    if (!folderExists) {
      EXPECT_FALSE(QDir(folder).exists());
      continue;
    }
    ASSERT_EQ(files.size(), 1);
    // The name is built from eight and six digits, a date and a time, so only its shape can be
    // checked.
    EXPECT_TRUE(std::regex_match(files[0].toStdString(), std::regex(R"(dictation-\d{8}-\d{6}\.wav)"))) << files[0].toStdString();
    QFile file(QDir(folder).filePath(files[0]));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray wav = file.readAll();
    // A header of 44 bytes and two bytes for each sample: (8000 + 4800) × 2 is 25600, so the file
    // has 25644 bytes.
    ASSERT_EQ(wav.size(), 44 + (8000 + 4800) * 2);
    EXPECT_EQ(wav.left(4), "RIFF");
    // The 4800 samples of silence at the end take 9600 bytes, all of them zero.
    EXPECT_EQ(wav.right(9600), QByteArray(9600, '\0'));
    // These two bytes are the last sample before the silence. As it is not zero, the silence was
    // added after the speech and did not overwrite its end.
    EXPECT_NE(wav.mid(wav.size() - 9602, 2), QByteArray(2, '\0')) << "the speech before the silence";
  }
}

TEST_F(DictationSessionTest, MediaIsPausedOrMutedWhileRecordingAndRestoredAfter) {
  {
    DictationWorld world;
    world.media->list = {playerOf("a", MediaPlayer::kPlaying), playerOf("b", MediaPlayer::kPlaying),
                         playerOf("c", MediaPlayer::kPaused)};
    world.configure();
    DictationSession *session = world.start();
    ASSERT_TRUE(session);
    // Pausing is done with a toggle, so the paused player `c` has to be left out: a toggle would
    // start it.
    EXPECT_EQ(world.media->calls, (std::vector<std::string>{"toggle a", "toggle b"}));
    EXPECT_TRUE(world.audio->calls.empty()) << "players paused, output left alone";
    // Player `b` plays again before the recording ends. Toggling it a second time would pause what
    // the user had just resumed.
    world.media->setStatus(u"b"_s, MediaPlayer::kPlaying); // the user resumed b by hand
    ASSERT_TRUE(world.speak(*session));
    session->accept();
    // The players are restored as soon as the recording is accepted, not at the end of the whole
    // dictation. Only `a` is toggled back.
    EXPECT_EQ(world.media->calls, (std::vector<std::string>{"toggle a", "toggle b", "toggle a"}));
    session->cancel();
  }
  {
    // The guard alone over the placeholders: nothing to pause, so the output is muted.
    DictationWorld world(true, false);
    {
      // The guard works by its lifetime: it mutes when it is built and undoes that when the inner
      // block ends, which the checks after the block rely on.
      MediaPauseGuard guard(world.registry.mediaControl(), world.registry.audioControl());
      EXPECT_TRUE(guard.mutedOutput());
      EXPECT_TRUE(world.audio->muted);
    }
    EXPECT_FALSE(world.audio->muted);
    EXPECT_EQ(world.audio->calls, (std::vector<std::string>{"mute", "unmute"}));

    world.audio->calls.clear();
    // The output is muted before the guard exists. The guard must not claim that as its own, or it
    // would unmute at its end something the user had muted.
    world.audio->muted = true;
    { MediaPauseGuard guard(world.registry.mediaControl(), world.registry.audioControl()); }
    EXPECT_TRUE(world.audio->calls.empty()) << "muted before: left muted";
    EXPECT_TRUE(world.audio->muted);
  }
  {
    DictationWorld world(true, true);
    MediaPauseGuard guard(world.registry.mediaControl(), world.registry.audioControl());
    EXPECT_FALSE(guard.mutedOutput());
    EXPECT_TRUE(guard.pausedPlayers().empty());
    // Both services may be null. The guard then has nothing to pause or mute and reports that it
    // muted nothing.
    MediaPauseGuard empty(nullptr, nullptr);
    EXPECT_FALSE(empty.mutedOutput());
  }
  {
    // pauseMedia off: nothing is touched.
    DictationWorld world;
    world.media->list = {playerOf("a", MediaPlayer::kPlaying)};
    // The preferences are filled in by hand because configure() leaves media pausing on.
    DictationPreferences preferences;
    preferences.model = u"p:a:b"_s;
    preferences.sound = false;
    preferences.pauseMedia = false;
    world.service().setPreferences(dictationSettingsFrom(preferences));
    DictationSession *session = world.start();
    ASSERT_TRUE(session);
    EXPECT_TRUE(world.media->calls.empty());
    session->cancel();
  }
}

TEST_F(DictationSessionTest, AnEmptyRecordingWithdrawsThePreloadAndDeliversNothing) {
  DictationWorld world;
  world.configure();
  DictationSession *session = world.start();
  ASSERT_TRUE(session);
  QSignalSpy finished(session, &DictationSession::finished);
  // Accepted without any speech, so there is no recording to send. The preload is withdrawn, where
  // a sent request would have used it up.
  session->accept();
  EXPECT_EQ(session->message(), u"Nothing to transcribe"_s);
  EXPECT_EQ(world.provider->releases, 1);
  EXPECT_TRUE(world.provider->requests.empty());
  // The message is still showing at this point, and the session reports its end only once the
  // timer has run out.
  fireTimer(session->messageTimer());
  EXPECT_EQ(finished.count(), 1);
  EXPECT_TRUE(world.service().history().entries().empty());
}

} // namespace
