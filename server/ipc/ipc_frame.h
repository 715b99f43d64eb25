// The frames of the local IPC protocol, the same in both directions: a 4-byte unsigned
// little-endian body length, then the body (one JSON message, no terminator). Frames follow each
// other without padding.
//
// IpcFrameReader cuts frames out of the bytes a connection receives, in whatever pieces they come.
// Bodies longer than kMaxIpcFrameBody are refused as soon as their header is complete, before any
// of the body is buffered: a peer cannot make us hold more than one frame's worth of bytes.
#pragma once

#include "common/ipc_envelopes.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>

// The largest body either side accepts or writes.
inline constexpr std::uint32_t kMaxIpcFrameBody = ipc_gen::kMaxFrameBody;
inline constexpr qsizetype kIpcFrameHeaderSize = 4;

// The 4-byte header for a body of `size` bytes (its low 32 bits).
QByteArray ipcFrameHeader(qsizetype size);
// Header and body in one array, for tests and small writers.
QByteArray ipcFrame(QByteArrayView body);

class IpcFrameReader {
public:
  enum class Status {
    Frame,    // a whole body was taken
    NeedMore, // the buffer holds no whole frame yet
    TooLarge, // the next header announces more than kMaxIpcFrameBody; nothing more will be cut
  };

  void append(QByteArrayView bytes);

  // Takes the next whole frame's body into `body`. After TooLarge the reader stays refused and
  // keeps nothing: the stream cannot be resynchronised.
  Status next(QByteArray &body);

  // The length the refused header announced (valid after TooLarge).
  std::uint32_t refusedLength() const { return m_refusedLength; }
  // Bytes received and not yet taken as whole frames.
  qsizetype pending() const { return m_buffer.size() - m_offset; }

private:
  QByteArray m_buffer;
  // Start of the unconsumed bytes. Taken frames are dropped from the front in one go on the next
  // append, so a burst of small frames costs one copy, not one per frame.
  qsizetype m_offset = 0;
  bool m_refused = false;
  std::uint32_t m_refusedLength = 0;
};
