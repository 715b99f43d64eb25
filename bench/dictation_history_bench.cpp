// The dictation history in the launcher window as the server loads it (LauncherWindowWindows under
// the real controller), on the test display: a history whose newest dictation is 30 MB of dictated
// words, beside a few short ones. After an untimed first open, each iteration runs "Dictation
// History" over the root, as Return on it does, to the first frame whose detail pane shows the
// start of the 30 MB dictation (the list selects its first row), then lets the loop run 400 ms
// more. Two figures, in milliseconds: `frame_ms`, from the command to that frame, and `stall_ms`,
// the longest the GUI thread went without turning its event loop over the whole of it: how long a
// ping to the server may wait.
// `tools/dev exec -- env LP_NUM_THREADS=4 tests/support/with-xvfb build/bin/bench_dictation_history`
#include "bench/bench_frames.h"
#include "bench/bench_stats.h"
#include "server/ai/ai_service.h"
#include "server/config/config_qml.h"
#include "server/core/directories.h"
#include "server/dictation/dictation_service.h"
#include "server/dictation/views/dictation_extension.h"
#include "server/dictation/views/dictation_views_qml.h"
#include "server/launcher/launcher_window.h"
#include "server/markdown/markdown_qml.h"
#include "server/platform/windows/windows_window.h"
#include "server/views/base_view.h"
#include "server/views/navigation_controller.h"
#include "tests/support/launcher/headless_launcher.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

Q_IMPORT_QML_PLUGIN(OrvantaPlugin)

namespace {

class BenchRootView : public ViewHostBase {
public:
  QUrl qmlComponentUrl() const override { return {}; }
  QVariantMap qmlProperties() const override { return {}; }
  bool backButtonVisible() const override { return false; }
};

// Dictated words with some accented letters and no-break spaces, to 30 MB.
std::string hugeDictation() {
  const std::string sentence = "so the caf\xC3\xA9 opens at nine\xC2\xA0" "am and we meet there, right after the call. ";
  std::string all;
  all.reserve(30'000'000 + sentence.size());
  while (all.size() < 30'000'000)
    all += sentence;
  return all;
}

struct World {
  testsupport::HeadlessLauncher launcher{orvantaComponentUrl(QStringLiteral("LauncherWindowWindows"))};

  World() {
    ServiceRegistry &registry = launcher.services();
    std::filesystem::create_directories(core::dataDir());
    registry.setAi(std::make_unique<AI::Service>(nullptr, AI::ProviderFactory{}));
    registry.setDictation(std::make_unique<DictationService>(core::dataDir(), *registry.ai(), nullptr, registry));
    DictationHistory &history = registry.dictation()->history();
    // Newest first: the huge one is added last and is the row the list selects.
    for (int i = 0; i < 5; ++i)
      history.add({.text = "note number " + std::to_string(i), .createdAt = 1'700'000'000U + unsigned(i),
                   .durationMs = 3000});
    history.add({.text = hugeDictation(), .createdAt = 1'700'000'100, .durationMs = 600'000});
    history.finishWrites();
    launcher.nav().showWindow();
    launcher.nav().pushView(new BenchRootView);
  }
  ~World() {
    // The views go while the services they read still exist.
    launcher.nav().popToRoot(true);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
};

std::unique_ptr<World> g_world;

QQuickItem *visibleItem(QQuickItem *item, const QString &name) {
  if (!item->isVisible())
    return nullptr;
  if (item->objectName() == name)
    return item;
  for (QQuickItem *child : item->childItems())
    if (QQuickItem *found = visibleItem(child, name))
      return found;
  return nullptr;
}

void BM_OpenDictationHistoryToFrame(benchmark::State &state) {
  World &world = *g_world;
  QQuickWindow &window = *world.launcher.window();
  NavigationController &nav = world.launcher.nav();
  const auto command = std::make_shared<DictationHistoryCommand>();
  const auto shown = [&] {
    const QQuickItem *detail = visibleItem(window.contentItem(), QStringLiteral("detailMarkdown"));
    return detail && detail->property("markdown").toString().startsWith(u"so the caf\u00e9");
  };
  const auto open = [&](double &stall) {
    settle(window, [] { return false; }, 50);
    const std::optional<double> frame =
        changeToFrameShowing(window, [&] { nav.launchCommand(command, {}); }, shown, stall);
    nav.popToRoot(true);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return frame;
  };
  measureOpens(state, open);
}
BENCHMARK(BM_OpenDictationHistoryToFrame)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

// Its own main(): the window needs the GUI application before the benchmarks run.
int main(int argc, char **argv) {
  drawUnpacedFrames();
  QGuiApplication app(argc, argv);
  registerPlatformQmlType();
  registerFileChooserQmlType();
  registerMarkdownQmlTypes();
  registerDictationViewsQmlTypes();
  qmlRegisterUncreatableType<WindowsWindow>("Orvanta", 1, 0, "WindowsWindow", QString());
  g_world = std::make_unique<World>();
  if (!g_world->launcher.window())
    qFatal("dictation history bench: the launcher window did not load");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_world.reset(); // the window and engine go while the application exists
  return 0;
}
