#include "clients/bridges/local_socket_transport.h"

#include <QIODevice>

namespace bridges {

bool LocalSocketTransport::send(std::string_view message) {
  const auto header = ipc::frameHeaderFor(message.size());
  if (!header)
    return false;
  const auto headerSize = qint64(header->size());
  const auto messageSize = qint64(message.size());
  return m_device.write(header->data(), headerSize) == headerSize &&
         m_device.write(message.data(), messageSize) == messageSize;
}

ipc::Result<void> feedFrames(ipc::FrameReader &frames, std::string_view bytes,
                             const std::function<void(std::string_view frame)> &onFrame) {
  frames.append(bytes);
  for (;;) {
    auto next = frames.next();
    if (!next)
      return std::unexpected(std::move(next.error()));
    if (!*next)
      return {};
    if (!(*next)->empty())
      onFrame(**next);
  }
}

} // namespace bridges
