/*
 * Cuts length-prefixed frames out of the buffered bytes, moving a read offset forward instead of
 * shifting the buffer for each frame.
 */
#include "server/dictation/audio_host_frames.h"

namespace Audio::HostFrames {

std::optional<QByteArray> Reader::next() {
  if (m_broken || m_buffer.size() - m_read < 4)
    return std::nullopt;
  std::uint32_t length = 0;
  for (int i = 0; i < 4; ++i)
    length |= std::uint32_t(quint8(m_buffer[m_read + i])) << (8 * i);
  // Zero is refused too, as a body holds at least its kind byte. m_broken is never cleared, so
  // later calls return nothing.
  if (length > kMaxFrameBytes || length == 0) {
    m_broken = true;
    m_buffer.clear();
    m_read = 0;
    return std::nullopt;
  }
  if (m_buffer.size() - m_read - 4 < qsizetype(length))
    return std::nullopt;
  QByteArray body = m_buffer.mid(m_read + 4, qsizetype(length));
  m_read += 4 + qsizetype(length);
  // What was taken is dropped now and then, not at each frame.
  if (m_read == m_buffer.size()) {
    m_buffer.clear();
    m_read = 0;
  } else if (m_read > qsizetype(kMaxFrameBytes)) {
    m_buffer.remove(0, m_read);
    m_read = 0;
  }
  return body;
}

} // namespace Audio::HostFrames
