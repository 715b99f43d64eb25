// The extension's records as the browser link reads them and writes them on: the codec's error
// names, what is skipped, what fails a whole list, and the normal form the server receives.
#include "clients/bridges/extension_records.h"

#include "common/ipc_records.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The outcome of one read: the error text, or the record written as the server would get it.
using Reader = std::function<std::string(std::string_view)>;

// Each caller names T, because a lambda passed for the std::function parameter would make
// deduction fail. The "ok " or "error " in front keeps a record whose text happens to read like an
// error name from passing as a failure.
template <class T> std::string outcomeOf(const ipc::Result<T> &read, const std::function<std::string(const T &)> &show) {
  return read ? "ok " + show(*read) : "error " + read.error();
}

// Prints every field of the envelope in a fixed order, so one string comparison checks them all. A
// missing id or error shows as "none", while a missing method, data or result shows as nothing
// after its equals sign.
std::string readEnvelope(std::string_view text) {
  return outcomeOf<bridges::ExtensionMessage>(bridges::readExtensionMessage(text), [](const bridges::ExtensionMessage &m) {
    return "id=" + (m.id ? std::to_string(*m.id) : std::string("none")) + " method=" + m.method + " data=" +
           std::string(m.data) + " result=" + std::string(m.result) + " error=" + m.error.value_or("none");
  });
}

// Through the envelope, as the router reads the payload of a notification.
std::string readInitData(std::string_view text) {
  // Two reads in a row: a fault in the envelope is returned before the init record is tried. The
  // outcome does not say which read failed. With no data member the envelope still reads, and the
  // empty payload then gives "error no_read_input".
  const auto message = bridges::readExtensionMessage(text);
  if (!message)
    return "error " + message.error();
  return outcomeOf<ipc::BrowserInitRequest>(bridges::readInitRecord(message->data), [](const ipc::BrowserInitRequest &init) {
    return ipc::toJson(ipc::Ipc_browserInit_Params{.req = init});
  });
}

// Takes the bare payload, not an envelope. The list is wrapped in the parameters of the server
// call before it is written, so "[]" comes out as {"tabs":[]}.
std::string readTabs(std::string_view data) {
  return outcomeOf<std::vector<ipc::BrowserTabInfo>>(bridges::readTabList(data), [](const auto &tabs) {
    return ipc::toJson(ipc::Ipc_browserTabsChanged_Params{.tabs = tabs});
  });
}

// One bad element fails the whole read, so no partial list is ever shown: ["tabs",3] gives an
// error and not a list with "tabs" alone.
std::string readPermissions(std::string_view data) {
  return outcomeOf<std::vector<std::string>>(bridges::readPermissionList(data), [](const auto &permissions) {
    return ipc::toJson(ipc::Ipc_browserPermissionsChanged_Params{.permissions = permissions});
  });
}

// Bookmarks and history are the answers' results, read with the IPC records' own codec.
std::string readBookmarks(std::string_view result) {
  // The list is written back bare, without a parameters object around it. Members the input left
  // out appear with their defaults, such as "folder":[] and "dateAdded":0.
  return outcomeOf<std::vector<ipc::BrowserBookmarkInfo>>(ipc::fromJson<std::vector<ipc::BrowserBookmarkInfo>>(result),
                                                          [](const auto &list) { return ipc::toJson(list); });
}

// Works as readBookmarks does, for history items. A whole number spelled 3.0 fails for visitCount,
// while 3 reads.
std::string readHistory(std::string_view result) {
  return outcomeOf<std::vector<ipc::BrowserHistoryItemInfo>>(
      ipc::fromJson<std::vector<ipc::BrowserHistoryItemInfo>>(result), [](const auto &list) { return ipc::toJson(list); });
}

// Holds seven of a tab's nine members and leaves out lastAccessed and pinned, which are what the
// cases vary. It ends in a comma, so whatever follows has to start with another member.
constexpr std::string_view kTabHead = R"({"id":1,"windowId":2,"title":"T","url":"https://a","active":true,)"
                                      R"("muted":false,"audible":false,)";

// Closes the object and the list around one tab. The rest may not be empty, or the comma that ends
// kTabHead would stand right before the brace.
std::string tab(std::string_view rest) { return "[" + std::string(kTabHead) + std::string(rest) + "}]"; }

// The counterpart of tab() on the server's side. The time is passed as text and not as a number,
// so the test fixes its exact spelling: 1.7e12 goes in and 1700000000000 has to come out.
std::string forwardedTab(std::string_view lastAccessed) {
  return R"(ok {"tabs":[{"id":1,"windowId":2,"title":"T","url":"https://a","active":true,"muted":false,)"
         R"("audible":false,"lastAccessed":)" +
         std::string(lastAccessed) + R"(,"pinned":false}]})";
}

struct RecordCase {
  const char *name;
  // Chooses which of the readers above gets the input, so that envelopes, payloads and results can
  // share one table.
  Reader read;
  std::string input;
  // A text starting with "ok " has to match in full. One starting with "error " gives just the
  // error's name.
  std::string expected;
};

// Every row is independent and starts from text alone. The rows checked with EXPECT let the table
// run to its end after a mismatch, and the trace names the row that failed.
TEST(ExtensionRecords, ReadingTable) {
  // The "ok" rows fix the normal form as well as acceptance. In "init normalised" the null version
  // and the icon are gone from the output, and in "error null with a result" the payload [1, 2]
  // keeps its space because the envelope does not rewrite it.
  const RecordCase cases[] = {
      // The envelope.
      {"id as a string", readEnvelope, R"({"id":"5","method":"browser/init"})", "error parse_number_failure"},
      {"id as 5.0", readEnvelope, R"({"id":5.0})", "error parse_number_failure"},
      {"id null is no id", readEnvelope, R"({"id":null,"method":"m"})", "ok id=none method=m data= result= error=none"},
      {"error as an object", readEnvelope, R"({"id":3,"error":{"message":"x"}})", "error expected_quote"},
      {"error null with a result", readEnvelope, R"({"id":3,"error":null,"result":[1, 2]})",
       "ok id=3 method= data= result=[1, 2] error=none"},
      {"payloads kept as their text", readEnvelope, R"({"method":"m","data" : {"a":[1,{"b":"}"}]} })",
       R"(ok id=none method=m data={"a":[1,{"b":"}"}]} result= error=none)"},
      {"method as a number", readEnvelope, R"({"method":5})", "error expected_quote"},
      {"empty body", readEnvelope, "", "error no_read_input"},
      {"not an object", readEnvelope, "[]", "error expected_brace"},
      {"cut short", readEnvelope, R"({"method":"browser/ini)", "error unexpected_end"},
      {"raw control byte in a string", readEnvelope, "{\"method\":\"a\nb\"}", "error syntax_error"},
      {"unknown escape", readEnvelope, R"({"method":"\q"})", "error invalid_escape"},

      // The init record.
      {"jsonrpc and params skipped, no data", readInitData,
       R"({"jsonrpc":"2.0","method":"browser/init","params":{"id":"b"}})", "error no_read_input"},
      {"init data null", readInitData, R"({"method":"browser/init","data":null})", "error expected_brace"},
      {"init data an array", readInitData, R"({"method":"browser/init","data":[]})", "error expected_brace"},
      {"init normalised", readInitData,
       R"({"method":"browser/init","data":{"id":"b","name":"N","engine":"e","version":null,)"
       R"("permissions":[],"icon":{"x":[1]},"protocolVersion":2}})",
       R"(ok {"req":{"id":"b","name":"N","engine":"e","permissions":[],"protocolVersion":2}})"},

      // Tabs: strict, a fault anywhere fails the whole list.
      {"no tabs", readTabs, "[]", R"(ok {"tabs":[]})"},
      {"tabs in an object", readTabs, R"({"tabs":[]})", "error expected_bracket"},
      {"a tab with a tenth member", readTabs, tab(R"("lastAccessed":1,"pinned":false,"groupId":4)"),
       "error unknown_key"},
      {"active as 1", readTabs, "[" + std::string(R"({"id":1,"active":1})") + "]", "error expected_true_or_false"},
      {"id as 12.5", readTabs, R"([{"id":12.5}])", "error parse_number_failure"},
      {"a fraction of a millisecond kept", readTabs, tab(R"("lastAccessed":1700000000000.5,"pinned":false)"),
       forwardedTab("1700000000000.5")},
      {"an exponent written out", readTabs, tab(R"("lastAccessed":1.7e12,"pinned":false)"),
       forwardedTab("1700000000000")},
      {"a missing member is zero", readTabs, tab(R"("pinned":false)"), forwardedTab("0")},

      // Permissions.
      {"permissions in an object", readPermissions, R"({"permissions":["tabs"]})", "error expected_bracket"},
      {"a permission as a number", readPermissions, R"(["tabs",3])", "error expected_quote"},
      {"no permissions", readPermissions, "[]", R"(ok {"permissions":[]})"},

      // Bookmarks and history: lenient, unknown members dropped.
      {"a folder as a string", readBookmarks, R"([{"id":"1","folder":"Bar"}])", "error expected_bracket"},
      {"an unknown bookmark member", readBookmarks, R"([{"id":"1","title":"T","url":"u","parentId":"0"}])",
       R"(ok [{"id":"1","title":"T","url":"u","folder":[],"dateAdded":0}])"},
      {"no result", readBookmarks, "", "error no_read_input"},
      {"visitCount 3.0", readHistory, R"([{"id":"h","visitCount":3.0}])", "error parse_number_failure"},
      {"visitCount 3", readHistory, R"([{"id":"h","visitCount":3,"typedCount":1}])",
       R"(ok [{"id":"h","title":"","url":"","lastVisitTime":0,"visitCount":3}])"},
  };
  for (const RecordCase &c : cases) {
    SCOPED_TRACE(c.name);
    // The comparison below asks for a space after the name, so "error unknown_key" accepts that
    // name with a detail behind it but not a longer name that merely begins the same way.
    const std::string outcome = c.read(c.input);
    // A detail may follow the error's name.
    if (c.expected.starts_with("error "))
      EXPECT_TRUE(outcome == c.expected || outcome.starts_with(c.expected + " ")) << outcome;
    else
      EXPECT_EQ(outcome, c.expected);
  }
}

// Whole strings are compared, so a change in member order or an added space fails here even though
// the JSON would mean the same.
TEST(ExtensionRecords, RequestsAndTheInitAnswerAreWrittenCompactInOrder) {
  // The data is JSON text placed as it stands: "{}" has to appear as an object and not as a quoted
  // string. An id of 0 is written out like any other.
  EXPECT_EQ(bridges::writeExtensionRequest({.id = 0, .method = "browser/clear-history", .data = "{}"}),
            R"({"id":0,"method":"browser/clear-history","data":{}})");
  // Ids are signed in the text, so a negative one has to keep its sign for the answer to find its
  // request.
  EXPECT_EQ(bridges::writeExtensionRequest(
                {.id = -4, .method = "browser/search-history", .data = R"({"query":"q","maxResults":5})"}),
            R"({"id":-4,"method":"browser/search-history","data":{"query":"q","maxResults":5}})");
  // The answer carries the id of the request and an empty object as its result, and no method,
  // since a method would make it a request.
  EXPECT_EQ(bridges::writeInitAnswer(7), R"({"id":7,"result":{}})");
  EXPECT_EQ(bridges::writeInitAnswer(-1), R"({"id":-1,"result":{}})");
}

} // namespace
