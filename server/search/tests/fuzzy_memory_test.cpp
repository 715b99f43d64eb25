// The matcher's memory stays bounded however long the text and the query are. This binary counts
// every allocation of its process through its own operator new, so it holds nothing else.
#include "server/search/fuzzy_matcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

namespace {

std::atomic<std::size_t> g_current{0};
std::atomic<std::size_t> g_peak{0};
constexpr std::size_t kHeader = 16; // keeps the block's alignment

void *allocate(std::size_t size) {
  auto *base = static_cast<char *>(std::malloc(size + kHeader));
  if (!base)
    throw std::bad_alloc();
  *reinterpret_cast<std::size_t *>(base) = size;
  const std::size_t now = g_current.fetch_add(size) + size;
  std::size_t peak = g_peak.load();
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
  return base + kHeader;
}

void release(void *p) noexcept {
  if (!p)
    return;
  char *base = static_cast<char *>(p) - kHeader;
  g_current.fetch_sub(*reinterpret_cast<std::size_t *>(base));
  std::free(base);
}

// Bytes allocated at the high-water mark of `work`, above what was allocated before it.
template <typename Work>
std::size_t peakGrowth(Work &&work) {
  const std::size_t before = g_current.load();
  g_peak.store(before);
  work();
  return g_peak.load() - before;
}

// 1 MiB of prose and a 1,000-letter pattern spread over all of it.
struct LongInput {
  std::string text;
  std::string pattern;
};

LongInput longInput(std::string_view filler) {
  LongInput input;
  while (input.text.size() < (1u << 20))
    input.text += filler;
  input.text.resize(1u << 20);
  const std::size_t step = input.text.size() / 1000;
  for (std::size_t i = 0; input.pattern.size() < 1000; i += step) {
    std::size_t at = i;
    while (!std::isalpha(static_cast<unsigned char>(input.text[at])))
      ++at;
    input.pattern += input.text[at];
  }
  return input;
}

TEST(FuzzyMatcherMemory, LongTextAndLongQueryStayBounded) {
  const LongInput ascii = longInput("The quick brown fox jumps over the lazy dog; pack my box with five dozen jugs. ");
  fzf::Matcher matcher;
  fzf::Result result;
  const std::size_t growth = peakGrowth([&] { result = matcher.match(ascii.text, ascii.pattern, true); });
  EXPECT_TRUE(result.matched());
  EXPECT_GT(result.score, 0);
  EXPECT_EQ(result.positions.size(), 1000u);
  // The pattern's own copy and the positions; no matrix, no per-byte buffers.
  EXPECT_LT(growth, 64u * 1024) << growth;
  EXPECT_LT(matcher.scratchBytes(), 64u * 1024);

  // Folding needs one copy of the text, never more.
  const LongInput accented = longInput("Le cœur déçu mais l'âme plutôt naïve, Louÿs rêva de crapaüter en canoë. ");
  const std::size_t foldedGrowth = peakGrowth([&] { result = matcher.match(accented.text, accented.pattern); });
  EXPECT_TRUE(result.matched());
  EXPECT_LT(foldedGrowth, accented.text.size() + 64u * 1024) << foldedGrowth;
}

TEST(FuzzyMatcherMemory, MatricesNeverPassTheBudget) {
  fzf::Matcher matcher;
  // Just under and far over the budget, a long query against a long text with matches all over.
  for (std::size_t length : {fzf::kMaxMatrixCells / 40, std::size_t{1} << 20}) {
    std::string text;
    while (text.size() < length)
      text += "abcdefghijklmnopqrstuvwxyz ";
    const std::string pattern(40, 'a');
    (void)matcher.match(text, pattern);
  }
  EXPECT_LE(matcher.scratchBytes(), 2 * fzf::kMaxMatrixCells * sizeof(std::int16_t) + (1u << 20));
}

} // namespace

void *operator new(std::size_t size) { return allocate(size); }
void *operator new[](std::size_t size) { return allocate(size); }
// The nothrow forms too (std::stable_sort's buffer uses one): under AddressSanitizer they would
// come from its runtime instead of forwarding here, and their blocks would reach release() headerless.
void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}
void *operator new[](std::size_t size, const std::nothrow_t &tag) noexcept { return operator new(size, tag); }
void operator delete(void *p, const std::nothrow_t &) noexcept { release(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { release(p); }
void operator delete(void *p) noexcept { release(p); }
void operator delete[](void *p) noexcept { release(p); }
void operator delete(void *p, std::size_t) noexcept { release(p); }
void operator delete[](void *p, std::size_t) noexcept { release(p); }
