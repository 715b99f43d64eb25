// The calculator engine runs on every keystroke of a query that looks like a calculation, so one
// line must cost far less than a frame. Measured over a fixed file of realistic launcher queries
// (bench/data/calculator-queries.txt, grouped by kind): tokens per second over every line, and
// numbers formatted per second in each radix, and expressions per second through Engine::compute
// over the arithmetic lines. Each compute call builds the engine locale twice (for the parser and
// for the answer's format) and the calendar names once; BM_LocaleSetUp shows what that costs.
#include "server/calculator/engine/calendar_words.h"
#include "server/calculator/engine/engine.h"
#include "server/calculator/engine/engine_locale.h"
#include "server/calculator/engine/number_format.h"
#include "server/calculator/engine/tokenizer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// Lines by group ("arithmetic", "units", ...) and all of them under "".
const std::map<std::string, std::vector<std::string>> &queries() {
  static const auto groups = [] {
    std::map<std::string, std::vector<std::string>> byGroup;
    std::ifstream file(ORVANTA_CALCULATOR_QUERIES);
    std::string group;
    for (std::string line; std::getline(file, line);) {
      if (line.starts_with("# ")) {
        group = line.substr(2);
        continue;
      }
      if (line.empty() || line.starts_with("#"))
        continue;
      byGroup[group].push_back(line);
      byGroup[""].push_back(line);
    }
    return byGroup;
  }();
  return groups;
}

void BM_TokenizeQueries(benchmark::State &state) {
  const auto &lines = queries().at("");
  std::int64_t tokens = 0;
  for (auto _ : state) {
    for (const std::string &line : lines) {
      tallix::Tokenizer tokenizer(line);
      while (auto token = tokenizer.next()) {
        benchmark::DoNotOptimize(token);
        ++tokens;
      }
    }
  }
  state.counters["tokens/s"] = benchmark::Counter(double(tokens), benchmark::Counter::kIsRate);
  state.counters["lines"] = double(lines.size());
}
BENCHMARK(BM_TokenizeQueries);

// Values of the kinds answers have: small integers, fractions, money, large and tiny numbers.
const std::vector<double> &sampleValues() {
  static const std::vector<double> values = [] {
    std::vector<double> out;
    std::uint64_t x = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 1000; ++i) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      const double unit = double(x >> 11) / double(1ull << 53);
      switch (i % 5) {
      case 0: out.push_back(double(x % 100000)); break;
      case 1: out.push_back(unit * 1000); break;
      case 2: out.push_back(-unit * 1e12); break;
      case 3: out.push_back(unit * 1e-6); break;
      default: out.push_back(double(std::int64_t(x))); break;
      }
    }
    return out;
  }();
  return values;
}

void BM_FormatNumbers(benchmark::State &state) {
  const auto radix = tallix::Radix(state.range(0));
  const tallix::NumberFormat format;
  const auto &values = sampleValues();
  for (auto _ : state)
    for (const double value : values) {
      std::string text = tallix::formatNumber(value, radix, std::nullopt, format);
      benchmark::DoNotOptimize(text);
    }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(values.size()));
  state.SetLabel(radix == tallix::Radix::Decimal       ? "decimal"
                 : radix == tallix::Radix::Hexadecimal ? "hexadecimal"
                 : radix == tallix::Radix::Binary      ? "binary"
                                                       : "octal");
}
BENCHMARK(BM_FormatNumbers)->DenseRange(0, 3);

void BM_ComputeArithmetic(benchmark::State &state) {
  const auto &lines = queries().at("arithmetic");
  const tallix::Engine engine;
  tallix::EvaluationOptions options;
  options.localeName = "en-US";
  options.nowTicks = 0;
  std::int64_t answered = 0;
  for (auto _ : state)
    for (const std::string &line : lines) {
      auto answer = engine.compute(line, options);
      answered += answer.has_value();
      benchmark::DoNotOptimize(answer);
    }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(lines.size()));
  state.counters["answered"] = double(answered) / double(state.iterations());
  state.counters["lines"] = double(lines.size());
}
BENCHMARK(BM_ComputeArithmetic);

// What one compute call spends on locales: the engine locale made twice and the number format
// derived once, as the pipeline does; then the calendar names of the parser.
// With "en-US" two candidate names fail before the glibc spelling is found; "en_US.UTF-8" is
// found at once.
void BM_LocaleSetUp(benchmark::State &state) {
  const std::optional<std::string> name = state.range(0) == 0 ? "en-US" : "en_US.UTF-8";
  state.SetLabel(*name);
  for (auto _ : state) {
    std::locale parserLocale = tallix::makeEngineLocale(name, {});
    const std::locale formatLocale = tallix::makeEngineLocale(name, {});
    tallix::NumberFormat format = tallix::makeNumberFormat(formatLocale);
    benchmark::DoNotOptimize(parserLocale);
    benchmark::DoNotOptimize(format);
  }
}
BENCHMARK(BM_LocaleSetUp)->Arg(0)->Arg(1);

void BM_CalendarNames(benchmark::State &state) {
  for (auto _ : state) {
    tallix::CalendarNames names = tallix::makeCalendarNames(std::locale());
    benchmark::DoNotOptimize(names);
  }
}
BENCHMARK(BM_CalendarNames);

} // namespace
