// Frames of the IPC channel: the length header, and cutting a stream that arrives in arbitrary
// fragments back into the messages it carries.
#include "clients/ipc/framing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string frame(std::string_view message) {
  const auto header = ipc::encodeFrameLength(std::uint32_t(message.size()));
  return std::string(header.data(), header.size()) + std::string(message);
}

std::string header(std::uint32_t length) {
  const auto bytes = ipc::encodeFrameLength(length);
  return std::string(bytes.data(), bytes.size());
}

// Every message the reader has complete, in order; fails the test on an error.
std::vector<std::string> drain(ipc::FrameReader &reader) {
  std::vector<std::string> messages;
  for (;;) {
    auto next = reader.next();
    EXPECT_TRUE(next.has_value()) << next.error();
    if (!next || !*next)
      return messages;
    messages.push_back(std::move(**next));
  }
}

TEST(FrameHeader, IsTheLengthLeastSignificantByteFirst) {
  EXPECT_EQ(header(300), std::string("\x2c\x01\x00\x00", 4));
  EXPECT_EQ(header(0), std::string(4, '\0'));
  EXPECT_EQ(header(0x12345678), std::string("\x78\x56\x34\x12", 4));
  for (const std::uint32_t length : {0u, 1u, 255u, 256u, 65536u, ipc::kMaxFrameSize, 0xffffffffu})
    EXPECT_EQ(ipc::decodeFrameLength(header(length).data()), length);
}

TEST(FrameReader, ReassemblesFramesSplitAndMergedAtEveryByte) {
  const std::vector<std::string> messages = {R"({"id":1})", "", std::string(300, 'x'), "", R"({"method":"é"})"};
  std::string stream;
  for (const auto &message : messages)
    stream += frame(message);

  // All at once: frames merged into one write.
  {
    ipc::FrameReader reader;
    reader.append(stream);
    EXPECT_EQ(drain(reader), messages);
    EXPECT_EQ(reader.pendingBytes(), 0u);
  }
  // Cut in two at every byte, inside headers and bodies alike.
  for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
    ipc::FrameReader reader;
    reader.append(std::string_view(stream).substr(0, cut));
    std::vector<std::string> got = drain(reader);
    reader.append(std::string_view(stream).substr(cut));
    for (auto &message : drain(reader))
      got.push_back(std::move(message));
    EXPECT_EQ(got, messages) << "cut at " << cut;
    EXPECT_EQ(reader.pendingBytes(), 0u);
  }
  // One byte at a time: a message appears exactly when its last byte has arrived.
  {
    ipc::FrameReader reader;
    std::vector<std::string> got;
    for (const char byte : stream) {
      reader.append(std::string_view(&byte, 1));
      for (auto &message : drain(reader))
        got.push_back(std::move(message));
    }
    EXPECT_EQ(got, messages);
  }
}

TEST(FrameReader, AnEmptyFrameIsAnEmptyMessageAndAnIncompleteOneIsNothing) {
  ipc::FrameReader reader;
  reader.append(header(0));
  auto empty = reader.next();
  ASSERT_TRUE(empty && *empty);
  EXPECT_EQ(**empty, "");

  reader.append(header(5) + "abc");
  auto partial = reader.next();
  ASSERT_TRUE(partial);
  EXPECT_FALSE(*partial);
  EXPECT_EQ(reader.pendingBytes(), 7u);
}

TEST(FrameReader, RefusesFramesAboveTheLimitForGood) {
  for (const std::uint32_t length : {ipc::kMaxFrameSize + 1, 0xffffffffu}) {
    ipc::FrameReader reader;
    reader.append(frame("{}") + header(length) + "more");
    auto first = reader.next();
    ASSERT_TRUE(first && *first);
    EXPECT_EQ(**first, "{}");

    auto refused = reader.next();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), ipc::frameTooLargeError(length));
    EXPECT_EQ(reader.pendingBytes(), 0u);
    // The stream cannot be followed past an unread frame: later bytes change nothing.
    reader.append(frame("{}"));
    EXPECT_FALSE(reader.next());
    EXPECT_EQ(reader.pendingBytes(), 0u);
  }
}

TEST(FrameReader, TakesAFrameOfExactlyTheLimit) {
  ipc::FrameReader reader;
  reader.append(header(ipc::kMaxFrameSize));
  reader.append(std::string(ipc::kMaxFrameSize, 'a'));
  auto message = reader.next();
  ASSERT_TRUE(message && *message);
  EXPECT_EQ((*message)->size(), ipc::kMaxFrameSize);
}

} // namespace
