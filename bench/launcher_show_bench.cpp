// The launcher window as the server loads it (LauncherWindowWindows under the real controller), on
// the test display (run it under tests/support/with-xvfb): what a person waits for between asking
// for the launcher and seeing it, from the navigation controller's windowVisiblityChanged(true) to
// the window's first swapped frame. Each iteration is one show; the window is hidden again
// untimed. The counters give p50 and p99 in milliseconds; the goal is 50 ms. A show after the
// window released the scene graph's caches, hidden for a while, is measured beside it.
#include "bench/bench_frames.h"
#include "bench/bench_stats.h"
#include "server/config/config_qml.h"
#include "server/launcher/hidden_window_cleanup.h"
#include "server/launcher/launcher_window.h"
#include "server/quick/window_keyboard.h"
#include "server/platform/windows/windows_window.h"
#include "server/views/navigation_controller.h"
#include "server/views/view_components.h"
#include "tests/support/launcher/headless_launcher.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(OrvantaPlugin)

namespace {

std::unique_ptr<testsupport::HeadlessLauncher> g_launcher;

// Runs the event loop until `done` turns true; a window that never draws ends the wait after 5 s.
template <typename Done> void waitFor(QQuickWindow &window, Done done) {
  QEventLoop loop;
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
  QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, [&] {
    if (done())
      loop.quit();
  });
  guard.start(5000);
  if (!done())
    loop.exec();
}

void BM_ShowToFirstFrame(benchmark::State &state) {
  testsupport::HeadlessLauncher &launcher = *g_launcher;
  QQuickWindow &window = *launcher.window();
  NavigationController &nav = launcher.nav();
  std::vector<double> samples;
  samples.reserve(std::size_t(state.max_iterations));
  for (auto _ : state) {
    bool swapped = false;
    const QMetaObject::Connection connection =
        QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] { swapped = true; }, Qt::DirectConnection);
    QElapsedTimer timer;
    timer.start();
    nav.showWindow();
    waitFor(window, [&] { return swapped; });
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    QObject::disconnect(connection);
    state.SetIterationTime(ms / 1000.0);
    samples.push_back(ms);
    nav.closeWindow();
    QCoreApplication::processEvents();
  }
  state.counters["p50_ms"] = percentile(samples, 0.50);
  state.counters["p99_ms"] = percentile(samples, 0.99);
}
BENCHMARK(BM_ShowToFirstFrame)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same show after the window stayed hidden long enough to release the scene graph's caches,
// as the first show after a pause does: what it needs of them is made again.
void BM_ShowToFirstFrameAfterRelease(benchmark::State &state) {
  testsupport::HeadlessLauncher &launcher = *g_launcher;
  QQuickWindow &window = *launcher.window();
  NavigationController &nav = launcher.nav();
  std::vector<double> samples;
  samples.reserve(std::size_t(state.max_iterations));
  for (auto _ : state) {
    launcher.launcher().hiddenCleanup().releaseGraphics();
    QCoreApplication::processEvents();
    bool swapped = false;
    const QMetaObject::Connection connection =
        QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] { swapped = true; }, Qt::DirectConnection);
    QElapsedTimer timer;
    timer.start();
    nav.showWindow();
    waitFor(window, [&] { return swapped; });
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    QObject::disconnect(connection);
    state.SetIterationTime(ms / 1000.0);
    samples.push_back(ms);
    nav.closeWindow();
    QCoreApplication::processEvents();
  }
  state.counters["p50_ms"] = percentile(samples, 0.50);
  state.counters["p99_ms"] = percentile(samples, 0.99);
}
BENCHMARK(BM_ShowToFirstFrameAfterRelease)->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

// Its own main(): the window needs the GUI application before the benchmarks run.
int main(int argc, char **argv) {
  drawUnpacedFrames();
  QGuiApplication app(argc, argv);
  // As the server shows its windows: each takes the keyboard as it shows and gives it back.
  const core::HookGuard keyboard = windowkeyboard::install();
  registerPlatformQmlType();
  registerFileChooserQmlType();
  qmlRegisterUncreatableType<WindowsWindow>("Orvanta", 1, 0, "WindowsWindow", QString());
  g_launcher = std::make_unique<testsupport::HeadlessLauncher>(
      orvantaComponentUrl(QStringLiteral("LauncherWindowWindows")));
  if (!g_launcher->window())
    qFatal("launcher show bench: the launcher window did not load");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_launcher.reset(); // the window and engine go while the application exists
  return 0;
}
