#include "server/dictation/multimedia/audio_thread.h"

#include "server/dictation/multimedia/module_logging.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdlib>
#include <utility>

namespace AudioModule {

namespace {

// What the thread may take to drop its streams at the end. Past it the thread is left to the
// process's exit rather than waited for.
constexpr unsigned long kStopWaitMs = 3000;

AudioThread *gThread = nullptr;

// Before the application object goes: what the thread holds may still post back to it.
void stopAtApplicationEnd() {
  if (gThread)
    gThread->stop();
}

// A stream still playing when the sound server connection is destroyed under it reads that
// connection from its timer on this thread: a crash on the way out.
void stopAtExit() {
  if (gThread)
    gThread->stop();
}

} // namespace

AudioThread::AudioThread() : m_thread(new QThread), m_root(new QObject) {
  m_thread->setObjectName(QStringLiteral("orvanta-audio"));
  m_root->moveToThread(m_thread);
  m_thread->start();
  gThread = this;
  qAddPostRoutine(stopAtApplicationEnd);
}

AudioThread::~AudioThread() {
  stop();
  qRemovePostRoutine(stopAtApplicationEnd);
  gThread = nullptr;
}

bool AudioThread::adopt(QObject *object) {
  const std::lock_guard lock(m_mutex);
  if (m_stopped) {
    delete object;
    return false;
  }
  object->moveToThread(m_thread);
  QMetaObject::invokeMethod(m_root, [root = m_root, object] { object->setParent(root); }, Qt::QueuedConnection);
  return true;
}

bool AudioThread::post(QObject *target, std::function<void()> work) {
  const std::lock_guard lock(m_mutex);
  if (m_stopped)
    return false;
  QMetaObject::invokeMethod(target, std::move(work), Qt::QueuedConnection);
  return true;
}

void AudioThread::release(QObject *object) {
  const std::lock_guard lock(m_mutex);
  if (!m_stopped)
    object->deleteLater();
}

void AudioThread::stopBeforeExit() {
  static std::once_flag registered;
  std::call_once(registered, [] { std::atexit(stopAtExit); });
}

void AudioThread::stop() {
  {
    const std::lock_guard lock(m_mutex);
    if (m_stopped)
      return;
    m_stopped = true;
    // After every piece of work posted so far.
    QMetaObject::invokeMethod(
        m_root,
        [root = m_root] {
          while (!root->children().isEmpty())
            delete root->children().constFirst();
          QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
  }
  if (m_thread->wait(kStopWaitMs)) {
    delete m_root;
    delete m_thread;
    return;
  }
  // A sound server that does not let go of its streams: deleting a running thread would end the
  // process, so it stays, with what it holds.
  qCWarning(lcAudioModule, "Recorder: the audio thread did not end in time; it is left running");
}

} // namespace AudioModule
