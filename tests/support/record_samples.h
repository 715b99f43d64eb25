// A sample of a plain value record, made from its members (common/record_members.h), for the tests
// that go through every record of a codec's list: each text is the caller's, each number and flag
// other than its default, each list holds one element and each optional a value, and the records
// inside are filled the same way. An enumeration keeps its first value. A record of more members
// than records::members takes apart stays as it is constructed; a member of a type not named here
// does not compile, so that no record of a list is passed over unnoticed.
#pragma once

#include "common/record_members.h"

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace testsupport {

namespace detail {
template <class T> inline constexpr bool kIsOptional = false;
template <class T> inline constexpr bool kIsOptional<std::optional<T>> = true;
template <class T> inline constexpr bool kIsVector = false;
template <class T> inline constexpr bool kIsVector<std::vector<T>> = true;
} // namespace detail

template <class T> void fillSample(T &value, std::string_view text) {
  if constexpr (std::is_same_v<T, bool>) {
    value = true;
  } else if constexpr (std::is_enum_v<T>) {
    value = T{};
  } else if constexpr (std::is_integral_v<T>) {
    value = T(7);
  } else if constexpr (std::is_floating_point_v<T>) {
    value = T(1.5);
  } else if constexpr (std::is_same_v<T, std::string>) {
    value = std::string(text);
  } else if constexpr (detail::kIsOptional<T>) {
    value.emplace();
    fillSample(*value, text);
  } else if constexpr (detail::kIsVector<T>) {
    typename T::value_type element{};
    fillSample(element, text);
    value.push_back(std::move(element));
  } else if constexpr (records::Record<T>) {
    if constexpr (records::memberCount<T>() <= records::kMaxRecordMembers)
      std::apply([text](auto &...member) { (fillSample(member, text), ...); }, records::members(value));
  } else {
    static_assert(sizeof(T) == 0, "a member type that the samples do not fill");
  }
}

template <class T> T sample(std::string_view text) {
  T value{};
  fillSample(value, text);
  return value;
}

} // namespace testsupport
