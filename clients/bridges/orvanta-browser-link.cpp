// Entry of orvanta-browser-link. Its behaviour comes later; until then it says so and fails.
#include <cstdio>

int main() {
  std::fputs("usage: orvanta-browser-link ORIGIN (started by a browser; not built yet)\n", stderr);
  return 2;
}
