// Entry of orvanta-inference. Its behaviour comes later; until then it says so and fails.
#include <cstdio>

int main() {
  std::fputs("usage: orvanta-inference [--cpu] (the speech-to-text service is not built yet)\n", stderr);
  return 2;
}
