// The desktop that the Windows stand-in simulates on hosts without one.
//
// Calls of win32.h that need a desktop (hooks, synthesised input, top-level windows,
// clipboard, registry, shell) act on this one in-process object. Tests drive and inspect
// it through the control API below: they add windows and applications, type keys into
// installed hooks, read what was pasted and look at registry values. Each area adds its
// state and control calls here when its first Windows class needs them.
#pragma once

#ifndef _WIN32

#include <mutex>
#include <optional>
#include <string>

namespace win32sim {

class SimulatedDesktop {
public:
  // The one desktop of the process.
  static SimulatedDesktop &instance();

  // Forgets everything tests or code put on the desktop, as on a fresh log-on.
  void reset();

  // Bumped by every reset; lets a caller see that state it holds is stale.
  unsigned generation() const;

  // The log-on session. Unset, GetUserNameA reports the host's login name and
  // GetModuleFileNameW the host's executable path; set, they report this (an empty module
  // path makes GetModuleFileNameW fail).
  void setUserName(std::optional<std::string> name);
  std::optional<std::string> userName() const;
  void setModuleFileName(std::optional<std::string> utf8Path);
  std::optional<std::string> moduleFileName() const;

  // The build number RtlGetVersion reports; a reset brings back the default, Windows 11 22H2.
  static constexpr unsigned defaultWindowsBuild = 22621;
  void setWindowsBuild(unsigned build);
  unsigned windowsBuild() const;

private:
  SimulatedDesktop() = default;

  mutable std::mutex m_mutex;
  unsigned m_generation = 0;
  std::optional<std::string> m_userName;
  std::optional<std::string> m_moduleFileName;
  unsigned m_windowsBuild = defaultWindowsBuild;
};

} // namespace win32sim

#endif
