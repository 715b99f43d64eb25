// An extension's call through the extension API server, from the message text handed to
// handleMessage to the reply's bytes leaving for the extension manager: the envelope read, the
// params read, the operation, the reply written and wrapped into "Manager/messageExtension", as a
// command run wires it (ExtensionLogger installed, the bus under a session id). Two requests: a
// small "UI/showToast", and a 1 MiB "UI/render" whose tree travels as one escaped JSON string.
// The UI service answers at once, so the figures are the layer's own.
#include "bench/bench_stats.h"
#include "server/extensions/api/extension_manager_bus.h"
#include "server/extensions/api/server.h"
#include "server/extensions/manager/manager_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <format>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

tsapi::Future<void> done() { return QtFuture::makeReadyValueFuture(tsapi::Result<void>()); }

// Keeps only the size of what it sends, so that the figures hold no copy of ours.
class CountingPipe final : public ipc::AbstractTransport {
public:
  bool send(std::string_view message) override {
    bytes = message.size();
    ++messages;
    return true;
  }
  std::size_t bytes = 0;
  std::size_t messages = 0;
};

class ReadyUI final : public tsapi::AbstractUI {
public:
  using AbstractUI::AbstractUI;
  tsapi::Future<void> render(std::string json) override {
    renderedBytes = json.size();
    return done();
  }
  tsapi::Future<void> showToast(std::string, std::string, std::string, tsapi::ToastStyle) override { return done(); }
  tsapi::Future<void> updateToast(std::string, std::string) override { return done(); }
  tsapi::Future<void> hideToast(std::string) override { return done(); }
  tsapi::Future<void> showHud(std::string, bool, tsapi::PopToRootType) override { return done(); }
  tsapi::Future<void> closeMainWindow(bool, tsapi::PopToRootType) override { return done(); }
  tsapi::Future<void> popToRoot(bool) override { return done(); }
  tsapi::Future<bool> confirmAlert(tsapi::ConfirmAlertPayload) override {
    return QtFuture::makeReadyValueFuture(tsapi::Result<bool>(true));
  }
  tsapi::Future<void> pushView() override { return done(); }
  tsapi::Future<void> popView() override { return done(); }
  tsapi::Future<void> setSearchText(std::string) override { return done(); }
  tsapi::Future<std::string> getSelectedText() override {
    return QtFuture::makeReadyValueFuture(tsapi::Result<std::string>(std::string()));
  }
  tsapi::Future<void> sendDesktopNotification(tsapi::DesktopNotification) override { return done(); }

  std::size_t renderedBytes = 0;
};

// The pieces of a command run's API, wired as the run wires them.
struct Run {
  // Untimed: the manager acknowledges each "Manager/messageExtension", and the watchers that the
  // peer keeps for the dropped futures go, as they would between two turns of the event loop.
  void acknowledge() {
    while (acknowledged < pipe.messages)
      (void)managerPeer.handleMessage(std::format(R"({{"id":{},"jsonrpc":"2.0","result":true}})", ++acknowledged));
    QCoreApplication::sendPostedEvents(); // the watchers learn that their futures finished
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  std::size_t acknowledged = 0;

  Run() {
    client.service()->attach(&managerPeer);
    bus.setSessionId("4f1c2a9e-6b7d-4e21-9c3a-0d5e8f7a1b2c");
    server.setLogger(&logger);
    ui->setLogger(&logger);
  }
  ~Run() { client.service()->attach(nullptr); }

  CountingPipe pipe;
  ipc::RpcTransport managerPeer{&pipe};
  manager::Client client;
  ExtensionManagerBus bus{client};
  tsapi::ExtensionLogger logger;
  tsapi::RpcTransport channel{&bus};
  ReadyUI *ui = new ReadyUI(&channel);
  tsapi::Server server{&channel, tsapi::Services{.ui = ui}};
};

// A list render tree of about `bytes` bytes, as JSON text.
std::string renderTree(std::size_t bytes) {
  std::string tree = R"({"views":[{"dirty":true,"root":{"$t":"list","children":[)";
  for (int i = 0; tree.size() < bytes; ++i) {
    if (i)
      tree += ',';
    const std::string n = std::to_string(i);
    tree += R"({"$t":"list-item","id":"item-)" + n + R"(","title":"Document )" + n +
            R"(.pdf","subtitle":"/home/user/documents","icon":{"source":{"raw":"document"}}})";
  }
  return tree + "]}}]}";
}

// `text` as the body of a JSON string.
std::string escaped(const std::string &text) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (const char c : text) {
    if (c == '"' || c == '\\')
      out += '\\';
    out += c;
  }
  return out;
}

template <class Step> void timeSamples(benchmark::State &state, Run &run, Step step) {
  std::vector<double> samples;
  QElapsedTimer timer;
  for (auto _ : state) {
    timer.start();
    step();
    samples.push_back(double(timer.nsecsElapsed()) / 1e3);
    state.PauseTiming();
    run.acknowledge();
    state.ResumeTiming();
  }
  state.counters["p50_us"] = percentile(samples, 0.50);
  state.counters["p99_us"] = percentile(samples, 0.99);
}

void BM_SmallRequest(benchmark::State &state) {
  Run run;
  const std::string message = R"({"jsonrpc":"2.0","id":12,"method":"UI/showToast","params":)"
                              R"({"id":"toast_5f0c1d2e3a4b5c6d7e8f9a0b1c2d3e4f","title":"Copied to clipboard",)"
                              R"("message":"","style":"Success"}})";
  timeSamples(state, run, [&] { run.server.handleMessage(message); });
  if (run.pipe.messages != std::size_t(state.iterations()))
    throw std::runtime_error("a request was not answered");
  state.counters["reply_bytes"] = double(run.pipe.bytes);
}
BENCHMARK(BM_SmallRequest)->Iterations(100'000)->Unit(benchmark::kMicrosecond);

void BM_RenderOneMebibyte(benchmark::State &state) {
  Run run;
  const std::string tree = renderTree(std::size_t(1) << 20);
  const std::string message =
      R"({"jsonrpc":"2.0","id":7,"method":"UI/render","params":{"json":")" + escaped(tree) + R"("}})";
  timeSamples(state, run, [&] { run.server.handleMessage(message); });
  if (run.pipe.messages != std::size_t(state.iterations()) || run.ui->renderedBytes != tree.size())
    throw std::runtime_error("the render request was not served whole");
  state.counters["message_kib"] = double(message.size()) / 1024.0;
}
BENCHMARK(BM_RenderOneMebibyte)->Iterations(500)->Unit(benchmark::kMicrosecond);

} // namespace

// The peer's watchers are deleted later, which needs an application.
int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
