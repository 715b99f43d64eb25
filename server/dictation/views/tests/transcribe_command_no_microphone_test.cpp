// "Dictate" on a machine without a microphone: the dictation cannot start recording, which the
// HUD says with the crossed-out microphone, or a danger toast when the HUD is switched off. A
// program of its own: Qt Multimedia meets one sound server per process.
#include "server/dictation/views/tests/dictation_views_world.h"

#include "tests/support/pulse_audio_server.h"
#include "tests/support/scoped_state.h"

#include <gtest/gtest.h>

namespace {

TEST(DictateWithoutMicrophone, ARefusedStartIsToldInTheHudOrAsADangerToast) {
  dictationviews::ViewsWorld w;
  testsupport::useNoPulseAudioServer(); // before the first dictation touches audio
  w.world->configure();
  {
    const testsupport::ScopedVariable hud(TranscribeCommand::kDisableHudVariable, std::nullopt);
    dictationviews::runDictate(w, LaunchType::GlobalShortcut);
    EXPECT_EQ(w.service().activeSession(), nullptr);
    EXPECT_EQ(w.notices, std::vector<std::string>{"Could not start recording <" +
                                                  ImageURL(BuiltinIcon::MicrophoneDisabled).toString().toStdString() +
                                                  ">"});
    EXPECT_TRUE(w.hudSessions.empty());
    EXPECT_EQ(w.toast(), "");
  }
  {
    const testsupport::ScopedVariable hud(TranscribeCommand::kDisableHudVariable, QStringLiteral("1"));
    w.notices.clear();
    w.nav().showWindow();
    dictationviews::runDictate(w);
    EXPECT_EQ(w.service().activeSession(), nullptr);
    EXPECT_EQ(w.toast(), "3 Could not start recording");
    EXPECT_TRUE(w.notices.empty()) << "no HUD";
    EXPECT_EQ(w.nav().currentView(), w.root) << "no recording view";
    EXPECT_TRUE(w.nav().isWindowVisible());
  }
}

} // namespace
