// The frames between the server and its audio host, as the pipes hand them over: in pieces of any
// size, several at once, and from a peer that sends a length past the limit.
#include "server/dictation/audio_host_frames.h"

#include <QUrl>

#include <gtest/gtest.h>

#include <vector>

namespace {

using Audio::HostFrames::Body;
using Audio::HostFrames::Kind;
using Audio::HostFrames::Reader;
using Audio::HostFrames::frame;

// Feeds `stream` in pieces of `piece` bytes; every whole frame's body, in order.
std::vector<QByteArray> readInPieces(const QByteArray &stream, qsizetype piece) {
  Reader reader;
  std::vector<QByteArray> bodies;
  for (qsizetype at = 0; at < stream.size(); at += piece) {
    reader.append(stream.mid(at, piece));
    while (std::optional<QByteArray> body = reader.next())
      bodies.push_back(*body);
  }
  EXPECT_FALSE(reader.broken());
  return bodies;
}

TEST(AudioHostFrames, ArriveWholeAndInOrderWhateverThePiecesTheyCameIn) {
  const QByteArray samples(48000 * 4, '\x7f');
  const QByteArray stream = frame(Kind::Opened, quint32(7), qint32(48000), qint32(1), QStringLiteral("Mikrofon ä")) +
                            frame(Kind::Samples, quint32(7), samples) +
                            frame(Kind::MakeCue, quint32(8), QUrl(QStringLiteral("qrc:/sound/a.wav")), 0.3F) +
                            frame(Kind::Lost);
  for (const qsizetype piece : {qsizetype(1), qsizetype(3), qsizetype(4096), stream.size()}) {
    SCOPED_TRACE(piece);
    const std::vector<QByteArray> bodies = readInPieces(stream, piece);
    ASSERT_EQ(bodies.size(), 4u);

    Body opened(bodies[0]);
    EXPECT_EQ(opened.kind(), Kind::Opened);
    EXPECT_EQ(opened.take<quint32>(), 7u);
    EXPECT_EQ(opened.take<qint32>(), 48000);
    EXPECT_EQ(opened.take<qint32>(), 1);
    EXPECT_EQ(opened.take<QString>(), QStringLiteral("Mikrofon ä"));
    EXPECT_TRUE(opened.ok());

    Body read(bodies[1]);
    EXPECT_EQ(read.take<quint32>(), 7u);
    EXPECT_EQ(read.take<QByteArray>(), samples);

    Body cue(bodies[2]);
    EXPECT_EQ(cue.kind(), Kind::MakeCue);
    EXPECT_EQ(cue.take<quint32>(), 8u);
    EXPECT_EQ(cue.take<QUrl>(), QUrl(QStringLiteral("qrc:/sound/a.wav")));
    EXPECT_FLOAT_EQ(cue.take<float>(), 0.3F);
    EXPECT_TRUE(cue.ok());

    EXPECT_EQ(Body(bodies[3]).kind(), Kind::Lost);
  }
}

// A body cut short reads as not ok: the side that reads it ends the connection.
TEST(AudioHostFrames, ABodyWithoutItsFieldsIsNotOk) {
  Reader reader;
  reader.append(frame(Kind::Opened, quint32(7)));
  const std::optional<QByteArray> bytes = reader.next();
  ASSERT_TRUE(bytes);
  Body body(*bytes);
  EXPECT_EQ(body.take<quint32>(), 7u);
  body.take<qint32>();
  EXPECT_FALSE(body.ok());
}

// A length past the limit, or an empty frame, breaks the stream for good, whatever comes after.
TEST(AudioHostFrames, ALengthPastTheLimitOrOfNothingBreaksTheStream) {
  for (const quint32 length : {Audio::HostFrames::kMaxFrameBytes + 1, quint32(0xffffffff), quint32(0)}) {
    SCOPED_TRACE(length);
    Reader reader;
    QByteArray header(4, '\0');
    for (int i = 0; i < 4; ++i)
      header[i] = char((length >> (8 * i)) & 0xff);
    reader.append(header);
    EXPECT_FALSE(reader.next());
    EXPECT_TRUE(reader.broken());
    reader.append(frame(Kind::Lost));
    EXPECT_FALSE(reader.next());
  }
  // The largest frame allowed still reads.
  Reader reader;
  const QByteArray largest = frame(Kind::Samples, quint32(1),
                                   QByteArray(qsizetype(Audio::HostFrames::kMaxFrameBytes) - 1 - 4 - 4, 'x'));
  ASSERT_EQ(largest.size() - 4, qsizetype(Audio::HostFrames::kMaxFrameBytes));
  reader.append(largest);
  EXPECT_TRUE(reader.next());
  EXPECT_FALSE(reader.broken());
}

} // namespace
