/*
 * Serves a Unix domain socket from one thread that polls a wake pipe, the listening socket and the
 * connected clients together. Each request is read whole, recorded, matched to a scripted answer
 * and replied to on the same connection. The script, the recorded requests and the connection
 * count are shared with the test's thread under one mutex, while the client sockets stay local to
 * the serving thread. The free functions at the end build reply bytes, which a test puts in an
 * answer before the request that needs it arrives.
 */
#include "tests/support/fake_everything_server.h"

#include "win32/named_pipe.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

namespace testing_everything {

namespace {

// Loops because a stream socket may hand over less than asked: an 8-byte header can arrive as 3
// bytes and then 5. False means the peer closed or the read failed, while a size of 0 succeeds
// without reading.
bool readAll(int fd, void *buffer, std::size_t size) {
  auto *bytes = static_cast<std::uint8_t *>(buffer);
  while (size > 0) {
    const ssize_t got = ::recv(fd, bytes, size, 0);
    if (got <= 0)
      return false;
    bytes += got;
    size -= std::size_t(got);
  }
  return true;
}

// MSG_NOSIGNAL turns a write to a client that has gone into an error instead of a SIGPIPE that
// would end the test process. The rest of the reply is then dropped.
void writeAll(int fd, const std::vector<std::uint8_t> &bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t put = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (put <= 0)
      return;
    sent += std::size_t(put);
  }
}

} // namespace

FakeEverythingServer::FakeEverythingServer(std::string pipeName, bool busy)
    : m_path(win32sim::pipeSocketPath(pipeName)), m_busy(busy) {
  const std::filesystem::path folder = std::filesystem::path(m_path).parent_path();
  if (!win32sim::ensurePrivateFolder(folder.string()))
    return;
  std::error_code ignored;
  // A socket file left at this path would make bind fail with EADDRINUSE.
  std::filesystem::remove(m_path, ignored);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The comparison keeps one byte for the terminating NUL, which the copy below includes.
  if (m_path.size() >= sizeof(address.sun_path))
    return;
  std::memcpy(address.sun_path, m_path.c_str(), m_path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return;
  // A busy pipe: a backlog of none, filled by a connection of our own that is never taken.
  if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
      ::listen(fd, busy ? 0 : 16) != 0) {
    ::close(fd);
    return;
  }
  // Set only once bind and listen have succeeded, since listening() reports just this descriptor.
  m_listen = fd;
  if (busy) {
    m_filler = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    (void)::connect(m_filler, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    // A busy server has no wake pipe and no thread, so the destructor has only descriptors and the
    // socket file to clean up.
    return;
  }
  if (::pipe(m_wake) != 0)
    return;
  m_thread = std::thread([this] { run(); });
}

// The order matters: wake the thread, join it, and only then close the descriptors it polls.
FakeEverythingServer::~FakeEverythingServer() {
  if (m_wake[1] >= 0)
    (void)::write(m_wake[1], "x", 1);
  if (m_thread.joinable())
    m_thread.join();
  for (int fd : {m_listen, m_filler, m_wake[0], m_wake[1]})
    if (fd >= 0)
      ::close(fd);
  std::error_code ignored;
  std::filesystem::remove(m_path, ignored);
}

void FakeEverythingServer::setAnswer(std::uint32_t command, Answer answer) {
  std::lock_guard lock(m_mutex);
  // Slot 0 is for command 0 and slot 1 for any other number, though run() uses slot 1 for command
  // 7 alone.
  m_answers[command == 0 ? 0 : 1] = std::move(answer);
}

std::vector<Request> FakeEverythingServer::requests() const {
  std::lock_guard lock(m_mutex);
  return m_requests;
}

std::size_t FakeEverythingServer::connectionCount() const {
  std::lock_guard lock(m_mutex);
  return m_connections;
}

// For a value of 1 the client receives the 32-bit numbers 200, 4 and 1, the first two being the
// chunk's header.
Answer FakeEverythingServer::availability(std::uint32_t value) {
  std::vector<std::uint8_t> bytes;
  appendU32(bytes, value);
  return Answer{{Chunk{200, bytes}}, false};
}

void FakeEverythingServer::run() {
  std::vector<int> clients;
  for (;;) {
    // Rebuilt each round, with the wake pipe and the listener fixed at 0 and 1 and clients from 2.
    // A client accepted in this round is therefore first read in the next one, and erasing from
    // `clients` below does not disturb the loop.
    std::vector<pollfd> polled{{m_wake[0], POLLIN, 0}, {m_listen, POLLIN, 0}};
    for (int client : clients)
      polled.push_back({client, POLLIN, 0});
    if (::poll(polled.data(), polled.size(), -1) < 0)
      continue;
    if (polled[0].revents)
      break;
    if (polled[1].revents & POLLIN) {
      const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
      if (client >= 0) {
        clients.push_back(client);
        std::lock_guard lock(m_mutex);
        ++m_connections;
      }
    }
    for (std::size_t i = 2; i < polled.size(); ++i) {
      if (!polled[i].revents)
        continue;
      const int client = polled[i].fd;
      std::uint32_t header[2] = {};
      Request request;
      // A client that hangs up also makes its descriptor readable, so the failed read here is how
      // a disconnect is noticed.
      bool ok = readAll(client, header, sizeof header);
      if (ok) {
        request.command = header[0];
        request.payload.resize(header[1]);
        ok = readAll(client, request.payload.data(), request.payload.size());
      }
      if (!ok) {
        ::close(client);
        std::erase(clients, client);
        continue;
      }
      Answer answer;
      {
        // Recording comes before the reply, so a client that has its answer will find its request
        // in requests(). The answer is copied so that the lock is not held while sending.
        std::lock_guard lock(m_mutex);
        m_requests.push_back(request);
        answer = request.command == 0 ? m_answers[0] : request.command == 7 ? m_answers[1] : Answer{{}, true};
      }
      // The connection stays open, so the client keeps waiting rather than seeing an end of
      // stream.
      if (answer.stall || (answer.chunks.empty() && answer.raw.empty()))
        continue;
      std::vector<std::uint8_t> reply = answer.raw;
      // Each chunk gets an 8-byte header of status and length; `raw` bytes get none.
      for (const Chunk &chunk : answer.chunks) {
        appendU32(reply, chunk.status);
        appendU32(reply, std::uint32_t(chunk.bytes.size()));
        reply.insert(reply.end(), chunk.bytes.begin(), chunk.bytes.end());
      }
      writeAll(client, reply);
    }
  }
  for (int client : clients)
    ::close(client);
}

void appendU8(std::vector<std::uint8_t> &out, std::uint8_t value) { out.push_back(value); }

void appendU16(std::vector<std::uint8_t> &out, std::uint16_t value) {
  out.push_back(std::uint8_t(value));
  out.push_back(std::uint8_t(value >> 8));
}

void appendU32(std::vector<std::uint8_t> &out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    out.push_back(std::uint8_t(value >> (8 * i)));
}

void appendU64(std::vector<std::uint8_t> &out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i)
    out.push_back(std::uint8_t(value >> (8 * i)));
}

// Values below 255 take one byte. Larger ones write 255 and then the remainder in 16 bits, so 300
// becomes 255, 45, 0. If the remainder does not fit below 0xFFFF, that marker is followed by 32
// bits, and after 0xFFFFFFFF by 64. Each width subtracts what the markers before it stand for:
// 65790 is 255 + 65535, and 4295033085 adds 4294967295 to that.
void appendPackedNumber(std::vector<std::uint8_t> &out, std::uint64_t value) {
  if (value < 255) {
    out.push_back(std::uint8_t(value));
    return;
  }
  out.push_back(255);
  if (value - 255 < 0xFFFF) {
    appendU16(out, std::uint16_t(value - 255));
    return;
  }
  appendU16(out, 0xFFFF);
  if (value - 65790 < 0xFFFFFFFFull) {
    appendU32(out, std::uint32_t(value - 65790));
    return;
  }
  appendU32(out, 0xFFFFFFFFu);
  appendU64(out, value - 4295033085ull);
}

std::vector<std::uint8_t> searchReply(const std::vector<ReplyRow> &rows,
                                      const std::vector<std::pair<std::uint32_t, std::uint32_t>> &sorts) {
  std::vector<std::uint8_t> out;
  appendU32(out, 0);                         // reply flags: 4-byte counts
  appendU32(out, std::uint32_t(rows.size())); // two counts
  appendU32(out, 0);
  appendU32(out, std::uint32_t(rows.size())); // a third
  appendU32(out, std::uint32_t(rows.size())); // the rows in this reply
  appendPackedNumber(out, sorts.size());
  for (const auto &[property, direction] : sorts) {
    appendU32(out, property);
    appendU32(out, direction);
  }
  appendPackedNumber(out, 1);
  appendU32(out, 240);
  appendU32(out, 0);
  appendU8(out, 8);
  for (const ReplyRow &row : rows) {
    appendU8(out, row.folder ? 1 : 0);
    // The length counts bytes, not characters, and no terminator follows the path.
    appendPackedNumber(out, row.path.size());
    out.insert(out.end(), row.path.begin(), row.path.end());
  }
  return out;
}

// Ten bytes with sizes {4, 3} give 4 bytes under status 100 and the remaining 6 under 200, the
// last size being ignored. Sizes beyond the data are clipped, which can leave empty chunks, and an
// empty size list gives no chunks.
std::vector<Chunk> chunked(const std::vector<std::uint8_t> &bytes, const std::vector<std::size_t> &sizes) {
  std::vector<Chunk> chunks;
  std::size_t at = 0;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const bool last = i + 1 == sizes.size();
    const std::size_t take = last ? bytes.size() - at : std::min(sizes[i], bytes.size() - at);
    chunks.push_back(Chunk{last ? 200u : 100u, std::vector<std::uint8_t>(bytes.begin() + std::ptrdiff_t(at),
                                                                         bytes.begin() + std::ptrdiff_t(at + take))});
    at += take;
  }
  return chunks;
}

} // namespace testing_everything
