#include "clients/bridges/input_backlog.h"

namespace bridges {

void InputBacklog::admit(std::size_t bytes) {
  std::unique_lock lock(m_mutex);
  m_room.wait(lock, [&] { return m_held == 0 || m_held + bytes <= m_cap; });
  m_held += bytes;
}

void InputBacklog::handled(std::size_t bytes, std::size_t unsentOutput) {
  m_kept += bytes;
  outputDrained(unsentOutput);
}

void InputBacklog::outputDrained(std::size_t unsentOutput) {
  if (m_kept == 0 || unsentOutput > m_cap)
    return;
  const std::size_t bytes = m_kept;
  m_kept = 0;
  release(bytes);
}

void InputBacklog::release(std::size_t bytes) {
  {
    std::lock_guard lock(m_mutex);
    m_held = bytes > m_held ? 0 : m_held - bytes;
  }
  m_room.notify_all();
}

std::size_t InputBacklog::held() const {
  std::lock_guard lock(m_mutex);
  return m_held;
}

} // namespace bridges
