// The emoji test runs on every icon text and the lookup on every picker query; both should stay a
// matter of nanoseconds per text. Each iteration walks the whole catalogue.
#include "server/emoji/emoji.h"

#include <benchmark/benchmark.h>

static void BM_IsEmojiWholeCatalogue(benchmark::State &state) {
  const auto all = emoji::allEmojis();
  for (auto _ : state) {
    for (const emoji::EmojiInfo &entry : all)
      benchmark::DoNotOptimize(emoji::isEmoji(entry.emoji));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(all.size()));
}
BENCHMARK(BM_IsEmojiWholeCatalogue);

static void BM_FindEmojiWholeCatalogue(benchmark::State &state) {
  const auto all = emoji::allEmojis();
  for (auto _ : state) {
    for (const emoji::EmojiInfo &entry : all)
      benchmark::DoNotOptimize(emoji::findEmoji(entry.emoji));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(all.size()));
}
BENCHMARK(BM_FindEmojiWholeCatalogue);
