// The hand-over from a bridge's input thread to its main thread, with back-pressure: the input
// thread counts what it posts, the main thread counts what it has passed on, and the input thread
// stops reading while more than the cap waits. Whoever writes the input (a browser, an MCP
// client) then blocks in its own write instead of growing this process without end.
//
// "Passed on" means written out for good: the main thread gives bytes back only while its own
// output (the socket to the server) holds less than the cap, so a server that reads slowly slows
// the input down too.
//
// admit() is called from the input thread only, the rest from the main thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace bridges {

// What the main thread may have in hand from the input, and in its socket, before input waits.
inline constexpr std::size_t kInputBacklogCap = 8u * 1024u * 1024u;

class InputBacklog {
public:
  explicit InputBacklog(std::size_t cap = kInputBacklogCap) : m_cap(cap) {}

  // Counts `bytes` in, first waiting while the backlog is over the cap. A message larger than the
  // cap still passes once the backlog is empty.
  void admit(std::size_t bytes);
  // The main thread has handled `bytes`; they count until release(), which gives them back once
  // `unsentOutput` (what the main thread's own output still holds) is within the cap.
  void handled(std::size_t bytes, std::size_t unsentOutput);
  // The output has drained to `unsentOutput`: gives back what handled() kept, if it may.
  void outputDrained(std::size_t unsentOutput);

  std::size_t held() const;
  std::size_t cap() const { return m_cap; }

private:
  void release(std::size_t bytes);

  const std::size_t m_cap;
  mutable std::mutex m_mutex;
  std::condition_variable m_room;
  std::size_t m_held = 0;
  std::size_t m_kept = 0; // handled, waiting for the output to drain; main thread only
};

} // namespace bridges
