// How the MCP bridge cuts its standard input into the lines it relays.
#include "clients/bridges/mcp_lines.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> linesOf(const std::string &input) {
  std::istringstream stream(input);
  std::vector<std::string> lines;
  bridges::readMcpLines(stream, [&lines](std::string line) { lines.push_back(std::move(line)); });
  return lines;
}

TEST(McpLines, OneCarriageReturnGoesAndEmptyLinesAreSkipped) {
  using Lines = std::vector<std::string>;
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
  for (const auto &[input, lines] : cases)
    EXPECT_EQ(linesOf(input), lines) << input.substr(0, 40);
}

} // namespace
