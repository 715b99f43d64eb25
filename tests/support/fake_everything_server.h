// A stand-in for the Everything program on its named pipe: it listens where the pipe of an
// instance name lives (the stand-in's local socket), records every request and answers commands
// 0 (availability) and 7 (search) from a script: the chunks to send, or a stall (read the request,
// never answer). With `busy` it takes no connection at all, as a pipe whose instances are all in
// use. It runs on a thread of its own, so a client may block on it.
//
// Reply helpers build what Everything sends: chunk headers, packed numbers and search replies.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_everything {

struct Chunk {
  std::uint32_t status = 200;
  std::vector<std::uint8_t> bytes;
};

// How the server answers one command.
struct Answer {
  std::vector<Chunk> chunks;
  bool stall = false; // read the request, send nothing
  std::vector<std::uint8_t> raw; // when set, sent as it is instead of the chunks
};

struct Request {
  std::uint32_t command = 0;
  std::vector<std::uint8_t> payload;
};

class FakeEverythingServer {
public:
  // `pipeName` is the pipe's name after "\\.\pipe\" (for example "Everything IPC").
  explicit FakeEverythingServer(std::string pipeName, bool busy = false);
  ~FakeEverythingServer();
  FakeEverythingServer(const FakeEverythingServer &) = delete;
  FakeEverythingServer &operator=(const FakeEverythingServer &) = delete;

  bool listening() const { return m_listen >= 0; }

  // The answers of every later request of the command (0 or 7); unscripted commands stall.
  void setAnswer(std::uint32_t command, Answer answer);
  std::vector<Request> requests() const;
  std::size_t connectionCount() const;

  // An availability answer: status 200 and the 32-bit value.
  static Answer availability(std::uint32_t value);

private:
  void run();
  void serve(int client);

  std::string m_path;
  int m_listen = -1;
  int m_filler = -1;
  int m_wake[2] = {-1, -1};
  bool m_busy = false;
  mutable std::mutex m_mutex;
  std::vector<Answer> m_answers{2};
  std::vector<Request> m_requests;
  std::size_t m_connections = 0;
  std::vector<int> m_clients;
  std::thread m_thread;
};

// Little-endian and packed numbers, as the protocol writes them.
void appendU8(std::vector<std::uint8_t> &out, std::uint8_t value);
void appendU16(std::vector<std::uint8_t> &out, std::uint16_t value);
void appendU32(std::vector<std::uint8_t> &out, std::uint32_t value);
void appendU64(std::vector<std::uint8_t> &out, std::uint64_t value);
void appendPackedNumber(std::vector<std::uint8_t> &out, std::uint64_t value);

// A search reply: 4-byte counts, the sort list, one text column of property 240, and one row per
// path (flags byte 1 for folders).
struct ReplyRow {
  std::string path;
  bool folder = false;
};
std::vector<std::uint8_t> searchReply(const std::vector<ReplyRow> &rows,
                                      const std::vector<std::pair<std::uint32_t, std::uint32_t>> &sorts = {{5, 1}});
// The bytes cut into chunks of the sizes (the last one takes the rest): 100 before 200.
std::vector<Chunk> chunked(const std::vector<std::uint8_t> &bytes, const std::vector<std::size_t> &sizes);

} // namespace testing_everything
