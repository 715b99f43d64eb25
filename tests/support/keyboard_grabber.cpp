// orvanta-test-grab-keyboard: a program that holds the keyboard of the X display in DISPLAY, as
// a screen locker, a game or another menu program does. It grabs the keyboard on the root window
// (trying again while another client has it), prints "grabbed" once it holds it, keeps it until
// its standard input closes, then lets go, prints "released" and ends. Whatever is typed
// meanwhile is its own and goes nowhere.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main() {
  xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection)) {
    std::fprintf(stderr, "orvanta-test-grab-keyboard: no X display\n");
    return 1;
  }
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  for (int attempt = 0;; ++attempt) {
    xcb_grab_keyboard_reply_t *reply = xcb_grab_keyboard_reply(
        connection,
        xcb_grab_keyboard(connection, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
    const bool grabbed = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
    if (grabbed)
      break;
    if (attempt == 1000) {
      std::fprintf(stderr, "orvanta-test-grab-keyboard: another client keeps the keyboard\n");
      return 1;
    }
    usleep(10000);
  }
  std::puts("grabbed");
  std::fflush(stdout);
  char buffer[256];
  while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
  }
  xcb_ungrab_keyboard(connection, XCB_CURRENT_TIME);
  // Answered once the server has taken the release.
  std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
  std::puts("released");
  std::fflush(stdout);
  xcb_disconnect(connection);
  return 0;
}
