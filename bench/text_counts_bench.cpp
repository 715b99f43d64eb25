// What the detail of a stored text of 30 MB counts on the GUI thread each time it is shown (a
// dictation's words and its length in characters, a snippet's length): the byte-level counts
// beside the decoding a text a slice at a time that they replace, on dictated words with some
// accented letters and no-break spaces.
// `tools/dev exec -- build/bin/bench_text_counts`
#include "server/core/text_preview.h"

#include <QString>
#include <QStringDecoder>

#include <benchmark/benchmark.h>

#include <string>

namespace {

const std::string &dictation() {
  static const std::string text = [] {
    const std::string sentence = "so the caf\xC3\xA9 opens at nine\xC2\xA0" "am and we meet there, right after the call. ";
    std::string all;
    all.reserve(30'000'000 + sentence.size());
    while (all.size() < 30'000'000)
      all += sentence;
    return all;
  }();
  return text;
}

// The words as a decoder and QChar::isSpace give them, 64 KiB at a time.
qsizetype decodedWordCount(std::string_view utf8) {
  constexpr std::size_t kSlice = 64 * 1024;
  QStringDecoder decoder(QStringDecoder::Utf8);
  qsizetype words = 0;
  bool inWord = false;
  for (std::size_t at = 0; at < utf8.size(); at += kSlice) {
    const std::string_view slice = utf8.substr(at, kSlice);
    for (const QChar c : QString(decoder.decode(QByteArrayView(slice.data(), qsizetype(slice.size()))))) {
      const bool blank = c.isSpace();
      if (!blank && !inWord)
        ++words;
      inWord = !blank;
    }
  }
  return words;
}

void BM_WordCount(benchmark::State &state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(core::wordCount(dictation()));
}
BENCHMARK(BM_WordCount)->Unit(benchmark::kMillisecond);

void BM_DecodedWordCount(benchmark::State &state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(decodedWordCount(dictation()));
}
BENCHMARK(BM_DecodedWordCount)->Unit(benchmark::kMillisecond);

void BM_Utf16Length(benchmark::State &state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(core::utf16Length(dictation()));
}
BENCHMARK(BM_Utf16Length)->Unit(benchmark::kMillisecond);

} // namespace
