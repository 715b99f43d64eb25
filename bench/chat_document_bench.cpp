// The chat transcript document under a long conversation. Restore: 200 stored exchanges (a
// question, an answer of about 1.5 KB with paragraphs, a list and a code block, every fifth with
// a pair of tool calls and a second text) are fed into the conversation model with the calls the
// session's replay makes (back to back here, without its event-loop passes), the document model
// attached, until the last worker parse has landed; p50 and p99 are per whole rebuild. Streaming: over the restored 200 exchanges, a new answer arrives in
// 20-byte chunks on a stepped clock; each 16 ms step (the chunks of that step and the reveal with
// its markdown parse and the rows it moves) is one sample.
#include "bench/bench_stats.h"
#include "server/ai/chat/chat_document_model.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

struct DocumentBenchClock {
  std::int64_t now = 0;
  bool active = false;
  std::int64_t due = 0;
  AbstractRevealTimer *timer = nullptr;

  void fireDue() {
    if (active && due <= now) {
      active = false;
      timer->onTimeout();
    }
  }
};

class DocumentBenchTimer final : public AbstractRevealTimer {
public:
  explicit DocumentBenchTimer(DocumentBenchClock &clock) : m_clock(clock) { m_clock.timer = this; }
  void start(int ms) override {
    m_clock.active = true;
    m_clock.due = m_clock.now + ms;
  }
  void stop() override { m_clock.active = false; }
  bool isActive() const override { return m_clock.active; }

private:
  DocumentBenchClock &m_clock;
};

constexpr int kExchanges = 200;

QByteArray answerText(int n) {
  const QByteArray i = QByteArray::number(n);
  return "The loader reads **every file** under the profile folder (answer " + i +
         "), merges the *imports* in order and keeps the last good value when a file fails to parse; see "
         "`ConfigManager::reload`.\n\n"
         "- First the defaults from the resources.\n"
         "- Then the user's file, with its imports.\n"
         "- Finally the environment overrides.\n\n"
         "```cpp\n"
         "for (int i = 0; i < " +
         i +
         "; ++i)\n"
         "  merge(parse(text), i);\n"
         "```\n\n"
         "A second paragraph explains why the merge keeps going after a broken import: the user sees a "
         "warning and the rest of the settings still apply, so nothing they rely on disappears at once.\n";
}

ChatConversationModel::ToolCall benchCall(std::uint64_t id) {
  ChatConversationModel::ToolCall call;
  call.id = id;
  call.name = QStringLiteral("Read file");
  call.arguments = QStringLiteral(R"({"path":"/tmp/notes.txt"})");
  call.status = QStringLiteral("succeeded");
  call.output = QStringLiteral("notes");
  call.durationMs = 12;
  return call;
}

void restore(ChatConversationModel &source) {
  std::uint64_t nextCall = 1;
  for (int n = 0; n < kExchanges; ++n) {
    source.beginTurn("Question " + QByteArray::number(n) + " about the configuration?", {});
    source.appendWholeText(answerText(n));
    if (n % 5 == 0) {
      source.appendTool(benchCall(nextCall++));
      source.appendTool(benchCall(nextCall++));
      source.appendWholeText("After reading the file: it holds the expected notes.");
    }
    source.finishTurn({});
  }
}

void waitIdle(const ChatDocumentModel &document) {
  while (document.isLoading())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void BM_RestoreConversation(benchmark::State &state) {
  std::vector<double> samples;
  int rows = 0;
  for (auto _ : state) {
    DocumentBenchClock clock;
    ChatConversationModel source([&clock] { return clock.now; }, std::make_unique<DocumentBenchTimer>(clock));
    ChatDocumentModel document(&source);
    QElapsedTimer timer;
    timer.start();
    restore(source);
    waitIdle(document);
    samples.push_back(double(timer.nsecsElapsed()) / 1e6);
    rows = document.rowCount();
  }
  state.counters["p50_ms"] = percentile(samples, 0.50);
  state.counters["p99_ms"] = percentile(samples, 0.99);
  state.counters["rows"] = rows;
}
BENCHMARK(BM_RestoreConversation)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_StreamedChunk(benchmark::State &state) {
  const QByteArray answer = answerText(999).repeated(4);
  constexpr int kChunk = 20;
  std::vector<double> samples;
  for (auto _ : state) {
    DocumentBenchClock clock;
    ChatConversationModel source([&clock] { return clock.now; }, std::make_unique<DocumentBenchTimer>(clock));
    ChatDocumentModel document(&source);
    restore(source);
    waitIdle(document);
    source.beginTurn("And one more?", {});
    // One chunk every 8 ms, so each 16 ms step takes two chunks and reveals what is due.
    qsizetype offset = 0;
    for (std::int64_t frame = 0; offset < answer.size() || source.unrevealedLength() > 0; frame += 16) {
      QElapsedTimer timer;
      timer.start();
      for (int k = 0; k < 2 && offset < answer.size(); ++k, offset += kChunk) {
        clock.now = frame + 8 * k;
        clock.fireDue();
        source.appendText(answer.mid(offset, kChunk));
      }
      clock.now = frame + 16;
      clock.fireDue();
      samples.push_back(double(timer.nsecsElapsed()) / 1e3);
    }
    source.finishTurn({});
    benchmark::DoNotOptimize(document.rowCount());
  }
  state.counters["p50_us"] = percentile(samples, 0.50);
  state.counters["p99_us"] = percentile(samples, 0.99);
  state.counters["steps"] = double(samples.size()) / double(state.iterations());
}
BENCHMARK(BM_StreamedChunk)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
