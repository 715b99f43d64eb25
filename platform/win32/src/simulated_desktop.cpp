#include "win32/simulated_desktop.h"

#ifndef _WIN32

namespace win32sim {

SimulatedDesktop &SimulatedDesktop::instance() {
  static SimulatedDesktop desktop;
  return desktop;
}

void SimulatedDesktop::reset() {
  std::lock_guard lock(m_mutex);
  ++m_generation;
}

unsigned SimulatedDesktop::generation() const {
  std::lock_guard lock(m_mutex);
  return m_generation;
}

} // namespace win32sim

#endif
