// The Model Context Protocol records that the MCP server reads and writes. Plain values; member
// names are the JSON keys and the declaration order is the written order. The JSON code is in
// mcp_codec.cpp.
//
// Reading skips keys a record does not declare and keeps defaults for missing ones; a value of the
// wrong type fails the whole record. A `Raw` member keeps the value's exact source text, so that
// request ids are echoed byte for byte; null leaves it unset.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace AI::mcp {

using Raw = std::optional<std::string>;

// --- read ---

// Every incoming message; "jsonrpc" is not looked at, nor are a client's "result" and "error".
struct Message {
  Raw id{};
  std::optional<std::string> method{};
  Raw params{};
};

struct InitializeParams {
  std::optional<std::string> protocolVersion{};
};

struct CallParams {
  std::string name{};
  Raw arguments{};
};

// A null "requestId" is kept as the text "null": it matches no request.
struct CancelParams {
  std::string requestId{};
};

// --- written ---

struct ToolAnnotations {
  std::optional<bool> readOnlyHint{};
  std::optional<bool> destructiveHint{};
  std::optional<bool> idempotentHint{};
  std::optional<bool> openWorldHint{};
};

struct ToolDescriptor {
  std::string name{};
  std::string title{};
  std::string description{};
  std::string inputSchema{}; // a JSON object's text, written as it is
  ToolAnnotations annotations{};
};

struct ToolList {
  std::vector<ToolDescriptor> tools{};
};

struct ContentItem {
  std::string type = "text";
  std::string text{};
};

struct CallResult {
  std::vector<ContentItem> content{};
  bool isError = false;
};

struct ToolsCapability {
  bool listChanged = true;
};

struct ServerCapabilities {
  ToolsCapability tools{};
};

struct ServerInfo {
  std::string name = "orvanta";
  std::string title = "Orvanta";
  std::string version{};
};

struct InitializeResult {
  std::string protocolVersion{};
  ServerCapabilities capabilities{};
  ServerInfo serverInfo{};
};

// `id` and `result` are JSON texts written as they are.
struct ResultResponse {
  std::string jsonrpc = "2.0";
  std::string id{};
  std::string result{};
};

struct ErrorBody {
  std::int32_t code = 0;
  std::string message{};
};

struct ErrorResponse {
  std::string jsonrpc = "2.0";
  std::string id{};
  ErrorBody error{};
};

} // namespace AI::mcp
