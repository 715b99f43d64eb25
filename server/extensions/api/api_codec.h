// Reading and writing of the extension API's records (api_records.h, whose opening paragraph gives
// the rules): the params records the rows of the method index read, the results they write and
// the params of the events' rows, a list's elements among them (records::WithValue), through a
// reader or a writer each that api_codec.cpp makes from the rows; and the few the rows do not
// name (the params that are skipped, the results already JSON). The glaze instantiations stay in
// api_codec.cpp: including this header costs no glaze compile, and a new method's or event's
// records need no line here.
//
// Found by argument-dependent lookup from the shared JSON-RPC peer, which serves the rows.
#pragma once

#include "server/extensions/api/api_records.h"
#include "server/extensions/api/method_index.h"

#include "common/record_members.h"

#include <glaze/core/context.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace tsapi {

namespace detail {

// What the rows leave out of the list: params that are skipped unread, results that are no record
// of ours (none, a bare boolean) or JSON already.
template <class T>
inline constexpr bool kOwnCodec = std::is_void_v<T> || std::is_same_v<T, bool> || std::is_same_v<T, IgnoredParams> ||
                                  std::is_same_v<T, JsonText>;

template <class L, class T> using WithRowRecord = std::conditional_t<kOwnCodec<T>, L, records::WithValue<L, T>>;

// The records the rows read (Side 0: params records) or write (Side 1: results).
template <class L, class Rows, int Side> struct WithRows;
template <class L, int Side> struct WithRows<L, std::tuple<>, Side> {
  using type = L;
};
template <class L, class Operation, class... Rest, int Side>
struct WithRows<L, std::tuple<MethodRow<Operation>, Rest...>, Side>
    : WithRows<WithRowRecord<L, std::conditional_t<Side == 0, typename Operation::Record, typename Operation::Result>>,
               std::tuple<Rest...>, Side> {};

using Rows = std::remove_cv_t<decltype(kMethodTable)>;
// Every record the rows read, each once, and every record they write.
using ParamsRecords = typename WithRows<records::List<>, Rows, 0>::type;
using ResultRecords = typename WithRows<records::List<>, Rows, 1>::type;

template <class T> inline constexpr std::size_t kParamsRecordIndex = records::indexIn<T, ParamsRecords>;
template <class T> inline constexpr std::size_t kResultRecordIndex = records::indexIn<T, ResultRecords>;

// The params the events' rows write, but those written as results already, and an event's
// without params.
template <class L, class Events> struct WithEvents;
template <class L> struct WithEvents<L, std::tuple<>> {
  using type = L;
};
template <class L, class Params, class... Rest>
struct WithEvents<L, std::tuple<EventRow<Params>, Rest...>>
    : WithEvents<std::conditional_t<std::is_void_v<Params> || kResultRecordIndex<Params> != records::kNotListed, L,
                                    records::WithValue<L, Params>>,
                 std::tuple<Rest...>> {};

using EventRecords = typename WithEvents<records::List<>, std::remove_cv_t<decltype(kEventTable)>>::type;

template <class T> inline constexpr std::size_t kEventRecordIndex = records::indexIn<T, EventRecords>;

} // namespace detail

template <class T> concept ParamsRecord = detail::kParamsRecordIndex<T> != records::kNotListed;
template <class T> concept ResultRecord = detail::kResultRecordIndex<T> != records::kNotListed;
template <class T> concept EventRecord = detail::kEventRecordIndex<T> != records::kNotListed;

// The rows' records' codec, by a record's place in detail::ParamsRecords, ResultRecords and
// EventRecords.
glz::error_ctx readParamsRecord(std::size_t index, void *record, std::string_view text);
glz::error_ctx writeResultRecord(std::size_t index, const void *record, std::string &out);
glz::error_ctx writeEventRecord(std::size_t index, const void *record, std::string &out);

// read(record, text) overlays the text on the params record; write(record, out) replaces out with
// the result's JSON.
template <ParamsRecord T> glz::error_ctx read(T &record, std::string_view text) {
  return readParamsRecord(detail::kParamsRecordIndex<T>, &record, text);
}
template <ResultRecord T> glz::error_ctx write(const T &record, std::string &out) {
  return writeResultRecord(detail::kResultRecordIndex<T>, &record, out);
}
// The events' params, which the services write themselves (event_emitter.cpp).
template <EventRecord T> glz::error_ctx write(const T &record, std::string &out) {
  return writeEventRecord(detail::kEventRecordIndex<T>, &record, out);
}

// Any object at all: its members are skipped.
glz::error_ctx read(IgnoredParams &record, std::string_view text);
// Already JSON: passed through, null when empty.
glz::error_ctx write(const JsonText &record, std::string &out);

} // namespace tsapi
