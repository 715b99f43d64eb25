// A scripted stand-in for orvanta-server's IPC endpoint, for tests of the client programs.
//
// It listens on the per-user endpoint of the current environment (so a TempProfile must be alive
// first), takes one connection at a time, records every message a client sends and answers each
// request with what the script returns for it. It runs on a thread of its own, so the client may
// block in the test's thread or run as a child process.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <mutex>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QThread;

namespace testsupport {

class FakeIpcServer {
public:
  // One received message: its raw JSON, its method (empty for a reply) and its id, if any.
  struct Message {
    std::string raw;
    std::string method;
    std::optional<std::int32_t> id;
    std::string params; // the raw "params" text
  };
  // The messages to send back for one received message, whole JSON-RPC messages in order. An
  // empty list sends nothing; the closing flag ends the connection after they are written.
  struct Answer {
    std::vector<std::string> messages;
    bool close = false;
  };
  using Script = std::function<Answer(const Message &)>;

  explicit FakeIpcServer(Script script);
  ~FakeIpcServer();
  FakeIpcServer(const FakeIpcServer &) = delete;
  FakeIpcServer &operator=(const FakeIpcServer &) = delete;

  bool listening() const { return m_listening; }
  std::vector<Message> received() const;
  int connections() const { return m_connections; }

  // Envelopes as the server writes them.
  static std::string result(std::int32_t id, std::string_view resultJson);
  static std::string error(std::int32_t id, std::string_view text);
  static std::string notification(std::string_view method, std::string_view paramsJson);

private:
  void serve(std::promise<bool> *ready);

  Script m_script;
  std::atomic<bool> m_stop = false;
  std::atomic<bool> m_listening = false;
  std::atomic<int> m_connections = 0;
  mutable std::mutex m_mutex;
  std::vector<Message> m_received;
  std::unique_ptr<QThread> m_thread; // a Qt thread, so that the local sockets may live on it
};

// A script that answers every request of `method` with `resultJson` and any other with an error.
FakeIpcServer::Script replyTo(std::string method, std::string resultJson);

} // namespace testsupport
