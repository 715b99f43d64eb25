#include "server/desktop/media_control.h"

#include <utility>

AudioControlHolder::AudioControlHolder(std::unique_ptr<AbstractAudioControl> backend)
    : m_backend(backend ? std::move(backend) : std::make_unique<DummyAudioControl>()) {}

MediaControlHolder::MediaControlHolder(std::unique_ptr<AbstractMediaControl> backend)
    : m_backend(backend ? std::move(backend) : std::make_unique<DummyMediaControl>()) {}
