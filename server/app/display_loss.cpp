#include "server/app/display_loss.h"

#include <QLoggingCategory>

#include <utility>

Q_DECLARE_LOGGING_CATEGORY(lcServer)

#if ORVANTA_X11_DISPLAY

#include <QEvent>
#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSet>
#include <QSocketNotifier>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <glib.h>
#include <xcb/xcb.h>
// Last: their macros (None, Bool, Status…) would rename Qt's names.
#include <X11/Xlib.h>
#include <X11/Xlibint.h>

namespace {

// A process can lose its display only once: the state stays for the rest of the process, so that
// exit's handlers find it whenever they run, and nothing of it is destroyed at exit.
struct State {
  std::function<void()> teardown;
  Qt::HANDLE guiThread = nullptr;
  xcb_connection_t *connection = nullptr;
  Display *display = nullptr;              // while our lock stands in for Xlib's
  void (*lockDisplay)(Display *) = nullptr; // Xlib's own, once ours was put in its place
  std::atomic<bool> watching = false; // between the guard's construction and destruction
  std::atomic<bool> broken = false;   // a thread met the break
  std::atomic<bool> ending = false;   // the teardown has begun
  std::atomic<bool> told = false;     // the break is in the log
  // From a window's last animation step to the end of its sync on its render thread: the GUI
  // thread waits for a render thread, which must not wait for it in turn.
  std::atomic<bool> guiAwaitsSync = false;
  int wakeRead = -1;                  // the GUI thread learns of the break here
  int wakeWrite = -1;
};

State &state() {
  static State *const made = new State;
  return *made;
}

constexpr int kExitStatus = 1;
// A thread other than the GUI thread that calls exit waits this long for the GUI thread's
// teardown to end the process before it ends it itself.
constexpr unsigned kGuiThreadTeardownSeconds = 20;
// A teardown still running this long after it began is stuck (a thread it waits for is held
// below): the process ends all the same.
constexpr unsigned kTeardownSeconds = 60;
// How long a thread held at the broken display waits for the GUI thread's teardown to begin
// before it goes on: the GUI thread may be waiting for that very thread (a window it hides).
constexpr auto kHeldWait = std::chrono::seconds(10);

bool onGuiThread() { return QThread::currentThreadId() == state().guiThread; }

void tellBreak() {
  if (!state().told.exchange(true))
    qCWarning(lcServer, "Server: the display connection broke; quitting");
}

// Any thread: a byte into the pipe the GUI thread watches. A full pipe already holds one.
void wakeGuiThread() {
  const char byte = 1;
  if (const int fd = state().wakeWrite; fd >= 0)
    (void)!::write(fd, &byte, 1);
}

bool displayBroken() {
  const State &s = state();
  return s.broken || (s.connection && xcb_connection_has_error(s.connection) != 0);
}

// Threads other than the GUI thread (the scene graph's render threads) that reach Xlib once the
// connection broke are held there instead of going on into the library that called: Mesa's
// software path would present a frame into a display that no longer takes it, and on a broken
// display Xlib's requests pile up in its buffer, which it never empties again. A held thread is
// never woken: the teardown neither waits for it nor gives it work (the windows stay as they are).
thread_local bool tlOwnCall = false;  // the handlers' own calls into Xlib on this thread
thread_local bool tlLetGo = false;    // held once while the GUI thread waited for it; goes on now
std::mutex gHeldMutex;
std::condition_variable gHeld;

bool holdsHere() {
  const State &s = state();
  if (tlOwnCall || onGuiThread() || !displayBroken())
    return false;
  // The GUI thread waits for this render thread's sync: held, it would wait for good.
  return s.ending || (!tlLetGo && !s.guiAwaitsSync);
}

void hold() {
  std::unique_lock lock(gHeldMutex);
  if (gHeld.wait_for(lock, kHeldWait, [] { return state().ending.load(); }))
    for (;;)
      gHeld.wait(lock);
  // No teardown yet: the GUI thread may be waiting for this thread (a window hidden meanwhile).
  tlLetGo = true;
}

// Stands in for Xlib's display lock, which every call takes first. On a broken connection Xlib no
// longer empties its buffer of requests (nothing is sent), so each call that goes on (the GUI
// thread's: a binding that sets a window's title as the teardown deletes what it showed) starts
// from an empty one: otherwise, once it is full, the next request is written through a null
// pointer.
// Pointers a call still holds into the buffer stay inside it.
void emptyRequestBuffer(Display *display) {
  // A request type that none merges with, where the last request was.
  std::memset(display->buffer, 0, sizeof(xReq));
  display->last_req = display->buffer;
  display->bufptr = display->buffer;
}

void lockOrHold(Display *display) {
  if (holdsHere())
    hold();
  state().lockDisplay(display);
  if (!tlOwnCall && displayBroken())
    emptyRequestBuffer(display);
}

[[noreturn]] void endAfterTeardown(int status);

// GUI thread. Follows the application's Qt Quick windows: a window about to sync with its render
// thread, the display broken, ends the server there instead, and the GUI thread's waits for a
// sync are known to the render threads. Once frozen, the windows get no event at all: nothing
// shows, hides, exposes, updates or deletes one, so no render thread is asked for a frame or for
// the release of its graphics, either of which the GUI thread would wait for.
class WindowWatch final : public QObject {
public:
  void follow(QWindow *window) {
    auto *quick = qobject_cast<QQuickWindow *>(window);
    if (!quick || m_followed.contains(quick))
      return;
    m_followed.insert(quick);
    connect(quick, &QObject::destroyed, this, [this, quick] { m_followed.remove(quick); });
    // Emitted on the GUI thread right before it asks the render thread for a sync and waits.
    connect(
        quick, &QQuickWindow::afterAnimating, this,
        [] {
          if (displayBroken() && !state().ending)
            endAfterTeardown(kExitStatus);
          state().guiAwaitsSync = true;
        },
        Qt::DirectConnection);
    // On the render thread, once it synced: the GUI thread goes on.
    connect(quick, &QQuickWindow::afterSynchronizing, quick, [] { state().guiAwaitsSync = false; },
            Qt::DirectConnection);
  }

  // From now on, for the rest of the process.
  void freeze() {
    m_frozen = true;
    QSet<QQmlEngine *> engines;
    for (QWindow *window : QGuiApplication::allWindows())
      if (QQmlEngine *engine = qmlEngine(window))
        engines.insert(engine);
    // Nothing of the windows' scripts runs as what they show goes.
    for (QQmlEngine *engine : engines)
      engine->setInterrupted(true);
    // Nor does a binding reach the display: a window's title set as the teardown deletes what it
    // showed went into Xlib on the GUI thread and ended the process there. Without their platform
    // windows they keep what they hold; the events that would tell the render threads are held
    // back by this filter, and the X windows go with the broken connection.
    for (QWindow *window : QGuiApplication::topLevelWindows())
      window->destroy();
  }

  bool eventFilter(QObject *watched, QEvent *event) override {
    if (!watched->isWindowType())
      return false;
    if (m_frozen)
      return true;
    if (event->type() == QEvent::PlatformSurface &&
        static_cast<QPlatformSurfaceEvent *>(event)->surfaceEventType() == QPlatformSurfaceEvent::SurfaceCreated)
      follow(static_cast<QWindow *>(watched));
    return false;
  }

private:
  QSet<QQuickWindow *> m_followed;
  bool m_frozen = false;
};

QPointer<WindowWatch> &windowWatch() {
  static QPointer<WindowWatch> watch;
  return watch;
}

// GUI thread: the server's teardown, then the end of the process, never back into the event loop.
[[noreturn]] void endAfterTeardown(int status) {
  State &s = state();
  if (s.ending.exchange(true))
    ::_exit(status); // an exit from inside the teardown: what is done is done
  tellBreak();
  if (WindowWatch *watch = windowWatch())
    watch->freeze();
  std::thread([status] {
    std::this_thread::sleep_for(std::chrono::seconds(kTeardownSeconds));
    static const char kStuck[] = "Server: the teardown after the display connection broke did not end; quitting\n";
    (void)!::write(STDERR_FILENO, kStuck, sizeof kStuck - 1);
    ::_exit(status);
  }).detach();
  if (s.teardown)
    s.teardown();
  qCInfo(lcServer, "Server: ended through its teardown after the display connection broke");
  std::fflush(nullptr);
  ::_exit(status);
}

// Registered with exit: the first of its handlers to run when registered last, so before any
// static object of the program or its libraries goes.
void onExit(int status, void *) {
  State &s = state();
  if (!s.watching)
    return;
  if (QThread::currentThreadId() == s.guiThread)
    endAfterTeardown(status);
  // Another thread: the GUI thread runs the teardown; this one does not return into exit, which
  // would destroy what the GUI thread still uses.
  wakeGuiThread();
  ::sleep(kGuiThreadTeardownSeconds);
  ::_exit(status);
}

// Any thread that met the break: the GUI thread ends the server at its next turn, and should
// Qt's exit come first, its handlers start with the teardown (the ones registered since the start,
// by libraries loaded later, would destroy what the teardown still uses).
void noticeBreak() {
  if (!state().broken.exchange(true))
    on_exit(onExit, nullptr);
  wakeGuiThread();
}

// Qt's xcb platform logs the break right before it calls exit from the GUI thread, which may come
// before the watcher or Xlib's handler noticed: noticed here, exit's handlers start with the
// teardown, before those of the libraries loaded since the start (the audio module's, Mesa's).
QtMessageHandler gPreviousMessageHandler = nullptr;

void onMessage(QtMsgType type, const QMessageLogContext &context, const QString &message) {
  if (!state().broken && state().watching && displayBroken())
    noticeBreak();
  if (gPreviousMessageHandler)
    gPreviousMessageHandler(type, context, message);
}

// Xlib's default ends the process from whichever thread met the break; this one lets the call
// fail instead and tells the GUI thread.
int onXlibIoError(Display *) {
  tellBreak();
  noticeBreak();
  return 0;
}

// Where Xlib would end the process. Returning lets the call that met the break fail; but Xlib
// took the display for this thread alone before it called the handlers (so that no other thread
// would use it while exit ran) and let go of the lock its caller holds. Both are put back as the
// caller had them: other threads' calls then fail as well, instead of waiting for good.
// A render thread that met the break is held there (see lockOrHold), once it let go of the lock;
// a call that goes on (the GUI thread's, or one the GUI thread waits for) does with an empty buffer.
void onXlibIoErrorExit(Display *display, void *) {
  tlOwnCall = true;
  XUnlockDisplay(display);
  tlOwnCall = false;
  if (holdsHere())
    hold();
  tlOwnCall = true;
  LockDisplay(display);
  tlOwnCall = false;
  // The call that met the break goes on: its next request finds room.
  emptyRequestBuffer(display);
}

// At each turn of GLib's event loop (Qt's default) the GUI thread looks for the break before
// anything else runs, Qt's xcb events among them: a turn that finds it goes to the teardown and
// never to Qt's exit. Only a break met while a turn is under way can still reach that exit.
gboolean prepareTurn(GSource *, gint *timeout) {
  *timeout = -1;
  return displayBroken();
}

gboolean checkTurn(GSource *) { return displayBroken(); }

gboolean dispatchTurn(GSource *, GSourceFunc, gpointer) { endAfterTeardown(kExitStatus); }

GSourceFuncs gTurnFuncs = {prepareTurn, checkTurn, dispatchTurn, nullptr, nullptr, nullptr};

} // namespace

struct DisplayLossQuit::Watch {
  std::unique_ptr<WindowWatch> windows;
  std::unique_ptr<QSocketNotifier> notifier;
  GSource *turn = nullptr;
  std::thread watcher;
  int stopRead = -1;
  int stopWrite = -1;

  ~Watch() {
    if (QCoreApplication *application = QCoreApplication::instance(); windows && application)
      application->removeEventFilter(windows.get());
    if (turn) {
      g_source_destroy(turn);
      g_source_unref(turn);
    }
    if (stopWrite >= 0) {
      const char byte = 1;
      (void)!::write(stopWrite, &byte, 1);
    }
    if (watcher.joinable())
      watcher.join();
    for (const int fd : {stopRead, stopWrite})
      if (fd >= 0)
        ::close(fd);
  }
};

DisplayLossQuit::DisplayLossQuit(std::function<void()> teardown) {
  if (QGuiApplication::platformName() != QLatin1String("xcb"))
    return;
  const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
  Display *display = x11 ? x11->display() : nullptr;
  if (!connection)
    return;
  State &s = state();
  if (s.wakeRead < 0) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
      return;
    s.wakeRead = ends[0];
    s.wakeWrite = ends[1];
  }
  int stop[2];
  if (::pipe2(stop, O_CLOEXEC) != 0)
    return;
  m_watch = std::make_unique<Watch>();
  m_watch->stopRead = stop[0];
  m_watch->stopWrite = stop[1];
  s.teardown = std::move(teardown);
  s.guiThread = QThread::currentThreadId();
  s.connection = connection;
  s.watching = true;

  if (display) {
    XSetIOErrorHandler(onXlibIoError);
    XSetIOErrorExitHandler(display, onXlibIoErrorExit, nullptr);
    // Its calls from the render threads are where they are held after the break.
    if (display->lock_fns && !s.lockDisplay) {
      s.display = display;
      s.lockDisplay = display->lock_fns->lock_display;
      display->lock_fns->lock_display = lockOrHold;
    }
  }
  m_watch->windows = std::make_unique<WindowWatch>();
  windowWatch() = m_watch->windows.get();
  for (QWindow *window : QGuiApplication::allWindows())
    m_watch->windows->follow(window);
  QCoreApplication::instance()->installEventFilter(m_watch->windows.get());
  // Should Qt's exit come before the watcher's word reaches the GUI thread.
  on_exit(onExit, nullptr);
  gPreviousMessageHandler = qInstallMessageHandler(onMessage);

  m_watch->turn = g_source_new(&gTurnFuncs, sizeof(GSource));
  g_source_set_name(m_watch->turn, "[Orvanta] display loss");
  g_source_set_priority(m_watch->turn, G_PRIORITY_HIGH);
  g_source_attach(m_watch->turn, g_main_context_default());
  // Qt's other event loop, and a word from another thread.
  m_watch->notifier = std::make_unique<QSocketNotifier>(s.wakeRead, QSocketNotifier::Read);
  QObject::connect(m_watch->notifier.get(), &QSocketNotifier::activated, [] { endAfterTeardown(kExitStatus); });

  // Asks only for the hang-up: the data on the connection is Qt's to read.
  m_watch->watcher = std::thread([fd = xcb_get_file_descriptor(connection), stopFd = stop[0]] {
    pollfd watched[2] = {{fd, POLLRDHUP, 0}, {stopFd, POLLIN, 0}};
    for (;;) {
      if (::poll(watched, 2, -1) < 0) {
        if (errno == EINTR)
          continue;
        return;
      }
      if (watched[1].revents != 0)
        return;
      if ((watched[0].revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0) {
        noticeBreak();
        return;
      }
    }
  });
}

DisplayLossQuit::~DisplayLossQuit() {
  if (!m_watch)
    return;
  State &s = state();
  s.watching = false;
  qInstallMessageHandler(gPreviousMessageHandler);
  gPreviousMessageHandler = nullptr;
  // Xlib's lock again, unless a thread may be held in ours. Ours stays callable: a render thread
  // may be on its way into it.
  if (s.display && !s.broken) {
    s.display->lock_fns->lock_display = s.lockDisplay;
    s.display = nullptr;
  }
  m_watch.reset();
  s.teardown = nullptr;
  s.connection = nullptr;
}

#else

struct DisplayLossQuit::Watch {};

DisplayLossQuit::DisplayLossQuit(std::function<void()> teardown) { static_cast<void>(teardown); }

DisplayLossQuit::~DisplayLossQuit() = default;

#endif
