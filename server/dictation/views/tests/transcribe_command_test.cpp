// The "Dictate" command and the recording view over a real dictation service (a fake speech
// provider, a PulseAudio daemon of the program's own as the microphone) and a headless launcher:
// the set-up views, where a dictation shows, a second run, hold-to-talk, paste falling back to
// copy, and the recording view following its session until it goes back.
#include "server/dictation/views/transcribe_command.h"
#include "server/dictation/views/transcribe_view_host.h"

#include "server/dictation/views/tests/dictation_views_world.h"

#include "server/markdown/intro_view_host.h"
#include "tests/support/scoped_state.h"
#include "tests/support/wait_until.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Answer = testsupport::FakeSpeechProvider::Answer;
using dictationviews::runDictate;
using dictationviews::ViewsWorld;
using testsupport::ScopedVariable;

namespace {

// Launches the command for real and checks what the user meets afterwards: the window, the view on
// top, the HUD requests, the clipboard and the history. A dictation test builds a ViewsWorld,
// configures it, launches through runDictate and then sets clockMs by hand, so recording lengths
// are exact and owe nothing to real time. A transcription request stays open until the test
// answers it, unless autoAnswer is set beforehand. ScopedVariable chooses between the HUD and the
// recording view. Sessions end asynchronously, so tests that follow one to its end hold it in a
// QPointer and wait for it to become null.
constexpr const char *kNoHud = TranscribeCommand::kDisableHudVariable;

// A new command object is enough for the release: globalShortcutReleased finds the dictation
// through the context, not in the object that started it.
void release(ViewsWorld &w) {
  TranscribeCommand command;
  command.globalShortcutReleased(&w.context());
}

// The running dictation, its recording clock handed to the test.
DictationSession *activeWithClock(ViewsWorld &w) {
  // Call it after the launch, since the clock is set on that one session. It returns null when
  // nothing was started, which callers assert on first.
  DictationSession *session = w.service().activeSession();
  // The clock holds w by reference and reads clockMs at each call, so a later assignment counts at
  // once and w has to outlive the session.
  if (session)
    session->transcription().setClock([&w] { return w.world->clockMs; });
  return session;
}

// A fatal assertion leaves only the function it stands in, so callers wrap this helper in
// ASSERT_NO_FATAL_FAILURE to stop the test as well.
void waitGone(const QPointer<DictationSession> &session) {
  ASSERT_TRUE(testsupport::waitUntil([&] {
    ViewsWorld::settle();
    return session.isNull();
  }));
}

class DictateCommandTest : public ::testing::Test {
protected:
  // A fatal failure here makes GoogleTest skip the test body, so a missing microphone is reported
  // once with its reason and not as a string of failed expectations.
  void SetUp() override {
    ASSERT_TRUE(dictationtest::microphone().started()) << dictationtest::microphone().error().toStdString();
  }
};

TEST_F(DictateCommandTest, IdentifiesItselfAsTheDictationExtensionsCommand) {
  TranscribeCommand command;
  // The stamp supplies the part of the unique id before the colon; the command's own id(),
  // "dictate", supplies the rest.
  command.stampRepository(u"dictation"_s, u"Dictation"_s);
  EXPECT_EQ(command.uniqueId().toString(), "dictation:dictate");
  EXPECT_EQ(command.name(), u"Dictate"_s);
  EXPECT_TRUE(command.description().isEmpty());
  EXPECT_EQ(command.keywords(), QStringList{u"transcribe"_s});
  EXPECT_EQ(command.mode(), CommandMode::NoView);
  EXPECT_EQ(command.iconUrl().toString(),
            ImageURL(BuiltinIcon::Microphone).setBackgroundTint(ThemeColorRole::AccentBlue).toString());
}

TEST_F(DictateCommandTest, WithoutAUsableModelShowsTheSetUpViewThatLeadsToTheSettings) {
  struct Case {
    const char *name;
    bool transcriptionModels;
    const char *model;
    QString title;
    QString action;
    std::string opened;
  };
  // In the first case a model is named, but the provider is left with a completion model only, so
  // the view leads to the providers. In the other two there are transcription models and the
  // choice matches none, so it leads to the dictation settings.
  const Case cases[] = {
      {"no transcription model", false, "p:a:b", u"Set up dictation"_s, u"Open AI Settings"_s, "subpage ai/providers"},
      {"configured model gone", true, "p:gone", u"Choose a transcription model"_s, u"Open Dictation Settings"_s,
       "extension dictation:dictate"},
      {"nothing chosen", true, "none", u"Choose a transcription model"_s, u"Open Dictation Settings"_s,
       "extension dictation:dictate"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ViewsWorld w;
    if (!c.transcriptionModels)
      w.world->provider->setModels({{.id = "writer", .name = "Writer", .capabilities = AI::kCompletion}});
    w.world->configure(QString::fromUtf8(c.model));
    w.nav().showWindow();
    runDictate(w);
    auto *intro = w.current<IntroViewHost>();
    ASSERT_NE(intro, nullptr);
    EXPECT_EQ(intro->title(), c.title);
    EXPECT_EQ(dictationviews::panelTitles(intro), std::vector<std::string>{c.action.toStdString()});
    // execute() returns from its switch on the model status before it makes a request, so no
    // session may exist here.
    EXPECT_EQ(w.service().activeSession(), nullptr) << "nothing records";
    EXPECT_TRUE(w.nav().isWindowVisible());

    // One press has two effects, in this order: the intro's callback opens the settings, then
    // closes the launcher.
    w.nav().executePrimaryAction();
    ViewsWorld::settle();
    const std::vector<std::string> journal = w.settings->take();
    // The entry is searched for instead of comparing the whole journal, so other entries do not
    // fail the case.
    EXPECT_NE(std::ranges::find(journal, c.opened), journal.end()) << testing::PrintToString(journal);
    EXPECT_FALSE(w.nav().isWindowVisible()) << "the launcher closes for the settings";
  }
}

TEST_F(DictateCommandTest, InHudModeOnlyALaunchFromTheLauncherClosesItAndTheHudShowsTheDictation) {
  const ScopedVariable hud(kNoHud, std::nullopt);
  struct Case {
    const char *name;
    LaunchType origin;
    bool closes;
  };
  const Case cases[] = {{"launcher", LaunchType::Launcher, true},
                        {"global shortcut", LaunchType::GlobalShortcut, false},
                        {"deep link", LaunchType::External, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ViewsWorld w;
    w.world->configure();
    w.nav().showWindow();
    // Notes, at each hiding of the window, whether a dictation was already active. The order of
    // closing and starting cannot be read from the state afterwards.
    std::vector<bool> recordingWhenHidden;
    QObject::connect(&w.nav(), &NavigationController::windowVisiblityChanged, &w.nav(), [&](bool visible) {
      if (!visible)
        recordingWhenHidden.push_back(w.service().activeSession() != nullptr);
    });
    // Counted before the launch, so that a recording view pushed by mistake would show as one
    // more.
    const std::size_t views = w.nav().viewCount();

    runDictate(w, c.origin);
    DictationSession *session = w.service().activeSession();
    ASSERT_NE(session, nullptr);
    EXPECT_TRUE(session->recording());
    EXPECT_EQ(w.hudSessions, std::vector<DictationSession *>{session});
    EXPECT_EQ(w.nav().viewCount(), views) << "no recording view with the HUD";
    EXPECT_EQ(w.nav().isWindowVisible(), !c.closes);
    // One false means the window hid exactly once, before startSession; an empty list means that
    // it never hid. Starting first would give true.
    EXPECT_EQ(recordingWhenHidden, c.closes ? std::vector<bool>{false} : std::vector<bool>{})
        << "closed before the recording starts";
    w.service().cancelActive();
  }
}

TEST_F(DictateCommandTest, WithTheHudSwitchedOffEvenByAnEmptyValueTheRecordingViewIsPushed) {
  // A null QString is still a value in the optional, unlike the std::nullopt that unsets the
  // variable elsewhere. The command tests only whether getenv returns a null pointer, so an empty
  // value switches the HUD off just as "1" does.
  for (const QString &value : {QString(), u"1"_s}) {
    SCOPED_TRACE(value.toStdString());
    const ScopedVariable hud(kNoHud, value);
    ViewsWorld w;
    w.world->configure();
    w.nav().showWindow();
    runDictate(w);
    auto *view = w.current<TranscribeViewHost>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->session(), w.service().activeSession());
    EXPECT_TRUE(w.hudSessions.empty());
    EXPECT_TRUE(w.nav().isWindowVisible()) << "the window shows the view";
    w.service().cancelActive();
  }
}

// All three launches take the same path into startDictation; the second and third find the service
// busy and end in acceptActive(), without reaching startSession.
TEST_F(DictateCommandTest, ASecondRunStopsARecordingButLeavesATranscriptionAlone) {
  const ScopedVariable hud(kNoHud, std::nullopt);
  ViewsWorld w;
  w.world->configure();
  runDictate(w, LaunchType::GlobalShortcut);
  QPointer<DictationSession> session = activeWithClock(w);
  ASSERT_TRUE(session);
  ASSERT_TRUE(w.world->speak(*session));
  w.world->clockMs = 1500;
  // Drops the first launch's entry, so that the list being empty at the end speaks for the two
  // later runs.
  w.hudSessions.clear();

  runDictate(w, LaunchType::GlobalShortcut);
  ASSERT_TRUE(session);
  EXPECT_TRUE(session->transcribing()) << "the recording was accepted";
  EXPECT_EQ(w.service().activeSession(), session.data()) << "no second dictation";

  // No answer was given to the first request, so the session is still transcribing when this run
  // arrives.
  runDictate(w, LaunchType::GlobalShortcut);
  EXPECT_TRUE(session->transcribing());
  EXPECT_EQ(w.world->provider->requests.size(), 1u) << "nothing sent twice";
  EXPECT_EQ(w.service().activeSession(), session.data());
  EXPECT_TRUE(w.hudSessions.empty());
  EXPECT_TRUE(w.notices.empty()) << "nothing shown";
  w.service().cancelActive();
}

// Checks both sides of kHoldToTalkMs, which is inclusive: 299 ms is below it and the recording
// goes on, 300 ms meets it and the recording is accepted.
TEST_F(DictateCommandTest, HoldToTalkStopsOnAReleaseFrom300Milliseconds) {
  const ScopedVariable hud(kNoHud, std::nullopt);
  ViewsWorld w;
  w.world->configure();
  release(w); // nothing runs: nothing happens
  runDictate(w, LaunchType::GlobalShortcut);
  QPointer<DictationSession> session = activeWithClock(w);
  ASSERT_TRUE(session);
  ASSERT_TRUE(w.world->speak(*session));

  w.world->clockMs = 299;
  release(w);
  EXPECT_TRUE(session->recording()) << "a tap keeps recording";
  EXPECT_FALSE(session->transcribing());

  w.world->clockMs = 300;
  release(w);
  EXPECT_FALSE(session->recording());
  EXPECT_TRUE(session->transcribing()) << "held long enough: accepted";
  // The session is still active while it transcribes, so this release does find it; the request
  // count staying at 1 shows that it has no effect.
  release(w);
  EXPECT_EQ(w.world->provider->requests.size(), 1u);
  w.service().cancelActive();
}

TEST_F(DictateCommandTest, WithoutAPasteServiceTheTextIsCopiedThoughThePreferenceSaysPaste) {
  const ScopedVariable hud(kNoHud, std::nullopt);
  ViewsWorld w;
  w.world->configure();
  // Guards the premise: with a paste service in the registry, the Paste preference could be
  // honoured and the test would prove nothing.
  ASSERT_EQ(w.world->registry.pasteService(), nullptr);
  // Set before the launch so that accept() leads to a delivery without the test answering the
  // request.
  w.world->provider->autoAnswer = Answer(AI::TranscriptionResponse{"copied words", "en"});
  runDictate(w, LaunchType::External, DictationAction::Paste);
  QPointer<DictationSession> session = activeWithClock(w);
  ASSERT_TRUE(session);
  ASSERT_TRUE(w.world->speak(*session));
  w.world->clockMs = 1500;
  session->accept();
  // Delivery is asynchronous; the clipboard is read only once the session has gone.
  ASSERT_NO_FATAL_FAILURE(waitGone(session));
  EXPECT_EQ(dictationtest::clipboardText(), u"copied words"_s);
  EXPECT_TRUE(dictationtest::clipboardConcealed());
}

TEST_F(DictateCommandTest, AFailedPasteIsToldInTheHud) {
  const ScopedVariable hud(kNoHud, std::nullopt);
  ViewsWorld w;
  w.world->configure();
  runDictate(w, LaunchType::GlobalShortcut);
  DictationSession *session = w.service().activeSession();
  ASSERT_TRUE(session);
  // Raised by hand, as this world has no paste service that could fail. It exercises the
  // connection startDictation makes, whose notice passes no icon, unlike that of a refused start.
  emit session->pasteFailed();
  EXPECT_EQ(w.notices, std::vector<std::string>{"Could not paste, copied to clipboard"}) << "without an icon";
  w.service().cancelActive();
}

// --- the recording view ---

class RecordingViewTest : public DictateCommandTest {
protected:
  // Starts a dictation from the launcher with the HUD off; the view on top.
  TranscribeViewHost *start(ViewsWorld &w) {
    // The world is configured before the launch, or the set-up view would be on top and the cast
    // to the recording view would give null. Callers assert on the result.
    w.world->configure();
    w.nav().showWindow();
    runDictate(w);
    session = activeWithClock(w);
    return w.current<TranscribeViewHost>();
  }

  // A member, so the variable is set before the test body runs and is restored when the fixture
  // goes.
  ScopedVariable m_hud{kNoHud, u"1"_s};
  QPointer<DictationSession> session;
};

TEST_F(RecordingViewTest, FollowsTheSessionFromRecordingToDeliveryThenGoesBackAndClosesTheWindow) {
  ViewsWorld w;
  TranscribeViewHost *view = start(w);
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(session);
  EXPECT_EQ(w.title(), u"Recording"_s);
  EXPECT_FALSE(view->busy());
  EXPECT_TRUE(view->errorMessage().isEmpty());
  EXPECT_EQ(view->qmlComponentUrl().toString(), u"qrc:/qt/qml/Orvanta/views/TranscribeView.qml"_s);
  EXPECT_EQ(view->qmlProperties().value(u"host"_s).value<QObject *>(), view);
  const std::vector<AbstractAction *> actions = dictationviews::panelActions(view);
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0]->title(), u"Stop & Transcribe"_s);
  // Fatal, because first() on an empty list is undefined.
  ASSERT_FALSE(actions[0]->shortcuts.isEmpty());
  EXPECT_EQ(actions[0]->shortcuts.first(), dictationviews::presetShortcut(ActionPanelState::CtrlReturnShortcutPreset));

  // The answer waits, so the transcribing state can be seen.
  ASSERT_TRUE(w.world->speak(*session));
  w.world->clockMs = 1500;
  // The spy is attached before the action, so that the change from recording to transcribing is
  // counted.
  QSignalSpy state(view, &TranscribeViewHost::stateChanged);
  w.nav().executePrimaryAction();
  ViewsWorld::settle();
  ASSERT_TRUE(session);
  EXPECT_TRUE(session->transcribing());
  EXPECT_EQ(w.title(), u"Transcribing"_s);
  EXPECT_TRUE(view->busy());
  EXPECT_TRUE(dictationviews::panelTitles(view).empty());
  EXPECT_GE(state.count(), 1);

  // Going back may delete the view, so it is watched through a QPointer and asked for busy() only
  // if it is still there.
  QPointer<TranscribeViewHost> watched(view);
  ASSERT_TRUE(w.world->provider->answer(0, Answer(AI::TranscriptionResponse{"done speaking", "en"})));
  ASSERT_NO_FATAL_FAILURE(waitGone(session));
  ViewsWorld::settle();
  EXPECT_EQ(w.nav().currentView(), w.root) << "the view went back";
  EXPECT_FALSE(w.nav().isWindowVisible()) << "and the window closed";
  EXPECT_TRUE(watched.isNull() || watched->busy()) << "a detached view reads as without a session";
  EXPECT_EQ(dictationtest::clipboardText(), u"done speaking"_s);
  ASSERT_EQ(w.service().history().entries().size(), 1u);
}

TEST_F(RecordingViewTest, AFailedTranscriptionShowsItsMessageUnderTranscribingThenGoesBack) {
  ViewsWorld w;
  TranscribeViewHost *view = start(w);
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(w.world->speak(*session));
  w.world->clockMs = 1500;
  session->accept();
  ASSERT_TRUE(w.world->provider->answer(0, std::unexpected(std::string("the model is asleep"))));
  // The session is checked for null before its message is read, as it could go while this waits.
  ASSERT_TRUE(testsupport::waitUntil([&] { return session && !session->message().isEmpty(); }));
  EXPECT_EQ(w.title(), u"Transcribing"_s) << "the title stays";
  EXPECT_FALSE(view->busy());
  EXPECT_EQ(view->errorMessage(), session->message());
  EXPECT_TRUE(dictationviews::panelTitles(view).empty());
  EXPECT_EQ(w.current<TranscribeViewHost>(), view) << "still shown";

  // The message stays until this timer fires; firing it by hand spares the test the real delay.
  dictationtest::fireTimer(session->messageTimer());
  ASSERT_NO_FATAL_FAILURE(waitGone(session));
  ViewsWorld::settle();
  EXPECT_EQ(w.nav().currentView(), w.root);
  EXPECT_TRUE(w.nav().isWindowVisible()) << "nothing was delivered: the window stays";
  EXPECT_TRUE(w.service().history().entries().empty());
}

TEST_F(RecordingViewTest, GoingBackWhileRecordingCancelsWithoutPastingOrHistory) {
  ViewsWorld w;
  // An answer is ready on purpose: if going back sent the recording after all, the text would be
  // delivered and show up in the clipboard and the history.
  w.world->provider->autoAnswer = Answer(AI::TranscriptionResponse{"never delivered", "en"});
  TranscribeViewHost *view = start(w);
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(w.world->speak(*session));
  // The clipboard may hold text from an earlier test, so it is compared with its former content
  // and not expected to be empty.
  const QString before = dictationtest::clipboardText();

  w.nav().goBack();
  ASSERT_NO_FATAL_FAILURE(waitGone(session));
  ViewsWorld::settle();
  EXPECT_EQ(w.nav().currentView(), w.root);
  EXPECT_EQ(w.service().activeSession(), nullptr);
  EXPECT_TRUE(w.world->provider->requests.empty()) << "nothing transcribed";
  EXPECT_EQ(dictationtest::clipboardText(), before);
  EXPECT_TRUE(w.service().history().entries().empty());
}

} // namespace
