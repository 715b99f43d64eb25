#include "server/core/hook_guard.h"

namespace core {

HookGuard::HookGuard(std::function<void()> undo) { add(std::move(undo)); }

HookGuard::HookGuard(HookGuard &&other) noexcept : m_undos(std::exchange(other.m_undos, {})) {}

HookGuard &HookGuard::operator=(HookGuard &&other) noexcept {
  if (this != &other) {
    reset();
    m_undos = std::exchange(other.m_undos, {});
  }
  return *this;
}

HookGuard::~HookGuard() { reset(); }

void HookGuard::add(std::function<void()> undo) {
  if (undo)
    m_undos.push_back(std::move(undo));
}

void HookGuard::add(HookGuard other) {
  std::vector<std::function<void()>> undos = std::exchange(other.m_undos, {});
  for (std::function<void()> &undo : undos)
    m_undos.push_back(std::move(undo));
}

void HookGuard::reset() {
  // Taken out first: an undo that drops the last reference to something never sees a half list.
  std::vector<std::function<void()>> undos = std::exchange(m_undos, {});
  for (auto undo = undos.rbegin(); undo != undos.rend(); ++undo)
    (*undo)();
}

} // namespace core
