// The client side of Everything's named-pipe protocol: connect to a running Everything (or a
// named instance), ask whether it can answer, send a search and read the result rows.
//
// Handle-style, as the protocol's own library is: calls that fail return null or 0 and set the
// thread's last error (GetLastError) to one of the codes below; a call that succeeds with 0 sets
// it to 0. Everything is an outside program, so every wait has a limit and every size it sends is
// bounded: a busy pipe is retried for a while, an unanswered request is cancelled, and a length
// above kMaxChunkBytes is refused instead of allocated.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace everything {

inline constexpr std::uint32_t kErrorOutOfMemory = 0xE0000001;
inline constexpr std::uint32_t kErrorCannotOpen = 0xE0000002;
inline constexpr std::uint32_t kErrorReadWrite = 0xE0000003;
inline constexpr std::uint32_t kErrorInvalidArgument = 0xE0000004;
inline constexpr std::uint32_t kErrorBadRequest = 0xE0000005;   // 400
inline constexpr std::uint32_t kErrorUnauthorized = 0xE0000006; // 401
inline constexpr std::uint32_t kErrorNotFound = 0xE0000007;     // 404, or no such property
inline constexpr std::uint32_t kErrorServer = 0xE0000008;       // 500, or a write's wait failed
inline constexpr std::uint32_t kErrorNotImplemented = 0xE0000009; // 501
inline constexpr std::uint32_t kErrorUnexpected = 0xE000000A;
inline constexpr std::uint32_t kErrorReplyTooLong = 0xE000000B;
inline constexpr std::uint32_t kErrorCancelled = 0xE000000C; // cancelled, or no reply in time
inline constexpr std::uint32_t kErrorNotText = 0xE000000D;

inline constexpr std::uint32_t kInvalidProperty = 0xFFFFFFFF;
// The most one chunk or one packed length may claim.
inline constexpr std::uint64_t kMaxChunkBytes = 64ull * 1024 * 1024;

// How long a connection waits for Everything.
struct Limits {
  std::chrono::milliseconds busyRetry{500};         // retrying a busy pipe
  std::chrono::milliseconds availabilityReply{1000}; // the whole exchange of command 0
  std::chrono::milliseconds searchReply{5000};       // the whole exchange of command 7
};

// "\\.\PIPE\Everything IPC", with " (instance)" when an instance is named; "%", ":" and "\" in the
// name are written as "%" and two upper-case hexadecimal digits.
std::u16string pipeName(std::u16string_view instance);

// The packed unsigned form of counts and lengths.
void appendPacked(std::vector<std::uint8_t> &out, std::uint64_t value);

class Connection;
class Query;
class Result;

// The handles own what they point at; the objects themselves stay private to the library.
struct ConnectionDeleter {
  void operator()(Connection *connection) const;
};
struct QueryDeleter {
  void operator()(Query *query) const;
};
struct ResultDeleter {
  void operator()(Result *result) const;
};
using ConnectionPtr = std::unique_ptr<Connection, ConnectionDeleter>;
using QueryPtr = std::unique_ptr<Query, QueryDeleter>;
using ResultPtr = std::unique_ptr<Result, ResultDeleter>;

ConnectionPtr connect(std::u16string_view instance, const Limits &limits = {});
void disconnect(ConnectionPtr connection);
// Command 0's value; non-zero: Everything can answer searches.
std::uint32_t isAvailable(Connection *connection);

QueryPtr createQuery();
void destroyQuery(QueryPtr query);
// Stored as UTF-8; an unpaired surrogate is encoded on its own.
bool setSearch(Query *query, std::u16string_view text);
bool setRegex(Query *query, bool on);            // request flag 0x8
bool setRequestFlag2000(Query *query, bool on);  // request flag 0x2000
bool setViewportOffset(Query *query, std::uint64_t offset);
bool setViewportCount(Query *query, std::uint64_t count);
bool addSort(Query *query, std::uint32_t property, bool ascending);
bool addPropertyRequest(Query *query, std::uint32_t property);
// The query's payload as command 7 sends it.
std::vector<std::uint8_t> encodeQuery(Query *query);

ResultPtr search(Connection *connection, Query *query);
void destroyResult(ResultPtr result);
std::uint64_t rowCount(const Result *result);
std::uint64_t sortCount(const Result *result);
std::uint32_t sortProperty(const Result *result, std::uint64_t index);
std::uint32_t isFolder(const Result *result, std::uint64_t row);
// The text of a property into `buffer` (UTF-8, zero-terminated, cut at a character boundary);
// the bytes kept. A size of 0 gives the text's length plus one.
std::size_t propertyText(const Result *result, std::uint64_t row, std::uint32_t property, char *buffer,
                         std::size_t bufferSize);

} // namespace everything
