// Reading and writing the agent protocol's records, the option lookups, and the agent settings'
// reading rule.
#include "server/ai/acp/acp_codec.h"
#include "server/ai/provider_types.h"

#include "tests/support/log_capture.h"

#include <glaze/json/generic.hpp>
#include <glaze/json/read.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace acp = AI::acp;

namespace {

// Decodes one message from two key orders; the second also carries an undeclared key holding
// nested arrays and objects. Both must give the same record, so decoding can't depend on where
// "method" or "id" stands, and skipping an unknown value has to consume all of its nesting before
// the next key is read.
TEST(AcpCodec, EnvelopeKeysInAnyOrderAndUndeclaredOnesSkippedAtAnyDepth) {
  const auto forward = acp::decode<acp::Message>(R"({"jsonrpc":"2.0","id":3,"method":"session/update","params":{"a":[1,{"b":null}]}})");
  const auto backward = acp::decode<acp::Message>(
      R"({"params":{"a":[1,{"b":null}]},"extra":{"deep":[{"x":[]}]},"method":"session/update","id":3,"jsonrpc":"2.0"})");
  ASSERT_TRUE(forward) << forward.error();
  ASSERT_TRUE(backward) << backward.error();
  for (const acp::Message *message : {&*forward, &*backward}) {
    // The id is compared with the text "3", not a number, since a Raw member keeps the source
    // text. An unset optional never equals a string, so these three comparisons also prove the
    // members were set.
    EXPECT_EQ(message->id, "3");
    EXPECT_EQ(message->method, "session/update");
    EXPECT_EQ(message->params, R"({"a":[1,{"b":null}]})");
    EXPECT_FALSE(message->result);
    EXPECT_FALSE(message->error);
  }

  // Undeclared keys of a config option and of a diff, nested values included.
  const auto options = acp::decode<std::vector<acp::ConfigOption>>(
      R"([{"name":"Model","description":{"long":["x"]},"id":"m","category":"model","options":[]}])");
  ASSERT_TRUE(options) << options.error();
  EXPECT_EQ(options->at(0).id, "m");
  // The undeclared "terminalId" holds an object here; skipping goes by the key alone, so the
  // value's type must not matter.
  const auto content = acp::decode<std::vector<acp::ToolCallContent>>(
      R"([{"type":"diff","path":"/a","oldText":"before","newText":"after","terminalId":{"x":1}}])");
  ASSERT_TRUE(content) << content.error();
  EXPECT_EQ(content->at(0).newText, "after");
}

TEST(AcpCodec, NullUnsetsRawAndOptionalMembers) {
  const auto message = acp::decode<acp::Message>(R"({"method":"session/update","params":null,"id":null})");
  ASSERT_TRUE(message) << message.error();
  EXPECT_FALSE(message->params);
  EXPECT_FALSE(message->id);

  // This id is a JSON string whose content itself contains quotes. Its raw form is seven
  // characters: the outer quotes, two escaped quotes and the 7. Unescaping it would change the id,
  // and AcpProvider::sendResult answers an agent's request by that raw text.
  const auto reply = acp::decode<acp::Message>(R"({"id":"\"7\"","result":"text","error":null})");
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply->id, R"("\"7\"")") << "the raw text, quotes and escapes kept";
  // A string result keeps its quotes too; whoever wants the plain text decodes the Raw a second
  // time as std::string.
  EXPECT_EQ(reply->result, R"("text")");
  EXPECT_FALSE(reply->error);
}

TEST(AcpCodec, SessionUpdatesAndCapabilities) {
  // An update without its kind still decodes, leaving sessionUpdate unset, so a reader must check
  // that member before choosing by it.
  const auto withoutKind = acp::decode<acp::SessionNotification>(R"({"sessionId":"s","update":{"content":{"type":"text"}}})");
  ASSERT_TRUE(withoutKind) << withoutKind.error();
  EXPECT_FALSE(withoutKind->update.sessionUpdate);
  EXPECT_EQ(withoutKind->update.content, R"({"type":"text"})");
  // "update" and "sessionId" are plain members, not optionals, so null in either one fails the
  // whole notification instead of leaving a default.
  EXPECT_FALSE(acp::decode<acp::SessionNotification>(R"({"sessionId":"s","update":null})"));
  EXPECT_FALSE(acp::decode<acp::SessionNotification>(R"({"sessionId":null,"update":{}})"));

  const auto meta = acp::decode<acp::SessionNotification>(
      R"({"sessionId":"s","update":{"sessionUpdate":"tool_call","_meta":{"claudeCode":{"toolName":"Bash"}}}})");
  ASSERT_TRUE(meta) << meta.error();
  ASSERT_TRUE(meta->update._meta);
  // Second stage of the decode: the notification carries _meta as source text only, so its shape
  // is checked just here, against ToolCallMeta.
  const auto toolMeta = acp::decode<acp::ToolCallMeta>(*meta->update._meta);
  ASSERT_TRUE(toolMeta) << toolMeta.error();
  EXPECT_EQ(toolMeta->claudeCode->toolName, "Bash");

  const auto capabilities = acp::decode<acp::InitializeResponse>(
      R"({"protocolVersion":1,"agentCapabilities":{"promptCapabilities":{"image":true,"audio":true},"sessionCapabilities":{"close":{}}}})");
  ASSERT_TRUE(capabilities) << capabilities.error();
  EXPECT_TRUE(capabilities->agentCapabilities->promptCapabilities->image);
  // An empty object still sets the Raw to "{}". Support for closing is therefore told by presence,
  // not by any content.
  EXPECT_EQ(capabilities->agentCapabilities->sessionCapabilities->close, "{}");
  // The enclosing groups are optional but "image" is a plain bool: null doesn't count as missing,
  // and 1 isn't converted to true. Either one fails the entire response.
  EXPECT_FALSE(acp::decode<acp::InitializeResponse>(R"({"agentCapabilities":{"promptCapabilities":{"image":null}}})"));
  EXPECT_FALSE(acp::decode<acp::InitializeResponse>(R"({"agentCapabilities":{"promptCapabilities":{"image":1}}})"));
}

TEST(AcpCodec, DecodeErrors) {
  struct Case {
    const char *json;
    const char *why;
  };
  // Each row must fail as a whole, with no partly filled Message. The range row is 2^32: cut to 32
  // bits it would become 0, the code AcpProvider::RpcError keeps for the program's own errors.
  for (const Case &bad : std::vector<Case>{
           {"", "empty input"},
           {R"({"id":1,"error":{"code":1.5,"message":"x"}})", "a fraction as the code"},
           {R"({"id":1,"error":{"code":4294967296,"message":"x"}})", "a code outside 32 bits"},
           {R"({"id":1,"method":42})", "a method that is no string"},
           {R"({"id":1)", "cut off"},
       })
    EXPECT_FALSE(acp::decode<acp::Message>(bad.json)) << bad.why;
  EXPECT_FALSE(acp::decode<acp::PromptResponse>(R"({"stopReason":null})"));
  EXPECT_FALSE(acp::decode<acp::RequestPermissionRequest>(R"({"sessionId":"s","toolCall":{},"options":null})"));

  const auto error = acp::decode<acp::Message>(R"({"id":1,"method":42})");
  ASSERT_FALSE(error);
  // The offending value has to appear in the error text, so a log of the error alone shows which
  // part of the line was refused.
  EXPECT_NE(error.error().find("42"), std::string::npos) << "the error shows where: " << error.error();
}

TEST(AcpCodec, ConfigOptionValuesAndGroups) {
  // One list mixes a direct value "a" with a group that has only a name and nested choices; the
  // current value "b" exists only inside the group, so finding it means searching both levels.
  const auto options = acp::decode<std::vector<acp::ConfigOption>>(
      R"([{"id":"m","category":"model","currentValue":"b","options":[{"value":"a","name":"A"},{"name":"Group","options":[{"value":"b"},{"name":"no value"}]}]}])");
  ASSERT_TRUE(options) << options.error();
  const acp::ConfigOption &option = options->at(0);
  EXPECT_EQ(option.currentValue, R"("b")");
  EXPECT_EQ(acp::decode<std::string>(*option.currentValue), "b");
  ASSERT_EQ(option.options->size(), 2U);
  EXPECT_EQ(option.options->at(0).value, "a");
  EXPECT_FALSE(option.options->at(1).value);
  ASSERT_EQ(option.options->at(1).options->size(), 2U);
  // ConfigOptionChoice::value is a plain string, so a missing one reads as "" where the outer
  // entry's optional value is unset. Code walking both levels meets two different signs of "no
  // value".
  EXPECT_EQ(option.options->at(1).options->at(1).value, "") << "a choice without a value";

  // The same difference decides null: it would merely unset an outer entry's value, but within a
  // group it fails the complete option list.
  EXPECT_FALSE(acp::decode<std::vector<acp::ConfigOption>>(
      R"([{"id":"m","options":[{"options":[{"value":null}]}]}])"))
      << "a null value inside a group";
  // An empty list is a success with no elements, distinct from a failed decode.
  const auto empty = acp::decode<std::vector<acp::ConfigOption>>("[]");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  EXPECT_FALSE(acp::decode<std::string>("42"));
}

TEST(AcpCodec, OptionLookups) {
  struct Case {
    const char *json;
    const char *expectedModel; // id, or "" for none
    const char *why;
  };
  for (const Case &row : std::vector<Case>{
           {R"([{"id":"b","category":"model","type":"boolean","options":[]}])", "", "a boolean option"},
           {R"([{"id":"m","category":"model","options":[]}])", "m", "no type counts as select; an empty list qualifies"},
           {R"([{"id":"M","category":"Model","type":"select","options":[]}])", "", "\"Model\" is not \"model\""},
           {R"([{"id":"x","category":"model","type":"select"}])", "", "no list of values"},
           {R"([{"id":"t","category":"thought_level","options":[]},{"id":"one","category":"model","options":[]},{"id":"two","category":"model","options":[]}])",
            "one", "the first that qualifies"},
       }) {
    const auto options = acp::decode<std::vector<acp::ConfigOption>>(row.json);
    ASSERT_TRUE(options) << options.error();
    const acp::ConfigOption *found = acp::findModelOption(*options);
    // A null result is mapped to "" so that one column can express both outcomes; this works
    // because every row's options have non-empty ids.
    EXPECT_EQ(found ? found->id : std::string(), row.expectedModel) << row.why;
  }
  const auto options = acp::decode<std::vector<acp::ConfigOption>>(
      R"([{"id":"m","category":"model","options":[]},{"id":"t","category":"thought_level","options":[]}])");
  ASSERT_TRUE(options);
  // The model option stands first in this list, so the lookup must go by category and not by
  // position.
  EXPECT_EQ(acp::findThoughtLevelOption(*options)->id, "t");
}

TEST(AcpCodec, WrittenRecords) {
  // Records are compared as exact text, which pins key order to the declaration order of the
  // struct members and shows an empty list written as [] instead of being dropped.
  EXPECT_EQ(acp::encode(acp::NewSessionRequest{.cwd = "/work", .mcpServers = {}}),
            R"({"cwd":"/work","mcpServers":[]})");
  EXPECT_EQ(acp::encode(acp::NewSessionRequest{
                .cwd = "/w", .mcpServers = {{.name = "orvanta", .command = "/bin/mcp", .args = {}, .env = {}}}}),
            R"({"cwd":"/w","mcpServers":[{"name":"orvanta","command":"/bin/mcp","args":[],"env":[]}]})");
  // Only the members set for this block type appear: unset data and mimeType leave no key behind,
  // not even a null.
  EXPECT_EQ(acp::encode(acp::PromptRequest{.sessionId = "s", .prompt = {{.type = "text", .text = "hi \"you\""}}}),
            R"({"sessionId":"s","prompt":[{"type":"text","text":"hi \"you\""}]})");
  EXPECT_EQ(acp::encode(acp::PromptRequest{
                .sessionId = "s", .prompt = {{.type = "image", .data = "AAAA", .mimeType = "image/png"}}}),
            R"({"sessionId":"s","prompt":[{"type":"image","data":"AAAA","mimeType":"image/png"}]})");
  EXPECT_EQ(acp::encodeOrEmpty(acp::SessionIdRequest{"s1"}), R"({"sessionId":"s1"})");
  // The three strings are given by position, so reordering the struct's members would still
  // compile while changing which key gets which value, and the written order with it.
  EXPECT_EQ(acp::encodeOrEmpty(acp::SetConfigOptionRequest{"s", "model", "haiku"}),
            R"({"sessionId":"s","configId":"model","value":"haiku"})");
}

TEST(AcpAgentFields, StoredValuesOfTheWrongTypeAreIgnoredWithAWarning) {
  glz::generic stored;
  // Glaze's read_json returns an error context that is true on failure, hence ASSERT_FALSE for a
  // successful read.
  ASSERT_FALSE(glz::read_json(stored, std::string(R"({"command":42,"name":null})")));
  testsupport::LogCapture log;
  // The second argument supplies the starting values. Stored 42 is no string, so command keeps its
  // empty start; stored null leaves "Mine" in place.
  const AI::CustomAgentFields custom = parsePreferences<AI::CustomAgentFields>(
      stored.get_object(), AI::CustomAgentFields{QStringLiteral("Mine"), QString()});
  EXPECT_EQ(custom.name, QStringLiteral("Mine")) << "null leaves the name as it was";
  EXPECT_EQ(custom.command, QString());
  const std::vector<std::string> warnings = log.texts(QtWarningMsg);
  // Two keys are unusable but one warning is expected: null passes silently and only the wrong
  // type is reported. The assertion also guards the indexing below.
  ASSERT_EQ(warnings.size(), 1U);
  EXPECT_TRUE(warnings[0].starts_with("Ignoring preference")) << warnings[0];
  EXPECT_NE(warnings[0].find("command"), std::string::npos) << warnings[0];

  ASSERT_FALSE(glz::read_json(stored, std::string(R"({"command":"agent --acp"})")));
  EXPECT_EQ(parsePreferences<AI::AgentFields>(stored.get_object()).command, QStringLiteral("agent --acp"));
}

} // namespace
