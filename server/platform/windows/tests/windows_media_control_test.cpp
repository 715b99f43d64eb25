/*
 * Runs WindowsMediaControl against simulated media sessions and checks the players it lists, where
 * its commands go and how it follows session events. A test first puts its sessions in place, then
 * start() builds the control and waits for the first list, and only then are events raised or
 * commands sent. Lists arrive asynchronously, so the tests wait on a counter of playersChanged
 * signals instead of reading at once. The simulated sessions are shared by the whole process,
 * which is why the fixture resets them on both sides of a test.
 */
#include "server/platform/windows/windows_media_control.h"

#include "win32/media_sessions.h"
#include "win32/simulated_desktop.h"

#include "tests/support/log_capture.h"
#include "tests/support/wait_until.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace {

using win32sim::MediaEvent;
using win32sim::SimulatedMediaSession;
using win32sim::SimulatedMediaSessions;

// Raw status values given to the simulated sessions, not to be mixed with MediaPlayer's own
// constants. The control maps 4 to kPlaying and 5 to kPaused, while 2 and 3 both end up as kOther.
constexpr int kPlaying = 4;
constexpr int kPaused = 5;
constexpr int kChanging = 2;
constexpr int kStopped = 3;

SimulatedMediaSessions &sessions() { return SimulatedMediaSessions::instance(); }

// Builds the player a session should turn into. The application id serves as both id and appId, so
// a command addressed by id reaches the session with that application id.
MediaPlayer listed(const char *id, const char *name, const char *title, const char *artist, std::uint8_t status,
                   bool next, bool previous) {
  MediaPlayer player;
  player.id = QString::fromUtf8(id);
  player.name = QString::fromUtf8(name);
  player.appId = player.id;
  player.title = QString::fromUtf8(title);
  player.artist = QString::fromUtf8(artist);
  player.status = status;
  player.canGoNext = next;
  player.canGoPrevious = previous;
  return player;
}

class WindowsMediaControlTest : public ::testing::Test {
protected:
  WindowsMediaControlTest() { win32sim::SimulatedDesktop::instance().reset(); }
  ~WindowsMediaControlTest() override {
    // The control goes first, so that it takes its handlers off sessions that are still in place.
    m_control.reset();
    win32sim::SimulatedDesktop::instance().reset();
  }

  // Made once the simulated sessions are in place; returns after the first list arrived.
  void start() {
    m_control = std::make_unique<WindowsMediaControl>();
    // Connected after construction, which works because the first list is signalled later and not
    // from within the constructor.
    QObject::connect(m_control.get(), &AbstractMediaControl::playersChanged, [this] {
      ++m_changes;
      // Works as a latch: one signal on another thread leaves it false for the rest of the test.
      m_onGuiThread = m_onGuiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
    });
    // The first list counts as change 1, so tests that raise events afterwards expect their totals
    // from 2 on.
    ASSERT_TRUE(testsupport::waitUntil([this] { return m_changes == 1; }));
  }

  std::unique_ptr<WindowsMediaControl> m_control;
  int m_changes = 0;
  bool m_onGuiThread = true;
};

TEST(WindowsMediaControlNameTest, NamesComeFromTheApplicationId) {
  // The name is what follows the last exclamation mark: "Pkg_x!App" gives "App", and an id with
  // two marks gives the part after the second.
  EXPECT_EQ(WindowsMediaControl::displayName(QStringLiteral("Pkg_x!App")), QStringLiteral("App"));
  EXPECT_EQ(WindowsMediaControl::displayName(QStringLiteral("Spotify.Music_zpdnekdrzrea0!Spotify!Player")),
            QStringLiteral("Player"));
  // An .exe ending is dropped whatever its case, but other dots stay, as the id without a mark or
  // ending below shows.
  EXPECT_EQ(WindowsMediaControl::displayName(QStringLiteral("Foo.EXE")), QStringLiteral("Foo"));
  EXPECT_EQ(WindowsMediaControl::displayName(QStringLiteral("vlc.exe")), QStringLiteral("vlc"));
  EXPECT_EQ(WindowsMediaControl::displayName(QStringLiteral("Microsoft.ZuneMusic")),
            QStringLiteral("Microsoft.ZuneMusic"));
}

TEST_F(WindowsMediaControlTest, ListsEverySessionWithItsPlaybackState) {
  sessions().setSessions({
      {.appUserModelId = "Pkg_x!App", .status = kPlaying, .nextEnabled = true, .previousEnabled = false,
       .title = "Song", .artist = "Band"},
      {.appUserModelId = "Foo.EXE", .status = kChanging, .nextEnabled = false, .previousEnabled = true,
       .title = "hidden", .artist = "hidden", .propertiesFail = true},
      {.appUserModelId = "Radio", .status = kStopped},
      {.appUserModelId = "Books", .status = kPaused},
  });
  start();

  const std::vector<MediaPlayer> expected = {
      listed("Pkg_x!App", "App", "Song", "Band", MediaPlayer::kPlaying, true, false),
      // Buffering is neither playing nor paused; unreadable properties leave the texts empty.
      listed("Foo.EXE", "Foo", "", "", MediaPlayer::kOther, false, true),
      listed("Radio", "Radio", "", "", MediaPlayer::kOther, false, false),
      listed("Books", "Books", "", "", MediaPlayer::kPaused, false, false),
  };
  // Compared as a whole vector, so the players must also come in the order of the sessions.
  EXPECT_EQ(m_control->players(), expected);
  EXPECT_EQ(m_control->id(), QStringLiteral("smtc"));
  EXPECT_TRUE(m_onGuiThread);
}

TEST_F(WindowsMediaControlTest, CommandsGoToListedPlayersAndRememberThem) {
  sessions().setSessions({{.appUserModelId = "First", .status = kPaused}, {.appUserModelId = "Second", .status = kPlaying}});
  start();
  // No command has been sent yet, so the playing session is the active one even though the paused
  // one is listed first.
  EXPECT_EQ(m_control->activePlayer()->id, QStringLiteral("Second"));

  EXPECT_TRUE(m_control->next(QStringLiteral("First")));
  EXPECT_TRUE(m_control->previous(QStringLiteral("First")));
  EXPECT_TRUE(m_control->playPause(QStringLiteral("Second")));
  EXPECT_TRUE(m_control->playPause(QStringLiteral("First")));
  EXPECT_EQ(sessions().commands(),
            (std::vector<std::string>{"next First", "previous First", "play-pause Second", "play-pause First"}));
  // The last command went to First, and the remembered player now wins over Second, the one listed
  // as playing.
  EXPECT_EQ(m_control->activePlayer()->id, QStringLiteral("First"));

  // The player closes; the list follows on the manager's event.
  sessions().setSessions({{.appUserModelId = "Second", .status = kPlaying}});
  sessions().raise(MediaEvent::SessionsChanged);
  ASSERT_TRUE(testsupport::waitUntil([this] { return m_changes == 2; }));
  // First is no longer listed, so the command is refused without reaching a session: the count
  // below stays at the four sent before. The remembered player is gone too, and the active one
  // falls back to the playing session.
  EXPECT_FALSE(m_control->next(QStringLiteral("First")));
  EXPECT_EQ(m_control->activePlayer()->id, QStringLiteral("Second"));
  EXPECT_EQ(sessions().commands().size(), 4u);
}

TEST_F(WindowsMediaControlTest, ACommandThatCannotStartAnswersFalse) {
  sessions().setSessions({{.appUserModelId = "Player", .status = kPlaying}});
  start();
  // Set only after the list has arrived. Player is therefore known to the control, and the false
  // answer comes from the failing command and not from an unknown id.
  sessions().setCommandFailure(win32sim::WinrtFailure{E_ACCESSDENIED, "denied"});
  testsupport::LogCapture log;

  EXPECT_FALSE(m_control->playPause(QStringLiteral("Player")));
  EXPECT_TRUE(sessions().commands().empty());
}

TEST_F(WindowsMediaControlTest, EachEventRefreshesAndSignalsOnTheGuiThread) {
  sessions().setSessions({{.appUserModelId = "Player", .status = kPaused, .title = "One"}});
  start();

  sessions().setSessions({{.appUserModelId = "Player", .status = kPlaying, .title = "One"}});
  sessions().raise(MediaEvent::PlaybackInfoChanged, "Player");
  sessions().setSessions({{.appUserModelId = "Player", .status = kPlaying, .title = "Two"}});
  sessions().raise(MediaEvent::MediaPropertiesChanged, "Player");

  // One change for the first list and one for each of the two events make 3.
  ASSERT_TRUE(testsupport::waitUntil([this] { return m_changes == 3; }));
  // Leaves time for a surplus signal to show up, which the wait alone would miss because it ends
  // as soon as the count is 3.
  testsupport::settle(std::chrono::milliseconds(50));
  EXPECT_EQ(m_changes, 3);
  EXPECT_TRUE(m_onGuiThread);
  ASSERT_EQ(m_control->players().size(), 1u);
  EXPECT_EQ(m_control->players()[0].status, MediaPlayer::kPlaying);
  EXPECT_EQ(m_control->players()[0].title, QStringLiteral("Two"));
  // Every refresh replaced the session handlers rather than adding to them.
  EXPECT_EQ(sessions().handlerCount(), 3u);
}

TEST_F(WindowsMediaControlTest, WithoutTheManagerThereAreNoPlayersForGood) {
  // The request for the manager can end without one in two ways, by an error or by being
  // cancelled, and both must leave the control in the same state.
  for (const bool cancelled : {false, true}) {
    win32sim::SimulatedDesktop::instance().reset();
    sessions().setSessions({{.appUserModelId = "Player", .status = kPlaying}});
    if (cancelled)
      sessions().setManagerCancelled(true);
    else
      sessions().setManagerFailure(win32sim::WinrtFailure{E_ACCESSDENIED, "The service is off"});
    testsupport::LogCapture log;
    auto control = std::make_unique<WindowsMediaControl>();
    int changes = 0;
    QObject::connect(control.get(), &AbstractMediaControl::playersChanged, [&changes] { ++changes; });
    // No list is ever signalled here, so the warning is the only sign that the request has ended.
    ASSERT_TRUE(testsupport::waitUntil([&log] { return !log.texts(QtWarningMsg).empty(); }));
    const std::string warning = log.texts(QtWarningMsg).front();
    EXPECT_NE(warning.find("media session manager unavailable, media control will not work:"), std::string::npos)
        << warning;
    // Only the error brings a message of its own that the warning can repeat.
    if (!cancelled) {
      EXPECT_NE(warning.find("The service is off"), std::string::npos) << warning;
    }

    // With no handler registered the event goes nowhere: the list stays empty and no change is
    // signalled.
    sessions().raise(MediaEvent::SessionsChanged);
    testsupport::settle(std::chrono::milliseconds(50));
    EXPECT_TRUE(control->players().empty());
    EXPECT_FALSE(control->playPause(QStringLiteral("Player")));
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(sessions().handlerCount(), 0u);
  }
}

TEST_F(WindowsMediaControlTest, DestructionRemovesEveryHandler) {
  sessions().setSessions({{.appUserModelId = "A"}, {.appUserModelId = "B"}});
  start();
  // One handler for the manager and two for each session: 1 + 2 * 2 = 5 here, and 3 for the single
  // session of the event test.
  EXPECT_EQ(sessions().handlerCount(), 5u);
  m_control.reset();
  EXPECT_EQ(sessions().handlerCount(), 0u);
}

} // namespace
