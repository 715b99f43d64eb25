/*
 * Checks the JSON reader and writer of the IPC records against exact texts, exact error names and
 * round trips. Tables of cases pass through small helpers that hide the record type behind a
 * common function signature, and the remaining tests read into prepared records to see what a read
 * changes and what it leaves alone. Two reading policies run through the cases: strict records
 * fail at an unknown key, while the message envelope and the browser requests and results skip it.
 * The last tests fill the listed records with sample text, so they also cover records that have no
 * case of their own. The tests share no mutable state and can run in any order.
 */
#include "common/ipc_records.h"
#include "tests/support/record_samples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <type_traits>

using namespace ipc_gen;

namespace {

// The error text of reading `text` into a fresh record of type T ("" when it reads).
template <class T> std::string readError(std::string_view text) {
  // The braces value-initialise the record, so members the text does not mention hold their
  // defaults and no case depends on another. The partly read record is dropped here;
  // StrictReadStopsAtTheUnknownKey looks at such leftovers.
  T record{};
  return errorText(read(record, text));
}

// A failed read is reported through EXPECT and not ASSERT, because ASSERT needs a function
// returning void. The caller then gets a default record, so its later checks still run and may
// fail as well. error_or supplies a text for the message even when the read succeeded and there is
// no error to ask for.
template <class T> T readOk(std::string_view text) {
  auto record = fromJson<T>(text);
  EXPECT_TRUE(record.has_value()) << text << ": " << record.error_or("");
  return record.value_or(T{});
}

// One row of the read table. The reader is an instantiation of readError, and since these share
// one signature whatever their record type, a single table can mix envelopes, params, results and
// lists. An empty error means the text must read.
struct ReadCase {
  const char *what;
  std::function<std::string(std::string_view)> reader;
  std::string text;
  std::string error;
};

// One row of the write table. The writer is a function without arguments, so the record is built
// and written when the loop reaches the row, and rows of different record types fit in one table.
struct WriteCase {
  const char *what;
  std::function<std::string()> writer;
  std::string json;
};

} // namespace

// The client's names are the server's records, not copies.
static_assert(std::is_same_v<ipc::PingResponse, ipc_gen::PingResponse>);
// Being the same type, and not merely one with equal members, means a record can pass between the
// two namespaces without conversion. A separate definition on either side would stop the build
// here.
static_assert(std::is_same_v<ipc::RpcMessage, ipc_gen::RpcMessage>);
static_assert(std::is_same_v<ipc::Ipc_browserSearchHistory_Params, ipc_gen::Ipc_browserSearchHistory_Params>);

// The error names are compared as text, so a change in which error is found first shows up here
// too. The name tells what the reader wanted at that spot: null for a nested record gives
// expected_brace, for a list expected_bracket, for a string expected_quote.
TEST(IpcRecords, ReadErrorsAreGlazeErrorNames) {
  // Several rows sit on a boundary. An id of 2147483648 is one past the int32 maximum and fails,
  // as does a limit of -2147483649, while -2147483648 still reads. Blank text counts as no input
  // at all, but text cut off inside a value is unexpected_end. Text following a finished record is
  // not an error, so a caller that must refuse trailing text has to check for it itself. The
  // envelope's error member may be a string or an object, but an object whose code is a string is
  // refused.
  const std::vector<ReadCase> cases = {
      // Parameterless params accept exactly an empty object.
      {"ping {}", readError<Ipc_ping_Params>, "{}", ""},
      {"ping with blanks", readError<Ipc_ping_Params>, " { \r\n\t } ", ""},
      {"ping with a key", readError<Ipc_ping_Params>, R"({"a":1})", "unknown_key"},
      {"describe with a key", readError<Ipc_describe_Params>, R"({"x":null})", "unknown_key"},
      {"listCommands with a key", readError<Ipc_listCommands_Params>, R"({"req":{}})", "unknown_key"},
      {"aiListModels with a key", readError<Ipc_aiListModels_Params>, R"({"":0})", "unknown_key"},
      {"ping array", readError<Ipc_ping_Params>, "[]", "expected_brace"},
      {"ping null", readError<Ipc_ping_Params>, "null", "expected_brace"},
      {"ping empty text", readError<Ipc_ping_Params>, "", "no_read_input"},
      {"describe only blanks", readError<Ipc_describe_Params>, "  ", "no_read_input"},
      {"text after the record", readError<PingResponse>, R"({"pid":1} and more)", ""},
      // Envelope.
      {"envelope empty", readError<RpcMessage>, "", "no_read_input"},
      {"envelope array", readError<RpcMessage>, R"([{"id":1}])", "expected_brace"},
      {"id as a string", readError<RpcMessage>, R"({"id":"3"})", "parse_number_failure"},
      {"id past int32", readError<RpcMessage>, R"({"id":2147483648})", "parse_number_failure"},
      {"error object", readError<RpcMessage>, R"({"id":1,"error":{"code":1,"message":"x"}})", ""},
      {"error object with a text code", readError<RpcMessage>, R"({"id":1,"error":{"code":"busy"}})", "expected_quote"},
      {"error neither text nor object", readError<RpcMessage>, R"({"id":1,"error":true})", "expected_quote"},
      {"truncated envelope", readError<RpcMessage>, R"({"id":1,"result":{)", "unexpected_end"},
      {"missing colon", readError<RpcMessage>, R"({"id" 1})", "expected_colon"},
      {"missing comma", readError<RpcMessage>, R"({"id":1 "method":"m"})", "expected_comma"},
      // Results, strict.
      {"ping extra member", readError<PingResponse>, R"({"version":"1","pid":2,"uptime":3})", "unknown_key"},
      {"pid past int32", readError<PingResponse>, R"({"pid":2147483648})", "parse_number_failure"},
      {"pid fraction", readError<PingResponse>, R"({"pid":1.5})", "parse_number_failure"},
      {"entrypoint null", readError<DescribeResponse>, R"({"open":true,"entrypoint":null})", "expected_quote"},
      {"open null", readError<DescribeResponse>, R"({"open":null})", "expected_true_or_false"},
      {"negative score", readError<FileResult>, R"({"score":-1})", "parse_number_failure"},
      {"misspelt null", readError<FileResult>, R"({"mimeType":nul})", "syntax_error"},
      {"result list not an array", readError<std::vector<FileResult>>, R"({"path":"a"})", "expected_bracket"},
      {"nested unknown key", readError<ListCommandsResponse>, R"({"commands":[{"id":"a","icon":""}]})",
       "unknown_key"},
      // Params, strict, nested records included.
      {"nested record null", readError<Ipc_deeplink_Params>, R"({"req":null})", "expected_brace"},
      {"attachments null", readError<Ipc_aiAsk_Params>, R"({"req":{"attachments":null}})", "expected_bracket"},
      {"prompt null", readError<Ipc_aiAsk_Params>, R"({"req":{"prompt":null}})", "expected_quote"},
      {"newInstance string", readError<LaunchAppRequest>, R"({"newInstance":"true"})", "expected_true_or_false"},
      {"limit fraction", readError<FsQueryParams>, R"({"limit":1.5})", "parse_number_failure"},
      {"limit below int32", readError<FsQueryParams>, R"({"limit":-2147483649})", "parse_number_failure"},
      {"limit leading zero", readError<FsQueryParams>, R"({"limit":01})", "parse_number_failure"},
      {"limit lowest int32", readError<FsQueryParams>, R"({"limit":-2147483648})", ""},
      {"fsQuery unknown key", readError<Ipc_fsQuery_Params>, R"({"q":"a","req":{}})", "unknown_key"},
      {"mcpSend unknown key", readError<Ipc_mcpSend_Params>, R"({"message":"{}","x":1})", "unknown_key"},
      {"format lower case", readError<DMenuRequest>, R"({"format":"data"})", "unexpected_enum"},
      {"format number", readError<DMenuRequest>, R"({"format":1})", "expected_quote"},
      {"dmenu unknown key", readError<Ipc_dmenu_Params>, R"({"req":{"rawContent":"a","noColor":true}})",
       "unknown_key"},
      // Strings.
      {"invalid escape", readError<DeeplinkRequest>, R"({"url":"a\qb"})", "invalid_escape"},
      {"lone high surrogate", readError<DeeplinkRequest>, R"({"url":"\ud83dx"})", "unicode_escape_conversion_failure"},
      {"short u escape", readError<DeeplinkRequest>, R"({"url":"\u00"})", "unicode_escape_conversion_failure"},
      {"raw control character", readError<DeeplinkRequest>, "{\"url\":\"a\tb\"}", "syntax_error"},
      {"invalid UTF-8", readError<DeeplinkRequest>, "{\"url\":\"a\xC3(\"}", "invalid_utf8"},
      {"unclosed string", readError<DeeplinkRequest>, R"({"url":"abc)", "unexpected_end"},
      // Browser link announcements, strict.
      {"tabs null", readError<Ipc_browserTabsChanged_Params>, R"({"tabs":null})", "expected_bracket"},
      {"tab unknown key", readError<Ipc_browserTabsChanged_Params>, R"({"tabs":[{"id":1,"discarded":false}]})",
       "unknown_key"},
      {"permissions null", readError<Ipc_browserPermissionsChanged_Params>, R"({"permissions":null})",
       "expected_bracket"},
      {"init unknown key", readError<Ipc_browserInit_Params>, R"({"req":{"id":"b","os":"x"}})", "unknown_key"},
      // Requests to the browser link and their results, lenient but typed.
      {"focusTab not an object", readError<Ipc_browserFocusTab_Params>, "[12]", "expected_brace"},
      {"bookmarks empty result", readError<std::vector<BrowserBookmarkInfo>>, "", "no_read_input"},
      {"bookmarks null result", readError<std::vector<BrowserBookmarkInfo>>, "null", "expected_bracket"},
      {"bookmark folder null", readError<std::vector<BrowserBookmarkInfo>>, R"([{"id":"1","folder":null}])",
       "expected_bracket"},
      {"history visit count fraction", readError<std::vector<BrowserHistoryItemInfo>>, R"([{"visitCount":3.5}])",
       "parse_number_failure"},
  };
  // The label and the input go into the failure message, because the shared EXPECT line alone
  // would not tell which row failed.
  for (const ReadCase &c : cases)
    EXPECT_EQ(c.reader(c.text), c.error) << c.what << ": " << c.text;
}

// Members appear in the order the structs declare them, so moving a member changes the wire text
// and fails here. Unset optionals are left out along with their key, but empty strings, empty
// lists and false flags are written. That is why a default LaunchAppResponse gives
// {"focusedWindowTitle":""} and a default DeeplinkResponse gives {}.
TEST(IpcRecords, WritesCompactInDeclarationOrderWithoutEmptyOptionals) {
  const std::vector<WriteCase> cases = {
      {"result reply", [] { return toJson(RpcResponse{.id = 9, .result = "null"}); },
       R"({"id":9,"jsonrpc":"2.0","result":null})"},
      {"result reply with an empty result text", [] { return toJson(RpcResponse{.id = 1, .result = ""}); },
       R"({"id":1,"jsonrpc":"2.0","result":null})"},
      {"error reply",
       [] { return toJson(RpcErrorResponse{.id = 5, .error = "Unknown command entrypoint: foo"}); },
       R"({"jsonrpc":"2.0","method":"","id":5,"error":"Unknown command entrypoint: foo"})"},
      {"request", [] { return toJson(RpcRequest{.method = "Ipc/ping", .id = 1, .params = "{}"}); },
       R"({"jsonrpc":"2.0","method":"Ipc/ping","id":1,"params":{}})"},
      {"raw params copied verbatim",
       [] { return toJson(RpcNotification{.method = "Ipc/aiData", .params = R"({ "done" : true })"}); },
       R"({"jsonrpc":"2.0","method":"Ipc/aiData","params":{ "done" : true }})"},
      {"ping params", [] { return toJson(Ipc_ping_Params{}); }, "{}"},
      {"ping result", [] { return toJson(PingResponse{.version = "0.1.0", .pid = -4}); },
       R"({"version":"0.1.0","pid":-4})"},
      {"deeplink result", [] { return toJson(DeeplinkResponse{}); }, "{}"},
      {"deeplink result with error", [] { return toJson(DeeplinkResponse{.error = "x"}); }, R"({"error":"x"})"},
      {"launchApp result, first member empty", [] { return toJson(LaunchAppResponse{}); },
       R"({"focusedWindowTitle":""})"},
      {"describe result", [] { return toJson(DescribeResponse{.open = true, .entrypoint = "clipboard:history"}); },
       R"({"open":true,"entrypoint":"clipboard:history"})"},
      {"file result, backslash doubled, no MIME type",
       [] { return toJson(FileResult{.path = R"(C:\x)", .score = 10, .category = "document"}); },
       R"({"path":"C:\\x","score":10,"category":"document"})"},
      {"file results",
       [] {
         // The vector type is spelled out because toJson cannot deduce it from a bare braced list.
         // The score is 4294967295, the largest unsigned 32-bit value, and would come out negative
         // if it passed through a signed int.
         return toJson(std::vector<FileResult>{{.path = "/a", .score = 4294967295u, .category = "image",
                                                .mimeType = "image/png"}});
       },
       R"([{"path":"/a","score":4294967295,"category":"image","mimeType":"image/png"}])"},
      {"no models", [] { return toJson(AiListModelsResponse{}); }, R"({"models":[]})"},
      {"a provider that failed",
       [] {
         // The two lists behave differently when there is nothing to report: models is written as
         // [] even when empty, whereas unavailable has no key at all unless it was set, as the
         // case before this one shows.
         return toJson(
             AiListModelsResponse{.models = {}, .unavailable = {{{.provider = "a", .name = "A", .reason = "r"}}}});
       },
       R"({"models":[],"unavailable":[{"provider":"a","name":"A","reason":"r"}]})"},
      {"model without capabilities", [] { return toJson(AiModelInfo{.id = "p:m", .name = "M"}); },
       R"({"id":"p:m","name":"M","capabilities":[]})"},
      {"launchCommand params, bare",
       [] { return toJson(Ipc_launchCommand_Params{.req = {.entrypoint = "e"}}); },
       R"({"req":{"entrypoint":"e","args":[]}})"},
      {"launchCommand params, full",
       [] { return toJson(Ipc_launchCommand_Params{{"e", {"1", "2"}, "/tmp", "q"}}); },
       R"({"req":{"entrypoint":"e","args":["1","2"],"cwd":"/tmp","query":"q"}})"},
      {"aiAsk prompt only", [] { return toJson(Ipc_aiAsk_Params{.req = {.prompt = "p"}}); },
       R"({"req":{"prompt":"p","attachments":[]}})"},
      {"aiAsk with model", [] { return toJson(Ipc_aiAsk_Params{.req = {.prompt = "p", .model = "a:b"}}); },
       R"({"req":{"prompt":"p","model":"a:b","attachments":[]}})"},
      {"dmenu defaults", [] { return toJson(Ipc_dmenu_Params{}); },
       R"({"req":{"rawContent":"","format":"Data","noSection":false,"noQuickLook":false,"noIcon":false,)"
       R"("noMetadata":false,"noFooter":false,"password":false,"caseInsensitive":false,"moreFollows":false}})"},
      {"dmenu index and optionals",
       [] {
         // Width and section title are assigned out of order, yet the text has them in declaration
         // order, with the unset members between them missing. The expected text uses the
         // raw-string delimiter j because the title ends in a parenthesis followed by a quote,
         // which would close a plain raw string early.
         DMenuRequest req{.rawContent = "a\nb", .format = DMenuOutputFormat::Index};
         req.width = 800;
         req.sectionTitle = "Lines ({count})";
         return toJson(req);
       },
       R"j({"rawContent":"a\nb","format":"Index","sectionTitle":"Lines ({count})","noSection":false,)j"
       R"("noQuickLook":false,"noIcon":false,"noMetadata":false,"width":800,"noFooter":false,"password":false,)"
       R"("caseInsensitive":false,"moreFollows":false})"},
      {"dmenu rows, last",
       [] { return toJson(DMenuRequest{.password = true, .lines = 10}); },
       R"({"rawContent":"","format":"Data","noSection":false,"noQuickLook":false,"noIcon":false,)"
       R"("noMetadata":false,"noFooter":false,"password":true,"lines":10,"caseInsensitive":false,)"
       R"("moreFollows":false})"},
      {"dmenu format outside the enumeration",
       [] { return toJson(DMenuRequest{.format = static_cast<DMenuOutputFormat>(7)}).substr(0, 30); },
       R"({"rawContent":"","format":7,"n)"},
      {"fsQuery without category", [] { return toJson(Ipc_fsQuery_Params{.q = "x", .params = {.limit = 5}}); },
       R"({"q":"x","params":{"limit":5}})"},
      {"searchHistory", [] { return toJson(Ipc_browserSearchHistory_Params{.query = "news", .maxResults = 20}); },
       R"({"query":"news","maxResults":20})"},
      {"focusTab", [] { return toJson(Ipc_browserFocusTab_Params{.tabId = 12}); }, R"({"tabId":12})"},
      {"getBookmarks", [] { return toJson(Ipc_browserGetBookmarks_Params{}); }, "{}"},
      {"browser init without optionals", [] { return toJson(BrowserInitRequest{.id = "c", .name = "C"}); },
       R"({"id":"c","name":"C","engine":""})"},
      {"line break escaped, non-ASCII copied", [] { return toJson(Ipc_mcpMessage_Params{"a\nb\xC3\xA9\"\\"}); },
       "{\"message\":\"a\\nb\xC3\xA9\\\"\\\\\"}"},
      {"other control characters", [] { return toJson(Ipc_mcpSend_Params{.message = std::string("\x01\0", 2)}); },
       R"({"message":"\u0001\u0000"})"},
      {"short escapes", [] { return toJson(Ipc_aiData_Params{.data = "\b\f\r\t/"}); },
       R"({"completionId":"","data":"\b\f\r\t/","done":false})"},
      {"non-finite double", [] { return toJson(BrowserHistoryItemInfo{.lastVisitTime = std::nan("")}); },
       R"({"id":"","title":"","url":"","lastVisitTime":null,"visitCount":0})"},
      {"double shortest form", [] { return toJson(BrowserBookmarkInfo{.dateAdded = 1712345678901.5}); },
       R"({"id":"","title":"","url":"","folder":[],"dateAdded":1712345678901.5})"},
  };
  // Each row is compared as a whole, with no parsing of the result, so blanks and member order
  // count. The row with the format value 7 cuts its text to 30 characters, just enough to show
  // that an enum value without a name is written as a number.
  for (const WriteCase &c : cases)
    EXPECT_EQ(c.writer(), c.json) << c.what;
}

// The buffer starts out longer than the record, so a writer that overwrote the front without
// shortening it would leave stale text at the end.
TEST(IpcRecords, WriteReplacesTheBuffer) {
  std::string out = "stale text that is longer than the record";
  // write returns an error value that tests true on failure, hence EXPECT_FALSE for a successful
  // write. The calls to read in the later tests follow the same convention.
  EXPECT_FALSE(write(PingResponse{.version = "v", .pid = 1}, out));
  EXPECT_EQ(out, R"({"version":"v","pid":1})");
}

// The envelope is read first and its params or result stay unparsed, so the record type for them
// can be chosen afterwards from the method or the id. A key that is missing leaves such a raw
// member as empty text.
TEST(IpcRecords, EnvelopeIsLenientAndKeepsRawText) {
  const auto request = readOk<RpcMessage>(R"({"id":3,"method":"Ipc/ping","params":{}})");
  EXPECT_EQ(request.id, 3);
  EXPECT_EQ(request.method, "Ipc/ping");
  EXPECT_FALSE(request.error);
  EXPECT_EQ(request.params, "{}");
  EXPECT_EQ(request.result, "");

  // Unknown keys and "jsonrpc" of any value are skipped with their nested values; order is free.
  const auto reordered = readOk<RpcMessage>(
      R"( {"params" : { "req" : {"url":"a"} } , "x":{"y":[1,{"z":null}]}, "jsonrpc":{"v":2}, "method":"m", "id":-7} )");
  // The raw text runs from the value's first character to its closing brace: blanks inside are
  // kept and those around it are dropped. The skipped x and jsonrpc values hold nested objects and
  // arrays, so skipping must follow the nesting and not stop at the first closing brace.
  EXPECT_EQ(reordered.id, -7);
  EXPECT_EQ(reordered.method, "m");
  EXPECT_EQ(reordered.params, R"({ "req" : {"url":"a"} })");

  const auto reply = readOk<RpcMessage>(R"({"jsonrpc":"2.0","method":"","id":1,"error":"boom","result":[1,2]})");
  // An empty method is present and not absent: an empty optional would not compare equal to "".
  // The envelope also accepts error and result side by side, leaving it to the caller to decide
  // which one counts.
  EXPECT_EQ(reply.method, "");
  EXPECT_EQ(reply.error, "boom");
  EXPECT_EQ(reply.result, "[1,2]");

  // For the typed members null means absent, but result keeps the four characters null. A reply
  // whose result is null can thus be told from one without a result, which reads as empty text.
  const auto nulls = readOk<RpcMessage>(R"({"id":null,"method":null,"error":null,"result":null})");
  EXPECT_FALSE(nulls.id);
  EXPECT_FALSE(nulls.method);
  EXPECT_FALSE(nulls.error);
  EXPECT_EQ(nulls.result, "null");
}

// The reader must respect the view's length and not look for a terminating zero, since the bytes
// after the view belong to something else, here the next record or plain garbage.
TEST(IpcRecords, ReadsViewsThatAreNotNullTerminated) {
  const std::string frames = R"({"id":1,"result":"a"}{"id":2})";
  // The first record is 21 characters long, so the view ends at its closing brace.
  const auto first = readOk<RpcMessage>(std::string_view(frames).substr(0, 21));
  EXPECT_EQ(first.id, 1);
  EXPECT_EQ(first.result, R"("a")");
  // Seven characters leave {"id":1 without its brace. The underlying string goes on with a comma
  // and a valid member, so a reader that ran past the view would succeed here instead of reporting
  // the end.
  EXPECT_EQ(readError<RpcMessage>(std::string_view(frames).substr(0, 7)), "unexpected_end");

  // The view covers the 12 characters of {"tabId":12} and excludes the garbage behind them.
  const std::string params = R"({"tabId":12}garbage)";
  EXPECT_EQ(readOk<Ipc_browserFocusTab_Params>(std::string_view(params).substr(0, 12)).tabId, 12);
}

// A failed read does not roll back. Members read ahead of the unknown key keep their new values,
// so a caller must discard the record on error or expect it to be half filled.
TEST(IpcRecords, StrictReadStopsAtTheUnknownKey) {
  Ipc_deeplink_Params before;
  EXPECT_EQ(errorText(read(before, R"({"req":{"url":"orvanta://a","x":1}})")), "unknown_key");
  EXPECT_EQ(before.req.url, "orvanta://a");

  // The same two members in the other order: reading stops at x, so the url behind it is not
  // reached and stays empty.
  Ipc_deeplink_Params after;
  EXPECT_EQ(errorText(read(after, R"({"req":{"x":1,"url":"orvanta://a"}})")), "unknown_key");
  EXPECT_EQ(after.req.url, "");

  // Tabs read before the unknown key are complete; the one being read is partial.
  Ipc_browserTabsChanged_Params tabs;
  // The second tab is already in the list when its unknown key turns up, which gives a size of 2.
  // Its id came before that key and is set, while its title came after it and is still empty.
  EXPECT_EQ(errorText(read(tabs, R"({"tabs":[{"id":1,"title":"a"},{"id":2,"discarded":true,"title":"b"}]})")),
            "unknown_key");
  ASSERT_EQ(tabs.tabs.size(), 2u);
  EXPECT_EQ(tabs.tabs[0].title, "a");
  EXPECT_EQ(tabs.tabs[1].id, 2);
  EXPECT_EQ(tabs.tabs[1].title, "");
}

// Reading updates a record in place instead of resetting it first. Reusing one for a second
// message therefore carries over whatever the new text leaves out, so start from a fresh record
// when that is not wanted.
TEST(IpcRecords, AbsentKeysKeepPriorValuesAndRepeatedKeysTakeTheLast) {
  // The text names appId twice and nothing else. The later value b wins, and args and newInstance
  // keep what they had before the read.
  LaunchAppRequest req{.appId = "old", .args = {"x"}, .newInstance = true};
  EXPECT_FALSE(read(req, R"({"appId":"a","appId":"b"})"));
  EXPECT_EQ(req.appId, "b");
  EXPECT_EQ(req.args, std::vector<std::string>{"x"});
  EXPECT_TRUE(req.newInstance);

  // A list replaces the prior one whole; null empties an optional.
  LaunchCommandRequest command{.args = {"1", "2"}, .cwd = "/home"};
  // Two old arguments and one new one end as just "3", so list elements are not appended. The null
  // for cwd clears a value that was set, which simply omitting the key would not do.
  EXPECT_FALSE(read(command, R"({"args":["3"],"cwd":null})"));
  EXPECT_EQ(command.args, std::vector<std::string>{"3"});
  EXPECT_FALSE(command.cwd);

  // Defaults when nothing is given.
  const auto empty = readOk<Ipc_fsQuery_Params>("{}");
  // The limit of 100 comes from the record's own default, as the text gives no params at all.
  // Changing that default changes what clients get when they send no limit.
  EXPECT_EQ(empty.params.limit, 100);
  EXPECT_FALSE(empty.params.category);
  const auto dmenu = readOk<DMenuRequest>("{}");
  EXPECT_EQ(dmenu.format, DMenuOutputFormat::Data);
  EXPECT_FALSE(dmenu.password);
  EXPECT_FALSE(dmenu.lines);
  EXPECT_EQ(readOk<DMenuRequest>(R"({"lines":3})").lines, 3);
}

// A missing key and an explicit null give the same empty optional on a fresh record, so a peer may
// send either. On a record that already holds a value they differ, as the test before this one
// shows.
TEST(IpcRecords, OptionalsReadAbsentFromNullOrMissing) {
  EXPECT_FALSE(readOk<DeeplinkResponse>("{}").error);
  EXPECT_FALSE(readOk<DeeplinkResponse>(R"({"error":null})").error);
  EXPECT_EQ(readOk<LaunchCommandResponse>(R"({"error":"nope"})").error, "nope");
  EXPECT_FALSE(readOk<FileResult>(R"({"path":"a","mimeType":null})").mimeType);
  EXPECT_FALSE(readOk<AiAskRequest>(R"({"prompt":"p","context":null})").context);
  EXPECT_FALSE(readOk<BrowserInitRequest>(R"({"id":"c","protocolVersion":null})").protocolVersion);
  EXPECT_FALSE(readOk<BrowserInitRequest>(R"({"id":"c"})").protocolVersion);
  EXPECT_EQ(readOk<BrowserInitRequest>(R"({"protocolVersion":2})").protocolVersion, 2);
}

// The inputs are raw string literals, so the backslashes reach the JSON reader instead of being
// decoded by the C++ compiler. The expected values are ordinary literals holding the decoded
// bytes.
TEST(IpcRecords, StringEscapesDecodeToUtf8) {
  EXPECT_EQ(readOk<DeeplinkRequest>(R"({"url":"\u00e9"})").url, "\xC3\xA9");
  // The two escapes are the halves of a surrogate pair and must be joined before encoding: d83d
  // and de00 make U+1F600, which is the four bytes F0 9F 98 80. Encoding each half by itself would
  // give invalid UTF-8.
  EXPECT_EQ(readOk<DeeplinkRequest>(R"({"url":"\ud83d\ude00"})").url, "\xF0\x9F\x98\x80");
  EXPECT_EQ(readOk<DeeplinkRequest>(R"({"url":"\"\\\/\b\f\n\r\t"})").url, "\"\\/\b\f\n\r\t");
}

// Skipping unknown keys lets the other end of the browser link send more than these records know.
// Known members are still type-checked, as the bookmark and history rows in the table of read
// errors show.
TEST(IpcRecords, BrowserRequestsAndResultsSkipUnknownKeys) {
  EXPECT_EQ(readOk<Ipc_browserFocusTab_Params>(R"({"tabId":12,"windowId":3})").tabId, 12);
  EXPECT_EQ(readError<Ipc_browserGetBookmarks_Params>(R"({"anything":[1,{"a":2}]})"), "");
  EXPECT_EQ(readError<Ipc_browserClearHistory_Params>(R"({"since":0})"), "");

  // The first element carries an unknown parentId that is passed over. The empty object after it
  // still counts as an element and yields a default record, so a caller cannot take a filled id
  // for granted.
  const auto bookmarks = readOk<std::vector<BrowserBookmarkInfo>>(
      R"([{"id":"1","title":"T","url":"u","folder":["Bar","Dev"],"dateAdded":1700000000000,"parentId":"0"},{}])");
  ASSERT_EQ(bookmarks.size(), 2u);
  EXPECT_EQ(bookmarks[0].folder, (std::vector<std::string>{"Bar", "Dev"}));
  EXPECT_EQ(bookmarks[0].dateAdded, 1700000000000.0);
  EXPECT_EQ(bookmarks[1].id, "");

  const auto history = readOk<std::vector<BrowserHistoryItemInfo>>(
      R"([{"id":"h","url":"u","lastVisitTime":1.5,"visitCount":3,"typedCount":1}])");
  // The size is checked with ASSERT because the next line indexes the first element, which would
  // be undefined behaviour on an empty list.
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].visitCount, 3);
  EXPECT_EQ(readOk<std::vector<BrowserHistoryItemInfo>>("[]").size(), 0u);

  // The browser link's announcements are strict, the tab list may be empty.
  EXPECT_TRUE(readOk<Ipc_browserTabsChanged_Params>(R"({"tabs":[]})").tabs.empty());
}

// The check writes, reads and writes again, then compares the two texts. This needs no equality
// operator on the records, and it notices a member that is written but lost or altered when read.
TEST(IpcRecords, RecordsReadBackWhatTheyWrite) {
  // ASSERT returns from this lambda alone, so a record that fails to read does not keep the
  // following ones from being tested.
  const auto roundTrip = [](const auto &record) {
    using T = std::decay_t<decltype(record)>;
    const std::string json = toJson(record);
    const auto back = fromJson<T>(json);
    ASSERT_TRUE(back.has_value()) << json << ": " << back.error();
    EXPECT_EQ(toJson(*back), json);
  };
  roundTrip(RpcRequest{.method = "Ipc/fsQuery", .id = 2147483647, .params = R"({"q":"a"})"});
  // The result holds a closing brace inside a string. Finding the end of a raw value has to take
  // account of quotes, or it would stop there and cut the text short.
  roundTrip(RpcResponse{.id = -1, .result = R"([{"a":"}"}])"});
  roundTrip(RpcErrorResponse{.id = 3, .error = "Failed to launch app with id x"});
  roundTrip(RpcNotification{.method = "Ipc/mcpMessage", .params = R"({"message":"{}"})"});
  roundTrip(Ipc_launchApp_Params{.req = {.appId = "org.app", .args = {"--a", "b c"}, .newInstance = true}});
  // These values are given by position, so they depend on the order in which the struct declares
  // its members. The last four are two flags, then true for password and 10 for lines.
  roundTrip(Ipc_dmenu_Params{.req = {"a\nb\n", "Title", "Pick", DMenuOutputFormat::Index, "{count}", true, true, true,
                                     true, "q", 640, 480, true, true, 10}});
  roundTrip(Ipc_fsQuery_Params{.q = "report", .params = {.limit = 0, .category = "document"}});
  roundTrip(Ipc_aiAsk_Params{.req = {"p", "ctx", "a:b", "sys", {"/x.png"}}});
  roundTrip(ListCommandsResponse{.commands = {{"clipboard:history", "Clipboard History"}, {"a:b", "\xC3\xA9"}}});
  roundTrip(AiListModelsResponse{.models = {{"p:m", "M", {"completion", "vision"}}}});
  roundTrip(AiAskResponse{.completionId = "1", .model = "p:m"});
  roundTrip(DMenuResponse{.output = "2"});
  roundTrip(Ipc_aiData_Params{.completionId = "c", .data = "", .done = true});
  roundTrip(Ipc_aiFailed_Params{.completionId = "c", .error = "Failed to reach the provider"});
  roundTrip(Ipc_browserInit_Params{.req = {"id", "Chrome", "chromium", "1.2", std::vector<std::string>{"tabs"},
                                           std::vector<std::string>{}, 2}});
  roundTrip(Ipc_browserTabsChanged_Params{
      .tabs = {{1, 2, "t", "https://x", true, false, true, 1712345678901.25, true}}});
  roundTrip(Ipc_browserPermissionsChanged_Params{.permissions = {"history", "bookmarks"}});
  roundTrip(Ipc_browserRemoveBookmark_Params{.bookmarkId = "42"});
  roundTrip(Ipc_browserRemoveHistoryUrl_Params{.url = "https://x"});
  roundTrip(Ipc_browserRequestPermission_Params{.permission = "history"});
  // The explicit length of 4 is needed because the text contains a zero byte, at which a string
  // built from the pointer alone would end.
  roundTrip(Ipc_mcpSend_Params{.message = std::string("\x01\x1f\x7f\0", 4)});
  // A very large double and a negative count check that number formatting loses nothing on the way
  // back.
  roundTrip(std::vector<BrowserHistoryItemInfo>{{"h", "t", "u", 1e300, -1}});
}

// Every record of the lists, filled member by member, reads back what it writes: a record added
// to a list is held to this without a line here.
template <class... T> void roundTripSamples(records::List<T...>) {
  // The same round trip as in the test above, but with R as the name of the record type because T
  // already names the pack. The fold below calls it for the listed types in turn, with a sample
  // text containing quotes, a non-ASCII character, a line break and a control character.
  const auto roundTrip = [](const auto &record) {
    using R = std::decay_t<decltype(record)>;
    const std::string json = toJson(record);
    const auto back = fromJson<R>(json);
    ASSERT_TRUE(back.has_value()) << json << ": " << back.error();
    EXPECT_EQ(toJson(*back), json);
  };
  (roundTrip(testsupport::sample<T>("a \"quoted\" \xC3\xA9\n\x01 text")), ...);
}

// The list objects are empty and are passed just so that the template can deduce the record types
// from them.
TEST(IpcRecords, EveryListedRecordReadsBackWhatItWrites) {
  roundTripSamples(detail::MethodRecords{});
  roundTripSamples(detail::BrowserRequestRecords{});
}

// This writer differs from the compact one: nesting adds three spaces per level and a blank
// follows the colon. An empty list stays on one line as [], without a line break inside.
TEST(IpcRecords, IndentedCommandList) {
  EXPECT_EQ(writeIndented({}), "[]");
  EXPECT_EQ(writeIndented({{"a", "b"}}), "[\n   {\n      \"id\": \"a\",\n      \"name\": \"b\"\n   }\n]");
  EXPECT_EQ(writeIndented({{"a", "b"}, {"c", "d"}}),
            "[\n   {\n      \"id\": \"a\",\n      \"name\": \"b\"\n   },\n   {\n      \"id\": \"c\",\n"
            "      \"name\": \"d\"\n   }\n]");
}

// Without an error the text is empty, which is what the read table relies on for its successful
// rows. A detail message is joined to the error name by one blank, and the name stands alone when
// there is none.
TEST(IpcRecords, ErrorTextAddsTheDetailMessage) {
  EXPECT_EQ(errorText({}), "");
  EXPECT_EQ(errorText({.ec = glz::error_code::unknown_key}), "unknown_key");
  EXPECT_EQ(errorText({.ec = glz::error_code::syntax_error, .custom_error_message = "at x"}), "syntax_error at x");
  // fromJson reports failures in this same text form, so callers of either reading function can
  // compare the same names.
  EXPECT_EQ(fromJson<PingResponse>(R"({"nope":1})").error(), "unknown_key");
}
