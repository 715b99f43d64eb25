// The clipboard history in the launcher window as the server loads it (LauncherWindowWindows under
// the real controller), on the test display (run it under tests/support/with-xvfb): the search
// holds two words, and the selection moves with the Down key from a short entry to one of 100 KB of
// text that holds both words many times. Each iteration is timed from the key press to the first
// frame swapped once the detail pane holds the large entry; the move back Up is untimed. The
// counters give p50 and p99 in milliseconds; the goal is a p50 under 50 ms.
#include "bench/bench_frames.h"
#include "bench/bench_stats.h"
#include "server/clipboard/clipboard_service.h"
#include "server/clipboard/views/clipboard_extension.h"
#include "server/clipboard/views/clipboard_history_view_host.h"
#include "server/commands/abstract_cmd.h"
#include "server/commands/preference_store.h"
#include "server/config/config_qml.h"
#include "server/core/directories.h"
#include "server/core/local_storage_service.h"
#include "server/launcher/launcher_window.h"
#include "server/platform/windows/windows_window.h"
#include "server/root/command_root_item.h"
#include "server/root/root_entrypoints.h"
#include "server/root/root_item_manager.h"
#include "server/views/base_view.h"
#include "server/views/navigation_controller.h"
#include "server/views/view_components.h"
#include "tests/support/clipboard/loopback_clipboard_server.h"
#include "tests/support/core/profile_database.h"
#include "tests/support/launcher/headless_launcher.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTimer>
#include <QtQml>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(OrvantaPlugin)

namespace {

constexpr int kLargeSize = 100 * 1024;

// The root the history is pushed over, with no page of its own.
class BenchRootView : public ViewHostBase {
public:
  QUrl qmlComponentUrl() const override { return {}; }
  QVariantMap qmlProperties() const override { return {}; }
  QString initialSearchPlaceholderText() const override { return QStringLiteral("Search for apps and commands..."); }
  bool backButtonVisible() const override { return false; }
};

struct World {
  testsupport::HeadlessLauncher launcher{orvantaComponentUrl(QStringLiteral("LauncherWindowWindows"))};
  testsupport::ProfileMainDatabase opened = testsupport::openProfileMainDatabase(false);
  testsupport::LoopbackClipboardServer *server = nullptr;
  std::shared_ptr<ClipboardExtension> extension;
  ClipboardHistoryViewHost *host = nullptr;

  ~World() {
    installPreferenceStore(nullptr);
    launcher.services().setLocalStorage(std::unique_ptr<LocalStorageService>()); // before the database it reads goes
  }
};

std::unique_ptr<World> g_world;

// Lines of filler with both search words in each, to `size` bytes.
QByteArray largeText(int size) {
  const QByteArray line = "alpha lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do beta eiusmod tempor\n";
  QByteArray text;
  text.reserve(size);
  while (text.size() + line.size() <= size)
    text += line;
  text += QByteArray(size - text.size(), 'x');
  return text;
}

bool store(ClipboardService &service, const QByteArray &utf8) {
  QSignalSpy inserted(&service, &ClipboardService::itemInserted);
  service.saveSelection({{{QStringLiteral("text/plain;charset=utf-8"), utf8}}, std::nullopt, false});
  return inserted.wait(5000);
}

// Runs the event loop until `done` turns true at a swapped frame; gives up after 5 s.
template <typename Done> void waitForFrame(QQuickWindow &window, Done done) {
  QEventLoop loop;
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
  const QMetaObject::Connection connection = QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, [&] {
    if (done())
      loop.quit();
  });
  guard.start(5000);
  window.update();
  loop.exec();
  QObject::disconnect(connection);
}

void pressKey(QQuickWindow &window, Qt::Key key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &release);
}

QQuickItem *findItem(QQuickItem *item, const QString &name) {
  if (item->objectName() == name && item->isVisible())
    return item;
  for (QQuickItem *child : item->childItems())
    if (QQuickItem *found = findItem(child, name))
      return found;
  return nullptr;
}

bool makeWorld() {
  g_world = std::make_unique<World>();
  World &w = *g_world;
  ServiceRegistry &registry = w.launcher.services();
  std::filesystem::create_directories(core::dataDir());
  registry.setLocalStorage(std::make_unique<LocalStorageService>(w.opened.database.connection()));
  if (!registry.rootItemManager())
    registry.setRootItemManager(std::make_unique<RootItemManager>(*registry.config(), nullptr));
  installPreferenceStore(std::make_shared<RootPreferenceStore>(*registry.rootItemManager()));
  registry.setClipboard(std::make_unique<ClipboardService>(
      ClipboardService::Options{.databasePath = core::dataDir() / "clipboard.db", .databaseKey = {},
                                .editDirectory = {}, .findApp = {}, .frontmostApp = {}},
      testsupport::loopbackClipboardFactory(w.server)));
  ClipboardService &service = *registry.clipboard();
  service.setEviction(std::nullopt, false);
  service.setMonitoring(true);
  // Newest first: the short entry is selected, the large one below it.
  if (!store(service, largeText(kLargeSize)) || !store(service, "alpha and beta, briefly")) {
    qWarning("clipboard detail bench: the entries were not stored");
    return false;
  }

  w.extension = std::make_shared<ClipboardExtension>(registry.clipboard());
  registry.rootItemManager()->addProvider(std::make_unique<ExtensionRootProvider>(w.extension));
  registry.rootItemManager()->reloadProviders();

  NavigationController &nav = w.launcher.nav();
  nav.showWindow();
  nav.pushView(new BenchRootView);
  for (const auto &command : w.extension->commands())
    if (command->uniqueId().toString() == QStringLiteral("clipboard:history"))
      nav.launchCommand(command, {});
  w.host = qobject_cast<ClipboardHistoryViewHost *>(nav.currentView());
  if (!w.host) {
    qWarning("clipboard detail bench: the history did not open");
    return false;
  }
  w.host->pushed();
  nav.setSearchText(QStringLiteral("alpha beta"));
  QQuickWindow &window = *w.launcher.window();
  waitForFrame(window, [&] { return w.host->detailTextContent().startsWith(QStringLiteral("alpha and beta")); });
  if (!w.host->detailTextContent().startsWith(QStringLiteral("alpha and beta"))) {
    qWarning() << "clipboard detail bench: the detail holds" << w.host->detailTextContent().left(40);
    return false;
  }
  // The pane's text preview is on the window, not only in the host.
  if (!findItem(window.contentItem(), QStringLiteral("textPreview"))) {
    qWarning("clipboard detail bench: the window shows no text preview");
    return false;
  }
  return true;
}

void BM_MoveToLargeEntry(benchmark::State &state) {
  World &w = *g_world;
  QQuickWindow &window = *w.launcher.window();
  // The pane shows the entry's first 10 KB.
  const auto onLarge = [&] { return w.host->detailTextContent().startsWith(QStringLiteral("alpha lorem")); };
  const auto onShort = [&] { return w.host->detailTextContent().startsWith(QStringLiteral("alpha and beta")); };
  std::vector<double> samples;
  samples.reserve(std::size_t(state.max_iterations));
  for (auto _ : state) {
    bool shown = false;
    bool swapped = false;
    const QMetaObject::Connection detail = QObject::connect(
        w.host, &ClipboardHistoryViewHost::detailChanged, &window, [&] { shown = onLarge(); }, Qt::DirectConnection);
    const QMetaObject::Connection frame = QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window, [&] { swapped = swapped || shown; }, Qt::DirectConnection);
    QElapsedTimer timer;
    timer.start();
    pressKey(window, Qt::Key_Down);
    waitForFrame(window, [&] { return swapped; });
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    QObject::disconnect(detail);
    QObject::disconnect(frame);
    if (!swapped) {
      state.SkipWithError("the large entry never reached the screen");
      break;
    }
    state.SetIterationTime(ms / 1000.0);
    samples.push_back(ms);
    pressKey(window, Qt::Key_Up);
    waitForFrame(window, onShort);
  }
  if (!samples.empty()) {
    state.counters["p50_ms"] = percentile(samples, 0.50);
    state.counters["p99_ms"] = percentile(samples, 0.99);
  }
}
BENCHMARK(BM_MoveToLargeEntry)->Iterations(100)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

// Its own main(): the window needs the GUI application before the benchmarks run.
int main(int argc, char **argv) {
  drawUnpacedFrames();
  QGuiApplication app(argc, argv);
  registerPlatformQmlType();
  registerFileChooserQmlType();
  qmlRegisterUncreatableType<WindowsWindow>("Orvanta", 1, 0, "WindowsWindow", QString());
  if (!makeWorld())
    qFatal("clipboard detail bench: the history did not open on the short entry");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_world.reset(); // the window and engine go while the application exists
  return 0;
}
