// Length-prefixed frames in either byte order: the header, cutting a stream that arrives in
// arbitrary fragments back into its messages, and the size limit.
#include "common/ipc_framing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using ipc::ByteOrder;
using namespace std::string_literals;

std::string header(std::uint32_t length, ByteOrder order) {
  const auto bytes = ipc::encodeFrameLength(length, order);
  return std::string(bytes.data(), bytes.size());
}

std::string orderName(ByteOrder order) { return order == ByteOrder::LittleEndian ? "little-endian" : "big-endian"; }

// Every message the reader has complete, in order; fails the test on an error.
std::vector<std::string> drain(ipc::FrameReader &reader) {
  std::vector<std::string> messages;
  for (;;) {
    auto next = reader.next();
    EXPECT_TRUE(next.has_value()) << next.error();
    if (!next || !*next)
      return messages;
    messages.emplace_back(**next);
  }
}

const std::vector<std::string> kMessages = {R"({"id":1,"method":"Ipc/ping"})", "", "x", std::string(300, 'a'),
                                            R"({"method":"é"})", ""};

std::string stream(ByteOrder order) {
  std::string bytes;
  for (const std::string &message : kMessages)
    bytes += ipc::encodeFrame(message, order);
  return bytes;
}

TEST(FrameHeader, HoldsTheLengthInTheChannelsByteOrder) {
  const struct {
    std::uint32_t length;
    ByteOrder order;
    std::string bytes;
  } cases[] = {
      {0, ByteOrder::LittleEndian, "\x00\x00\x00\x00"s},
      {300, ByteOrder::LittleEndian, "\x2C\x01\x00\x00"s},
      {0x01020304, ByteOrder::LittleEndian, "\x04\x03\x02\x01"s},
      {0, ByteOrder::BigEndian, "\x00\x00\x00\x00"s},
      {300, ByteOrder::BigEndian, "\x00\x00\x01\x2C"s},
      {0x01020304, ByteOrder::BigEndian, "\x01\x02\x03\x04"s},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(header(c.length, c.order), c.bytes) << c.length << " " << orderName(c.order);
    EXPECT_EQ(ipc::decodeFrameLength(c.bytes.data(), c.order), c.length) << c.length << " " << orderName(c.order);
  }
  for (const ByteOrder order : {ByteOrder::LittleEndian, ByteOrder::BigEndian})
    for (const std::uint32_t length : {1u, 255u, 256u, 65536u, ipc::kMaxFrameSize, 0xFFFFFFFFu})
      EXPECT_EQ(ipc::decodeFrameLength(header(length, order).data(), order), length) << orderName(order);

  EXPECT_EQ(ipc::encodeFrame("ab"), "\x02\x00\x00\x00"
                                    "ab"s);
  EXPECT_EQ(ipc::encodeFrame("ab", ByteOrder::BigEndian), "\x00\x00\x00\x02"
                                                          "ab"s);
}

TEST(FrameHeader, WritersAreRefusedAboveTheLimit) {
  const auto atLimit = ipc::frameHeaderFor(ipc::kMaxFrameSize, ByteOrder::BigEndian);
  ASSERT_TRUE(atLimit);
  EXPECT_EQ(std::string(atLimit->data(), atLimit->size()), "\x01\x00\x00\x00"s);
  const auto above = ipc::frameHeaderFor(std::size_t(ipc::kMaxFrameSize) + 1);
  ASSERT_FALSE(above);
  EXPECT_EQ(above.error(), "Message of 16777217 bytes exceeds the limit of 16777216 bytes");
}

// Every way of splitting the stream in two or three fragments yields the same messages: headers split
// anywhere, frames merged with the next one's start, empty messages between them.
TEST(FrameReader, SplitsAtEveryBoundaryGiveTheSameMessages) {
  for (const ByteOrder order : {ByteOrder::LittleEndian, ByteOrder::BigEndian}) {
    const std::string bytes = stream(order);
    for (std::size_t i = 0; i <= bytes.size(); ++i) {
      for (std::size_t j = i; j <= bytes.size(); j += 7) {
        ipc::FrameReader reader(order);
        std::vector<std::string> got;
        for (const std::string_view fragment : {std::string_view(bytes).substr(0, i),
                                             std::string_view(bytes).substr(i, j - i),
                                             std::string_view(bytes).substr(j)}) {
          reader.append(fragment);
          for (std::string &message : drain(reader))
            got.push_back(std::move(message));
        }
        ASSERT_EQ(got, kMessages) << orderName(order) << ", split at " << i << " and " << j;
        EXPECT_EQ(reader.pendingBytes(), 0u);
      }
    }
  }
}

TEST(FrameReader, AMessageComesExactlyWithItsLastByte) {
  const std::string bytes = ipc::encodeFrame("abc") + ipc::encodeFrame("");
  ipc::FrameReader reader;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    reader.append(bytes.substr(i, 1));
    auto next = reader.next();
    ASSERT_TRUE(next);
    const bool lastOfFrame = i == 6 || i == 10;
    ASSERT_EQ(next->has_value(), lastOfFrame) << "byte " << i;
    if (lastOfFrame) {
      EXPECT_EQ(**next, i == 6 ? "abc" : "");
    }
  }
}

TEST(FrameReader, AnIncompleteFrameWaitsForTheRest) {
  ipc::FrameReader reader;
  reader.append(ipc::encodeFrame("hello").substr(0, 7));
  auto next = reader.next();
  ASSERT_TRUE(next);
  EXPECT_FALSE(*next);
  EXPECT_EQ(reader.pendingBytes(), 7u);
  reader.append("lo");
  EXPECT_EQ(drain(reader), std::vector<std::string>{"hello"});
}

TEST(FrameReader, TakesMessagesUpToTheLimit) {
  ipc::FrameReader reader;
  reader.append(header(ipc::kMaxFrameSize, ByteOrder::LittleEndian));
  reader.append(std::string(ipc::kMaxFrameSize, 'z') + ipc::encodeFrame("next"));
  auto large = reader.next();
  ASSERT_TRUE(large && *large);
  EXPECT_EQ((*large)->size(), ipc::kMaxFrameSize);
  EXPECT_EQ(drain(reader), std::vector<std::string>{"next"});
}

// A header reserves nothing: what the reader holds follows what has arrived, at most doubling as
// it grows and never past the frame's end, and an idle reader holds nothing. A peer that only
// announces maximal frames costs a few bytes per connection. Each growth at least about doubles,
// the last one included: a step of a few bytes past a power of two would copy the whole frame.
TEST(FrameReader, MemoryFollowsTheBytesThatArrivedNotTheHeader) {
  constexpr std::size_t kChunk = 64 * 1024;
  ipc::FrameReader reader;
  reader.append(header(ipc::kMaxFrameSize, ByteOrder::LittleEndian) + "{\"id\":");
  ASSERT_TRUE(reader.next());
  EXPECT_LE(reader.reservedBytes(), 64u);

  std::size_t sent = 10;
  while (sent < ipc::kFrameHeaderSize + ipc::kMaxFrameSize) {
    const std::size_t size = std::min(kChunk, ipc::kFrameHeaderSize + ipc::kMaxFrameSize - sent);
    const std::size_t before = reader.reservedBytes();
    const std::size_t announced = reader.reservedBytesAfter(size);
    reader.append(std::string(size, 'z'));
    sent += size;
    EXPECT_EQ(reader.reservedBytes(), announced) << "after " << sent << " bytes";
    if (reader.reservedBytes() != before) {
      ASSERT_GE(reader.reservedBytes(), 2 * before - 1) << "after " << sent << " bytes";
    }
    EXPECT_GE(reader.reservedBytes(), reader.pendingBytes());
    ASSERT_LE(reader.reservedBytes(), std::min(2 * reader.pendingBytes(), ipc::kFrameHeaderSize + ipc::kMaxFrameSize))
        << "after " << sent << " bytes";
    if (sent < ipc::kFrameHeaderSize + ipc::kMaxFrameSize) {
      auto next = reader.next();
      ASSERT_TRUE(next && !*next);
    }
  }
  auto large = reader.next();
  ASSERT_TRUE(large && *large);
  EXPECT_EQ((*large)->size(), ipc::kMaxFrameSize);
  EXPECT_FALSE(*reader.next());
  EXPECT_EQ(reader.reservedBytes(), 0u);
}

// Refused from the header alone, before any of the body is kept, and for good: the stream cannot
// be followed past a frame that is not read.
TEST(FrameReader, RefusesAFrameAboveTheLimitForGood) {
  for (const ByteOrder order : {ByteOrder::LittleEndian, ByteOrder::BigEndian}) {
    for (const std::uint32_t length : {ipc::kMaxFrameSize + 1, 0xFFFFFFFFu}) {
      SCOPED_TRACE(orderName(order) + " " + std::to_string(length));
      ipc::FrameReader reader(order);
      reader.append(ipc::encodeFrame("fine", order) + header(length, order) + "more");
      auto first = reader.next();
      ASSERT_TRUE(first && *first);
      EXPECT_EQ(**first, "fine");

      auto refused = reader.next();
      ASSERT_FALSE(refused);
      EXPECT_EQ(refused.error(), ipc::frameTooLargeError(length));
      EXPECT_TRUE(reader.refused());
      EXPECT_EQ(reader.pendingBytes(), 0u);

      reader.append(ipc::encodeFrame("later", order));
      EXPECT_FALSE(reader.next());
      EXPECT_EQ(reader.pendingBytes(), 0u);
    }
  }
}

// A channel with a limit of its own: the speech service takes recordings far above the default,
// its client takes replies only up to a small one.
TEST(FrameReader, AChannelsOwnLimitHoldsForReadingAndWriting) {
  constexpr std::uint32_t kLarge = 320u * 1024u * 1024u;
  ipc::FrameReader large(ByteOrder::LittleEndian, kLarge);
  large.append(header(ipc::kMaxFrameSize + 1, ByteOrder::LittleEndian) + "x");
  EXPECT_TRUE(large.next()) << "above the default, within its own limit: waits for the rest";
  EXPECT_FALSE(large.refused());
  ipc::FrameReader refusing(ByteOrder::LittleEndian, kLarge);
  refusing.append(header(kLarge + 1, ByteOrder::LittleEndian));
  const auto refused = refusing.next();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Message of 335544321 bytes exceeds the limit of 335544320 bytes");

  ipc::FrameReader small(ByteOrder::LittleEndian, 8);
  small.append(ipc::encodeFrame("12345678") + ipc::encodeFrame("123456789"));
  const auto fits = small.next();
  ASSERT_TRUE(fits && *fits);
  EXPECT_EQ(**fits, "12345678");
  EXPECT_FALSE(small.next());

  EXPECT_TRUE(ipc::frameHeaderFor(kLarge, ByteOrder::LittleEndian, kLarge));
  const auto above = ipc::frameHeaderFor(std::size_t(kLarge) + 1, ByteOrder::LittleEndian, kLarge);
  ASSERT_FALSE(above);
  EXPECT_EQ(above.error(), "Message of 335544321 bytes exceeds the limit of 335544320 bytes");
}

} // namespace
