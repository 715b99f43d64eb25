// Cutting received bytes into frames, whatever pieces they arrive in, and the size limit.
#include "server/ipc/ipc_frame.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Status = IpcFrameReader::Status;

// Feeds `pieces` in order and returns every body cut, in order.
std::vector<QByteArray> cut(IpcFrameReader &reader, const std::vector<QByteArray> &pieces) {
  std::vector<QByteArray> bodies;
  for (const QByteArray &piece : pieces) {
    reader.append(piece);
    QByteArray body;
    while (reader.next(body) == Status::Frame)
      bodies.push_back(body);
  }
  return bodies;
}

const std::vector<QByteArray> kBodies = {QByteArray(R"({"id":1,"method":"Ipc/ping"})"), QByteArray(),
                                         QByteArray("x"), QByteArray(300, 'a'), QByteArray()};

QByteArray stream() {
  QByteArray bytes;
  for (const QByteArray &body : kBodies)
    bytes += ipcFrame(body);
  return bytes;
}

TEST(IpcFrame, HeaderIsTheLittleEndianBodyLength) {
  EXPECT_EQ(ipcFrameHeader(0), QByteArray("\x00\x00\x00\x00", 4));
  EXPECT_EQ(ipcFrameHeader(300), QByteArray("\x2C\x01\x00\x00", 4));
  EXPECT_EQ(ipcFrameHeader(0x01020304), QByteArray("\x04\x03\x02\x01", 4));
  EXPECT_EQ(ipcFrame("ab"), QByteArray("\x02\x00\x00\x00" "ab", 6));
}

TEST(IpcFrame, AllFramesOfOneReadAreCutInOrder) {
  IpcFrameReader reader;
  EXPECT_EQ(cut(reader, {stream()}), kBodies);
  EXPECT_EQ(reader.pending(), 0);
}

// Every way of splitting the stream in two or three pieces yields the same bodies: headers split
// anywhere, frames merged with the next one's start, empty bodies between them.
TEST(IpcFrame, SplitsAtEveryBoundaryGiveTheSameFrames) {
  const QByteArray bytes = stream();
  for (qsizetype i = 0; i <= bytes.size(); ++i) {
    for (qsizetype j = i; j <= bytes.size(); ++j) {
      IpcFrameReader reader;
      ASSERT_EQ(cut(reader, {bytes.first(i), bytes.sliced(i, j - i), bytes.sliced(j)}), kBodies)
          << "split at " << i << " and " << j;
    }
  }
}

TEST(IpcFrame, ByteByByteGivesEachFrameWhenItsLastByteArrives) {
  const QByteArray bytes = ipcFrame("abc") + ipcFrame("");
  IpcFrameReader reader;
  QByteArray body;
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    reader.append(bytes.sliced(i, 1));
    const Status status = reader.next(body);
    const bool lastOfFrame = i == 6 || i == 10;
    EXPECT_EQ(status, lastOfFrame ? Status::Frame : Status::NeedMore) << "byte " << i;
  }
  EXPECT_TRUE(body.isEmpty());
}

TEST(IpcFrame, AnIncompleteFrameWaits) {
  IpcFrameReader reader;
  reader.append(ipcFrame("hello").first(7));
  QByteArray body;
  EXPECT_EQ(reader.next(body), Status::NeedMore);
  EXPECT_EQ(reader.pending(), 7);
}

TEST(IpcFrame, BodiesUpToTheLimitAreAccepted) {
  const QByteArray large(kMaxIpcFrameBody, 'z');
  IpcFrameReader reader;
  reader.append(ipcFrame(large));
  reader.append(ipcFrame("next"));
  QByteArray body;
  ASSERT_EQ(reader.next(body), Status::Frame);
  EXPECT_EQ(body.size(), large.size());
  ASSERT_EQ(reader.next(body), Status::Frame);
  EXPECT_EQ(body, "next");
}

// Refused from the header alone, before any of the body is buffered, and for good.
TEST(IpcFrame, ALargerBodyIsRefusedByItsHeader) {
  for (const quint32 length : {kMaxIpcFrameBody + 1, 0xFFFFFFFFu}) {
    IpcFrameReader reader;
    reader.append(ipcFrame("fine"));
    reader.append(ipcFrameHeader(length));
    QByteArray body;
    ASSERT_EQ(reader.next(body), Status::Frame);
    EXPECT_EQ(reader.next(body), Status::TooLarge);
    EXPECT_EQ(reader.refusedLength(), length);
    EXPECT_EQ(reader.pending(), 0);
    reader.append(ipcFrame("later"));
    EXPECT_EQ(reader.next(body), Status::TooLarge);
    EXPECT_EQ(reader.pending(), 0);
  }
}

} // namespace
