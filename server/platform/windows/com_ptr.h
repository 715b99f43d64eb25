// Ownership of one COM interface pointer: released when the holder goes.
#pragma once

#include "win32/shell.h"

#include <utility>

namespace win {

template <class Interface> class ComPtr {
public:
  ComPtr() = default;
  ComPtr(const ComPtr &) = delete;
  ComPtr &operator=(const ComPtr &) = delete;
  ComPtr(ComPtr &&other) noexcept : m_pointer(std::exchange(other.m_pointer, nullptr)) {}
  ComPtr &operator=(ComPtr &&other) noexcept {
    std::swap(m_pointer, other.m_pointer);
    return *this;
  }
  ~ComPtr() { reset(); }

  void reset() {
    if (m_pointer)
      std::exchange(m_pointer, nullptr)->Release();
  }
  Interface *get() const { return m_pointer; }
  Interface *operator->() const { return m_pointer; }
  explicit operator bool() const { return m_pointer != nullptr; }
  // For calls that hand out a new reference: releases the current one first.
  void **put() {
    reset();
    return reinterpret_cast<void **>(&m_pointer);
  }

  // The object's `Other` interface, or an empty holder.
  template <class Other> ComPtr<Other> as(REFIID iid) const {
    ComPtr<Other> other;
    if (m_pointer)
      m_pointer->QueryInterface(iid, other.put());
    return other;
  }

private:
  Interface *m_pointer = nullptr;
};

} // namespace win
