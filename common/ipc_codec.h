// JSON reading and writing of the IPC records. The glaze instantiations live in this library's
// own translation units: including this header costs no glaze compile.
//
// Writing: compact (no whitespace), members in declaration order, an optional member without a
// value left out (never null), strings escaped only where JSON requires (non-ASCII copied as is).
// Raw-JSON envelope members are copied verbatim; an empty one is written as null so that the
// message stays valid JSON.
//
// Reading overlays the text on the record given: keys in any order, a key given twice is read
// twice, an absent key keeps the member's prior value, null empties an optional member and is an
// error for any other. The first error stops the read; members read before it keep what was read.
// An empty text is "no_read_input", a value that is not an object "expected_brace". Text after
// the record's closing brace is not examined. Each record has one fixed rule for unknown keys:
//   strict  -- the key is the error "unknown_key" (nested records too);
//   lenient -- the key and its value are skipped.
// Lenient are the envelopes, the params of the server's requests to the browser link and their
// results (BrowserBookmarkInfo, BrowserHistoryItemInfo); every other record is strict.
#pragma once

#include "common/ipc_browser_records.h"
#include "common/ipc_envelopes.h"
#include "common/ipc_method_records.h"
#include "common/record_members.h"

#include <glaze/core/context.hpp>

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace ipc_gen {

// The text of a codec error: glaze's name for the code ("unknown_key"), then a blank and the
// codec's detail message when it gave one. Empty when there is no error.
std::string errorText(const glz::error_ctx &error);

// read(record, text): reads text into record, as described above.
// write(record, out): replaces out with the record's compact JSON; never fails for these records.
#define ORVANTA_IPC_CODEC(Type)                                                                    \
  glz::error_ctx read(Type &record, std::string_view text);                                        \
  glz::error_ctx write(const Type &record, std::string &out)

// Envelopes (lenient).
ORVANTA_IPC_CODEC(RpcMessage);
ORVANTA_IPC_CODEC(RpcRequest);
ORVANTA_IPC_CODEC(RpcResponse);
ORVANTA_IPC_CODEC(RpcErrorResponse);
ORVANTA_IPC_CODEC(RpcNotification);

// A bare boolean result (the extension API's).
ORVANTA_IPC_CODEC(bool);

#undef ORVANTA_IPC_CODEC

namespace detail {

template <class L, class Entries> struct WithEntries;
template <class L> struct WithEntries<L, std::tuple<>> {
  using type = L;
};
template <class L, class Params, class Result, class... Rest>
struct WithEntries<L, std::tuple<const Method<Params, Result> *, Rest...>>
    : WithEntries<records::WithRecord<records::WithRecord<L, Params>, Result>, std::tuple<Rest...>> {};
template <class L, class Params, class... Rest>
struct WithEntries<L, std::tuple<const Notification<Params> *, Rest...>>
    : WithEntries<records::WithRecord<L, Params>, std::tuple<Rest...>> {};

template <class L, auto &List> using WithList = typename WithEntries<L, std::remove_cv_t<std::remove_reference_t<decltype(List)>>>::type;

// Every record of the listed methods and notifications, each once: their params and results with
// the records one level inside them (records::WithRecord).
using MethodRecords = WithList<WithList<records::List<>, kMethods>, kNotifications>;
// The same of the requests the server sends the browser link.
using BrowserRequestRecords = WithList<records::List<>, kBrowserRequests>;

template <class T> inline constexpr std::size_t kMethodRecordIndex = records::indexIn<T, MethodRecords>;
template <class T> inline constexpr std::size_t kBrowserRequestRecordIndex = records::indexIn<T, BrowserRequestRecords>;

template <class... T> constexpr bool noneIn(records::List<T...>) {
  return ((kMethodRecordIndex<T> == records::kNotListed) && ...);
}
static_assert(noneIn(BrowserRequestRecords{}), "a record is read strictly and leniently: one list only");

} // namespace detail

// The records of the methods and the notifications of the lists (ipc_method_records.h): their
// params and results and the records one level inside those (strict); and those of the server's
// requests to the browser link (lenient). Their glaze instantiations are made from the lists in
// the codec's translation units; a record needs no line of its own.
template <class T> concept MethodRecord = detail::kMethodRecordIndex<T> != records::kNotListed;
template <class T> concept BrowserRequestRecord = detail::kBrowserRequestRecordIndex<T> != records::kNotListed;

// The listed records' codecs, by a record's place in detail::MethodRecords or
// detail::BrowserRequestRecords.
glz::error_ctx readMethodRecord(std::size_t index, void *record, std::string_view text);
glz::error_ctx writeMethodRecord(std::size_t index, const void *record, std::string &out);
glz::error_ctx readBrowserRequestRecord(std::size_t index, void *record, std::string_view text);
glz::error_ctx writeBrowserRequestRecord(std::size_t index, const void *record, std::string &out);

template <MethodRecord T> glz::error_ctx read(T &record, std::string_view text) {
  return readMethodRecord(detail::kMethodRecordIndex<T>, &record, text);
}
template <MethodRecord T> glz::error_ctx write(const T &record, std::string &out) {
  return writeMethodRecord(detail::kMethodRecordIndex<T>, &record, out);
}
template <BrowserRequestRecord T> glz::error_ctx read(T &record, std::string_view text) {
  return readBrowserRequestRecord(detail::kBrowserRequestRecordIndex<T>, &record, text);
}
template <BrowserRequestRecord T> glz::error_ctx write(const T &record, std::string &out) {
  return writeBrowserRequestRecord(detail::kBrowserRequestRecordIndex<T>, &record, out);
}

// The command list as the command-line client prints it: three blanks per level, ": " between
// key and value, "[]" when empty, no line break after the closing bracket.
std::expected<std::string, std::string> writeIndented(const std::vector<CommandInfo> &commands);

// A fresh record read from text, or the error text.
template <class T> std::expected<T, std::string> fromJson(std::string_view text) {
  T record{};
  if (const glz::error_ctx error = read(record, text))
    return std::unexpected(errorText(error));
  return record;
}

// The record's compact JSON.
template <class T> std::string toJson(const T &record) {
  std::string out;
  (void)write(record, out);
  return out;
}

} // namespace ipc_gen
