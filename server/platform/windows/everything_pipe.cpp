// Everything's pipe protocol. A request is {command, payload length} and the payload; a reply is
// one or more chunks {status, length} and their bytes, read as one stream. All numbers are
// little-endian.
//
// Every exchange runs under the connection's lock against one deadline: a pipe operation still
// pending when it passes is cancelled, and the exchange fails as cancelled. Once the stream has
// failed it delivers zeros without touching the pipe, so decoding ends quickly and the whole
// result is discarded.
#include "server/platform/windows/everything_pipe.h"

#include "win32/pipe_io.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>

namespace everything {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kCommandAvailable = 0;
constexpr std::uint32_t kCommandSearch = 7;
constexpr std::uint32_t kStatusMore = 100;
constexpr std::uint32_t kStatusLast = 200;
constexpr DWORD kMaxReadBytes = 65536;
constexpr std::uint32_t kQueryRegex = 0x8;
constexpr std::uint32_t kQueryFlag2000 = 0x2000;
constexpr std::uint32_t kQueryInitialFlags = 0x4000;
constexpr std::uint32_t kReplyWideCounts = 0x4000;
constexpr std::uint32_t kReplyExtraValue = 0x800;

std::uint32_t fail(std::uint32_t code) {
  SetLastError(code);
  return 0;
}

bool isTextType(std::uint8_t type) { return type == 8 || type == 9 || type == 10 || type == 14 || type == 15; }

} // namespace

class Connection {
public:
  HANDLE pipe = INVALID_HANDLE_VALUE;
  HANDLE cancel = nullptr;
  HANDLE writeEvent = nullptr;
  HANDLE readEvent = nullptr;
  OVERLAPPED writeOverlapped{};
  OVERLAPPED readOverlapped{};
  std::mutex lock;
  Limits limits;
  Clock::time_point deadline{};

  ~Connection() {
    if (cancel)
      SetEvent(cancel);
    if (pipe != INVALID_HANDLE_VALUE)
      CloseHandle(pipe);
    for (HANDLE event : {cancel, writeEvent, readEvent})
      if (event)
        CloseHandle(event);
  }

  DWORD remaining() const {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : DWORD(std::min<std::int64_t>(left, 0x7FFFFFFF));
  }

  // Waits for a pending operation; 0 when it completed, else the failure code.
  std::uint32_t finishPending(OVERLAPPED &overlapped, HANDLE event, bool isWrite, DWORD &moved) {
    const std::array<HANDLE, 2> handles{cancel, event};
    const DWORD waited = WaitForMultipleObjects(2, handles.data(), FALSE, remaining());
    if (waited == WAIT_OBJECT_0 + 1) {
      if (!GetOverlappedResult(pipe, &overlapped, &moved, FALSE) || moved == 0)
        return kErrorReadWrite;
      return 0;
    }
    CancelIo(pipe);
    DWORD ignored = 0;
    GetOverlappedResult(pipe, &overlapped, &ignored, TRUE);
    if (isWrite && waited != WAIT_OBJECT_0)
      return kErrorServer;
    return kErrorCancelled;
  }

  std::uint32_t writeAll(const std::uint8_t *data, std::size_t size) {
    while (size > 0) {
      const DWORD chunk = DWORD(std::min<std::size_t>(size, 0x7FFFFFFF));
      DWORD moved = 0;
      writeOverlapped = OVERLAPPED{};
      writeOverlapped.hEvent = writeEvent;
      if (!WriteFile(pipe, data, chunk, &moved, &writeOverlapped)) {
        const DWORD error = GetLastError();
        if (error != ERROR_IO_PENDING && error != ERROR_IO_INCOMPLETE)
          return kErrorReadWrite;
        if (const std::uint32_t code = finishPending(writeOverlapped, writeEvent, true, moved))
          return code;
      } else if (moved == 0) {
        return kErrorReadWrite;
      }
      data += moved;
      size -= moved;
    }
    return 0;
  }

  std::uint32_t readExact(std::uint8_t *data, std::size_t size) {
    while (size > 0) {
      const DWORD chunk = DWORD(std::min<std::size_t>(size, kMaxReadBytes));
      DWORD moved = 0;
      readOverlapped = OVERLAPPED{};
      readOverlapped.hEvent = readEvent;
      if (!ReadFile(pipe, data, chunk, &moved, &readOverlapped)) {
        const DWORD error = GetLastError();
        if (error != ERROR_IO_PENDING && error != ERROR_IO_INCOMPLETE)
          return kErrorReadWrite;
        if (const std::uint32_t code = finishPending(readOverlapped, readEvent, false, moved))
          return code;
      } else if (moved == 0) {
        return kErrorReadWrite;
      }
      data += moved;
      size -= moved;
    }
    return 0;
  }

  std::uint32_t discard(std::uint64_t size) {
    std::array<std::uint8_t, 256> scratch{};
    while (size > 0) {
      const std::size_t chunk = std::size_t(std::min<std::uint64_t>(size, scratch.size()));
      if (const std::uint32_t code = readExact(scratch.data(), chunk))
        return code;
      size -= chunk;
    }
    return 0;
  }

  std::uint32_t sendRequest(std::uint32_t command, const std::vector<std::uint8_t> &payload) {
    if (payload.size() > 0xFFFFFFFFull)
      return kErrorInvalidArgument;
    std::vector<std::uint8_t> message(8);
    const std::uint32_t length = std::uint32_t(payload.size());
    std::memcpy(message.data(), &command, 4);
    std::memcpy(message.data() + 4, &length, 4);
    message.insert(message.end(), payload.begin(), payload.end());
    return writeAll(message.data(), message.size());
  }

  // A reply header: 0 and the header for 100 and 200; for the error statuses their chunk is read
  // away and their code returned.
  std::uint32_t readHeader(std::uint32_t &status, std::uint32_t &length) {
    std::array<std::uint8_t, 8> header{};
    if (const std::uint32_t code = readExact(header.data(), header.size()))
      return code;
    std::memcpy(&status, header.data(), 4);
    std::memcpy(&length, header.data() + 4, 4);
    if (status == kStatusMore || status == kStatusLast)
      return 0;
    const std::uint32_t code = status == 400   ? kErrorBadRequest
                               : status == 401 ? kErrorUnauthorized
                               : status == 404 ? kErrorNotFound
                               : status == 500 ? kErrorServer
                               : status == 501 ? kErrorNotImplemented
                                               : kErrorUnexpected;
    if (const std::uint32_t discarded = discard(length))
      return discarded;
    return code;
  }
};

class Query {
public:
  std::mutex lock;
  std::uint32_t flags = kQueryInitialFlags;
  std::string search;
  std::uint64_t offset = 0;
  std::uint64_t count = ~std::uint64_t(0);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> sorts;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> properties;
};

class Result {
public:
  struct Column {
    std::uint32_t property = 0;
    std::uint32_t flags = 0;
    std::uint8_t type = 0;
    std::size_t textSlot = 0; // index among the text columns; only for text types
  };
  struct Text {
    std::size_t offset = 0;
    std::size_t length = 0;
  };

  std::uint32_t flags = 0;
  std::array<std::uint64_t, 4> counts{};
  std::optional<std::uint64_t> extra;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> sorts;
  std::vector<Column> columns;
  std::vector<Column> columnsById;
  std::size_t textColumns = 0;
  std::vector<std::uint8_t> rowFlags;
  std::vector<Text> texts; // rows x text columns
  std::string arena;
};

namespace {

// The reply of one search as one byte stream across its chunks.
class ReplyStream {
public:
  explicit ReplyStream(Connection &connection) : m_connection(connection) {}

  bool failed() const { return m_error != 0; }
  std::uint32_t error() const { return m_error; }
  void fail(std::uint32_t code) { m_error = code; }

  void read(void *out, std::size_t size) {
    auto *bytes = static_cast<std::uint8_t *>(out);
    std::memset(bytes, 0, size);
    while (size > 0 && !failed()) {
      if (m_position == m_chunk.size() && !loadChunk())
        return;
      const std::size_t take = std::min(size, m_chunk.size() - m_position);
      std::memcpy(bytes, m_chunk.data() + m_position, take);
      m_position += take;
      bytes += take;
      size -= take;
    }
  }

  std::uint8_t u8() {
    std::uint8_t value = 0;
    read(&value, 1);
    return value;
  }
  std::uint16_t u16() {
    std::uint16_t value = 0;
    read(&value, 2);
    return value;
  }
  std::uint32_t u32() {
    std::uint32_t value = 0;
    read(&value, 4);
    return value;
  }
  std::uint64_t u64() {
    std::uint64_t value = 0;
    read(&value, 8);
    return value;
  }

  std::uint64_t packed() {
    const std::uint8_t first = u8();
    if (first < 255)
      return first;
    const std::uint16_t second = u16();
    if (second < 0xFFFF)
      return std::uint64_t(second) + 255;
    const std::uint32_t third = u32();
    if (third < 0xFFFFFFFFu)
      return std::uint64_t(third) + 65790;
    const std::uint64_t fourth = u64();
    if (fourth == ~std::uint64_t(0)) {
      fail(kErrorOutOfMemory);
      return 0;
    }
    constexpr std::uint64_t offset = 4295033085ull;
    return fourth > ~std::uint64_t(0) - offset ? ~std::uint64_t(0) : fourth + offset;
  }

  // A length that decides an allocation: more than kMaxChunkBytes is refused.
  std::uint64_t length() {
    const std::uint64_t value = packed();
    if (value > kMaxChunkBytes) {
      fail(kErrorOutOfMemory);
      return 0;
    }
    return value;
  }

  void skip(std::uint64_t size) {
    std::array<std::uint8_t, 256> scratch{};
    while (size > 0 && !failed()) {
      const std::size_t take = std::size_t(std::min<std::uint64_t>(size, scratch.size()));
      read(scratch.data(), take);
      size -= take;
    }
  }

private:
  bool loadChunk() {
    if (m_last) {
      fail(kErrorUnexpected);
      return false;
    }
    std::uint32_t status = 0;
    std::uint32_t size = 0;
    if (const std::uint32_t code = m_connection.readHeader(status, size)) {
      fail(code);
      return false;
    }
    m_last = status == kStatusLast;
    if (size > kMaxChunkBytes) {
      fail(kErrorOutOfMemory);
      return false;
    }
    try {
      m_chunk.assign(size, 0);
    } catch (const std::bad_alloc &) {
      fail(kErrorOutOfMemory);
      return false;
    }
    m_position = 0;
    if (const std::uint32_t code = m_connection.readExact(m_chunk.data(), m_chunk.size())) {
      fail(code);
      return false;
    }
    return true;
  }

  Connection &m_connection;
  std::vector<std::uint8_t> m_chunk;
  std::size_t m_position = 0;
  bool m_last = false;
  std::uint32_t m_error = 0;
};

std::size_t fixedSize(std::uint8_t type, bool wide) {
  switch (type) {
  case 1:
  case 20:
    return 1;
  case 2:
  case 18:
    return 2;
  case 3:
  case 4:
  case 12:
  case 13:
  case 17:
    return 4;
  case 5:
  case 7:
    return 8;
  case 6:
    return 16;
  case 11:
    return wide ? 8 : 4;
  default:
    return 0;
  }
}

void skipVariant(ReplyStream &stream) {
  const std::uint8_t subtype = stream.u8();
  switch (subtype) {
  case 2:
  case 8:
    stream.skip(1);
    return;
  case 3:
  case 9:
  case 10:
    stream.skip(2);
    return;
  case 4:
  case 5:
  case 11:
  case 12:
  case 13:
  case 16:
    stream.skip(4);
    return;
  case 6:
  case 7:
  case 14:
  case 15:
  case 17:
  case 18:
    stream.skip(8);
    return;
  case 19:
    stream.skip(16);
    return;
  default:
    break;
  }
  if (subtype >= 20 && subtype <= 23) {
    stream.skip(stream.length());
  } else if (subtype >= 130 && subtype <= 147 && subtype != 133 && subtype != 140) {
    const std::uint64_t count = stream.length();
    std::uint64_t element = 8;
    if (subtype == 130 || subtype == 136)
      element = 1;
    else if (subtype == 131 || subtype == 137 || subtype == 138)
      element = 2;
    else if (subtype == 132 || subtype == 139 || subtype == 141 || subtype == 144)
      element = 4;
    else if (subtype == 147)
      element = 16;
    stream.skip(count * element);
  } else if (subtype >= 148 && subtype <= 150) {
    const std::uint64_t count = stream.length();
    for (std::uint64_t i = 0; i < count && !stream.failed(); ++i)
      stream.skip(stream.length());
  }
}

void appendUtf8(std::string &out, char32_t code) {
  if (code < 0x80) {
    out += char(code);
  } else if (code < 0x800) {
    out += char(0xC0 | (code >> 6));
    out += char(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += char(0xE0 | (code >> 12));
    out += char(0x80 | ((code >> 6) & 0x3F));
    out += char(0x80 | (code & 0x3F));
  } else {
    out += char(0xF0 | (code >> 18));
    out += char(0x80 | ((code >> 12) & 0x3F));
    out += char(0x80 | ((code >> 6) & 0x3F));
    out += char(0x80 | (code & 0x3F));
  }
}

void appendU32(std::vector<std::uint8_t> &out, std::uint32_t value) {
  const auto *bytes = reinterpret_cast<const std::uint8_t *>(&value);
  out.insert(out.end(), bytes, bytes + 4);
}

void appendU64(std::vector<std::uint8_t> &out, std::uint64_t value) {
  const auto *bytes = reinterpret_cast<const std::uint8_t *>(&value);
  out.insert(out.end(), bytes, bytes + 8);
}

} // namespace

void ConnectionDeleter::operator()(Connection *connection) const { delete connection; }
void QueryDeleter::operator()(Query *query) const { delete query; }
void ResultDeleter::operator()(Result *result) const { delete result; }

std::u16string pipeName(std::u16string_view instance) {
  std::u16string name = u"\\\\.\\PIPE\\Everything IPC";
  if (instance.empty())
    return name;
  name += u" (";
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  for (const char16_t c : instance) {
    if (c == u'%' || c == u':' || c == u'\\') {
      name += u'%';
      name += kHex[(c >> 4) & 0xF];
      name += kHex[c & 0xF];
    } else {
      name += c;
    }
  }
  name += u')';
  return name;
}

void appendPacked(std::vector<std::uint8_t> &out, std::uint64_t value) {
  if (value < 255) {
    out.push_back(std::uint8_t(value));
    return;
  }
  out.push_back(255);
  if (value - 255 < 0xFFFF) {
    const std::uint16_t rest = std::uint16_t(value - 255);
    out.push_back(std::uint8_t(rest));
    out.push_back(std::uint8_t(rest >> 8));
    return;
  }
  out.push_back(0xFF);
  out.push_back(0xFF);
  if (value - 65790 < 0xFFFFFFFFull) {
    appendU32(out, std::uint32_t(value - 65790));
    return;
  }
  appendU32(out, 0xFFFFFFFFu);
  appendU64(out, value - 4295033085ull);
}

ConnectionPtr connect(std::u16string_view instance, const Limits &limits) {
  const std::u16string name = pipeName(instance);
  ConnectionPtr connection(new Connection());
  connection->limits = limits;
  const auto giveUp = Clock::now() + limits.busyRetry;
  for (;;) {
    connection->pipe = CreateFileW(reinterpret_cast<LPCWSTR>(name.c_str()), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (connection->pipe != INVALID_HANDLE_VALUE)
      break;
    // A process holding the pipe busy must not keep us here.
    if (GetLastError() != ERROR_PIPE_BUSY || Clock::now() >= giveUp) {
      fail(kErrorCannotOpen);
      return nullptr;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  connection->cancel = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  connection->writeEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  connection->readEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!connection->cancel || !connection->writeEvent || !connection->readEvent) {
    fail(kErrorOutOfMemory);
    return nullptr;
  }
  SetLastError(0);
  return connection;
}

void disconnect(ConnectionPtr connection) { connection.reset(); }

std::uint32_t isAvailable(Connection *connection) {
  if (!connection)
    return fail(kErrorInvalidArgument);
  std::lock_guard guard(connection->lock);
  connection->deadline = Clock::now() + connection->limits.availabilityReply;
  if (const std::uint32_t code = connection->sendRequest(kCommandAvailable, {}))
    return fail(code);
  std::uint32_t status = 0;
  std::uint32_t length = 0;
  if (const std::uint32_t code = connection->readHeader(status, length))
    return fail(code);
  if (length > 4) {
    if (const std::uint32_t code = connection->discard(length))
      return fail(code);
    return fail(kErrorReplyTooLong);
  }
  std::array<std::uint8_t, 4> bytes{};
  if (const std::uint32_t code = connection->readExact(bytes.data(), length))
    return fail(code);
  if (length != 4)
    return fail(kErrorUnexpected);
  std::uint32_t value = 0;
  std::memcpy(&value, bytes.data(), 4);
  SetLastError(0);
  return value;
}

QueryPtr createQuery() { return QueryPtr(new Query()); }

void destroyQuery(QueryPtr query) { query.reset(); }

bool setSearch(Query *query, std::u16string_view text) {
  if (!query)
    return fail(kErrorInvalidArgument);
  std::string utf8;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      appendUtf8(utf8, 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
      ++i;
    } else {
      appendUtf8(utf8, c);
    }
  }
  std::lock_guard guard(query->lock);
  query->search = std::move(utf8);
  return true;
}

namespace {
bool setFlag(Query *query, std::uint32_t flag, bool on) {
  if (!query)
    return fail(kErrorInvalidArgument);
  std::lock_guard guard(query->lock);
  query->flags = on ? query->flags | flag : query->flags & ~flag;
  return true;
}
} // namespace

bool setRegex(Query *query, bool on) { return setFlag(query, kQueryRegex, on); }
bool setRequestFlag2000(Query *query, bool on) { return setFlag(query, kQueryFlag2000, on); }

bool setViewportOffset(Query *query, std::uint64_t offset) {
  if (!query)
    return fail(kErrorInvalidArgument);
  std::lock_guard guard(query->lock);
  query->offset = offset;
  return true;
}

bool setViewportCount(Query *query, std::uint64_t count) {
  if (!query)
    return fail(kErrorInvalidArgument);
  std::lock_guard guard(query->lock);
  query->count = count;
  return true;
}

bool addSort(Query *query, std::uint32_t property, bool ascending) {
  if (!query || property == kInvalidProperty)
    return fail(kErrorInvalidArgument);
  std::lock_guard guard(query->lock);
  query->sorts.emplace_back(property, ascending ? 0 : 1);
  return true;
}

bool addPropertyRequest(Query *query, std::uint32_t property) {
  if (!query || property == kInvalidProperty)
    return fail(kErrorInvalidArgument);
  std::lock_guard guard(query->lock);
  query->properties.emplace_back(property, 0);
  return true;
}

std::vector<std::uint8_t> encodeQuery(Query *query) {
  std::vector<std::uint8_t> payload;
  std::lock_guard guard(query->lock);
  appendU32(payload, query->flags);
  appendPacked(payload, query->search.size());
  payload.insert(payload.end(), query->search.begin(), query->search.end());
  appendU64(payload, query->offset);
  appendU64(payload, query->count);
  appendPacked(payload, query->sorts.size());
  for (const auto &[property, direction] : query->sorts) {
    appendU32(payload, property);
    appendU32(payload, direction);
  }
  appendPacked(payload, query->properties.size());
  for (const auto &[property, flags] : query->properties) {
    appendU32(payload, property);
    appendU32(payload, flags);
  }
  return payload;
}

ResultPtr search(Connection *connection, Query *query) {
  if (!connection || !query) {
    fail(kErrorInvalidArgument);
    return nullptr;
  }
  std::lock_guard guard(connection->lock);
  connection->deadline = Clock::now() + connection->limits.searchReply;
  if (const std::uint32_t code = connection->sendRequest(kCommandSearch, encodeQuery(query))) {
    fail(code);
    return nullptr;
  }

  ReplyStream stream(*connection);
  ResultPtr result(new Result());
  result->flags = stream.u32();
  const bool wide = (result->flags & kReplyWideCounts) != 0;
  const auto count = [&] { return wide ? stream.u64() : std::uint64_t(stream.u32()); };
  result->counts[0] = count();
  result->counts[1] = count();
  if (result->flags & kReplyExtraValue)
    result->extra = stream.u64();
  result->counts[2] = count();
  result->counts[3] = count();

  const std::uint64_t sorts = stream.length();
  for (std::uint64_t i = 0; i < sorts && !stream.failed(); ++i) {
    const std::uint32_t property = stream.u32();
    result->sorts.emplace_back(property, stream.u32());
  }
  const std::uint64_t columns = stream.length();
  for (std::uint64_t i = 0; i < columns && !stream.failed(); ++i) {
    Result::Column column;
    column.property = stream.u32();
    column.flags = stream.u32();
    column.type = stream.u8();
    if (column.flags & 0x3)
      column.type = 8;
    if (isTextType(column.type))
      column.textSlot = result->textColumns++;
    result->columns.push_back(column);
  }
  result->columnsById = result->columns;
  std::ranges::stable_sort(result->columnsById, [](const Result::Column &a, const Result::Column &b) {
    return a.property != b.property ? a.property < b.property : a.flags < b.flags;
  });

  try {
    for (std::uint64_t row = 0; row < result->counts[3] && !stream.failed(); ++row) {
      result->rowFlags.push_back(stream.u8());
      const std::size_t firstText = result->texts.size();
      result->texts.resize(firstText + result->textColumns);
      for (const Result::Column &column : result->columns) {
        if (isTextType(column.type)) {
          const std::uint64_t size = stream.length();
          Result::Text &text = result->texts[firstText + column.textSlot];
          text.offset = result->arena.size();
          text.length = std::size_t(size);
          result->arena.resize(result->arena.size() + text.length);
          stream.read(result->arena.data() + text.offset, text.length);
        } else if (column.type == 16) {
          stream.skip(stream.u8());
        } else if (column.type == 19) {
          stream.skip(stream.u16());
        } else if (column.type == 21) {
          skipVariant(stream);
        } else {
          stream.skip(fixedSize(column.type, wide));
        }
      }
    }
  } catch (const std::bad_alloc &) {
    stream.fail(kErrorOutOfMemory);
  }
  if (stream.failed()) {
    fail(stream.error());
    return nullptr;
  }
  SetLastError(0);
  return result;
}

void destroyResult(ResultPtr result) { result.reset(); }

std::uint64_t rowCount(const Result *result) {
  if (!result)
    return fail(kErrorInvalidArgument);
  SetLastError(0);
  return result->rowFlags.size();
}

std::uint64_t sortCount(const Result *result) {
  if (!result)
    return fail(kErrorInvalidArgument);
  SetLastError(0);
  return result->sorts.size();
}

std::uint32_t sortProperty(const Result *result, std::uint64_t index) {
  if (!result || index >= result->sorts.size()) {
    SetLastError(kErrorInvalidArgument);
    return kInvalidProperty;
  }
  SetLastError(0);
  return result->sorts[std::size_t(index)].first;
}

std::uint32_t isFolder(const Result *result, std::uint64_t row) {
  if (!result || row >= result->rowFlags.size())
    return fail(kErrorInvalidArgument);
  SetLastError(0);
  return result->rowFlags[std::size_t(row)] & 1;
}

std::size_t propertyText(const Result *result, std::uint64_t row, std::uint32_t property, char *buffer,
                         std::size_t bufferSize) {
  const auto failWith = [&](std::uint32_t code) -> std::size_t {
    if (buffer && bufferSize > 0)
      buffer[0] = 0;
    return fail(code);
  };
  if (!result || row >= result->rowFlags.size())
    return failWith(kErrorInvalidArgument);
  const auto found = std::ranges::lower_bound(result->columnsById, std::pair<std::uint32_t, std::uint32_t>(property, 0),
                                              std::less{}, [](const Result::Column &column) {
                                                return std::pair(column.property, column.flags);
                                              });
  if (found == result->columnsById.end() || found->property != property || found->flags != 0)
    return failWith(kErrorNotFound);
  if (!isTextType(found->type))
    return failWith(kErrorNotText);
  const Result::Text &text = result->texts[std::size_t(row) * result->textColumns + found->textSlot];
  SetLastError(0);
  if (bufferSize == 0)
    return text.length + 1;
  if (!buffer)
    return failWith(kErrorInvalidArgument);
  std::size_t kept = std::min(bufferSize - 1, text.length);
  const auto *bytes = reinterpret_cast<const std::uint8_t *>(result->arena.data() + text.offset);
  if (kept > 0 && (bytes[kept - 1] & 0x80)) {
    std::size_t lead = kept - 1;
    while (lead > 0 && (bytes[lead] & 0xC0) == 0x80)
      --lead;
    const std::uint8_t first = bytes[lead];
    const std::size_t need = (first & 0xF8) == 0xF0 ? 4 : (first & 0xF0) == 0xE0 ? 3 : (first & 0xE0) == 0xC0 ? 2 : 1;
    if (lead + need > kept)
      kept = lead;
  }
  std::memcpy(buffer, bytes, kept);
  buffer[kept] = 0;
  return kept;
}

} // namespace everything
