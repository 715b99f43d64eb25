// The X11 connection of the launcher's windows, for the few things Qt offers no call for (a
// foreign window's focus, the stacking of the window among other programs' windows). Only where
// the build has xcb (ORVANTA_X11_FOCUS).
//
// GUI thread only.
#pragma once

#if ORVANTA_X11_FOCUS
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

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

} // namespace x11
#endif
