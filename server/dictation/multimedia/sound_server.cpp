#include "server/dictation/multimedia/sound_server.h"

#include "server/dictation/multimedia/module_logging.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

// QtCore's table for debugging tools: its layout version, its size, Qt's version, then the
// functions told of each object made and destroyed, on whichever thread.
extern Q_DECL_IMPORT quintptr qtHookData[];

namespace AudioModule::SoundServer {

namespace {

constexpr int kHookDataVersion = 0;
constexpr int kHookDataSize = 1;
constexpr int kAddQObject = 3;
constexpr int kRemoveQObject = 4;
using ObjectHook = void (*)(QObject *);

// Qt's class that owns one connection, and the warnings with which it gives one up for good.
constexpr const char *kOwnerClass = "QPulseAudioEngine";
constexpr const char *kGiveUps[] = {"PulseAudioService: pa_context_connect() failed",
                                    "PulseAudioService: unable to create pulseaudio mainloop",
                                    "PulseAudioService: unable to start pulseaudio mainloop"};

// How long the end waits for a connection's thread.
constexpr unsigned long kStopWaitMs = 3000;

struct Connection {
  bool looked = false;                    // audio thread only
  QObject *owner = nullptr;               // Qt's; lives on `thread`
  std::atomic<QThread *> thread = nullptr;
  std::atomic<bool> givenUp = false;
};

std::array<Connection, 2> gConnections;

// While a first use runs: the thread it runs on, what was made there, and whether a connection
// was given up there.
std::atomic<std::thread::id> gMakingThread{};
std::vector<QObject *> gMade;
std::atomic<bool> gGivenUpWhileMaking = false;

ObjectHook gPreviousAdd = nullptr;
ObjectHook gPreviousRemove = nullptr;
QtMessageHandler gPreviousHandler = nullptr;

// Any thread.
void onObjectMade(QObject *object) {
  if (std::this_thread::get_id() == gMakingThread.load())
    gMade.push_back(object);
  if (gPreviousAdd)
    gPreviousAdd(object);
}

void onObjectGone(QObject *object) {
  if (std::this_thread::get_id() == gMakingThread.load())
    std::erase(gMade, object);
  if (gPreviousRemove)
    gPreviousRemove(object);
}

// Any thread: Qt says a connection was given up on the thread of the object that owns it.
void onMessage(QtMsgType type, const QMessageLogContext &context, const QString &text) {
  if (type == QtWarningMsg &&
      std::ranges::any_of(kGiveUps, [&](const char *giveUp) { return text.startsWith(QLatin1String(giveUp)); })) {
    if (std::this_thread::get_id() == gMakingThread.load())
      gGivenUpWhileMaking = true;
    const QThread *here = QThread::currentThread();
    for (Connection &connection : gConnections)
      if (connection.thread.load() == here)
        connection.givenUp = true;
  }
  if (gPreviousHandler)
    gPreviousHandler(type, context, text);
}

bool hooksUsable() {
  return qtHookData[kHookDataVersion] >= 1 && qtHookData[kHookDataSize] > quintptr(kRemoveQObject);
}

Connection &connectionOf(Use use) { return gConnections[use == Use::Devices ? 0 : 1]; }

} // namespace

void firstUse(Use use, const std::function<void()> &work) {
  Connection &connection = connectionOf(use);
  if (connection.looked || !hooksUsable()) {
    work();
    return;
  }
  connection.looked = true;
  static std::once_flag handlerInstalled;
  std::call_once(handlerInstalled, [] { gPreviousHandler = qInstallMessageHandler(onMessage); });

  gMade.clear();
  gGivenUpWhileMaking = false;
  gPreviousAdd = reinterpret_cast<ObjectHook>(qtHookData[kAddQObject]);
  gPreviousRemove = reinterpret_cast<ObjectHook>(qtHookData[kRemoveQObject]);
  qtHookData[kRemoveQObject] = reinterpret_cast<quintptr>(&onObjectGone);
  qtHookData[kAddQObject] = reinterpret_cast<quintptr>(&onObjectMade);
  gMakingThread = std::this_thread::get_id();
  work();
  gMakingThread = std::thread::id();
  // Another tool's hooks set meanwhile stay.
  if (qtHookData[kAddQObject] == reinterpret_cast<quintptr>(&onObjectMade))
    qtHookData[kAddQObject] = reinterpret_cast<quintptr>(gPreviousAdd);
  if (qtHookData[kRemoveQObject] == reinterpret_cast<quintptr>(&onObjectGone))
    qtHookData[kRemoveQObject] = reinterpret_cast<quintptr>(gPreviousRemove);

  // What was made and still lives is whole by now.
  const auto owner = std::ranges::find_if(
      gMade, [](const QObject *made) { return std::strcmp(made->metaObject()->className(), kOwnerClass) == 0; });
  QObject *found = owner != gMade.end() ? *owner : nullptr;
  gMade.clear();
  if (!found || found->thread() != QThread::currentThread() || found->parent())
    return;
  auto *thread = new QThread;
  thread->setObjectName(QStringLiteral("orvanta-sound"));
  thread->start();
  found->moveToThread(thread);
  connection.owner = found;
  connection.givenUp = gGivenUpWhileMaking.load();
  connection.thread = thread;
}

void reconnectIfLost() {
  for (Connection &connection : gConnections) {
    if (!connection.owner || !connection.givenUp.exchange(false))
      continue;
    qCInfo(lcAudioModule, "Recorder: the connection to the sound server was given up; it is made again");
    // Waits for the sound server's answer there, on the audio thread, never on the GUI thread.
    QMetaObject::invokeMethod(connection.owner, "prepare", Qt::BlockingQueuedConnection);
  }
}

void stop() {
  for (Connection &connection : gConnections) {
    QThread *thread = connection.thread.exchange(nullptr);
    if (!thread)
      continue;
    thread->quit();
    if (!thread->wait(kStopWaitMs)) {
      // Deleting a running thread would end the process.
      qCWarning(lcAudioModule, "Recorder: a sound server connection's thread did not end in time; it is left running");
      continue;
    }
    // Qt's object outlives it, with no thread of its own from then on.
    delete thread;
  }
}

} // namespace AudioModule::SoundServer
