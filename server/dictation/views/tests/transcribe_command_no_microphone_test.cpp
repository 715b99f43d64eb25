// "Dictate" on a machine without a microphone: the dictation starts, the audio module finds no
// input on its thread a moment later, and that is told as a start that failed: the crossed-out
// microphone in the HUD, or a danger toast when the HUD is switched off. A program of its own: Qt
// Multimedia meets one sound server per process.
#include "server/dictation/views/tests/dictation_views_world.h"

#include "tests/support/pulse_audio_server.h"
#include "tests/support/scoped_state.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

namespace {

TEST(DictateWithoutMicrophone, ARefusedStartIsToldInTheHudOrAsADangerToast) {
  dictationviews::ViewsWorld w;
  testsupport::useNoPulseAudioServer(); // before the first dictation touches audio
  w.world->configure();
  const auto ended = [&] {
    return testsupport::waitUntil([&] {
      dictationtest::DictationWorld::collect();
      return w.service().activeSession() == nullptr;
    }, std::chrono::seconds(30));
  };
  {
    const testsupport::ScopedVariable hud(TranscribeCommand::kDisableHudVariable, std::nullopt);
    dictationviews::runDictate(w, LaunchType::GlobalShortcut);
    ASSERT_TRUE(ended());
    EXPECT_EQ(w.notices, std::vector<std::string>{"Could not start recording <" +
                                                  ImageURL(BuiltinIcon::MicrophoneDisabled).toString().toStdString() +
                                                  ">"});
    EXPECT_EQ(w.hudSessions.size(), 1u) << "the HUD was asked for the dictation, which ended at once";
    EXPECT_EQ(w.toast(), "");
    EXPECT_TRUE(w.service().history().entries().empty());
  }
  {
    const testsupport::ScopedVariable hud(TranscribeCommand::kDisableHudVariable, QStringLiteral("1"));
    w.notices.clear();
    w.nav().showWindow();
    dictationviews::runDictate(w);
    ASSERT_TRUE(ended());
    EXPECT_TRUE(testsupport::waitUntil([&] { return w.toast() == "3 Could not start recording"; })) << w.toast();
    EXPECT_TRUE(w.notices.empty()) << "no HUD";
    EXPECT_TRUE(testsupport::waitUntil([&] { return w.nav().currentView() == w.root; }))
        << "the recording view goes with the dictation";
    EXPECT_TRUE(w.nav().isWindowVisible());
  }
}

} // namespace
