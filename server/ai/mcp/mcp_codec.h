// Reading and writing the MCP server's records (mcp_records.h). Pure functions; glaze stays in
// mcp_codec.cpp.
#pragma once

#include "server/ai/mcp/mcp_records.h"

#include <expected>
#include <string>
#include <string_view>

namespace AI::mcp {

// One complete JSON text into a fresh record, or glaze's error; empty text is an error. Defined
// for Message, InitializeParams, CallParams and CancelParams.
template <class T> std::expected<T, std::string> decode(std::string_view json);

// Compact JSON of InitializeResult, ToolList, CallResult, ResultResponse and ErrorResponse.
template <class T> std::expected<std::string, std::string> encode(const T &record);

// Whether the text is one JSON object (a tool's schema must be).
bool isJsonObject(std::string_view json);

} // namespace AI::mcp
