// The paced reveal of a streamed chat answer runs on the GUI thread between frames, so one 16 ms
// step, with the chunks that arrived during it, must cost far less than a frame. A stream of
// 10,000 chunks of 20 bytes (ASCII with an accented letter and an emoji, so that every cut checks
// grapheme boundaries) arrives every 4 ms on a stepped clock; each step's appendText calls and its
// reveal step are timed together. Reported per step: p50 and p99 in microseconds, and how many
// steps the answer took. The chunks arrive in bursts of five with a pause, as streams do.
#include "server/ai/chat/chat_conversation_model.h"

#include "bench/bench_stats.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

struct BenchClock {
  std::int64_t now = 0;
  bool active = false;
  std::int64_t due = 0;
  AbstractRevealTimer *timer = nullptr;
};

class BenchTimer final : public AbstractRevealTimer {
public:
  explicit BenchTimer(BenchClock &clock) : m_clock(clock) { m_clock.timer = this; }
  void start(int ms) override {
    m_clock.active = true;
    m_clock.due = m_clock.now + ms;
  }
  void stop() override { m_clock.active = false; }
  bool isActive() const override { return m_clock.active; }

private:
  BenchClock &m_clock;
};

constexpr int kChunks = 10'000;
const QByteArray kChunk = QByteArrayLiteral("abcd\xc3\xa9 fghij \xf0\x9f\x91\x8d kl"); // 20 bytes

// Chunk i arrives at this time: bursts of five, 4 ms apart, then a 40 ms pause.
std::int64_t arrival(int i) { return std::int64_t(i / 5) * 60 + std::int64_t(i % 5) * 4; }

void BM_RevealStream(benchmark::State &state) {
  std::vector<double> stepMicros;
  std::int64_t steps = 0;
  for (auto _ : state) {
    BenchClock clock;
    ChatConversationModel model([&clock] { return clock.now; }, std::make_unique<BenchTimer>(clock));
    model.beginTurn("question", {});
    int next = 0;
    for (std::int64_t frame = 0; next < kChunks || model.unrevealedLength() > 0; frame += 16) {
      const auto started = std::chrono::steady_clock::now();
      while (next < kChunks && arrival(next) <= frame + 15) {
        clock.now = arrival(next);
        if (clock.active && clock.due <= clock.now) {
          clock.active = false;
          clock.timer->onTimeout();
        }
        model.appendText(kChunk);
        ++next;
      }
      clock.now = frame + 16;
      if (clock.active && clock.due <= clock.now) {
        clock.active = false;
        clock.timer->onTimeout();
      }
      stepMicros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started).count());
      ++steps;
    }
    model.finishTurn({});
    benchmark::DoNotOptimize(model.exchanges().size());
  }
  state.counters["p50_us"] = percentile(stepMicros, 0.50);
  state.counters["p99_us"] = percentile(stepMicros, 0.99);
  state.counters["steps"] = double(steps) / double(state.iterations());
}

} // namespace

BENCHMARK(BM_RevealStream)->Unit(benchmark::kMillisecond)->Iterations(3);
