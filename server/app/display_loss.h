// A display connection that breaks (the X server went away) ends the server through its own
// teardown. Qt's xcb platform ends the process with exit(1) when it meets the break, on the GUI
// thread, and Xlib does the same on whichever thread's call met it first (the scene graph's
// render thread drawing a frame): static objects were then destroyed under the threads still
// running, the GUI thread crashed, and no store finished its writes.
//
// While this object lives:
// - Xlib's handler of a broken connection no longer ends the process: the call that met it fails,
//   and the GUI thread learns of the break.
// - A thread of its own watches the connection hang up and tells the GUI thread, and at each turn
//   of its event loop the GUI thread looks for the break before anything else runs. Once it knows,
//   it runs the teardown given, there and then, and ends the process with status 1 without going
//   back into the event loop (where Qt's exit would come).
// - Should Qt's exit come first after all, the teardown runs from exit's handlers, before any
//   static object goes, and the process ends the same way.
// - Once the break is known, no frame is presented: a render thread that reaches Xlib is held
//   there for good, a window about to sync ends the server instead, and from the teardown on no
//   window gets an event or runs a script. The teardown keeps the windows (the caller leaves
//   them undeleted), since deleting or hiding one waits for its render thread. A render thread
//   the GUI thread waits for meanwhile (a sync, a hide) is let go on rather than held.
// Everywhere but on X11 it does nothing.
//
// GUI thread only; one at a time.
#pragma once

#include <functional>
#include <memory>

class DisplayLossQuit {
public:
  explicit DisplayLossQuit(std::function<void()> teardown);
  // From then on an exit is the program's own.
  ~DisplayLossQuit();
  DisplayLossQuit(const DisplayLossQuit &) = delete;
  DisplayLossQuit &operator=(const DisplayLossQuit &) = delete;

private:
  struct Watch;
  std::unique_ptr<Watch> m_watch;
};
