// A small deterministic generator (splitmix64) for the benchmarks' made-up lists, so every run
// measures the same items.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string_view>

// The same seed gives the same items only if the calls also keep their order, since every draw
// advances the one state.
class BenchRandom {
public:
  explicit BenchRandom(std::uint64_t seed) : m_state(seed) {}

  std::uint64_t next() {
    m_state += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = m_state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // n must be positive. A draw of 20 with n = 6 gives 2.
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
  // The view refers to the list's own text, so that text must outlive it.
  template <std::size_t N> std::string_view pick(const std::string_view (&list)[N]) { return list[next() % N]; }
  template <std::size_t N> QString pickText(const std::string_view (&list)[N]) {
    const std::string_view text = pick(list);
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
  }

private:
  std::uint64_t m_state;
};
