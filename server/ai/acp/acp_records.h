// The records of the Agent Client Protocol as Orvanta reads and writes them: JSON-RPC 2.0, one
// JSON text per line between the program and an agent child. Plain values; member names are the
// JSON keys and the declaration order is the written order. The JSON code is in acp_codec.cpp.
//
// Reading skips keys a record does not declare (whatever their value) and keeps defaults for
// missing keys. std::string members need a JSON string; std::optional<std::string> ones take a
// string or null; a `Raw` member keeps the value's exact source text for a second decode later
// and is unset by null. Writing is compact and leaves unset optionals out; lists are always
// written, [] when empty.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace AI::acp {

// The source text of one JSON value, decoded again by whoever needs it; never the text "null".
using Raw = std::optional<std::string>;

// --- read ---

struct Error {
  std::int32_t code = 0;
  std::string message{};
};

// Every incoming line.
struct Message {
  Raw id{};
  std::optional<std::string> method{};
  Raw params{};
  Raw result{};
  std::optional<Error> error{};
};

struct PromptCapabilities {
  bool image = false;
};

struct SessionCapabilities {
  Raw close{};
};

struct AgentCapabilities {
  std::optional<PromptCapabilities> promptCapabilities{};
  std::optional<SessionCapabilities> sessionCapabilities{};
};

struct InitializeResponse {
  std::optional<AgentCapabilities> agentCapabilities{};
};

struct NewSessionResponse {
  std::string sessionId{};
  Raw configOptions{};
};

struct SetConfigOptionResponse {
  Raw configOptions{};
};

struct PromptResponse {
  std::string stopReason{};
};

// One session update; also the tool call of a permission request.
struct SessionUpdate {
  std::optional<std::string> sessionUpdate{};
  Raw configOptions{};
  Raw content{};
  std::optional<std::string> toolCallId{};
  std::optional<std::string> title{};
  std::optional<std::string> kind{};
  std::optional<std::string> status{};
  Raw rawInput{};
  Raw rawOutput{};
  Raw _meta{};
};

struct SessionNotification {
  std::string sessionId{};
  SessionUpdate update{};
};

struct PermissionOption {
  std::string optionId{};
  std::string kind{};
};

struct RequestPermissionRequest {
  std::string sessionId{};
  SessionUpdate toolCall{};
  std::vector<PermissionOption> options{};
};

struct ResourceContents {
  std::optional<std::string> mimeType{};
  std::optional<std::string> blob{}; // base64
  std::optional<std::string> text{};
  std::optional<std::string> uri{};
};

// A block of agent output.
struct ContentBlock {
  std::optional<std::string> type{};
  std::optional<std::string> text{};
  std::optional<std::string> data{}; // base64
  std::optional<std::string> mimeType{};
  std::optional<ResourceContents> resource{};
  std::optional<std::string> uri{};
  std::optional<std::string> name{};
};

// One element of a tool call's content; the old text of a diff and terminal ids are not read.
struct ToolCallContent {
  std::optional<std::string> type{};
  std::optional<ContentBlock> content{};
  std::optional<std::string> path{};
  std::optional<std::string> newText{};
};

struct ClaudeCodeMeta {
  std::optional<std::string> toolName{};
};

struct ToolCallMeta {
  std::optional<ClaudeCodeMeta> claudeCode{};
};

// A value inside a group of values.
struct ConfigOptionChoice {
  std::string value{};
  std::optional<std::string> name{};
  std::optional<std::string> description{};
};

// An entry of an option's list: a value, a group of values, or both.
struct ConfigOptionValue {
  std::optional<std::string> value{};
  std::optional<std::string> name{};
  std::optional<std::string> description{};
  std::optional<std::vector<ConfigOptionChoice>> options{};
};

// One configuration option of a session; a missing type counts as "select".
struct ConfigOption {
  std::string id{};
  std::optional<std::string> category{};
  std::optional<std::string> type{};
  Raw currentValue{};
  std::optional<std::vector<ConfigOptionValue>> options{};
};

// --- written ---

struct EnvVariable {
  std::string name{};
  std::string value{};
};

// An MCP server the agent starts itself and talks to over its standard input and output.
struct StdioMcpServer {
  std::string name{};
  std::string command{};
  std::vector<std::string> args{};
  std::vector<EnvVariable> env{};
};

struct NewSessionRequest {
  std::string cwd{};
  std::vector<StdioMcpServer> mcpServers{};
};

// A block of the user's prompt: "text" sets text, "image" sets data and mimeType.
struct PromptBlock {
  std::string type{};
  std::optional<std::string> text{};
  std::optional<std::string> data{};
  std::optional<std::string> mimeType{};
};

struct PromptRequest {
  std::string sessionId{};
  std::vector<PromptBlock> prompt{};
};

struct SetConfigOptionRequest {
  std::string sessionId{};
  std::string configId{};
  std::string value{};
};

struct SessionIdRequest {
  std::string sessionId{};
};

} // namespace AI::acp
