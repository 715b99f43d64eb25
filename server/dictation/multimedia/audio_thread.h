// The thread of the audio module where every Qt Multimedia object lives. Opening a stream waits
// for the sound server to make it, and stopping a sink waits for its sound to drain (two seconds
// on a null sink): on this thread, never on the GUI thread that draws frames and answers clients.
//
// The GUI thread makes its objects, hands them over (adopt) and asks them for work (post); the
// work runs on this thread in the order it was posted. What comes back to the GUI thread goes
// through its event loop. The thread stops at the end of the audio host that loaded the module
// (Device::stop), else when the application object goes, at exit, or with the module's device in
// a program without one: the objects it still holds are deleted there, and from then on nothing is
// posted.
#pragma once

#include <QObject>

#include <functional>
#include <mutex>

class QThread;

namespace AudioModule {

class AudioThread {
public:
  AudioThread();
  ~AudioThread(); // stops it, when the application did not
  AudioThread(const AudioThread &) = delete;
  AudioThread &operator=(const AudioThread &) = delete;

  // GUI thread: moves `object`, made on it and without a parent, to this thread, which deletes it
  // when it stops, unless the object goes before. False when the thread stopped: the object is
  // then deleted at once.
  bool adopt(QObject *object);
  // Any thread: runs `work` on this thread, in the context of `target`, an object living there
  // that only work posted to it, release() or the thread's stop deletes: work still pending when
  // it goes is dropped. False when the thread stopped: nothing runs.
  bool post(QObject *target, std::function<void()> work);
  // Any thread: deletes `object`, living on this thread, there, after the work posted to it so
  // far. Nothing when the thread stopped (and deleted it).
  void release(QObject *object);
  // Deletes what the thread holds, on it, and ends it; waits a moment for that. Later calls do
  // nothing.
  void stop();
  // On this thread, once a stream of Qt Multimedia is open: Qt Multimedia's sound server
  // connection is then made, a static object that exit destroys. Exit's handlers run newest
  // first, so the one registered here stops the thread before that object goes, whichever thread
  // calls exit (Qt's on a lost display, say) and whatever runs after.
  static void stopBeforeExit();

private:
  QThread *m_thread;
  QObject *m_root; // on the thread: the parent of what it holds
  std::mutex m_mutex;
  bool m_stopped = false;
};

} // namespace AudioModule
