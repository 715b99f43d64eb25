// Reading and writing the agent protocol's records (acp_records.h), and the two lookups in an
// agent's list of configuration options. Pure functions; glaze stays in acp_codec.cpp.
#pragma once

#include "server/ai/acp/acp_records.h"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace AI::acp {

// One complete JSON text into a fresh record, or glaze's formatted error (its name, where it is,
// and the input around it). Defined for: Message, InitializeResponse, NewSessionResponse,
// SetConfigOptionResponse, PromptResponse, SessionNotification, RequestPermissionRequest,
// ContentBlock, ToolCallMeta, std::vector<ToolCallContent>, std::vector<ConfigOption> and
// std::string (one JSON string, as its text).
template <class T> std::expected<T, std::string> decode(std::string_view json);

// Compact JSON of NewSessionRequest, PromptRequest or std::string (one JSON string), or the
// encoding error.
template <class T> std::expected<std::string, std::string> encode(const T &record);
// SessionIdRequest and SetConfigOptionRequest: "{}" should the encoding ever fail.
std::string encodeOrEmpty(const SessionIdRequest &record);
std::string encodeOrEmpty(const SetConfigOptionRequest &record);

// The first option of the category with the type "select" (or none) and a list of values (an
// empty one counts); comparisons are exact.
const ConfigOption *findModelOption(const std::vector<ConfigOption> &options);
const ConfigOption *findThoughtLevelOption(const std::vector<ConfigOption> &options);

} // namespace AI::acp
