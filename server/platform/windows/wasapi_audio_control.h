// The default playback device's master volume and mute through the Windows audio endpoint API.
// Nothing is kept between calls: each opens the current default device afresh, so a change of
// the default device counts from the next call. Called on the GUI thread; each call stands alone
// (its own apartment entry and interfaces), so another thread would do too.
#pragma once

#include "server/desktop/media_control.h"

class WasapiAudioControl final : public AbstractAudioControl {
public:
  QString id() const override { return QStringLiteral("wasapi"); }
  float volume() const override;
  std::optional<float> setVolume(float level) override;
  std::optional<float> adjustVolume(float delta) override;
  bool isMuted() const override;
  bool setMuted(bool muted) override;
  bool toggleMute() override;
};
