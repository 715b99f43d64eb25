// The client of Everything's pipe against a stand-in Everything on the pipe's local socket: names,
// packed numbers, chunked replies, the server's statuses, truncated rows, text properties, and the
// time limits that keep a stalled or busy Everything from holding the caller.
#include "server/platform/windows/everything_pipe.h"

#include "win32/win32.h"

#include "tests/support/fake_everything_server.h"
#include "tests/support/temp_profile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace testing_everything;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kShort{150};

everything::Limits shortLimits() { return {kShort, kShort, kShort}; }

everything::QueryPtr pathQuery(std::u16string_view text) {
  auto query = everything::createQuery();
  everything::setSearch(query.get(), text);
  everything::addPropertyRequest(query.get(), 240);
  return query;
}

std::string textOf(const everything::Result *result, std::uint64_t row, std::size_t size = 32768) {
  std::vector<char> buffer(size);
  const std::size_t length = everything::propertyText(result, row, 240, buffer.data(), buffer.size());
  return std::string(buffer.data(), length);
}

// Each test's pipes live in a temporary folder of its own, apart from other test programs'.
class EverythingPipeClientLibrary : public ::testing::Test {
protected:
  testsupport::TempProfile profile;
};

TEST(EverythingPipeName, EscapesTheInstanceName) {
  EXPECT_EQ(everything::pipeName(u""), u"\\\\.\\PIPE\\Everything IPC");
  EXPECT_EQ(everything::pipeName(u"1.5a"), u"\\\\.\\PIPE\\Everything IPC (1.5a)");
  EXPECT_EQ(everything::pipeName(u"a:b\\c%d"), u"\\\\.\\PIPE\\Everything IPC (a%3Ab%5Cc%25d)");
}

TEST(EverythingPackedNumbers, UseTheShortestForm) {
  const auto packed = [](std::uint64_t value) {
    std::vector<std::uint8_t> out;
    everything::appendPacked(out, value);
    return out;
  };
  EXPECT_EQ(packed(254), (std::vector<std::uint8_t>{254}));
  EXPECT_EQ(packed(255), (std::vector<std::uint8_t>{255, 0, 0}));
  EXPECT_EQ(packed(65789), (std::vector<std::uint8_t>{255, 0xFE, 0xFF}));
  EXPECT_EQ(packed(65790), (std::vector<std::uint8_t>{255, 0xFF, 0xFF, 0, 0, 0, 0}));
}

TEST(EverythingQuery, EncodesTheFieldsInOrder) {
  auto query = everything::createQuery();
  everything::setSearch(query.get(), u"a\U0001F600\xD800");
  everything::setRegex(query.get(), true);
  everything::setRequestFlag2000(query.get(), true);
  everything::setViewportOffset(query.get(), 0);
  everything::setViewportCount(query.get(), 20);
  everything::addSort(query.get(), 5, false);
  everything::addPropertyRequest(query.get(), 240);
  EXPECT_FALSE(everything::addPropertyRequest(query.get(), 0xFFFFFFFF));
  EXPECT_EQ(GetLastError(), everything::kErrorInvalidArgument);

  std::vector<std::uint8_t> expected;
  appendU32(expected, 0x4000 | 0x2000 | 0x8);
  // "a", the four bytes of the emoji and the lone surrogate as three bytes.
  const std::vector<std::uint8_t> text{'a', 0xF0, 0x9F, 0x98, 0x80, 0xED, 0xA0, 0x80};
  appendPackedNumber(expected, text.size());
  expected.insert(expected.end(), text.begin(), text.end());
  appendU64(expected, 0);
  appendU64(expected, 20);
  appendPackedNumber(expected, 1);
  appendU32(expected, 5);
  appendU32(expected, 1);
  appendPackedNumber(expected, 1);
  appendU32(expected, 240);
  appendU32(expected, 0);
  EXPECT_EQ(everything::encodeQuery(query.get()), expected);
}

TEST_F(EverythingPipeClientLibrary, ConnectsToTheInstanceAndAsksAvailability) {
  FakeEverythingServer server("Everything IPC (1.5a)");
  ASSERT_TRUE(server.listening());
  server.setAnswer(0, FakeEverythingServer::availability(1));
  EXPECT_EQ(everything::connect(u""), nullptr) << "no default instance runs";
  EXPECT_EQ(GetLastError(), everything::kErrorCannotOpen);

  auto connection = everything::connect(u"1.5a");
  ASSERT_NE(connection, nullptr);
  EXPECT_EQ(everything::isAvailable(connection.get()), 1u);
  EXPECT_EQ(GetLastError(), 0u);

  server.setAnswer(0, FakeEverythingServer::availability(0));
  SetLastError(123);
  EXPECT_EQ(everything::isAvailable(connection.get()), 0u);
  EXPECT_EQ(GetLastError(), 0u) << "not available is no error";
  ASSERT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(server.requests()[0].command, 0u);
  EXPECT_TRUE(server.requests()[0].payload.empty());
}

TEST_F(EverythingPipeClientLibrary, AvailabilityRepliesOfTheWrongLengthFail) {
  FakeEverythingServer server("Everything IPC (len)");
  auto connection = everything::connect(u"len");
  ASSERT_NE(connection, nullptr);
  server.setAnswer(0, Answer{{Chunk{200, {1, 0}}}});
  EXPECT_EQ(everything::isAvailable(connection.get()), 0u);
  EXPECT_EQ(GetLastError(), everything::kErrorUnexpected);
  server.setAnswer(0, Answer{{Chunk{200, {1, 0, 0, 0, 0}}}});
  EXPECT_EQ(everything::isAvailable(connection.get()), 0u);
  EXPECT_EQ(GetLastError(), everything::kErrorReplyTooLong);
  // The discarded bytes left the stream in step: the next exchange works.
  server.setAnswer(0, FakeEverythingServer::availability(7));
  EXPECT_EQ(everything::isAvailable(connection.get()), 7u);
}

TEST_F(EverythingPipeClientLibrary, ChunkedRepliesDecodeLikeOneChunk) {
  FakeEverythingServer server("Everything IPC (chunks)");
  auto connection = everything::connect(u"chunks");
  ASSERT_NE(connection, nullptr);
  const std::vector<ReplyRow> rows = {{"C:\\one.txt", false}, {"C:\\Folder", true}, {std::string(300, 'x'), false}};
  const auto bytes = searchReply(rows);
  ASSERT_GT(bytes.size(), 200u) << "the last chunk is not empty";

  std::vector<std::vector<std::string>> seen;
  for (const auto &chunks : {std::vector<Chunk>{Chunk{200, bytes}}, chunked(bytes, {100, 100, 200})}) {
    server.setAnswer(7, Answer{chunks});
    auto query = pathQuery(u"x");
    auto result = everything::search(connection.get(), query.get());
    ASSERT_NE(result, nullptr) << std::hex << GetLastError();
    ASSERT_EQ(everything::rowCount(result.get()), 3u);
    EXPECT_EQ(everything::isFolder(result.get(), 1), 1u);
    EXPECT_EQ(everything::isFolder(result.get(), 0), 0u);
    EXPECT_EQ(everything::sortCount(result.get()), 1u);
    EXPECT_EQ(everything::sortProperty(result.get(), 0), 5u);
    seen.push_back({textOf(result.get(), 0), textOf(result.get(), 1), textOf(result.get(), 2)});
  }
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(seen[0][2], std::string(300, 'x'));
  EXPECT_EQ(server.requests().back().command, 7u);
}

TEST_F(EverythingPipeClientLibrary, ServerStatusesFailWithTheirCodes) {
  FakeEverythingServer server("Everything IPC (status)");
  auto connection = everything::connect(u"status");
  ASSERT_NE(connection, nullptr);
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> cases = {
      {400, everything::kErrorBadRequest}, {401, everything::kErrorUnauthorized}, {404, everything::kErrorNotFound},
      {500, everything::kErrorServer},     {501, everything::kErrorNotImplemented}, {302, everything::kErrorUnexpected},
  };
  for (const auto &[status, code] : cases) {
    server.setAnswer(7, Answer{{Chunk{status, {1, 2, 3}}}});
    auto query = pathQuery(u"x");
    EXPECT_EQ(everything::search(connection.get(), query.get()), nullptr) << status;
    EXPECT_EQ(GetLastError(), code) << status;
  }
}

TEST_F(EverythingPipeClientLibrary, RowsEndingEarlyFailTheWholeSearch) {
  FakeEverythingServer server("Everything IPC (short)");
  auto connection = everything::connect(u"short");
  ASSERT_NE(connection, nullptr);
  auto bytes = searchReply({{"C:\\a.txt", false}, {"C:\\b.txt", false}});
  bytes.resize(bytes.size() - 3);
  server.setAnswer(7, Answer{{Chunk{200, bytes}}});
  auto query = pathQuery(u"x");
  EXPECT_EQ(everything::search(connection.get(), query.get()), nullptr);
  EXPECT_EQ(GetLastError(), everything::kErrorUnexpected);
}

TEST_F(EverythingPipeClientLibrary, OversizedLengthsAreRefusedNotAllocated) {
  FakeEverythingServer server("Everything IPC (huge)");
  auto connection = everything::connect(u"huge");
  ASSERT_NE(connection, nullptr);
  // A text length of 1 GiB inside a small chunk.
  std::vector<std::uint8_t> bytes = searchReply({});
  bytes[16] = 1; // one row
  appendU8(bytes, 0);
  appendPackedNumber(bytes, 1ull << 30);
  server.setAnswer(7, Answer{{Chunk{200, bytes}}});
  auto query = pathQuery(u"x");
  EXPECT_EQ(everything::search(connection.get(), query.get()), nullptr);
  EXPECT_EQ(GetLastError(), everything::kErrorOutOfMemory);

  // A chunk header that claims more than the bound, with none of the bytes behind it.
  std::vector<std::uint8_t> header;
  appendU32(header, 200);
  appendU32(header, 0x7FFFFFFF);
  Answer forged;
  forged.raw = header;
  server.setAnswer(7, forged);
  auto second = pathQuery(u"x");
  EXPECT_EQ(everything::search(connection.get(), second.get()), nullptr);
  EXPECT_EQ(GetLastError(), everything::kErrorOutOfMemory);
}

TEST_F(EverythingPipeClientLibrary, TextIsCutAtACharacterBoundary) {
  FakeEverythingServer server("Everything IPC (cut)");
  auto connection = everything::connect(u"cut");
  ASSERT_NE(connection, nullptr);
  // 98 ASCII bytes, then three-byte characters: a 100-byte buffer holds 98 + none of the third.
  std::string path(98, 'a');
  while (path.size() < 300)
    path += "\xE2\x82\xAC";
  server.setAnswer(7, Answer{{Chunk{200, searchReply({{path, false}})}}});
  auto query = pathQuery(u"x");
  auto result = everything::search(connection.get(), query.get());
  ASSERT_NE(result, nullptr);
  std::vector<char> buffer(100, '\x7F');
  EXPECT_EQ(everything::propertyText(result.get(), 0, 240, buffer.data(), 0), path.size() + 1);
  const std::size_t kept = everything::propertyText(result.get(), 0, 240, buffer.data(), buffer.size());
  EXPECT_EQ(kept, 98u);
  EXPECT_EQ(buffer[kept], '\0');
  std::vector<char> roomy(102);
  EXPECT_EQ(everything::propertyText(result.get(), 0, 240, roomy.data(), roomy.size()), 101u);
  EXPECT_EQ(std::string(roomy.data(), 101), path.substr(0, 101));

  EXPECT_EQ(everything::propertyText(result.get(), 0, 239, buffer.data(), buffer.size()), 0u);
  EXPECT_EQ(GetLastError(), everything::kErrorNotFound);
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(everything::propertyText(result.get(), 5, 240, buffer.data(), buffer.size()), 0u);
  EXPECT_EQ(GetLastError(), everything::kErrorInvalidArgument);
}

TEST_F(EverythingPipeClientLibrary, ASilentServerIsCancelledWithinTheLimit) {
  FakeEverythingServer server("Everything IPC (silent)");
  auto connection = everything::connect(u"silent", shortLimits());
  ASSERT_NE(connection, nullptr);
  server.setAnswer(0, Answer{{}, true});
  server.setAnswer(7, Answer{{}, true});
  const auto start = Clock::now();
  EXPECT_EQ(everything::isAvailable(connection.get()), 0u);
  EXPECT_EQ(GetLastError(), everything::kErrorCancelled);
  auto query = pathQuery(u"x");
  EXPECT_EQ(everything::search(connection.get(), query.get()), nullptr);
  EXPECT_EQ(GetLastError(), everything::kErrorCancelled);
  // Two waits of the short limit, not an endless one.
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(4));
}

TEST_F(EverythingPipeClientLibrary, ABusyPipeIsRetriedOnlyForAWhile) {
  FakeEverythingServer server("Everything IPC (busy)", /*busy=*/true);
  ASSERT_TRUE(server.listening());
  const auto start = Clock::now();
  EXPECT_EQ(everything::connect(u"busy", shortLimits()), nullptr);
  EXPECT_EQ(GetLastError(), everything::kErrorCannotOpen);
  const auto waited = Clock::now() - start;
  EXPECT_GE(waited, kShort) << "a busy pipe is tried again";
  EXPECT_LT(waited, std::chrono::seconds(4));
}

TEST(EverythingPipeLimits, TheDefaultLimitsAreTheNamedOnes) {
  const everything::Limits limits;
  EXPECT_EQ(limits.busyRetry, std::chrono::milliseconds(500));
  EXPECT_EQ(limits.availabilityReply, std::chrono::milliseconds(1000));
  EXPECT_EQ(limits.searchReply, std::chrono::milliseconds(5000));
  EXPECT_EQ(everything::kMaxChunkBytes, 64u * 1024 * 1024);
}

} // namespace
