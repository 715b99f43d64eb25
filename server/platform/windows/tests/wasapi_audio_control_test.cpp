/*
 * Checks the volume and mute control against a simulated machine whose level, mute state and
 * playback device the tests set and read directly. Calls go through one control object per test,
 * and the results are compared both with its answers and with the machine's own state. The
 * simulated desktop is reset before and after each test. The last test watches the thread's COM
 * initialisation count, which the control must leave as it found it.
 */
#include "server/platform/windows/wasapi_audio_control.h"

#include "win32/shell.h"
#include "win32/simulated_desktop.h"
#include "win32/system_services.h"

#include <gtest/gtest.h>

namespace {

using win32sim::SimulatedMachine;

class WasapiAudioControlTest : public ::testing::Test {
protected:
  WasapiAudioControlTest() { win32sim::SimulatedDesktop::instance().reset(); }
  ~WasapiAudioControlTest() override { win32sim::SimulatedDesktop::instance().reset(); }

  static SimulatedMachine &machine() { return SimulatedMachine::instance(); }

  WasapiAudioControl m_audio;
};

TEST_F(WasapiAudioControlTest, LevelsAreClampedAndReadBack) {
  struct Case {
    float start;
    bool adjust;
    float value;
    float expected;
  };
  // Limits apply to the result, not to the step: 0.98 adjusted by 0.05 would be 1.03 and becomes
  // 1.0, while 0.1 less 0.25 would be below zero and becomes 0.0.
  const std::vector<Case> cases = {
      {0.3F, false, 1.5F, 1.0F},   {0.3F, false, -0.2F, 0.0F}, {0.98F, true, 0.05F, 1.0F},
      {0.1F, true, -0.25F, 0.0F},  {0.5F, true, 0.25F, 0.75F}, {0.5F, false, 0.4F, 0.4F},
  };
  for (const Case &row : cases) {
    machine().volumeLevel = row.start;
    const std::optional<float> answer = row.adjust ? m_audio.adjustVolume(row.value) : m_audio.setVolume(row.value);
    ASSERT_TRUE(answer.has_value());
    EXPECT_FLOAT_EQ(*answer, row.expected) << row.start << (row.adjust ? " adjusted by " : " set to ") << row.value;
    EXPECT_FLOAT_EQ(machine().volumeLevel, row.expected);
    EXPECT_FLOAT_EQ(m_audio.volume(), row.expected);
  }
}

TEST_F(WasapiAudioControlTest, TogglingMuteTwiceRestoresIt) {
  EXPECT_EQ(m_audio.id(), QStringLiteral("wasapi"));
  EXPECT_FALSE(m_audio.isMuted());
  EXPECT_TRUE(m_audio.toggleMute());
  EXPECT_TRUE(m_audio.isMuted());
  EXPECT_TRUE(m_audio.toggleMute());
  EXPECT_FALSE(m_audio.isMuted());
  EXPECT_TRUE(m_audio.setMuted(true));
  EXPECT_TRUE(machine().muted);
}

TEST_F(WasapiAudioControlTest, WithoutAPlaybackDeviceNothingIsSetOrRead) {
  machine().hasPlaybackDevice = false;
  // A level other than 0 shows that volume() answers 0 for want of a device, and that the refused
  // calls change nothing.
  machine().volumeLevel = 0.7F;

  EXPECT_EQ(m_audio.volume(), 0.0F);
  EXPECT_FALSE(m_audio.isMuted());
  EXPECT_EQ(m_audio.setVolume(0.5F), std::nullopt);
  EXPECT_EQ(m_audio.adjustVolume(0.1F), std::nullopt);
  EXPECT_FALSE(m_audio.setMuted(true));
  EXPECT_FALSE(m_audio.toggleMute());
  EXPECT_FLOAT_EQ(machine().volumeLevel, 0.7F);
}

TEST_F(WasapiAudioControlTest, EachCallLeavesTheThreadsApartmentAsItWas) {
  m_audio.setVolume(0.2F);
  m_audio.isMuted();
  EXPECT_EQ(win32sim::comInitializationCount(), 0u);
  // A thread that is already in another apartment still gets its answer.
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  EXPECT_FLOAT_EQ(m_audio.volume(), 0.2F);
  // The remaining count is the test's own initialisation. A control that uninitialised COM after
  // failing to enter its own apartment would bring it to 0.
  EXPECT_EQ(win32sim::comInitializationCount(), 1u);
  CoUninitialize();
}

} // namespace
