// The calculator engine runs on every keystroke of a query that looks like a calculation, so one
// line must cost far less than a frame. Measured over a fixed file of realistic launcher queries
// (bench/data/calculator-queries.txt, grouped by kind): tokens per second over every line, and
// numbers formatted per second in each radix, and expressions per second through Engine::compute
// over the arithmetic, unit and money lines (money at fixed rates) and the date, zone and duration
// lines (at a fixed instant and zone), each of those lines also on its own, and one unit lookup
// for a hit, a prefixed word and a miss. The whole file also goes through Engine::compute and
// through the launcher's backend (TallixCalculatorBackend::compute, its answer texts included),
// each reporting its slowest lines. The engine makes its locale and the calendar names only when
// the locale changes; BM_LocaleSetUp and BM_CalendarNames show what each change costs. The first
// queries of a fresh backend come first (BM_FreshBackend).
#include "server/calculator/tallix_calculator_backend.h"
#include "server/calculator/engine/calendar_words.h"
#include "server/calculator/engine/engine.h"
#include "server/calculator/engine/engine_locale.h"
#include "server/calculator/engine/number_format.h"
#include "server/calculator/engine/tokenizer.h"
#include "server/calculator/engine/unit_database.h"
#include "server/calculator/engine/zone_database.h"
#include "server/calculator/engine/zone_words.h"

#include "bench/bench_queries.h"
#include "bench/bench_stats.h"

#include <benchmark/benchmark.h>

#include <QDate>
#include <QLocale>
#include <QString>
#include <QtGlobal>

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// What a person's first keystrokes after the launcher's first show cost on the GUI thread: a fresh
// backend is made, started and prepared as the server does, then the first query and the first
// query that needs the zone database are timed. Only a process that has done neither shows these costs, so each sample
// runs in a child forked before anything was computed; these benchmarks are registered first so
// that the parent has touched no locale and no zone database when they run.
//
// prepare() leaves the locale and the zone database to other threads. A person's first keystroke
// comes well after that work is done, so the child waits for it (untimed) before the first query;
// the last figure shows the worst case instead, a zone query typed the moment prepare() returns.
enum FreshFigure : int { FreshStart = 0, FreshFirstQuery = 1, FreshFirstZoneQuery = 2, FreshZoneQueryAtOnce = 3 };
constexpr const char *freshFigureNames[] = {"start", "first query: 1+1", "first zone query: time in tokyo",
                                            "time in tokyo as start() returns"};

// Wall time, and the CPU time of the calling thread: on a busy machine the wall time also holds
// the time the thread waited for a processor, which the CPU time leaves out.
struct FreshTime {
  double wallMs = 0;
  double cpuMs = 0;
};

struct FreshSample {
  FreshTime figures[4] = {};
};

std::chrono::nanoseconds threadCpuTime() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

template <typename Work> FreshTime timed(Work work) {
  const auto wall = std::chrono::steady_clock::now();
  const auto cpu = threadCpuTime();
  work();
  return {std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall).count(),
          std::chrono::duration<double, std::milli>(threadCpuTime() - cpu).count()};
}

FreshTime timedCompute(const TallixCalculatorBackend &backend, const QString &question) {
  return timed([&] {
    auto result = backend.compute(question);
    benchmark::DoNotOptimize(result);
  });
}

FreshSample measureFreshBackend(FreshFigure figure) {
  FreshSample sample;
  // What the server has done long before its calculator starts, and which a fresh child would
  // otherwise count against the calculator: running threads besides the GUI thread (the first
  // one of a process costs about a millisecond), and showing dates with the user's QLocale.
  std::jthread([] {}).join();
  benchmark::DoNotOptimize(QLocale().toString(QDate(2024, 1, 1), QLocale::LongFormat));
  qputenv("ORVANTA_DISABLE_AUTO_RATE_REFRESH", "1");
  TallixCalculatorBackend backend;
  // As the server does at the launcher's first show: the start, then the preparation it begins.
  sample.figures[FreshStart] = timed([&] {
    backend.start();
    backend.prepare();
  });
  if (figure == FreshZoneQueryAtOnce) {
    sample.figures[FreshZoneQueryAtOnce] = timedCompute(backend, QStringLiteral("time in tokyo"));
    return sample;
  }
  // Waits for what prepare() began: the zone load, the locale and the warming queries.
  backend.waitForPreparation();
  sample.figures[FreshFirstQuery] = timedCompute(backend, QStringLiteral("1+1"));
  sample.figures[FreshFirstZoneQuery] = timedCompute(backend, QStringLiteral("time in tokyo"));
  return sample;
}

// Runs the measurement in a forked child and reads its figures back through a pipe.
std::optional<FreshSample> sampleInChild(FreshFigure figure) {
  int fds[2];
  if (pipe(fds) != 0)
    return std::nullopt;
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    const FreshSample sample = measureFreshBackend(figure);
    const bool written = write(fds[1], &sample, sizeof sample) == ssize_t(sizeof sample);
    _exit(written ? 0 : 1);
  }
  close(fds[1]);
  FreshSample sample;
  const bool read = child > 0 && ::read(fds[0], &sample, sizeof sample) == ssize_t(sizeof sample);
  close(fds[0]);
  int status = 0;
  if (child > 0)
    waitpid(child, &status, 0);
  if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return std::nullopt;
  return sample;
}

void BM_FreshBackend(benchmark::State &state) {
  const auto figure = FreshFigure(state.range(0));
  state.SetLabel(freshFigureNames[figure]);
  std::vector<double> wall;
  std::vector<double> cpu;
  for (auto _ : state) {
    const auto sample = sampleInChild(figure);
    if (!sample) {
      state.SkipWithError("the measuring child failed");
      return;
    }
    const FreshTime &time = sample->figures[figure];
    state.SetIterationTime(time.wallMs / 1000.0);
    wall.push_back(time.wallMs);
    cpu.push_back(time.cpuMs);
  }
  state.counters["p50_ms"] = percentile(wall, 0.50);
  state.counters["p99_ms"] = percentile(wall, 0.99);
  state.counters["cpu_p50_ms"] = percentile(cpu, 0.50);
  state.counters["cpu_p99_ms"] = percentile(cpu, 0.99);
}
BENCHMARK(BM_FreshBackend)
    ->DenseRange(0, 3)
    ->Iterations(100)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Lines by group ("arithmetic", "units", ...) and all of them under "".
const bench::QueryGroups &queries() {
  static const bench::QueryGroups groups = bench::readQueryGroups(ORVANTA_CALCULATOR_QUERIES);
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

// Rates fixed in the process, as a provider that already holds its rates answers.
class FixedRates final : public tallix::AbstractCurrencyProvider {
public:
  std::optional<double> rate(std::string_view code) override {
    static const std::map<std::string, double, std::less<>> rates{
        {"usd", 1.0},   {"eur", 0.92},  {"gbp", 0.79},  {"jpy", 151.2}, {"chf", 0.9},     {"sek", 10.6},
        {"nok", 10.8},  {"inr", 83.3},  {"cad", 1.36},  {"aud", 1.52},  {"nzd", 1.66},    {"btc", 1.6e-5},
        {"eth", 3e-4},
    };
    const auto found = rates.find(code);
    if (found == rates.end())
      return std::nullopt;
    return found->second;
  }
  void refresh() override {}
};

// A fixed instant and zone, so the date lines answer the same on every run: 2024-05-01T12:00Z,
// in Berlin.
tallix::EvaluationOptions benchOptions() {
  tallix::EvaluationOptions options;
  options.localeName = "en-US";
  options.nowTicks = 17'145'648'000'000'000;
  options.timeZone = std::chrono::locate_zone("Europe/Berlin");
  return options;
}

// Expressions per second through Engine::compute over one group of lines.
void computeGroup(benchmark::State &state, const char *group) {
  const auto &lines = queries().at(group);
  tallix::Engine engine;
  engine.setCurrencyProvider(std::make_unique<FixedRates>());
  const tallix::EvaluationOptions options = benchOptions();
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

void BM_ComputeArithmetic(benchmark::State &state) { computeGroup(state, "arithmetic"); }
BENCHMARK(BM_ComputeArithmetic);

void BM_ComputeUnits(benchmark::State &state) { computeGroup(state, "units"); }
BENCHMARK(BM_ComputeUnits);

void BM_ComputeMoney(benchmark::State &state) { computeGroup(state, "money"); }
BENCHMARK(BM_ComputeMoney);

void BM_ComputeDates(benchmark::State &state) { computeGroup(state, "dates"); }
BENCHMARK(BM_ComputeDates);

void BM_ComputeZones(benchmark::State &state) { computeGroup(state, "zones"); }
BENCHMARK(BM_ComputeZones);

void BM_ComputeDurations(benchmark::State &state) { computeGroup(state, "durations"); }
BENCHMARK(BM_ComputeDurations);

// One line of the date, zone and duration groups per benchmark, labelled with the line, so a
// slow line shows by name.
void BM_ComputeTimeLine(benchmark::State &state, std::string line) {
  tallix::Engine engine;
  const tallix::EvaluationOptions options = benchOptions();
  for (auto _ : state) {
    auto answer = engine.compute(line, options);
    benchmark::DoNotOptimize(answer);
  }
  state.SetLabel(line);
}

const bool timeLinesRegistered = [] {
  // What every line pays before any date work: the locales of the pipeline and a plain number.
  benchmark::RegisterBenchmark("BM_ComputeTimeLine/baseline", BM_ComputeTimeLine, std::string("1"));
  for (const char *group : {"dates", "zones", "durations"})
    for (const std::string &line : queries().at(group))
      benchmark::RegisterBenchmark(std::string("BM_ComputeTimeLine/") + group, BM_ComputeTimeLine, line);
  return true;
}();

// One lookup scans every row of the table; a prefixed word scans it once more per matching
// prefix, and a miss goes through every step, its plural stems and the provider.
void BM_FindUnits(benchmark::State &state) {
  static constexpr const char *words[] = {"meter", "km", "apples"};
  const char *word = words[state.range(0)];
  state.SetLabel(word);
  tallix::UnitDatabase units;
  FixedRates rates;
  units.currencyProvider = &rates;
  for (auto _ : state) {
    auto found = units.findUnits(word);
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_FindUnits)->DenseRange(0, 2);

// A zone word as the parser offers it at the start of an operand: a miss goes through the
// nicknames, every zone of the database, the gazetteer and every link.
void BM_ResolveTimeZone(benchmark::State &state) {
  static constexpr const char *words[] = {"pst", "new york", "christmas"};
  const char *word = words[state.range(0)];
  state.SetLabel(word);
  for (auto _ : state) {
    const auto *zone = tallix::resolveTimeZone(word);
    benchmark::DoNotOptimize(zone);
  }
}
BENCHMARK(BM_ResolveTimeZone)->DenseRange(0, 2);

// What a change of locale costs: the engine locale made twice and the number format derived once
// (the pipeline made them so on every call before it kept them); then the calendar names.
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

// Every line of the file through one compute function; besides expressions per second, the mean
// time of the slowest lines, timed one by one in the same loop (label: the slowest line).
template <typename Compute> void computeWholeFile(benchmark::State &state, const char *what, Compute compute) {
  const auto &lines = queries().at("");
  std::vector<std::chrono::nanoseconds> spent(lines.size());
  for (auto _ : state)
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const auto start = std::chrono::steady_clock::now();
      compute(lines[i]);
      spent[i] += std::chrono::steady_clock::now() - start;
    }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(lines.size()));
  std::vector<std::size_t> order(lines.size());
  for (std::size_t i = 0; i < order.size(); ++i)
    order[i] = i;
  std::ranges::sort(order, [&](std::size_t a, std::size_t b) { return spent[a] > spent[b]; });
  const auto meanMicroseconds = [&](std::size_t i) {
    return std::chrono::duration<double, std::micro>(spent[i]).count() / double(state.iterations());
  };
  state.counters["slowest_us"] = meanMicroseconds(order.front());
  state.SetLabel(lines[order.front()]);
  for (std::size_t rank = 0; rank < std::min<std::size_t>(5, order.size()); ++rank)
    std::fprintf(stderr, "%s slowest %zu: %8.1f us  %s\n", what, rank + 1, meanMicroseconds(order[rank]),
                 lines[order[rank]].c_str());
}

void BM_ComputeWholeFile(benchmark::State &state) {
  tallix::Engine engine;
  engine.setCurrencyProvider(std::make_unique<FixedRates>());
  const tallix::EvaluationOptions options = benchOptions();
  computeWholeFile(state, "engine", [&](const std::string &line) {
    auto answer = engine.compute(line, options);
    benchmark::DoNotOptimize(answer);
  });
}
BENCHMARK(BM_ComputeWholeFile)->Unit(benchmark::kMicrosecond);

// As the launcher calls it on each keystroke: the system clock, the user's locale, and the
// answer texts and badges made from the engine's answer.
void BM_BackendComputeWholeFile(benchmark::State &state) {
  // No application and no event loop here: the backend's hourly timer stays off.
  qputenv("ORVANTA_DISABLE_AUTO_RATE_REFRESH", "1");
  TallixCalculatorBackend backend;
  backend.engine().setCurrencyProvider(std::make_unique<FixedRates>());
  backend.engine().userLocaleName = [] { return std::string("en-US"); };
  computeWholeFile(state, "backend", [&](const std::string &line) {
    auto result = backend.compute(QString::fromStdString(line));
    benchmark::DoNotOptimize(result);
  });
}
BENCHMARK(BM_BackendComputeWholeFile)->Unit(benchmark::kMicrosecond);

} // namespace
