// The MCP client's side of orvanta-mcp: one JSON-RPC message per line on standard input, each
// line handed on as it was read, less its line feed and one carriage return before it. Nothing
// is parsed or checked here; empty lines are skipped, and a last line without a line feed still
// counts.
#pragma once

#include <functional>
#include <istream>
#include <string>

namespace bridges {

// Reads lines until the input ends (or cannot be read), handing each non-empty one to `deliver`
// in input order; then returns. A line is handed on as soon as its line feed is read, however
// long it is.
void readMcpLines(std::istream &input, const std::function<void(std::string line)> &deliver);

} // namespace bridges
