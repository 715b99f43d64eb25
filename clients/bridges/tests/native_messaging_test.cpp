// The native-messaging framing: frames cut from input however it arrives, the limits that end the
// input, and frames written whole and flushed.
#include "clients/bridges/native_messaging.h"

#include "common/ipc_framing.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string nativeFrameOf(std::string_view body) { return ipc::encodeFrame(body); }

std::string lengthHeader(std::uint32_t length) {
  const auto header = ipc::encodeFrameLength(length);
  return std::string(header.data(), header.size());
}

// Gives the input away in pieces of at most `piece` bytes per read, as a pipe may.
struct PieceSource {
  std::string input;
  std::size_t piece;
  std::size_t at = 0;
  std::size_t reads = 0;

  std::size_t operator()(char *buffer, std::size_t count) {
    const std::size_t n = std::min({count, piece, input.size() - at});
    std::copy_n(input.data() + at, n, buffer);
    at += n;
    ++reads;
    return n;
  }
};

std::vector<std::string> readMessages(std::string input, std::size_t piece = 1 << 20) {
  PieceSource source{.input = std::move(input), .piece = piece};
  std::vector<std::string> messages;
  bridges::readNativeMessages(std::ref(source), [&](std::string body) { messages.push_back(std::move(body)); });
  return messages;
}

TEST(NativeMessaging, AHeaderAndBodyInPiecesAreOneMessage) {
  for (const std::size_t piece : {1, 3, 5}) {
    SCOPED_TRACE(piece);
    EXPECT_EQ(readMessages(nativeFrameOf(R"({"method":"browser/init"})"), piece),
              (std::vector<std::string>{R"({"method":"browser/init"})"}));
  }
}

TEST(NativeMessaging, FramesWrittenAtOnceAreDeliveredInOrder) {
  EXPECT_EQ(readMessages(nativeFrameOf("{\"a\":1}") + nativeFrameOf("[\r\n]") + nativeFrameOf("\"third\"")),
            (std::vector<std::string>{"{\"a\":1}", "[\r\n]", "\"third\""}));
}

// Every way the input ends: what was complete before is delivered, nothing after.
TEST(NativeMessaging, TheInputEndsAtAnEndOrABadLength) {
  const std::string first = nativeFrameOf("{}");
  const std::string behind = nativeFrameOf("{\"never\":true}");
  struct Case {
    const char *name;
    std::string input;
    std::vector<std::string> delivered;
  };
  const Case cases[] = {
      {"end between frames", first, {"{}"}},
      {"end inside a length", first + lengthHeader(9).substr(0, 2), {"{}"}},
      {"end inside a body", first + lengthHeader(9) + "{\"a\"", {"{}"}},
      {"length 0", first + lengthHeader(0) + behind, {"{}"}},
      {"length above 64 MiB", first + lengthHeader(67108865) + behind, {"{}"}},
      {"length above 2 GiB", first + lengthHeader(0x80000000u) + behind, {"{}"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(readMessages(c.input), c.delivered);
  }
}

TEST(NativeMessaging, AMessageOfExactly64MiBIsDelivered) {
  std::string body(bridges::kMaxNativeMessageSize, ' ');
  body.front() = '{';
  body.back() = '}';
  const auto messages = readMessages(nativeFrameOf(body) + nativeFrameOf("{}"));
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].size(), 67108864u);
  EXPECT_EQ(messages[1], "{}");
}

TEST(NativeMessaging, AnExactReadOfNothingNeedsNoInput) {
  PieceSource source{.input = "", .piece = 1};
  char byte = 0;
  EXPECT_TRUE(bridges::readExactly(std::ref(source), &byte, 0));
  EXPECT_EQ(source.reads, 0u);
  EXPECT_FALSE(bridges::readExactly(std::ref(source), &byte, 1));
}

// Written into a stream whose buffer could hold far more: the bytes are in the pipe when the call
// returns, so the browser sees the message without waiting for more output.
TEST(NativeMessaging, AFrameIsWrittenWholeAndFlushed) {
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  std::FILE *out = fdopen(pipeEnds[1], "wb");
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(std::setvbuf(out, nullptr, _IOFBF, 1 << 16), 0);
  bridges::writeNativeMessage(out, "0123456789");
  fcntl(pipeEnds[0], F_SETFL, O_NONBLOCK);
  char buffer[64];
  const ssize_t got = read(pipeEnds[0], buffer, sizeof(buffer));
  ASSERT_EQ(got, 14);
  EXPECT_EQ(std::string(buffer, 14), std::string("\x0A\x00\x00\x00", 4) + "0123456789");
  std::fclose(out);
  close(pipeEnds[0]);
}

} // namespace
