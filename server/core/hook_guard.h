// A process-wide hook installed for a while. The guard undoes what it holds when it goes; the
// undos of a guard that holds several run in the reverse of their order, so a run that keeps its
// guards as members in the order it installs them tears them down in the order it needs.
// Move-only: a guard moved from undoes nothing.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace core {

class [[nodiscard]] HookGuard {
public:
  HookGuard() = default;
  explicit HookGuard(std::function<void()> undo);
  HookGuard(HookGuard &&other) noexcept;
  HookGuard &operator=(HookGuard &&other) noexcept;
  HookGuard(const HookGuard &) = delete;
  HookGuard &operator=(const HookGuard &) = delete;
  ~HookGuard();

  // Undone before what the guard already holds.
  void add(std::function<void()> undo);
  void add(HookGuard other);
  // Sets `slot` to `value`; the undo gives it back the value it had.
  template <class T, class V> void assign(T &slot, V &&value) {
    T previous = std::exchange(slot, std::forward<V>(value));
    add([&slot, previous = std::move(previous)]() mutable { slot = std::move(previous); });
  }
  // Undoes everything now.
  void reset();
  bool empty() const { return m_undos.empty(); }

private:
  std::vector<std::function<void()>> m_undos;
};

} // namespace core
