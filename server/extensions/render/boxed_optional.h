// An optional value kept on the heap: an absent one costs one pointer. The payload records and
// view models use it for members that are large and mostly left out (images, colours, drag
// content, item details): items, accessories and actions come by the ten thousand, and with these
// inline a list item's record would be kilobytes of empty optionals. Small records keep the lists
// the reader builds and the models it hands over a few hundred bytes per element.
//
// Reads like std::optional (has_value, *, ->, emplace, reset, comparison with a value or
// nullopt) and converts to a const std::optional for code that takes either.
#pragma once

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace render {

template <class T>
class BoxedOptional {
public:
  using value_type = T;

  BoxedOptional() noexcept = default;
  BoxedOptional(std::nullopt_t) noexcept {}
  // From anything a T is made of, as std::optional converts.
  template <class U = T>
    requires(!std::is_same_v<std::remove_cvref_t<U>, BoxedOptional> &&
             !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t> &&
             !std::is_same_v<std::remove_cvref_t<U>, std::optional<T>> && std::is_constructible_v<T, U &&>)
  BoxedOptional(U &&value) : m_box(std::make_unique<std::optional<T>>(std::in_place, std::forward<U>(value))) {}
  BoxedOptional(const std::optional<T> &value) {
    if (value)
      m_box = std::make_unique<std::optional<T>>(value);
  }
  BoxedOptional(std::optional<T> &&value) {
    if (value)
      m_box = std::make_unique<std::optional<T>>(std::move(value));
  }
  BoxedOptional(const BoxedOptional &other)
      : m_box(other.m_box ? std::make_unique<std::optional<T>>(*other.m_box) : nullptr) {}
  BoxedOptional(BoxedOptional &&) noexcept = default;
  BoxedOptional &operator=(const BoxedOptional &other) {
    if (this != &other)
      m_box = other.m_box ? std::make_unique<std::optional<T>>(*other.m_box) : nullptr;
    return *this;
  }
  BoxedOptional &operator=(BoxedOptional &&) noexcept = default;
  BoxedOptional &operator=(std::nullopt_t) noexcept {
    reset();
    return *this;
  }
  template <class U = T>
    requires(!std::is_same_v<std::remove_cvref_t<U>, BoxedOptional> &&
             !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t> &&
             !std::is_same_v<std::remove_cvref_t<U>, std::optional<T>> && std::is_constructible_v<T, U &&>)
  BoxedOptional &operator=(U &&value) {
    emplace(std::forward<U>(value));
    return *this;
  }

  bool has_value() const noexcept { return m_box != nullptr; }
  explicit operator bool() const noexcept { return has_value(); }

  T &operator*() & { return **m_box; }
  const T &operator*() const & { return **m_box; }
  T &&operator*() && { return std::move(**m_box); }
  T *operator->() { return &**m_box; }
  const T *operator->() const { return &**m_box; }
  T &value() & { return m_box->value(); }
  const T &value() const & { return m_box->value(); }
  template <class U>
  T value_or(U &&fallback) const & {
    return m_box ? **m_box : T(std::forward<U>(fallback));
  }

  template <class... Args>
  T &emplace(Args &&...args) {
    if (m_box)
      return m_box->emplace(std::forward<Args>(args)...);
    m_box = std::make_unique<std::optional<T>>(std::in_place, std::forward<Args>(args)...);
    return **m_box;
  }
  void reset() noexcept { m_box.reset(); }

  operator const std::optional<T> &() const noexcept { return m_box ? *m_box : kAbsent; }

  friend bool operator==(const BoxedOptional &box, std::nullopt_t) noexcept { return !box; }
  template <class U>
    requires(!std::is_same_v<std::remove_cvref_t<U>, BoxedOptional>)
  friend bool operator==(const BoxedOptional &box, const U &value) {
    return box && *box == value;
  }

private:
  static inline const std::optional<T> kAbsent;
  std::unique_ptr<std::optional<T>> m_box; // engaged whenever set
};

} // namespace render
