// The browser link's requests to the browser extension: the server asks (focus a tab, list
// bookmarks, ...), the port numbers the request, writes it to the extension and, when an answer
// with that number comes back, decodes it for whoever waits.
//
// Ids count from 0 and are never reused within 2^32 requests; the count is unsigned and wraps,
// and the id on the wire is its 32 bits read as a signed integer. There is no time-out here: a
// request the extension never answers waits until the process ends, while the server bounds its
// own wait and answers its caller itself.
//
// Always called from the main thread, which alone reads answers and writes requests.
#pragma once

#include "clients/bridges/extension_records.h"

#include "common/ipc_records.h"
#include "common/result.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace bridges {

class ExtensionPort {
public:
  // Writes one message to the extension (one native-messaging frame).
  using Writer = std::function<void(std::string_view body)>;

  explicit ExtensionPort(Writer write, std::uint32_t firstId = 0) : m_write(std::move(write)), m_nextId(firstId) {}
  ExtensionPort(const ExtensionPort &) = delete;
  ExtensionPort &operator=(const ExtensionPort &) = delete;

  // Writes {"id":N,"method":<method>,"data":<params>} and calls `completion` once with the
  // outcome: the decoded "result" (nothing for Response void, where "result" is not looked at),
  // the answer's "error" text, or a codec error; at once when the request cannot be written.
  template <class Response, class Params, class Completion>
  void request(std::string_view method, const Params &params, Completion &&completion);

  // True when `message` is an answer (an id and no method), which it then uses up: it completes
  // the request of that id, or nothing when none waits. False for anything else.
  bool handleReply(const ExtensionMessage &message);

  std::size_t pendingCount() const { return m_pending.size(); }

private:
  // Gets the answer's raw "result" text, valid during the call, or its error.
  using ReplyCompletion = std::function<void(ipc::Result<std::string_view>)>;

  void send(std::string_view method, std::string data, ReplyCompletion completion);

  Writer m_write;
  std::unordered_map<std::int32_t, ReplyCompletion> m_pending;
  std::uint32_t m_nextId;
};

template <class Response, class Params, class Completion>
void ExtensionPort::request(std::string_view method, const Params &params, Completion &&completion) {
  std::string data;
  if (const auto error = ipc::write(params, data)) {
    completion(ipc::Result<Response>(std::unexpected(ipc::errorText(error))));
    return;
  }
  ReplyCompletion reply = [completion = std::forward<Completion>(completion)](ipc::Result<std::string_view> raw) mutable {
    if (!raw)
      completion(ipc::Result<Response>(std::unexpected(std::move(raw.error()))));
    else if constexpr (std::is_void_v<Response>)
      completion(ipc::Result<void>());
    else
      completion(ipc::fromJson<Response>(*raw)); // no "result" is empty text: "no_read_input"
  };
  send(method, std::move(data), std::move(reply));
}

} // namespace bridges
