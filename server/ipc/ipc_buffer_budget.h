// What the IPC connections may make the server hold in memory: the bytes each has received and
// not yet dispatched (at most one partial frame, as whole frames are dispatched as they come)
// plus the replies written for it that its socket has not yet handed to the system. A client
// that sends a huge frame slowly, or that writes requests without reading the replies, grows
// both; the caps keep one client, and all of them together, from growing the server without end.
//
// A connection over its own cap is closed. While all together hold more than the total cap, the
// connection that fell behind first inside a frame (IpcConnection::behindSince) is closed, else
// the newest connection that holds anything: the clients that came first keep working, and one
// that sends a large frame slowly on purpose cannot make the others give way.
#pragma once

#include "common/ipc_framing.h"

#include <cstddef>
#include <cstdint>
#include <map>

class IpcConnection;

// Two maximal frames: one being received and the replies of one.
inline constexpr std::size_t kIpcConnectionBufferCap = 2 * (ipc::kMaxFrameSize + ipc::kFrameHeaderSize);
// Room for three maximal frames in flight at once; the fourth client sending one is turned away.
inline constexpr std::size_t kIpcTotalBufferCap = 64u * 1024u * 1024u;
// Unsent output past which a connection stops taking requests and holds its answers back until
// its client reads (down to half of it): below the per-connection cap by more than one maximal
// reply, so that a client reading slowly is never closed for what it asked for.
inline constexpr std::size_t kIpcOutputHighWater = 1024 * 1024;

struct IpcBufferLimits {
  std::size_t perConnection = kIpcConnectionBufferCap;
  std::size_t total = kIpcTotalBufferCap;
  std::size_t outputHighWater = kIpcOutputHighWater;
};

// Always used from the GUI thread.
class IpcBufferBudget {
public:
  explicit IpcBufferBudget(IpcBufferLimits limits = {}) : m_limits(limits) {}

  void setLimits(IpcBufferLimits limits) { m_limits = limits; }
  const IpcBufferLimits &limits() const { return m_limits; }

  // Takes note of what `connection` holds now and closes the connections over a cap.
  void update(IpcConnection &connection);
  // The connection holds nothing any more (it is closed or going away).
  void forget(const IpcConnection &connection);

  std::size_t total() const { return m_total; }

private:
  struct Held {
    IpcConnection *connection;
    std::size_t bytes;
  };

  IpcBufferLimits m_limits;
  // The connections that have reported, by serial number, which is their order of acceptance.
  std::map<std::uint64_t, Held> m_held;
  std::size_t m_total = 0;
};
