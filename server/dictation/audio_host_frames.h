// The frames between the server and its audio host (audio_host.h), over the host's standard
// input and output. A frame is a 32-bit length in little-endian order, then that many bytes of
// body: the frame's kind, then its fields, written by QDataStream. A frame longer than
// kMaxFrameBytes, or a body that does not decode, ends the connection: each side treats the
// other as gone.
#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>

#include <cstdint>
#include <optional>

namespace Audio::HostFrames {

enum class Kind : quint8 {
  // To the host; the id names a capture or a cue, chosen by the server.
  OpenCapture = 1, // id, rate
  CloseCapture,    // id
  MakeCue,         // id, source (QUrl), volume (float)
  PlayCue,         // id
  StopCue,         // id
  CloseCue,        // id

  // To the server.
  Ready = 32, // the module is loaded
  Unusable,   // reason: the module did not load
  Opened,     // id, sample rate, channel count, description
  Refused,    // id, failure
  Samples,    // id, bytes
  Failed,     // id, failure
  Log,        // message type (int), category (bytes), text
  Lost,       // Qt Multimedia gave up its connection to the sound server for this process
};

// Far more than the samples of one read: 16 MiB, the limit of every channel of the server.
constexpr std::uint32_t kMaxFrameBytes = 16u * 1024 * 1024;

constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_6_8;

template <typename... Fields> QByteArray frame(Kind kind, const Fields &...fields) {
  QByteArray body;
  {
    QDataStream stream(&body, QIODevice::WriteOnly);
    stream.setVersion(kStreamVersion);
    stream << quint8(kind);
    ((stream << fields), ...);
  }
  const auto length = std::uint32_t(body.size());
  QByteArray whole(4, Qt::Uninitialized);
  for (int i = 0; i < 4; ++i)
    whole[i] = char((length >> (8 * i)) & 0xff);
  return whole + body;
}

// The frames of a byte stream as it arrives in pieces.
class Reader {
public:
  void append(const QByteArray &bytes) { m_buffer.append(bytes); }
  // The next whole frame's body; nothing while it is incomplete. broken() once a length is past
  // the limit: nothing more is read.
  std::optional<QByteArray> next();
  bool broken() const { return m_broken; }

private:
  QByteArray m_buffer;
  qsizetype m_read = 0; // bytes of m_buffer already taken
  bool m_broken = false;
};

// A body read field by field; ok() turns false at the first field that is not there.
class Body {
public:
  explicit Body(const QByteArray &body) : m_stream(body) {
    m_stream.setVersion(kStreamVersion);
    quint8 kind = 0;
    m_stream >> kind;
    m_kind = Kind(kind);
  }
  Kind kind() const { return m_kind; }
  template <typename T> T take() {
    T value{};
    m_stream >> value;
    return value;
  }
  bool ok() const { return m_stream.status() == QDataStream::Ok; }

private:
  QDataStream m_stream;
  Kind m_kind{};
};

} // namespace Audio::HostFrames
