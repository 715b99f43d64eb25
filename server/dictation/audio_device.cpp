#include "server/dictation/audio_device.h"

#include "server/dictation/dictation_logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace Audio {

namespace {

// Beside the programs, as they are installed.
constexpr char kModuleName[] = "orvanta_dictation_multimedia";

Device *loadDevice() {
  const QString folder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
  QLibrary module(folder.isEmpty() ? QString::fromLatin1(kModuleName)
                                   : QDir(folder).filePath(QString::fromLatin1(kModuleName)));
  // Kept loaded for the rest of the process: its device lives as long.
  module.setLoadHints(QLibrary::PreventUnloadHint);
  const auto make = reinterpret_cast<decltype(&orvantaAudioDevice)>(module.resolve("orvantaAudioDevice"));
  if (!make) {
    qCWarning(lcRecorder).noquote() << "Recorder: the audio module could not be loaded:" << module.errorString();
    return nullptr;
  }
  return make();
}

} // namespace

Device *device() {
  static Device *const loaded = loadDevice();
  return loaded;
}

} // namespace Audio
