// The X11 connection of the server's windows, for the few things Qt offers no call for: a
// foreign window's focus, the stacking of a window among other programs' windows. Only where
// the build has xcb (ORVANTA_X11_FOCUS).
//
// GUI thread only.
#pragma once

#if ORVANTA_X11_FOCUS
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

namespace x11 {

// A reply of xcb, freed with it.
template <class T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

// Null off X11.
inline xcb_connection_t *connection() {
  if (QGuiApplication::platformName() != QLatin1String("xcb"))
    return nullptr;
  const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

// The window that has the input focus (or None, PointerRoot); none when the server does not say.
inline std::optional<std::uint32_t> inputFocus(xcb_connection_t *connection) {
  const Reply<xcb_get_input_focus_reply_t> reply(
      xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr), &std::free);
  return reply ? std::optional(reply->focus) : std::nullopt;
}

// Made by this program's connection: every id it allocates shares its resource base.
inline bool madeHere(xcb_connection_t *connection, std::uint32_t window) {
  const xcb_setup_t *setup = xcb_get_setup(connection);
  return (window & ~setup->resource_id_mask) == setup->resource_id_base;
}

inline bool isRoot(xcb_connection_t *connection, std::uint32_t window) {
  for (auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection)); screens.rem; xcb_screen_next(&screens))
    if (screens.data->root == window)
      return true;
  return false;
}

inline bool pointerButtonDown(xcb_connection_t *connection) {
  const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  if (!screen)
    return false;
  const Reply<xcb_query_pointer_reply_t> reply(
      xcb_query_pointer_reply(connection, xcb_query_pointer(connection, screen->root), nullptr), &std::free);
  constexpr std::uint16_t kButtons = XCB_KEY_BUT_MASK_BUTTON_1 | XCB_KEY_BUT_MASK_BUTTON_2 |
                                     XCB_KEY_BUT_MASK_BUTTON_3 | XCB_KEY_BUT_MASK_BUTTON_4 |
                                     XCB_KEY_BUT_MASK_BUTTON_5;
  return reply && (reply->mask & kButtons);
}

// Gives `window` the input focus at the server's current time: a time Qt last saw may lie before
// a focus change another client made since, and the server would ignore the request. False when
// the window is gone or not viewable.
inline bool setInputFocus(xcb_connection_t *connection, std::uint32_t window) {
  const xcb_void_cookie_t cookie =
      xcb_set_input_focus_checked(connection, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
  if (xcb_generic_error_t *error = xcb_request_check(connection, cookie)) {
    std::free(error);
    return false;
  }
  return true;
}

} // namespace x11
#endif
