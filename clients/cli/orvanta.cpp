// Entry of orvanta. Its behaviour comes later; until then it says so and fails.
#include <cstdio>

int main() {
  std::fputs("usage: orvanta COMMAND [OPTIONS] (the command-line client is not built yet)\n", stderr);
  return 2;
}
