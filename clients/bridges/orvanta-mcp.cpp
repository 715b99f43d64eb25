// Entry of orvanta-mcp. Its behaviour comes later; until then it says so and fails.
#include <cstdio>

int main() {
  std::fputs("usage: orvanta-mcp (started by an MCP client; not built yet)\n", stderr);
  return 2;
}
