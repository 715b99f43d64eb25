// Typing in the root search of the launcher window as the server loads it (LauncherWindowWindows
// over the root view, under the real controller), on the test display (run it under
// tests/support/with-xvfb): 1,000 root items, the built-in extensions' commands and applications
// of a simulated Start Menu (the sample desktop's programs and generated ones) through the
// Windows application database. Each sample is one character sent as a key event to the window,
// where the focused search field takes it, timed to the swap of the first frame that shows the
// new results. Words are typed letter by letter; the field is emptied, untimed, between words. Its
// counters also split each sample where the text reaches the root view, after the search bar's
// 16 ms debounce. BM_ShowToFirstFrame times showing the window over that full root list as
// bench_launcher_show does; BM_UnchangedFrame what a frame with nothing changed costs on this
// display. The counters give p50 and p99 in milliseconds; the typing goals are 8 and 16 ms.
#include "bench/bench_frames.h"
#include "bench/bench_stats.h"
#include "server/app/service_areas.h"
#include "server/apps/app_service.h"
#include "server/apps/views/app_root_provider.h"
#include "server/config/config_qml.h"
#include "server/core/directories.h"
#include "server/core/service_registry.h"
#include "server/launcher/launcher_window.h"
#include "server/platform/windows/windows_app_database.h"
#include "server/platform/windows/windows_window.h"
#include "server/root/root_command.h"
#include "server/root/root_item_manager.h"
#include "server/root/root_qml.h"
#include "server/root/root_search_model.h"
#include "server/root/root_view_host.h"
#include "server/views/navigation_controller.h"
#include "server/views/view_components.h"
#include "tests/support/launcher/headless_launcher.h"
#include "win32/simulated_desktop.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

Q_IMPORT_QML_PLUGIN(OrvantaPlugin)

namespace {

namespace fs = std::filesystem;
using namespace Qt::StringLiterals;

constexpr std::size_t kRootItems = 1000;

// The sample desktop's programs (tools/sample-desktop), then names the rest are made from.
constexpr const char *kSamplePrograms[] = {"Notepad", "Sticky Notes", "Paint", "Calculator", "File Explorer",
                                           "Terminal"};
constexpr const char *kVendors[] = {"Adobe", "Microsoft", "Google", "Mozilla", "JetBrains", "Autodesk", "Corel",
                                    "Valve", "Epic", "Oracle", "Zoom", "Slack", "Spotify", "Docker", "GitHub"};
constexpr const char *kProducts[] = {"Studio", "Editor", "Viewer", "Player", "Manager", "Designer", "Browser",
                                     "Terminal", "Notes", "Reader", "Recorder", "Monitor", "Console", "Toolkit",
                                     "Launcher", "Updater", "Settings", "Assistant", "Converter", "Sync"};

// A person's searches, typed letter by letter.
constexpr const char *kWords[] = {"note", "term", "settings", "paint", "calc", "clip", "vol", "studio"};

void touch(const fs::path &path) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << "x";
}

// Start Menu shortcuts to `count` programs, the sample desktop's first.
void layOutDesktop(const fs::path &root, std::size_t count) {
  const fs::path menu = root / "Start Menu/Programs";
  const fs::path programs = root / "Program Files";
  win32sim::SimulatedDesktop &desktop = win32sim::SimulatedDesktop::instance();
  desktop.reset();
  fs::create_directories(menu);
  desktop.setKnownFolder(win32sim::KnownFolder::CommonPrograms, menu.string());
  qputenv("SystemRoot", (root / "Windows").string().c_str());
  qputenv("ProgramW6432", programs.string().c_str());
  for (std::size_t i = 0; i < count; ++i) {
    std::string name;
    if (i < std::size(kSamplePrograms))
      name = kSamplePrograms[i];
    else {
      const std::size_t n = i - std::size(kSamplePrograms);
      name = std::string(kVendors[n % std::size(kVendors)]) + " " + kProducts[(n / std::size(kVendors)) % std::size(kProducts)];
      if (const std::size_t round = n / (std::size(kVendors) * std::size(kProducts)))
        name += " " + std::to_string(round + 1);
    }
    const fs::path link = menu / (name + ".lnk");
    const fs::path program = programs / ("App" + std::to_string(i)) / "app.exe";
    touch(link);
    touch(program);
    desktop.setShellLink(link.string(), {.path = program.string(), .arguments = ""});
  }
}

struct World {
  testsupport::HeadlessLauncher launcher{orvantaComponentUrl(u"LauncherWindowWindows"_s)};
  QTemporaryDir desktopDir;
  core::HookGuard featureHooks; // before the services it reaches

  RootItemManager &manager() { return *launcher.services().rootItemManager(); }
};

std::unique_ptr<World> g_world;

QQuickItem *searchField(QQuickWindow &window) {
  QQuickItem *focused = window.activeFocusItem();
  return focused && focused->inherits("QQuickTextInput") ? focused : nullptr;
}

// As the server starts: the features (the built-in extensions, and the calculator with them), then
// the applications, one reload; the root view first on the stack, then the window shown with the
// search field focused.
bool makeWorld() {
  g_world = std::make_unique<World>();
  World &w = *g_world;
  ServiceRegistry &registry = w.launcher.services();
  fs::create_directories(core::dataDir());
  registry.setRootItemManager(std::make_unique<RootItemManager>(w.launcher.config(), nullptr));
  // Every feature as the start-up installs it; with no application index yet, no applications.
  w.featureHooks = installFeatures(registry);
  w.manager().reloadProviders();
  const std::size_t commands = w.manager().indexedItems().size();
  if (commands >= kRootItems) {
    qWarning("root typing bench: %zu commands leave no room for applications", commands);
    return false;
  }
  layOutDesktop(fs::path(w.desktopDir.path().toStdString()), kRootItems - commands);
  registry.setAppService(std::make_unique<AppService>(
      []() -> std::unique_ptr<AbstractAppDatabase> { return std::make_unique<WindowsAppDatabase>(); }));
  w.manager().addProvider(std::make_unique<AppRootProvider>(*registry.appService(), registry.appRuntime()));
  w.manager().reloadProviders();
  if (w.manager().indexedItems().size() != kRootItems) {
    qWarning("root typing bench: %zu root items instead of %zu", w.manager().indexedItems().size(), kRootItems);
    return false;
  }

  NavigationController &nav = w.launcher.nav();
  nav.launchCommandWithCurrentArguments(std::make_shared<RootCommand>());
  nav.showWindow();
  QQuickWindow *window = w.launcher.window();
  if (!window)
    return false;
  window->requestActivate();
  processEventsUntil([&] { return window->isExposed() && searchField(*window); }, 5000);
  if (!searchField(*window)) {
    qWarning("root typing bench: the search field has no focus");
    return false;
  }
  settle(*window, [] { return false; }, 200);
  return true;
}

RootSearchModel *rootModel(NavigationController &nav) {
  const auto *host = qobject_cast<RootViewHost *>(nav.currentView());
  return host ? host->searchModel() : nullptr;
}

void sendKey(QQuickWindow &window, Qt::Key key, const QString &text) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QCoreApplication::sendEvent(&window, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QCoreApplication::sendEvent(&window, &release);
}

Qt::Key letterKey(QChar letter) { return Qt::Key(Qt::Key_A + (letter.toLower().unicode() - u'a')); }

// The quiet before a new word: the field emptied by its own keys, the empty text handed on and
// that drawn.
bool clearField(QQuickWindow &window, NavigationController &nav) {
  QQuickItem *field = searchField(window);
  if (!field)
    return false;
  for (qsizetype left = field->property("text").toString().size(); left > 0; --left)
    sendKey(window, Qt::Key_Backspace, {});
  processEventsUntil([&] { return nav.searchText().isEmpty(); }, 5000);
  if (!nav.searchText().isEmpty())
    return false;
  settle(window, [] { return false; }, 20);
  return true;
}

void BM_TypeCharacter(benchmark::State &state) {
  World &w = *g_world;
  QQuickWindow &window = *w.launcher.window();
  NavigationController &nav = w.launcher.nav();
  std::vector<double> samples;
  samples.reserve(std::size_t(state.max_iterations));
  std::vector<double> forwarded;    // key to the text reaching the root view
  std::vector<double> afterForward; // from there to the frame's swap
  RootSearchModel *model = rootModel(nav);
  if (!model) {
    state.SkipWithError("the root view is not on top");
    return;
  }
  std::size_t word = 0;
  qsizetype letter = 0;
  if (!clearField(window, nav)) {
    state.SkipWithError("the search field did not empty");
    return;
  }
  for (auto _ : state) {
    const QString text = QString::fromLatin1(kWords[word]);
    const QString expected = text.left(letter + 1);
    const QChar typed = text.at(letter);
    // The search bar hands the text on after its debounce; the model rebuilds its sections within
    // that call, and any of its signals there marks the change. The frame that syncs after it
    // shows the new results: the GUI thread is busy until the rebuild is done.
    FrameAfterChange frame(window);
    QElapsedTimer clock;
    bool armed = false;
    double forwardedMs = 0;
    const auto markChange = [&] {
      if (armed || nav.searchText() != expected)
        return;
      armed = true;
      forwardedMs = double(clock.nsecsElapsed()) / 1e6;
      frame.arm();
    };
    std::vector<QMetaObject::Connection> connections;
    const auto watch = [&](auto signal) {
      connections.push_back(QObject::connect(model, signal, &window, markChange, Qt::DirectConnection));
    };
    watch(&QAbstractItemModel::modelReset);
    watch(&QAbstractItemModel::dataChanged);
    watch(&QAbstractItemModel::rowsInserted);
    watch(&QAbstractItemModel::rowsRemoved);
    watch(&SectionListModel::selectFirstOnResetChanged);
    watch(&SectionListModel::selectedIndexChanged);
    clock.start();
    frame.start();
    sendKey(window, letterKey(typed), QString(typed));
    // The event loop idles through the debounce, as the program's does, rather than spinning.
    // A rebuild that changed nothing the model signals is caught by the turn that handed the
    // text on.
    QTimer guard;
    guard.setSingleShot(true);
    guard.start(5000);
    while (!armed && guard.isActive()) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
      markChange();
    }
    for (const QMetaObject::Connection &connection : connections)
      QObject::disconnect(connection);
    if (!armed) {
      state.SkipWithError("the typed character did not reach the search");
      return;
    }
    window.update();
    const std::optional<double> shown = frame.wait();
    if (!keepFrameSample(state, samples, shown))
      return;
    forwarded.push_back(forwardedMs);
    afterForward.push_back(*shown - forwardedMs);
    // The quiet between two key presses.
    settle(window, [] { return false; }, 5);
    if (++letter == text.size()) {
      letter = 0;
      word = (word + 1) % std::size(kWords);
      if (!clearField(window, nav)) {
        state.SkipWithError("the search field did not empty");
        return;
      }
    }
  }
  reportFrameSamples(state, samples);
  state.counters["forward_p50_ms"] = percentile(forwarded, 0.50);
  state.counters["after_forward_p50_ms"] = percentile(afterForward, 0.50);
  state.counters["after_forward_p99_ms"] = percentile(afterForward, 0.99);
}
BENCHMARK(BM_TypeCharacter)->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);

// The window hidden and asked for again over the root view with its full list: the navigation
// controller's show to the window's first swapped frame, as bench_launcher_show times it.
void BM_ShowToFirstFrame(benchmark::State &state) {
  World &w = *g_world;
  QQuickWindow &window = *w.launcher.window();
  NavigationController &nav = w.launcher.nav();
  if (!clearField(window, nav)) {
    state.SkipWithError("the search field did not empty");
    return;
  }
  std::vector<double> samples;
  samples.reserve(std::size_t(state.max_iterations));
  for (auto _ : state) {
    nav.closeWindow();
    processEventsUntil([&] { return !window.isVisible(); });
    FrameAfterChange frame(window);
    frame.start();
    nav.showWindow();
    frame.arm();
    if (!keepFrameSample(state, samples, frame.wait()))
      return;
  }
  reportFrameSamples(state, samples);
}
BENCHMARK(BM_ShowToFirstFrame)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_UnchangedFrame(benchmark::State &state) { sampleUnchangedFrames(state, *g_world->launcher.window()); }
BENCHMARK(BM_UnchangedFrame)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

// Its own main(): the window needs the GUI application before the benchmarks run.
int main(int argc, char **argv) {
  drawUnpacedFrames();
  QGuiApplication app(argc, argv);
  registerPlatformQmlType();
  registerFileChooserQmlType();
  registerRootQmlTypes();
  qmlRegisterUncreatableType<WindowsWindow>("Orvanta", 1, 0, "WindowsWindow", QString());
  if (!makeWorld())
    qFatal("root typing bench: the root search did not open");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_world.reset(); // the window and engine go while the application exists
  return 0;
}
