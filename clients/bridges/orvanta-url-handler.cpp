// Entry of orvanta-url-handler. Its behaviour comes later; until then it says so and fails.
#include <cstdio>

int main() {
  std::fputs("usage: orvanta-url-handler orvanta://URL (not built yet)\n", stderr);
  return 2;
}
