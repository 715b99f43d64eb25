// orvanta-test-slow-clipboard COPIES INTERVAL_MS DELAY_MS [TEXT]: a program that copies COPIES
// times on the X display in DISPLAY, one copy every INTERVAL_MS (0: as fast as it can), the text
// "TEXT N" ("copy N" without TEXT) each time, and answers every question about the clipboard DELAY_MS late, as a busy program
// does. It prints "copied" once the last copy is made, keeps serving the clipboard until its
// standard input closes, and then prints "requests N targets T alone A": how many questions it was
// asked in all, how many of them asked for the list of formats (TARGETS), and how many of those
// were not followed by a question for the text. A reader that records the copies asks for the
// formats and then the text; one that only wants to know whether there is text to paste, as Qt's
// text inputs do, asks for the formats alone.
//
// Each copy takes the clipboard anew, so every other program watching it sees a change. One
// thread copies at its own pace while the other answers, so a reader that asks at every change
// is as slow as the answers and one that does not keeps up.
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

xcb_atom_t atom(xcb_connection_t *connection, const char *name) {
  xcb_intern_atom_reply_t *reply =
      xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
  const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
  std::free(reply);
  return value;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: orvanta-test-slow-clipboard COPIES INTERVAL_MS DELAY_MS [TEXT]\n");
    return 2;
  }
  const int copies = std::atoi(argv[1]);
  const auto interval = std::chrono::milliseconds(std::atoi(argv[2]));
  const auto delay = std::chrono::milliseconds(std::atoi(argv[3]));
  const std::string prefix = std::string(argc == 5 ? argv[4] : "copy") + " ";
  xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection)) {
    std::fprintf(stderr, "orvanta-test-slow-clipboard: cannot open the display\n");
    return 1;
  }
  xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  const xcb_window_t window = xcb_generate_id(connection);
  const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, XCB_CW_EVENT_MASK, &events);
  const xcb_atom_t clipboard = atom(connection, "CLIPBOARD");
  const xcb_atom_t targets = atom(connection, "TARGETS");
  const xcb_atom_t texts[] = {atom(connection, "UTF8_STRING"), atom(connection, "text/plain;charset=utf-8"),
                              atom(connection, "text/plain"), XCB_ATOM_STRING};
  // Every copy takes the clipboard at one and the same time, the server's time of the first: a
  // question asked about any of them is one the X server passes on, never one it answers itself
  // as being about an older owner.
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 4, "copy");
  xcb_flush(connection);
  xcb_timestamp_t since = XCB_CURRENT_TIME;
  while (xcb_generic_event_t *event = xcb_wait_for_event(connection)) {
    const bool property = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
    if (property)
      since = reinterpret_cast<xcb_property_notify_event_t *>(event)->time;
    std::free(event);
    if (property)
      break;
  }

  std::atomic<int> current = 0;
  std::atomic<int> requests = 0;
  std::atomic<int> targetRequests = 0;
  std::atomic<int> alone = 0;
  // Whether the last question asked for the formats.
  std::atomic<bool> afterTargets = false;

  std::thread answers([&] {
    while (xcb_generic_event_t *event = xcb_wait_for_event(connection)) {
      if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST) {
        const auto *request = reinterpret_cast<xcb_selection_request_event_t *>(event);
        ++requests;
        if (request->target == targets) {
          ++targetRequests;
          if (afterTargets.exchange(true))
            ++alone;
        } else {
          afterTargets = false;
        }
        std::this_thread::sleep_for(delay);
        xcb_atom_t property = request->property == XCB_ATOM_NONE ? request->target : request->property;
        if (request->target == targets) {
          xcb_atom_t offered[5] = {targets, texts[0], texts[1], texts[2], texts[3]};
          xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request->requestor, property, XCB_ATOM_ATOM, 32, 5,
                              offered);
        } else if (std::find(std::begin(texts), std::end(texts), request->target) != std::end(texts)) {
          const std::string text = prefix + std::to_string(current.load());
          xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request->requestor, property, request->target, 8,
                              uint32_t(text.size()), text.data());
        } else {
          property = XCB_ATOM_NONE;
        }
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request->time;
        notify.requestor = request->requestor;
        notify.selection = request->selection;
        notify.target = request->target;
        notify.property = property;
        xcb_send_event(connection, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<char *>(&notify));
        xcb_flush(connection);
      }
      std::free(event);
    }
  });

  for (int i = 1; i <= copies; ++i) {
    current = i;
    xcb_set_selection_owner(connection, window, clipboard, since);
    xcb_flush(connection);
    std::this_thread::sleep_for(interval);
  }
  // A round trip: the X server has taken every copy, and told the programs watching the clipboard
  // of each, before anything another program asks of it after the line below.
  std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
  std::printf("copied\n");
  std::fflush(stdout);

  char byte = 0;
  while (::read(STDIN_FILENO, &byte, 1) > 0) {
  }
  // Read after the answers: the last question for the formats, followed by nothing, counts too.
  std::printf("requests %d targets %d alone %d\n", requests.load(), targetRequests.load(),
              alone.load() + (afterTargets ? 1 : 0));
  std::fflush(stdout);
  // The answering thread may be waiting for an event: it ends with the process.
  answers.detach();
  std::_Exit(0);
}
