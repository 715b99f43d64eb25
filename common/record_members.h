// The members of a plain value record, by position: how many it has, and references to them in
// declaration order; and lists of record types, as the codecs made from a table of methods gather
// them. A record here is an aggregate without base classes, as the records of the protocols are;
// what glaze reflects by name, this reaches by place, without glaze, so that a header may take a
// record apart (the extension API hands a params record's members to its operation) and a codec's
// header may name every record its translation unit instantiates glaze for (the IPC's and the
// extension API's, each from its table).
//
// Counting tries `T{{}, ...}` with one empty initialiser per member: each initialises one member
// whole, so the most that compile are the members. Up to kMaxRecordMembers are taken apart.
#pragma once

#include <cstddef>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace records {

inline constexpr std::size_t kMaxRecordMembers = 8;

// The number of members of record T; kMaxRecordMembers + 1 for any more than that.
template <class T> constexpr std::size_t memberCount() {
  using R = std::remove_cvref_t<T>;
  if constexpr (requires { R{{}, {}, {}, {}, {}, {}, {}, {}, {}}; })
    return kMaxRecordMembers + 1;
  else if constexpr (requires { R{{}, {}, {}, {}, {}, {}, {}, {}}; })
    return 8;
  else if constexpr (requires { R{{}, {}, {}, {}, {}, {}, {}}; })
    return 7;
  else if constexpr (requires { R{{}, {}, {}, {}, {}, {}}; })
    return 6;
  else if constexpr (requires { R{{}, {}, {}, {}, {}}; })
    return 5;
  else if constexpr (requires { R{{}, {}, {}, {}}; })
    return 4;
  else if constexpr (requires { R{{}, {}, {}}; })
    return 3;
  else if constexpr (requires { R{{}, {}}; })
    return 2;
  else if constexpr (requires { R{{}}; })
    return 1;
  else
    return 0;
}

// A tuple of references to the record's members, in declaration order (const ones for a const
// record).
template <class T> constexpr auto members(T &record) {
  constexpr std::size_t count = memberCount<T>();
  static_assert(count <= kMaxRecordMembers, "a record of more than eight members needs a case here");
  if constexpr (count == 0) {
    return std::tuple<>();
  } else if constexpr (count == 1) {
    auto &[a] = record;
    return std::tie(a);
  } else if constexpr (count == 2) {
    auto &[a, b] = record;
    return std::tie(a, b);
  } else if constexpr (count == 3) {
    auto &[a, b, c] = record;
    return std::tie(a, b, c);
  } else if constexpr (count == 4) {
    auto &[a, b, c, d] = record;
    return std::tie(a, b, c, d);
  } else if constexpr (count == 5) {
    auto &[a, b, c, d, e] = record;
    return std::tie(a, b, c, d, e);
  } else if constexpr (count == 6) {
    auto &[a, b, c, d, e, f] = record;
    return std::tie(a, b, c, d, e, f);
  } else if constexpr (count == 7) {
    auto &[a, b, c, d, e, f, g] = record;
    return std::tie(a, b, c, d, e, f, g);
  } else {
    auto &[a, b, c, d, e, f, g, h] = record;
    return std::tie(a, b, c, d, e, f, g, h);
  }
}

namespace detail {
template <class Tuple> struct Decayed;
template <class... M> struct Decayed<std::tuple<M...>> {
  using type = std::tuple<std::remove_cvref_t<M>...>;
};
} // namespace detail

// The types of the record's members, as a std::tuple of them.
template <class T> using MemberTypes = typename detail::Decayed<decltype(members(std::declval<T &>()))>::type;

// --- Lists of records ---------------------------------------------------------------------------

template <class... T> struct List {};

template <class T> concept Record = std::is_class_v<T> && std::is_aggregate_v<T>;

namespace detail {

template <class L, class T> struct Append;
template <class... L, class T> struct Append<List<L...>, T> {
  using type = std::conditional_t<(std::is_same_v<L, T> || ...), List<L...>, List<L..., T>>;
};

template <class L, class T> struct WithValue {
  using type = L;
};
template <class L, Record T> struct WithValue<L, T> : Append<L, T> {};
template <class L, class T> struct WithValue<L, std::optional<T>> : WithValue<L, T> {};
template <class L, Record T> struct WithValue<L, std::vector<T>> : Append<typename Append<L, std::vector<T>>::type, T> {};

template <class L, class Members> struct WithMembers;
template <class L> struct WithMembers<L, std::tuple<>> {
  using type = L;
};
template <class L, class M, class... Rest>
struct WithMembers<L, std::tuple<M, Rest...>> : WithMembers<typename WithValue<L, M>::type, std::tuple<Rest...>> {};

template <class L, class T> struct WithRecord : WithValue<L, T> {};
template <class L> struct WithRecord<L, void> {
  using type = L;
};
template <class L, Record T> struct WithRecord<L, T> : WithMembers<typename Append<L, T>::type, MemberTypes<T>> {};

template <class T, class L> struct IndexIn;
template <class T, class... L> struct IndexIn<T, List<L...>> {
  static constexpr std::size_t value = [] {
    constexpr bool same[] = {std::is_same_v<T, L>..., false};
    for (std::size_t i = 0; i < sizeof...(L); ++i)
      if (same[i])
        return i;
    return std::size_t(-1);
  }();
};

} // namespace detail

// The list with T at its end, unless it holds T already.
template <class L, class T> using Append = typename detail::Append<L, T>::type;

// The list with what a value of type T holds of records: a record itself, a vector of records the
// vector and its element, an optional what its value holds; a text, a number or a list of them
// nothing.
template <class L, class T> using WithValue = typename detail::WithValue<L, T>::type;

// The list with record T and the records one level inside it, those its members hold (the request
// of a params record, the elements of a result's list); a list of records adds what WithValue
// does, void nothing.
template <class L, class T> using WithRecord = typename detail::WithRecord<L, T>::type;

inline constexpr std::size_t kNotListed = std::size_t(-1);

// T's place in the list, or kNotListed.
template <class T, class L> inline constexpr std::size_t indexIn = detail::IndexIn<T, L>::value;

} // namespace records
