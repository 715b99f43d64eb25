// Round trips of "Ipc/ping" through the client library: one connection making calls one after
// another, and 32 clients calling at once. Latency percentiles come from timing every call.
//
// The calls go to a minimal in-process server: one thread with an event loop, a QLocalServer on
// the endpoint the real server uses, and one fixed reply per request (the real server is
// single-threaded too). With ORVANTA_IPC_BENCH_SERVER=running the benchmark starts none and
// calls the orvanta-server already running for this user instead.
#include "bench/bench_stats.h"
#include "clients/ipc/ipc_client.h"
#include "common/ipc_framing.h"
#include "common/ipc_records.h"

#include "common/paths.h"
#include "win32/simulated_desktop.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <format>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Answers every request with a ping response carrying its id.
class EchoServer : public QObject {
public:
  explicit EchoServer(const QString &address) {
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
      while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        auto reader = std::make_shared<ipc::FrameReader>();
        connect(socket, &QLocalSocket::readyRead, socket, [socket, reader] { serve(socket, *reader); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
    m_server.setMaxPendingConnections(64);
    m_listening = m_server.listen(address);
  }
  bool listening() const { return m_listening; }

private:
  static void serve(QLocalSocket *socket, ipc::FrameReader &reader) {
    const QByteArray bytes = socket->readAll();
    reader.append(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    while (auto message = reader.next()) {
      if (!*message)
        return;
      auto request = ipc::fromJson<ipc::RpcMessage>(**message);
      if (!request || !request->id)
        continue;
      const std::string reply =
          std::format(R"({{"id":{},"jsonrpc":"2.0","result":{{"version":"v0.0.0-bench","pid":1}}}})", *request->id);
      const auto header = ipc::encodeFrameLength(std::uint32_t(reply.size()));
      socket->write(header.data(), qint64(header.size()));
      socket->write(reply.data(), qint64(reply.size()));
    }
  }

  QLocalServer m_server;
  bool m_listening = false;
};

// The echo server on a thread of its own, in a temporary folder of its own, for the whole run.
class BenchEnvironment {
public:
  BenchEnvironment() {
    s_instance = this;
    if (const char *mode = std::getenv("ORVANTA_IPC_BENCH_SERVER"); mode && std::string_view(mode) == "running") {
      m_ready = true;
      return;
    }
    qputenv("TMPDIR", m_temp.path().toUtf8());
    win32sim::SimulatedDesktop::instance().setUserName("bench");
    const QString address = QString::fromStdString(core::localEndpointAddress(core::serverPipeName()));
    const QString folder = QFileInfo(address).absolutePath();
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    m_context.moveToThread(&m_thread);
    m_thread.start();
    QMetaObject::invokeMethod(
        &m_context,
        [this, address] {
          m_server = new EchoServer(address);
          m_ready = m_server->listening();
        },
        Qt::BlockingQueuedConnection);
  }

  ~BenchEnvironment() {
    if (m_thread.isRunning()) {
      QMetaObject::invokeMethod(&m_context, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
      m_thread.quit();
      m_thread.wait();
    }
    s_instance = nullptr;
  }

  static bool ready() { return s_instance && s_instance->m_ready; }

private:
  static inline BenchEnvironment *s_instance = nullptr;
  QTemporaryDir m_temp;
  QThread m_thread;
  QObject m_context; // lives in the server thread: work posted to it runs there
  EchoServer *m_server = nullptr;
  bool m_ready = false;
};

void reportLatency(benchmark::State &state, std::vector<double> samples) {
  state.counters["p50_us"] = percentile(samples, 0.50);
  state.counters["p99_us"] = percentile(samples, 0.99);
  state.counters["calls"] = double(samples.size());
}

// One connection, calls one after another: what a script that calls orvanta in a loop sees,
// less the process start and the connect.
void BM_PingRoundTrip(benchmark::State &state) {
  if (!BenchEnvironment::ready()) {
    state.SkipWithError("no server to call");
    return;
  }
  auto client = cli::IpcClient::connect();
  if (!client) {
    state.SkipWithError(client.error());
    return;
  }
  std::vector<double> samples;
  samples.reserve(std::size_t(state.max_iterations));
  for (auto _ : state) {
    const auto start = Clock::now();
    auto pong = client->ping();
    samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    if (!pong) {
      state.SkipWithError(pong.error());
      break;
    }
  }
  reportLatency(state, std::move(samples));
}
BENCHMARK(BM_PingRoundTrip)->Iterations(10000)->Unit(benchmark::kMicrosecond);

// 32 clients, each on its own connection and thread, calling at once: the server serves them
// all from one thread.
void BM_PingConcurrentClients(benchmark::State &state) {
  if (!BenchEnvironment::ready()) {
    state.SkipWithError("no server to call");
    return;
  }
  const int clients = int(state.range(0));
  const int callsPerClient = int(state.range(1));
  std::vector<double> samples;
  std::size_t failures = 0;
  for (auto _ : state) {
    std::mutex mutex;
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i) {
      threads.emplace_back([&] {
        std::vector<double> mine;
        mine.reserve(std::size_t(callsPerClient));
        std::size_t failed = 0;
        if (auto client = cli::IpcClient::connect()) {
          for (int call = 0; call < callsPerClient; ++call) {
            const auto start = Clock::now();
            failed += client->ping() ? 0 : 1;
            mine.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
          }
        } else {
          failed = std::size_t(callsPerClient);
        }
        std::lock_guard lock(mutex);
        samples.insert(samples.end(), mine.begin(), mine.end());
        failures += failed;
      });
    }
    for (auto &thread : threads)
      thread.join();
  }
  if (failures > 0)
    state.SkipWithError(std::format("{} calls failed", failures));
  state.counters["calls_per_s"] = benchmark::Counter(double(samples.size()), benchmark::Counter::kIsRate);
  reportLatency(state, std::move(samples));
}
BENCHMARK(BM_PingConcurrentClients)
    ->Args({32, 10000 / 32})
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  BenchEnvironment environment;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
