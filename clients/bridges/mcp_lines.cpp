#include "clients/bridges/mcp_lines.h"

#include <utility>

namespace bridges {

void readMcpLines(std::istream &input, const std::function<void(std::string line)> &deliver) {
  std::string line;
  while (std::getline(input, line)) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (!line.empty())
      deliver(std::exchange(line, std::string()));
  }
}

} // namespace bridges
