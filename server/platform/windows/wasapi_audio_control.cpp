#include "server/platform/windows/wasapi_audio_control.h"

#include "server/platform/windows/com_apartment_scope.h"
#include "server/platform/windows/com_ptr.h"

#include "win32/system_services.h"

#include <algorithm>

namespace {

// The default playback device's volume interface for the length of one operation, in an
// apartment entered for it; empty when there is no device or a step fails.
class Endpoint {
public:
  Endpoint() {
    win::ComPtr<IMMDeviceEnumerator> enumerator;
    if (FAILED(CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_ALL, IID_IMMDeviceEnumerator,
                                enumerator.put())) ||
        !enumerator)
      return;
    win::ComPtr<IMMDevice> device;
    if (FAILED(enumerator->GetDefaultAudioEndpoint(eRender, eConsole, reinterpret_cast<IMMDevice **>(device.put()))) ||
        !device)
      return;
    device->Activate(IID_IAudioEndpointVolume, CLSCTX_ALL, nullptr, m_volume.put());
  }

  IAudioEndpointVolume *operator->() const { return m_volume.get(); }
  explicit operator bool() const { return bool(m_volume); }

private:
  // Declared first: the apartment is left only after the interface is released.
  ComApartmentScope m_apartment{COINIT_APARTMENTTHREADED};
  win::ComPtr<IAudioEndpointVolume> m_volume;
};

} // namespace

float WasapiAudioControl::volume() const {
  const Endpoint endpoint;
  float level = 0.0F;
  if (!endpoint || FAILED(endpoint->GetMasterVolumeLevelScalar(&level)))
    return 0.0F;
  return level;
}

std::optional<float> WasapiAudioControl::setVolume(float level) {
  const float clamped = std::clamp(level, 0.0F, 1.0F);
  const Endpoint endpoint;
  if (!endpoint || FAILED(endpoint->SetMasterVolumeLevelScalar(clamped, nullptr)))
    return std::nullopt;
  // The device may round the level; it answers with what it holds now.
  float now = clamped;
  if (FAILED(endpoint->GetMasterVolumeLevelScalar(&now)))
    return clamped;
  return now;
}

std::optional<float> WasapiAudioControl::adjustVolume(float delta) { return setVolume(volume() + delta); }

bool WasapiAudioControl::isMuted() const {
  const Endpoint endpoint;
  BOOL muted = FALSE;
  if (!endpoint || FAILED(endpoint->GetMute(&muted)))
    return false;
  return muted != FALSE;
}

bool WasapiAudioControl::setMuted(bool muted) {
  const Endpoint endpoint;
  return endpoint && SUCCEEDED(endpoint->SetMute(muted ? TRUE : FALSE, nullptr));
}

bool WasapiAudioControl::toggleMute() { return setMuted(!isMuted()); }
