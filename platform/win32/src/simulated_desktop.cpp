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
  m_userName.reset();
  m_moduleFileName.reset();
  m_windowsBuild = defaultWindowsBuild;
}

unsigned SimulatedDesktop::generation() const {
  std::lock_guard lock(m_mutex);
  return m_generation;
}

void SimulatedDesktop::setUserName(std::optional<std::string> name) {
  std::lock_guard lock(m_mutex);
  m_userName = std::move(name);
}

std::optional<std::string> SimulatedDesktop::userName() const {
  std::lock_guard lock(m_mutex);
  return m_userName;
}

void SimulatedDesktop::setModuleFileName(std::optional<std::string> utf8Path) {
  std::lock_guard lock(m_mutex);
  m_moduleFileName = std::move(utf8Path);
}

std::optional<std::string> SimulatedDesktop::moduleFileName() const {
  std::lock_guard lock(m_mutex);
  return m_moduleFileName;
}

void SimulatedDesktop::setWindowsBuild(unsigned build) {
  std::lock_guard lock(m_mutex);
  m_windowsBuild = build;
}

unsigned SimulatedDesktop::windowsBuild() const {
  std::lock_guard lock(m_mutex);
  return m_windowsBuild;
}

} // namespace win32sim

#endif
