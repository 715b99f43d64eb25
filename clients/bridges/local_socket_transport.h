// The byte layer between a bridge program's QLocalSocket to the server and its JSON-RPC peer:
// each outgoing message becomes one IPC frame, and the incoming bytes are cut back into frames by
// common's FrameReader, which refuses a frame above the IPC limit. Shared by the browser link and
// the MCP bridge; main thread only.
#pragma once

#include "common/ipc_framing.h"
#include "common/ipc_rpc_transport.h"
#include "common/result.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QIODevice;
class QLocalSocket;

namespace bridges {

// Writes into the socket's buffer; the event loop sends it. Owns nothing: the device outlives it.
class LocalSocketTransport final : public ipc::AbstractTransport {
public:
  explicit LocalSocketTransport(QIODevice &device) : m_device(device) {}
  // The length (4 bytes, little-endian) and the message. False for a message above the frame
  // limit, which is not written, or when the device takes less.
  bool send(std::string_view message) override;

private:
  QIODevice &m_device;
};

// Appends what arrived to `frames` and hands each complete frame to `onFrame`, in order; a frame
// of length 0 carries nothing and is skipped. The view lives only during the call. Error: the
// size error of a refused frame, after which the stream cannot be followed: the caller ends the
// connection.
ipc::Result<void> feedFrames(ipc::FrameReader &frames, std::string_view bytes,
                             const std::function<void(std::string_view frame)> &onFrame);

// Why the endpoint `name` at `address` may not be used although it exists; nothing when it may be
// tried. A socket in a folder that is not the user's own and closed to others may be anyone's,
// posing as our server.
std::optional<std::string> endpointRefusal(const std::string &name, const std::string &address);

// Why the socket could not connect to `address`, for the failure line. Where nobody listens, the
// socket says only "Invalid name": this says where the endpoint was looked for, and why there when
// that is not the user's runtime folder (a client that passes on no XDG_RUNTIME_DIR, say).
std::string connectFailureReason(const QLocalSocket &socket, const std::string &address);

// Sends what the socket still holds, for at most `limit`: a program that ends at once after its
// loop would otherwise lose the last frames it wrote.
void flushPendingWrites(QLocalSocket &socket, std::chrono::milliseconds limit);

} // namespace bridges
