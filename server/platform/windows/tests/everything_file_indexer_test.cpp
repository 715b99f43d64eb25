// File search through Everything and the selector between it and Windows Search: how a query
// becomes Everything's request, the client's life over the pipe, and the window-message transport
// against a scripted Everything window.
#include "server/commands/builtin_preferences.h"
#include "server/platform/windows/everything_file_indexer.h"

#include "win32/message_window.h"
#include "win32/service.h"
#include "win32/simulated_desktop.h"

#include "tests/support/fake_everything_server.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_profile.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace testing_everything;
using win32sim::SimulatedDesktop;

constexpr char16_t kEverythingClass[] = u"EVERYTHING_TASKBAR_NOTIFICATION";

IndexerQueryParams searchParams(std::int32_t limit, std::optional<FileCategory> category = std::nullopt) {
  return IndexerQueryParams{limit, category};
}

std::vector<std::string> resultPaths(const std::vector<IndexerFileResult> &results) {
  std::vector<std::string> out;
  for (const IndexerFileResult &result : results)
    out.push_back(result.path.string());
  return out;
}

// The search text of a command-7 payload.
std::string searchTextOf(const Request &request) {
  const std::uint8_t length = request.payload.at(4);
  return std::string(request.payload.begin() + 5, request.payload.begin() + 5 + length);
}

class EverythingIndexing : public ::testing::Test {
protected:
  void SetUp() override { SimulatedDesktop::instance().reset(); }
  void TearDown() override { SimulatedDesktop::instance().reset(); }

  // The pipes live in the profile's temporary folder, apart from other test programs'.
  testsupport::TempProfile profile;
};

TEST(EverythingRequests, TranslateTheQueryAndCategory) {
  const std::u16string images = u"ext:jpg;jpeg;png;gif;webp;avif;bmp;tif;tiff;svg;heic;ico";
  struct Case {
    const char *name;
    std::string query;
    IndexerQueryParams params;
    EverythingSearchRequest request;
  };
  const std::vector<Case> cases = {
      {"plain", "  foo bar ", searchParams(20), {u"foo bar", false, 20}},
      {"a regex ignores the category filter", "@foo.*", searchParams(5, FileCategory::Image), {u"foo.*", true, 5}},
      {"the at sign alone is empty", "@", searchParams(5), {u"", false, 5}},
      {"the at sign alone with images", "@", searchParams(5, FileCategory::Image), {images, false, 5}},
      {"a blank before the at sign is plain", " @x", searchParams(5), {u"@x", false, 5}},
      {"images without text", "", searchParams(9, FileCategory::Image), {images, false, 9}},
      {"a folder with text", "src", searchParams(9, FileCategory::Directory), {u"folder: src", false, 9}},
      {"a category outside the table", "src", searchParams(9, FileCategory(9)), {u"src", false, 9}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(everythingRequest(c.query, c.params), c.request) << c.name;
  const auto other = everythingRequest("x", searchParams(1, FileCategory::Other)).search;
  EXPECT_TRUE(other.starts_with(u"file: !ext:jpg;jpeg;")) << QString::fromStdU16String(other).toStdString();
  EXPECT_TRUE(other.ends_with(u";exe;msi;app;dmg x"));
}

TEST_F(EverythingIndexing, SendsTheRequestAndKeepsEverythingsOrderFilteredByCategory) {
  FakeEverythingServer server("Everything IPC");
  server.setAnswer(0, FakeEverythingServer::availability(1));
  server.setAnswer(7, Answer{{Chunk{200, searchReply({{"C:\\b\\foo.jpg", false},
                                                      {"C:\\a\\foo.txt", false},
                                                      {"", false},
                                                      {"C:\\a\\foo.png", false}})}}});
  EverythingFileIndexer indexer;
  const auto results = indexer.search("@foo.*", searchParams(20, FileCategory::Image));
  EXPECT_EQ(resultPaths(results), (std::vector<std::string>{"C:\\b\\foo.jpg", "C:\\a\\foo.png"}));
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].score, 3) << "three entries had a path";
  EXPECT_EQ(results[1].score, 2);

  const Request sent = server.requests().back();
  ASSERT_EQ(sent.command, 7u);
  std::vector<std::uint8_t> expected;
  appendU32(expected, 0x4000 | 0x2000 | 0x8);
  appendPackedNumber(expected, 5);
  for (char c : std::string("foo.*"))
    expected.push_back(std::uint8_t(c));
  appendU64(expected, 0);
  appendU64(expected, 20);
  appendPackedNumber(expected, 1);
  appendU32(expected, 5);
  appendU32(expected, 1);
  appendPackedNumber(expected, 1);
  appendU32(expected, 240);
  appendU32(expected, 0);
  EXPECT_EQ(sent.payload, expected);
  EXPECT_EQ(indexer.debounceInterval(), std::chrono::milliseconds(0));
}

TEST_F(EverythingIndexing, EmptySearchesAndZeroLimitsSendNothing) {
  FakeEverythingServer server("Everything IPC");
  server.setAnswer(0, FakeEverythingServer::availability(1));
  EverythingFileIndexer indexer;
  EXPECT_TRUE(indexer.search("@", searchParams(5)).empty());
  EXPECT_TRUE(indexer.search("foo", searchParams(0)).empty());
  EXPECT_EQ(server.connectionCount(), 0u);

  server.setAnswer(7, Answer{{Chunk{200, searchReply({})}}});
  indexer.search("@", searchParams(5, FileCategory::Image));
  ASSERT_FALSE(server.requests().empty());
  EXPECT_EQ(searchTextOf(server.requests().back()).substr(0, 8), "ext:jpg;");
}

TEST_F(EverythingIndexing, AFailedSearchDropsTheClientAndTheNextConnectsAgain) {
  FakeEverythingServer server("Everything IPC");
  server.setAnswer(0, FakeEverythingServer::availability(1));
  server.setAnswer(7, Answer{{Chunk{500, {}}}});
  EverythingFileIndexer indexer;
  {
    testsupport::LogCapture log;
    EXPECT_TRUE(indexer.search("foo", searchParams(5)).empty());
    EXPECT_EQ(log.texts(QtWarningMsg), std::vector<std::string>{"EverythingPipeClient: search failed e0000008"});
  }
  EXPECT_EQ(indexer.currentClient(), nullptr);
  server.setAnswer(7, Answer{{Chunk{200, searchReply({{"C:\\foo.txt", false}})}}});
  EXPECT_EQ(indexer.search("foo", searchParams(5)).size(), 1u);
  EXPECT_EQ(server.connectionCount(), 2u);
}

TEST_F(EverythingIndexing, AnotherSortIsOnlyLogged) {
  FakeEverythingServer server("Everything IPC");
  server.setAnswer(0, FakeEverythingServer::availability(1));
  server.setAnswer(7, Answer{{Chunk{200, searchReply({{"C:\\foo.txt", false}}, {{3, 0}})}}});
  EverythingFileIndexer indexer;
  testsupport::LogCapture log;
  EXPECT_EQ(indexer.search("foo", searchParams(5)).size(), 1u);
  EXPECT_EQ(log.texts(QtWarningMsg),
            std::vector<std::string>{"EverythingPipeClient: Everything did not apply the requested sort"});
}

TEST_F(EverythingIndexing, TheInstanceNameDecidesTheConnection) {
  FakeEverythingServer plain("Everything IPC");
  FakeEverythingServer named("Everything IPC (1.5a)");
  for (FakeEverythingServer *server : {&plain, &named})
    server->setAnswer(0, FakeEverythingServer::availability(1));
  WinFileIndexerSelector selector;
  FilePreferences preferences;
  preferences.everythingInstance = QStringLiteral("  1.5a  ");
  selector.setPreferences(preferences);
  EXPECT_TRUE(selector.everything().isAvailable());
  EXPECT_TRUE(testsupport::waitUntil([&] { return named.connectionCount() == 1; }));
  EXPECT_EQ(plain.connectionCount(), 0u);

  const EverythingClient *client = selector.everything().currentClient();
  selector.setPreferences(preferences);
  EXPECT_EQ(selector.everything().currentClient(), client) << "the same name keeps the connection";
  EXPECT_TRUE(selector.everything().isAvailable());
  EXPECT_EQ(named.connectionCount(), 1u);

  preferences.everythingInstance.clear();
  selector.setPreferences(preferences);
  EXPECT_EQ(selector.everything().currentClient(), nullptr);
  EXPECT_TRUE(selector.everything().isAvailable());
  EXPECT_TRUE(testsupport::waitUntil([&] { return plain.connectionCount() == 1; }));
}

TEST_F(EverythingIndexing, TheSelectorFollowsThePreferenceAndFallsBack) {
  SimulatedDesktop::instance().setServiceState("WSearch", SERVICE_RUNNING);
  WinFileIndexerSelector selector;
  EXPECT_EQ(selector.backend(), WinFileIndexerSelector::Backend::Automatic);
  // Automatic without Everything: Windows Search.
  EXPECT_TRUE(selector.isAvailable());
  EXPECT_EQ(selector.debounceInterval(), std::chrono::milliseconds(100));

  {
    FakeEverythingServer server("Everything IPC");
    server.setAnswer(0, FakeEverythingServer::availability(1));
    EXPECT_EQ(selector.debounceInterval(), std::chrono::milliseconds(0)) << "Everything when it runs";

    FilePreferences preferences;
    preferences.searchBackend = FileSearchBackend::WindowsSearch;
    selector.setPreferences(preferences);
    EXPECT_EQ(selector.debounceInterval(), std::chrono::milliseconds(100));
    preferences.searchBackend = static_cast<FileSearchBackend>(7);
    selector.setPreferences(preferences);
    EXPECT_EQ(selector.backend(), WinFileIndexerSelector::Backend::WindowsSearch) << "7 is no backend";
    preferences.searchBackend = FileSearchBackend::Everything;
    selector.setPreferences(preferences);
    EXPECT_EQ(selector.backend(), WinFileIndexerSelector::Backend::Everything);
  }

  // Forced Everything that does not run: unavailable, and every search empty at once.
  EXPECT_FALSE(selector.isAvailable());
  auto future = selector.queryAsync("foo", searchParams(5));
  future.waitForFinished();
  ASSERT_EQ(future.resultCount(), 1);
  EXPECT_TRUE(future.result().empty());
}

// --- Window messages ---------------------------------------------------------------------------

// A reply as Everything's window sends it: five numbers, the item pairs, then each path.
std::vector<std::uint8_t> windowReply(const std::vector<std::pair<std::u16string, bool>> &items,
                                      std::uint32_t sort = 14) {
  std::vector<std::uint8_t> out;
  appendU32(out, std::uint32_t(items.size()));
  appendU32(out, std::uint32_t(items.size()));
  appendU32(out, 0);
  appendU32(out, 4);
  appendU32(out, sort);
  std::size_t data = 20 + 8 * items.size();
  std::vector<std::uint8_t> tail;
  for (const auto &[path, folder] : items) {
    appendU32(out, folder ? 1 : 0);
    appendU32(out, std::uint32_t(data + tail.size()));
    appendU32(tail, std::uint32_t(path.size()));
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(path.data());
    tail.insert(tail.end(), bytes, bytes + 2 * path.size());
  }
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

// The reply window's class is registered once per process, as on Windows, while a reset of the
// simulated desktop would take it away again: these tests leave the desktop as it is and only
// remove the window they script.
class EverythingWindow : public ::testing::Test {
protected:
  void SetUp() override {}
  void TearDown() override { win32sim::setScriptedWindow(kEverythingClass, std::nullopt); }

  // Everything's window answers each request with the script's replies (tag, bytes).
  void answerWith(std::function<std::vector<std::pair<ULONG_PTR, std::vector<std::uint8_t>>>()> replies) {
    win32sim::setScriptedWindow(kEverythingClass, [this, replies](const win32sim::CopyDataRequest &request) {
      requests.push_back(request);
      for (auto &[tag, bytes] : replies())
        win32sim::postCopyData(request.sender, tag, bytes);
      return LRESULT(1);
    });
  }
  std::vector<win32sim::CopyDataRequest> requests;
  testsupport::TempProfile profile;
};

TEST_F(EverythingWindow, SendsTheBlockAndReadsTheReply) {
  answerWith([] {
    return std::vector<std::pair<ULONG_PTR, std::vector<std::uint8_t>>>{
        {EverythingWindowClient::kReplyTag, windowReply({{u"C:\\a.txt", false}, {u"C:\\dir", true}})}};
  });
  EverythingWindowClient client;
  EXPECT_TRUE(client.isAvailable());
  const auto entries = client.search({u"foo", true, 20});
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 2u);
  EXPECT_EQ((*entries)[0].path, u"C:\\a.txt");
  EXPECT_FALSE((*entries)[0].isDirectory);
  EXPECT_TRUE((*entries)[1].isDirectory);
  EXPECT_EQ(win32sim::messageWindowCount(), 0u) << "the reply window is gone";

  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].tag, 18u);
  const auto &block = requests[0].bytes;
  ASSERT_EQ(block.size(), 28u + 2 * 4);
  const auto number = [&](std::size_t i) {
    std::uint32_t value = 0;
    std::memcpy(&value, block.data() + 4 * i, 4);
    return value;
  };
  EXPECT_EQ(number(0), std::uint32_t(reinterpret_cast<std::uintptr_t>(requests[0].sender)));
  EXPECT_EQ(number(1), EverythingWindowClient::kReplyTag);
  EXPECT_EQ(number(2), 8u);
  EXPECT_EQ(number(3), 0u);
  EXPECT_EQ(number(4), 20u);
  EXPECT_EQ(number(5), 4u);
  EXPECT_EQ(number(6), 14u);
  EXPECT_EQ(std::memcmp(block.data() + 28, u"foo", 8), 0);
}

TEST_F(EverythingWindow, ShortOrDamagedRepliesDropOnlyWhatTheyDamage) {
  std::vector<std::uint8_t> reply;
  answerWith([&reply] {
    return std::vector<std::pair<ULONG_PTR, std::vector<std::uint8_t>>>{{EverythingWindowClient::kReplyTag, reply}};
  });
  EverythingWindowClient client;
  reply.assign(19, 0);
  const auto none = client.search({u"foo", false, 5});
  ASSERT_TRUE(none) << "a 19-byte reply is a successful empty search";
  EXPECT_TRUE(none->empty());

  reply = windowReply({{u"C:\\a.txt", false}, {u"C:\\b.txt", false}});
  reply.resize(reply.size() - 2); // the second path loses its last character
  const auto first = client.search({u"foo", false, 5});
  ASSERT_TRUE(first);
  ASSERT_EQ(first->size(), 1u);
  EXPECT_EQ(first->front().path, u"C:\\a.txt");

  testsupport::LogCapture log;
  reply = windowReply({{u"C:\\a.txt", false}}, 3);
  EXPECT_EQ(client.search({u"foo", false, 5})->size(), 1u);
  EXPECT_EQ(log.texts(QtWarningMsg),
            std::vector<std::string>{"EverythingWindowClient: Everything did not apply the requested sort"});
}

TEST_F(EverythingWindow, AnotherTagOrNoReplyEndsAfterTheWait) {
  answerWith([] {
    return std::vector<std::pair<ULONG_PTR, std::vector<std::uint8_t>>>{
        {EverythingWindowClient::kReplyTag + 1, windowReply({{u"C:\\a.txt", false}})}};
  });
  EverythingWindowClient client;
  testsupport::LogCapture log;
  const ULONGLONG before = GetTickCount64();
  EXPECT_FALSE(client.search({u"foo", false, 5}));
  EXPECT_EQ(GetTickCount64() - before, EverythingWindowClient::kReplyWaitMs);
  EXPECT_EQ(log.texts(QtWarningMsg), std::vector<std::string>{"EverythingWindowClient: no reply from Everything"});
}

TEST_F(EverythingWindow, TheIndexerUsesTheWindowWhenThePipeIsMissing) {
  answerWith([] {
    return std::vector<std::pair<ULONG_PTR, std::vector<std::uint8_t>>>{
        {EverythingWindowClient::kReplyTag, std::vector<std::uint8_t>(19, 0)}};
  });
  EverythingFileIndexer indexer;
  EXPECT_TRUE(indexer.isAvailable());
  EXPECT_TRUE(indexer.search("foo", searchParams(5)).empty());
  EXPECT_NE(indexer.currentClient(), nullptr) << "an empty reply keeps the client";

  win32sim::setScriptedWindow(kEverythingClass, std::nullopt);
  EXPECT_FALSE(indexer.isAvailable());
}

} // namespace
