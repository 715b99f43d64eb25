// The audio module: dictation's microphone and cues over Qt Multimedia, the device of
// server/dictation/audio_device.h. Its objects live on the audio thread (audio_thread.h).
#include "server/dictation/audio_device.h"

#include "server/dictation/multimedia/audio_thread.h"
#include "server/dictation/multimedia/module_logging.h"
#include "server/dictation/multimedia/multimedia_capture.h"
#include "server/dictation/multimedia/multimedia_cue.h"

#include <QFile>
#include <QHash>
#include <QUrl>

#include <memory>
#include <optional>

Q_LOGGING_CATEGORY(lcAudioModule, "orvanta.dictation.recorder")

namespace {

using AudioModule::CueSound;

// Far more than a cue of a few hundred milliseconds holds.
constexpr qint64 kMaxCueFileSize = qint64{4} * 1024 * 1024;

class MultimediaDevice final : public Audio::Device {
public:
  void stop() override { m_thread.stop(); }

  std::unique_ptr<Audio::Capture> defaultInput(int rate) override { return AudioModule::makeCapture(m_thread, rate); }

  std::unique_ptr<Audio::Cue> cue(const QUrl &source, float volume) override {
    return AudioModule::makeCue(m_thread, sound(source), volume);
  }

private:
  // Each cue's file is read and decoded once, here on the GUI thread.
  std::shared_ptr<const CueSound> sound(const QUrl &source) {
    if (const auto found = m_sounds.constFind(source); found != m_sounds.cend())
      return *found;
    std::shared_ptr<const CueSound> decoded;
    const QString path = source.scheme() == u"qrc" ? u':' + source.path() : source.toLocalFile();
    QFile file(path);
    if (file.open(QIODevice::ReadOnly) && file.size() <= kMaxCueFileSize) {
      if (std::optional<CueSound> read = AudioModule::decodeWav(file.read(kMaxCueFileSize)))
        decoded = std::make_shared<const CueSound>(std::move(*read));
    }
    if (!decoded)
      qCWarning(lcAudioModule).noquote() << "Recorder: the sound" << source.toString()
                                         << "is no PCM WAV file, it stays silent";
    m_sounds.insert(source, decoded);
    return decoded;
  }

  AudioModule::AudioThread m_thread;
  QHash<QUrl, std::shared_ptr<const CueSound>> m_sounds;
};

} // namespace

// Never destroyed: exit's handlers may run while the server still tears down (audio_thread.h stops
// the thread when the application object goes), and a device destroyed among them would leave
// the dictation's last cues and captures pointing at nothing.
extern "C" Q_DECL_EXPORT Audio::Device *orvantaAudioDevice() {
  static MultimediaDevice *const device = new MultimediaDevice;
  return device;
}
