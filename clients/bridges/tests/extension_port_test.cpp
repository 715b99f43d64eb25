// The request port to the extension: ids, what an answer is, how answers are decoded, and ids
// that go round the 32-bit range.
#include "clients/bridges/extension_port.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Bookmarks = std::vector<ipc::BrowserBookmarkInfo>;

// What the port writes, and a way to answer it as the extension would.
struct PortFixture {
  std::vector<std::string> written;
  bridges::ExtensionPort port{[this](std::string_view body) { written.emplace_back(body); }};

  // True when the text read as a message and the port took it as an answer.
  bool answer(std::string_view text) {
    const auto message = bridges::readExtensionMessage(text);
    return message && port.handleReply(*message);
  }
};

// Keeps what a completion was called with, and how often.
template <class T> struct Outcomes {
  std::vector<ipc::Result<T>> seen;
  auto completion() {
    return [this](ipc::Result<T> outcome) { seen.push_back(std::move(outcome)); };
  }
};

TEST(ExtensionPort, IdsCountFromZeroWhateverTheMethod) {
  PortFixture f;
  Outcomes<void> focus, clear;
  Outcomes<Bookmarks> bookmarks;
  f.port.request<void>("browser/focus-tab", ipc::Ipc_browserFocusTab_Params{.tabId = 412}, focus.completion());
  f.port.request<Bookmarks>("browser/get-bookmarks", ipc::Ipc_browserGetBookmarks_Params{}, bookmarks.completion());
  f.port.request<void>("browser/clear-history", ipc::Ipc_browserClearHistory_Params{}, clear.completion());
  EXPECT_EQ(f.written, (std::vector<std::string>{
                           R"({"id":0,"method":"browser/focus-tab","data":{"tabId":412}})",
                           R"({"id":1,"method":"browser/get-bookmarks","data":{}})",
                           R"({"id":2,"method":"browser/clear-history","data":{}})",
                       }));
  EXPECT_EQ(f.port.pendingCount(), 3u);
  EXPECT_TRUE(focus.seen.empty() && bookmarks.seen.empty() && clear.seen.empty());
}

TEST(ExtensionPort, AnswersAreDecodedForTheirRequest) {
  struct Case {
    const char *name;
    bool list; // get-bookmarks, else close-tab
    std::string answer;
    std::string expected; // "ok", "ok <n> bookmarks" or "error <text>"
  };
  const Case cases[] = {
      {"null result is success", false, R"({"id":0,"result":null})", "ok"},
      {"no result is success without a value", false, R"({"id":0})", "ok"},
      {"no result fails a list", true, R"({"id":0})", "error no_read_input"},
      {"an empty list", true, R"({"id":0,"result":[]})", "ok 0 bookmarks"},
      {"a list", true, R"({"id":0,"result":[{"id":"1"},{"id":"2","extra":[]}]})", "ok 2 bookmarks"},
      {"a result that is no list", true, R"({"id":0,"result":{"bookmarks":[]}})", "error expected_bracket"},
      {"the error text unchanged", false, R"({"id":0,"error":"Tab 12 is gone"})", "error Tab 12 is gone"},
      {"an error wins over a result", true, R"({"id":0,"error":"denied","result":[]})", "error denied"},
      {"a null error is none", true, R"({"id":0,"error":null,"result":[]})", "ok 0 bookmarks"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PortFixture f;
    std::vector<std::string> seen;
    if (c.list)
      f.port.request<Bookmarks>("browser/get-bookmarks", ipc::Ipc_browserGetBookmarks_Params{},
                                [&](ipc::Result<Bookmarks> outcome) {
                                  seen.push_back(outcome ? "ok " + std::to_string(outcome->size()) + " bookmarks"
                                                         : "error " + outcome.error());
                                });
    else
      f.port.request<void>("browser/close-tab", ipc::Ipc_browserCloseTab_Params{.tabId = 12},
                           [&](ipc::Result<void> outcome) { seen.push_back(outcome ? "ok" : "error " + outcome.error()); });
    EXPECT_TRUE(f.answer(c.answer));
    EXPECT_EQ(seen, std::vector<std::string>{c.expected});
    EXPECT_EQ(f.port.pendingCount(), 0u);
  }
}

TEST(ExtensionPort, OnlyAnIdWithoutMethodIsAnAnswerAndEachIsUsedOnce) {
  PortFixture f;
  Outcomes<void> close;
  f.port.request<void>("browser/close-tab", ipc::Ipc_browserCloseTab_Params{.tabId = 1}, close.completion());
  EXPECT_FALSE(f.answer(R"({"id":0,"method":"browser/init","data":{}})")); // routed by its method
  EXPECT_FALSE(f.answer(R"({"result":null})"));                           // no id: not an answer
  EXPECT_EQ(f.port.pendingCount(), 1u);
  EXPECT_TRUE(f.answer(R"({"id":0,"method":"","result":null})"));
  EXPECT_TRUE(f.answer(R"({"id":0,"error":"late"})")); // used up silently
  EXPECT_TRUE(f.answer(R"({"id":41,"result":null})")); // never asked
  ASSERT_EQ(close.seen.size(), 1u);
  EXPECT_TRUE(close.seen[0].has_value());
}

// An answer that does not read is never taken for one: its request keeps waiting.
TEST(ExtensionPort, AnUnreadableAnswerLeavesItsRequestWaiting) {
  PortFixture f;
  Outcomes<void> close;
  f.port.request<void>("browser/close-tab", ipc::Ipc_browserCloseTab_Params{.tabId = 1}, close.completion());
  EXPECT_FALSE(f.answer(R"({"id":0,"error":{"message":"x"}})"));
  EXPECT_FALSE(f.answer(R"({"id":"0","result":null})"));
  EXPECT_EQ(f.port.pendingCount(), 1u);
  EXPECT_TRUE(close.seen.empty());
}

// The count is unsigned: past the largest signed id the ids go on negative, then through zero,
// and answers still find their requests.
TEST(ExtensionPort, IdsWrapAroundTheSignedRange) {
  std::vector<std::string> written;
  bridges::ExtensionPort port([&](std::string_view body) { written.emplace_back(body); }, 0x7FFFFFFFu);
  Outcomes<void> outcomes;
  for (int i = 0; i < 2; ++i)
    port.request<void>("browser/focus-tab", ipc::Ipc_browserFocusTab_Params{.tabId = i}, outcomes.completion());
  EXPECT_EQ(written, (std::vector<std::string>{R"({"id":2147483647,"method":"browser/focus-tab","data":{"tabId":0}})",
                                                R"({"id":-2147483648,"method":"browser/focus-tab","data":{"tabId":1}})"}));
  for (const char *answer : {R"({"id":-2147483648,"error":"second"})", R"({"id":2147483647,"error":"first"})"}) {
    const auto message = bridges::readExtensionMessage(answer);
    ASSERT_TRUE(message);
    EXPECT_TRUE(port.handleReply(*message));
  }
  ASSERT_EQ(outcomes.seen.size(), 2u);
  EXPECT_EQ(outcomes.seen[0].error(), "second");
  EXPECT_EQ(outcomes.seen[1].error(), "first");

  bridges::ExtensionPort last([&](std::string_view body) { written.emplace_back(body); }, 0xFFFFFFFFu);
  for (int i = 0; i < 2; ++i)
    last.request<void>("browser/clear-history", ipc::Ipc_browserClearHistory_Params{}, outcomes.completion());
  EXPECT_EQ(written[2], R"({"id":-1,"method":"browser/clear-history","data":{}})");
  EXPECT_EQ(written[3], R"({"id":0,"method":"browser/clear-history","data":{}})");
}

} // namespace
