// The dmenu picker over a million lines, as `seq 1 1000000 | orvanta dmenu` opens it: the method
// that the server runs for the client's request, in the launcher window as the server loads it
// (LauncherWindowWindows under the real controller), on the test display (run it under
// tests/support/with-xvfb, with LP_NUM_THREADS=4 as bench_frames.h says).
//
// BM_OpenPicker: the request's message as the server reads it off the client's connection (the
// envelope and its params decoded, the method run, the lines split into the section), to the frame
// that shows the first rows.
// BM_TypeToFilteredRows: "999999" typed a character at a time as key events into the window's
// search field and deleted again with Backspace, each key timed to the swap of the first frame
// that shows the rows filtered by the text it left (the search bar's 16 ms debounce included).
// Both report, besides the frame's p50 and p99, the GUI thread's longest stall in each sample
// (p50, p99 and the longest) and what a call from another thread waits for the GUI thread to take
// it meanwhile, one call after another as `orvanta ping`s are (p50, p99 and the longest): what a
// client waits for beyond its own start. The goals: pings under 100 ms, the rows of a key within a
// few frames of filtering on the pool.
#include "bench/bench_frames.h"
#include "bench/bench_stats.h"
#include "common/ipc_codec.h"
#include "server/config/config_qml.h"
#include "server/ipc/ipc_dispatch.h"
#include "server/ipc/ipc_server_service.h"
#include "server/launcher/dmenu/dmenu_view_host.h"
#include "server/launcher/launcher_qml.h"
#include "server/platform/windows/windows_window.h"
#include "server/views/list_view_host.h"
#include "server/views/navigation_controller.h"
#include "server/views/section_list_model.h"
#include "server/views/view_components.h"
#include "tests/support/launcher/headless_launcher.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

Q_IMPORT_QML_PLUGIN(OrvantaPlugin)

namespace {

constexpr int kLines = 1'000'000;
constexpr const char kTyped[] = "999999";

struct NullTransport : ipc::AbstractTransport {
  bool send(std::string_view) override { return true; }
};

struct World {
  testsupport::HeadlessLauncher launcher{orvantaComponentUrl(QStringLiteral("LauncherWindowWindows"))};
  NullTransport wire;
  ipc::RpcTransport rpc{&wire};
  std::unique_ptr<ipc_gen::Server> server; // serves the method table with the service
  std::string message;                      // a client's "Ipc/dmenu" of the lines
};

std::unique_ptr<World> g_world;

// Calls from another thread that the GUI thread answers, one after another with a pause of a few
// milliseconds, as a client's pings come: each sample is the wait from the call to its answer.
class PingProbe {
public:
  explicit PingProbe(QObject &guiObject) : m_target(&guiObject) {}
  ~PingProbe() { stop(); }

  void start() {
    m_samples.clear();
    m_running = true;
    m_thread = std::thread([this] { run(); });
  }
  std::vector<double> stop() {
    if (m_thread.joinable()) {
      m_running = false;
      m_thread.join();
    }
    return m_samples;
  }

private:
  void run() {
    while (m_running) {
      const auto sent = std::chrono::steady_clock::now();
      auto answered = std::make_shared<std::atomic_bool>(false);
      QMetaObject::invokeMethod(m_target, [this, answered] {
        {
          std::lock_guard lock(m_mutex);
          answered->store(true);
        }
        m_answered.notify_all();
      }, Qt::QueuedConnection);
      std::unique_lock lock(m_mutex);
      // A call the GUI thread never takes while the probe stops is not waited for.
      while (!answered->load() && m_running)
        m_answered.wait_for(lock, std::chrono::milliseconds(50));
      if (answered->load())
        m_samples.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count());
      lock.unlock();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  QObject *m_target;
  std::thread m_thread;
  std::atomic_bool m_running = false;
  std::mutex m_mutex;
  std::condition_variable m_answered;
  std::vector<double> m_samples;
};

DMenuViewHost *picker() { return qobject_cast<DMenuViewHost *>(g_world->launcher.nav().currentView()); }

QQuickItem *searchField(QQuickWindow &window) {
  QQuickItem *focused = window.activeFocusItem();
  return focused && focused->inherits("QQuickTextInput") ? focused : nullptr;
}

void sendKey(QQuickWindow &window, Qt::Key key, const QString &text) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QCoreApplication::sendEvent(&window, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QCoreApplication::sendEvent(&window, &release);
}

// The rows shown are those of `text`: the section's rows answer it and the model holds them.
bool showsRowsOf(const std::string &text) {
  DMenuViewHost *host = picker();
  if (!host)
    return false;
  const DMenuSection &section = host->section();
  return section.shownText() == text && host->listModel()->filter() == QString::fromStdString(text) &&
         host->listModel()->rowCount() >= section.count();
}

void reportSpread(benchmark::State &state, const char *name, const std::vector<double> &samples) {
  if (samples.empty())
    return;
  const std::string prefix(name);
  state.counters[prefix + "_p50_ms"] = percentile(samples, 0.50);
  state.counters[prefix + "_p99_ms"] = percentile(samples, 0.99);
  state.counters[prefix + "_max_ms"] = *std::max_element(samples.begin(), samples.end());
}

std::optional<double> openPicker(double &stallMs) {
  World &w = *g_world;
  QQuickWindow &window = *w.launcher.window();
  return changeToFrameShowing(
      window, [&] { static_cast<void>(w.rpc.handleMessage(w.message)); },
      [] {
        DMenuViewHost *host = picker();
        return host && host->section().count() == kLines && host->listModel()->rowCount() > kLines &&
               g_world->launcher.window()->isExposed();
      },
      stallMs, 100);
}

void closePicker() {
  NavigationController &nav = g_world->launcher.nav();
  nav.closeWindow();
  processEventsUntil([&] { return !g_world->launcher.window()->isVisible(); }, 5000);
  // The next show pops the answered picker; then the root view is on top again.
  nav.popToRoot(true);
  processEventsUntil([] { return !picker(); }, 5000);
}

void BM_OpenPicker(benchmark::State &state) {
  World &w = *g_world;
  QQuickWindow &window = *w.launcher.window();
  std::vector<double> frames;
  std::vector<double> stalls;
  std::vector<double> pings;
  // Untimed, once: the picker's QML is compiled.
  double first = 0;
  openPicker(first);
  closePicker();
  for (auto _ : state) {
    PingProbe probe(window);
    probe.start();
    double stall = 0;
    const std::optional<double> shown = openPicker(stall);
    const std::vector<double> answered = probe.stop();
    if (!keepFrameSample(state, frames, shown))
      return;
    stalls.push_back(stall);
    pings.insert(pings.end(), answered.begin(), answered.end());
    closePicker();
  }
  reportFrameSamples(state, frames);
  reportSpread(state, "stall", stalls);
  reportSpread(state, "ping", pings);
}
BENCHMARK(BM_OpenPicker)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TypeToFilteredRows(benchmark::State &state) {
  World &w = *g_world;
  QQuickWindow &window = *w.launcher.window();
  double openStall = 0;
  if (!openPicker(openStall) || !searchField(window)) {
    processEventsUntil([&] { return searchField(window) != nullptr; }, 5000);
    if (!searchField(window)) {
      state.SkipWithError("the picker's search field has no focus");
      return;
    }
  }
  std::vector<double> frames;
  std::vector<double> stalls;
  std::vector<double> pings;
  std::string text;
  bool deleting = false;
  PingProbe probe(window);
  probe.start();
  for (auto _ : state) {
    const std::size_t typed = std::size(kTyped) - 1;
    if (!deleting)
      text.push_back(kTyped[text.size()]);
    else
      text.pop_back();
    double stall = 0;
    const std::optional<double> frame = changeToFrameShowing(
        window,
        [&] {
          if (deleting)
            sendKey(window, Qt::Key_Backspace, {});
          else
            sendKey(window, Qt::Key_9, QStringLiteral("9"));
        },
        [&] { return showsRowsOf(text); }, stall, 20);
    if (!keepFrameSample(state, frames, frame)) {
      probe.stop();
      return;
    }
    stalls.push_back(stall);
    if (!deleting && text.size() == typed)
      deleting = true;
    else if (deleting && text.empty())
      deleting = false;
  }
  pings = probe.stop();
  reportFrameSamples(state, frames);
  reportSpread(state, "stall", stalls);
  reportSpread(state, "ping", pings);
  closePicker();
}
BENCHMARK(BM_TypeToFilteredRows)->Iterations(48)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

// Its own main(): the window needs the GUI application before the benchmarks run.
int main(int argc, char **argv) {
  drawUnpacedFrames();
  QGuiApplication app(argc, argv);
  registerPlatformQmlType();
  registerFileChooserQmlType();
  registerLauncherQmlTypes();
  qmlRegisterUncreatableType<WindowsWindow>("Orvanta", 1, 0, "WindowsWindow", QString());
  g_world = std::make_unique<World>();
  World &w = *g_world;
  if (!w.launcher.window())
    qFatal("dmenu typing bench: the launcher window did not load");
  w.server = std::make_unique<ipc_gen::Server>(
      w.rpc, new IpcService(w.rpc, IpcContext{.application = &w.launcher.context()}));
  w.launcher.nav().pushView(new ListViewHost); // the root view the picker goes over
  ipc_gen::Ipc_dmenu_Params params;
  params.req.rawContent.reserve(std::size_t(kLines) * 8);
  for (int line = 1; line <= kLines; ++line)
    params.req.rawContent.append(std::to_string(line)).push_back('\n');
  w.message = R"({"jsonrpc":"2.0","id":1,"method":"Ipc/dmenu","params":)" + ipc_gen::toJson(params) + "}";
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_world->server.reset(); // the service before the controller it reaches
  g_world.reset();         // the window and engine go while the application exists
  return 0;
}
