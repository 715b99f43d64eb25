// How the MCP bridge cuts its standard input into the lines it relays.
#include "clients/bridges/mcp_lines.h"

#include "tests/support/ipc_failure_kinds.h"

#include <gtest/gtest.h>

#include <set>

#include <algorithm>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace {

// Reads with neither a bound nor a refusal callback, so this covers what readMcpLines does with
// just its first two arguments. The whole input is consumed before the call returns, which is why
// lines can be returned right after it.
std::vector<std::string> linesOf(const std::string &input) {
  std::istringstream stream(input);
  std::vector<std::string> lines;
  bridges::readMcpLines(stream, [&lines](std::string line) { lines.push_back(std::move(line)); });
  return lines;
}

// A line ends at a line feed or at the end of the input and loses at most one carriage return
// directly before that end. So "two\r\r\n" keeps one \r, "last\r" loses its own without any line
// feed, and a \r at the start or in the middle stays. What is then empty is skipped, but three
// spaces are a line.
TEST(McpLines, OneCarriageReturnGoesAndEmptyLinesAreSkipped) {
  using Lines = std::vector<std::string>;
  // The NUL case states its lengths, 9 with the line feed and 8 without, because a string built
  // from the bare literal would stop after "nul".
  const struct {
    std::string input;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"\n\r\n\n", {}},
      {"abc\r\n\r\n\nxyz", {"abc", "xyz"}},
      {"two\r\r\n", {"two\r"}},
      {"   \n", {"   "}},
      {"\rmid\rdle\n", {"\rmid\rdle"}},
      {std::string("nul\0byte\n", 9), {std::string("nul\0byte", 8)}},
      {"last\r", {"last"}},
      {std::string(200000, 'x') + "\nshort\n", {std::string(200000, 'x'), "short"}},
  };
  // Failure output is cut to 40 bytes, as one input is over 200000 bytes long.
  for (const auto &[input, lines] : cases)
    EXPECT_EQ(linesOf(input), lines) << input.substr(0, 40);
}

// Lines over the bound are refused while they arrive: never delivered, reported once each, and
// the lines after them are read as usual.
TEST(McpLines, ALineOverTheBoundIsRefusedOnceAndSkipped) {
  using Lines = std::vector<std::string>;
  // The bound passed below is 10. Ten bytes fit and an eleventh refuses the line, but the carriage
  // return of a line ending does not count: "0123456789\r\n" is delivered. A last line without a
  // line feed is held to the bound too.
  const struct {
    std::string input;
    Lines lines;
    // Counts lines, not bytes or reads: lines of 50 and 30 bytes give 2.
    int refused;
  } cases[] = {
      {"0123456789\n", {"0123456789"}, 0},
      {"0123456789\r\n", {"0123456789"}, 0},
      {"0123456789A\nok\n", {"ok"}, 1},
      {"0123456789A\r\nok\n", {"ok"}, 1},
      {std::string(50, 'x') + "\nok\n" + std::string(30, 'y') + "\n", {"ok"}, 2},
      {"ok\n" + std::string(50, 'x'), {"ok"}, 1},
  };
  for (const auto &c : cases) {
    std::istringstream stream(c.input);
    Lines lines;
    int refused = 0;
    // The refusal callback takes no argument, so the caller learns that a line was too long but
    // gets none of its text.
    bridges::readMcpLines(stream, [&](std::string line) { lines.push_back(std::move(line)); }, 10, [&] { ++refused; });
    EXPECT_EQ(lines, c.lines) << c.input.substr(0, 20);
    EXPECT_EQ(refused, c.refused) << c.input.substr(0, 20);
  }
}

// An input of endless bytes without a line feed: read through to its end in bounded memory.
class EndlessBytes : public std::streambuf {
public:
  // One 64 KiB block serves for the whole input, so total can be far larger than the memory this
  // source takes.
  explicit EndlessBytes(std::size_t total) : m_left(total) { m_block.assign(64 * 1024, 'x'); }
protected:
  // Called when the stream has used up the current block. It offers the same block again and
  // subtracts it from m_left, so 64 MiB arrives as 1024 full blocks; a total that is not a
  // multiple of 64 KiB ends with a shorter one.
  int_type underflow() override {
    if (m_left == 0)
      return traits_type::eof();
    // Taking the smaller of the two keeps the unsigned m_left from wrapping below 0, so the end is
    // met exactly.
    const std::size_t size = std::min(m_left, m_block.size());
    m_left -= size;
    setg(m_block.data(), m_block.data(), m_block.data() + size);
    // to_int_type keeps a byte value from being mistaken for eof. The byte is only shown here, not
    // consumed.
    return traits_type::to_int_type(m_block[0]);
  }

private:
  std::string m_block;
  std::size_t m_left;
};

// The line passes its bound of 1 MiB early and then goes on for another 63 MiB. The refusal must
// not repeat for the later blocks, and the end of the input must not deliver the part already
// read.
TEST(McpLines, AnEndlessLineIsDroppedAsItGrows) {
  EndlessBytes source(64u * 1024u * 1024u);
  std::istream stream(&source);
  int refused = 0;
  int delivered = 0;
  bridges::readMcpLines(stream, [&](std::string) { ++delivered; }, 1024 * 1024, [&] { ++refused; });
  EXPECT_EQ(refused, 1);
  EXPECT_EQ(delivered, 0);
}

// Answers are compared as whole strings, so the order of the members and the spacing count as well
// as the codes.
TEST(McpLineRefusal, AnswersWhatIsNotOneJsonRpcMessage) {
  const std::string parseError = R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})";
  // The id is JSON text and goes in as it stands: 1 stays a number, while a string id brings its
  // own quotes. The reason must already be escaped for JSON, as notTwo is.
  const auto withId = [](std::string_view id, std::string_view why) {
    return std::string(R"({"jsonrpc":"2.0","id":)") + std::string(id) +
           R"(,"error":{"code":-32600,"message":"Invalid Request)" + std::string(why) + "\"}}";
  };
  // Used where there is no id to answer with: a batch, a value that is no object, an id of a wrong
  // type or none at all.
  const auto invalid = [&](std::string_view why) { return withId("null", why); };
  // As the answer's JSON writes it.
  const std::string notTwo = R"(: \"jsonrpc\" must be \"2.0\")";
  const struct {
    std::string line;
    // No value means the line is not refused. Replies pass too: the one with id 5 has no "jsonrpc"
    // member, for which a line with a method is refused.
    std::optional<std::string> answer;
  } cases[] = {
      {"{broken", parseError},
      {"]]]", parseError},
      {"abc", parseError},
      {R"({"jsonrpc":"2.0","id":1,"method":"ping"} trailing)", parseError},
      {"[]", invalid(": batches are not supported")},
      {R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])", invalid(": batches are not supported")},
      {"5", invalid(": not a JSON-RPC object")},
      {R"("ping")", invalid(": not a JSON-RPC object")},
      {R"({"jsonrpc":"2.0","id":{"a":1},"method":"ping"})", invalid(": the id must be a string, a number or null")},
      {R"({"jsonrpc":"2.0","id":[1],"method":"ping"})", invalid(": the id must be a string, a number or null")},
      {R"({"jsonrpc":"2.0","id":true,"method":"ping"})", invalid(": the id must be a string, a number or null")},
      // Requests and notifications that are not JSON-RPC 2.0 ones, answered with their id.
      {R"({"id":1,"method":"initialize","params":{}})", withId("1", notTwo)},
      {R"({"jsonrpc":"1.0","id":"a","method":"initialize"})", withId(R"("a")", notTwo)},
      {R"({"jsonrpc":2,"id":3,"method":"ping"})", withId("3", notTwo)},
      {R"({"method":"notifications/initialized"})", invalid(notTwo)},
      {R"({})", invalid(notTwo)},
      {R"({"jsonrpc":"2.0","id":12,"method":7})", withId("12", ": the method must be a string")},
      {R"({"jsonrpc":"2.0","id":10})", withId("10", ": the method must be a string")},
      // Everything else is the server's to answer.
      {R"({"jsonrpc":"2.0","id":1,"method":"ping"})", std::nullopt},
      {R"({"jsonrpc":"2.0","id":"a-1","method":"tools/list"})", std::nullopt},
      {R"({"jsonrpc":"2.0","id":null,"method":"ping"})", std::nullopt},
      {R"({"jsonrpc":"2.0","method":"notifications/initialized"})", std::nullopt},
      {R"({"jsonrpc":"2.0","id":4,"result":{}})", std::nullopt},
      {R"({"id":5,"error":{"code":1,"message":"no"}})", std::nullopt},
  };
  for (const auto &c : cases)
    EXPECT_EQ(bridges::mcpLineRefusal(c.line), c.answer) << c.line;
}

// The id comes back as JSON text with its quotes and escapes, ready to be put into an answer. A
// notification has none, and a message with a result is itself an answer, so its id 7 is not
// reported.
TEST(McpLineRefusal, ARequestThatCannotBeRelayedIsAnsweredWithItsId) {
  EXPECT_EQ(bridges::mcpRequestId(R"({"jsonrpc":"2.0","id":7,"method":"ping"})"), "7");
  EXPECT_EQ(bridges::mcpRequestId(R"({"jsonrpc":"2.0","id":"a\"b","method":"ping"})"), R"("a\"b")");
  EXPECT_EQ(bridges::mcpRequestId(R"({"jsonrpc":"2.0","method":"notifications/initialized"})"), std::nullopt);
  EXPECT_EQ(bridges::mcpRequestId(R"({"jsonrpc":"2.0","id":7,"result":{}})"), std::nullopt);
  EXPECT_EQ(bridges::mcpRelayFailureAnswer("7", {ipc::IpcErrorCode::Failed, "Connection closed"}),
            R"({"jsonrpc":"2.0","id":7,"error":{"code":-32603,"message":"Failed to relay the message to Orvanta: Connection closed"}})");
  // Only the bound is passed in, not the line, so the answer carries a null id.
  EXPECT_EQ(bridges::mcpLineTooLongAnswer(10),
            R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request: a message may hold at most 10 bytes"}})");
}

// Every kind of the endpoint answers the MCP client with a code of its own: JSON-RPC's where it
// has one, the server's own failure as an internal error, the rest in the range JSON-RPC leaves
// to a server.
TEST(McpLineRefusal, EachKindOfFailureHasItsOwnCode) {
  std::set<int> codes;
  for (const testsupport::IpcFailureRow &row : testsupport::kIpcFailureRows) {
    SCOPED_TRACE(ipc::ipcErrorWords(row.kind));
    EXPECT_EQ(bridges::mcpErrorCode(row.kind), row.mcpCode);
    codes.insert(row.mcpCode);
  }
  // A set drops repeats, so the sizes match only if no two rows share a code. The comparison in
  // the loop would not notice two kinds with the same one.
  EXPECT_EQ(codes.size(), std::size(testsupport::kIpcFailureRows));
}

} // namespace
