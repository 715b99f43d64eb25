// Long stored snippet texts on the GUI thread: opening Manage Snippets over a store that holds a
// text of 30 MB beside small ones (the list filled and the first entry's detail shown), opening
// the edit form on that text, and saving it from the form; and opening the form on a text of
// eight lines of 8,191 characters, which is shown whole only while that costs no more than one
// maximal line. Each sample is the GUI thread's time for the step, on the headless launcher; the
// write that a save starts is not on it.
// `tools/dev exec -- env QT_QPA_PLATFORM=offscreen tests/support/with-keyring build/bin/bench_snippet_texts`
// Under a display the steps run in the launcher window as the server loads it
// (LauncherWindowWindows), and BM_OpenManageSnippetsToFrame gives what a person waits for: after an
// untimed first open, from the command that opens Manage Snippets to the frame that shows the
// 30 MB snippet's detail (`frame_ms`), and the longest the GUI thread went without turning its
// loop from the command to 400 ms after that frame (`stall_ms`, how long a ping may wait);
// BM_OpenEditFormToFrame the same for "Edit snippet" on a snippet of 30 MB to the frame of its form.
// `tools/dev exec -- env LP_NUM_THREADS=4 tests/support/with-xvfb tests/support/with-keyring build/bin/bench_snippet_texts`
#include "bench/bench_frames.h"
#include "bench/bench_stats.h"
#include "server/apps/app_service.h"
#include "server/clipboard/clipboard_service.h"
#include "server/config/config_qml.h"
#include "server/core/directories.h"
#include "server/launcher/launcher_window.h"
#include "server/markdown/markdown_qml.h"
#include "server/platform/windows/windows_window.h"
#include "server/snippets/snippet_service.h"
#include "server/snippets/views/manage_snippets_view_host.h"
#include "server/snippets/views/snippet_extension.h"
#include "server/snippets/views/snippet_form_view_host.h"
#include "server/snippets/views/snippet_qml.h"
#include "server/views/list_view_host.h"
#include "server/views/navigation_controller.h"
#include "server/views/section_list_model.h"
#include "tests/support/clipboard/loopback_clipboard_server.h"
#include "tests/support/launcher/headless_launcher.h"
#include "tests/support/root/fake_app_database.h"
#include "tests/support/snippets/fake_snippet_server.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

Q_IMPORT_QML_PLUGIN(OrvantaPlugin)

namespace fs = std::filesystem;

namespace {

// The launcher's own window where there is a display to show it on; else the smallest one.
bool windowed() { return QGuiApplication::platformName() != u"offscreen"; }

struct World {
  testsupport::FakeSnippetServer server;
  testsupport::HeadlessLauncher fixture{windowed() ? orvantaComponentUrl(QStringLiteral("LauncherWindowWindows"))
                                                   : testsupport::HeadlessLauncher::minimalWindowUrl()};
  testsupport::LoopbackClipboardServer *clipboardServer = nullptr;
  std::string hugeId;
  std::string wideId;
  std::string oneWordId;
  std::string linesId;
  std::string shortId;

  World() {
    fs::create_directories(core::dataDir());
    ServiceRegistry &services = fixture.services();
    services.setAppService(std::make_unique<AppService>(
        []() -> std::unique_ptr<AbstractAppDatabase> { return std::make_unique<testsupport::FakeAppDatabase>(); }));
    services.setClipboard(std::make_unique<ClipboardService>(
        ClipboardService::Options{.databasePath = core::dataDir() / "clipboard.db", .databaseKey = {},
                                  .editDirectory = {}, .findApp = {}, .frontmostApp = {}},
        testsupport::loopbackClipboardFactory(clipboardServer)));
    services.setSnippetService(std::make_unique<SnippetService>(core::dataDir() / "snippets" / "snippets.json",
                                                                &server, nullptr, nullptr, services.appService(),
                                                                services.clipboard(), services.toastService()));
    SnippetService &snippets = *services.snippetService();
    const auto add = [&](std::string name, std::string text) {
      snippet::SnippetPayload payload;
      payload.name = std::move(name);
      payload.data = snippet::TextData{std::move(text)};
      auto added = snippets.addSnippet(payload, snippet::Origin::User);
      return added ? added->id : std::string();
    };
    // Sorted first by the list: the huge one is the entry the detail shows.
    hugeId = add("A letter", "Dear {argument name=\"who\"}, " + std::string(30'000'000, 'x'));
    std::string wide;
    for (int i = 0; i < 8; ++i)
      wide += std::string(8191, char('a' + i)) + (i < 7 ? "\n" : "");
    wideId = add("Wide lines", wide);
    oneWordId = add("One word", std::string(30'000'000, 'w'));
    std::string lines;
    lines.reserve(30'000'000 + 81);
    while (lines.size() < 30'000'000)
      lines += std::string(80, 'l') + '\n';
    linesId = add("Lines of 80", std::move(lines));
    for (int i = 0; i < 20; ++i)
      shortId = add("Note " + std::to_string(i), "Short text {cursor} number " + std::to_string(i));
    settle();
    nav().pushView(new ListViewHost);
    nav().showWindow();
    settle();
  }

  NavigationController &nav() { return fixture.nav(); }
  SnippetDatabase &store() { return fixture.services().snippetService()->database(); }
  static void settle() {
    for (int i = 0; i < 5; ++i)
      QCoreApplication::processEvents();
  }
  // Back to the list at the bottom, with what the pops left deleted.
  void popAll() {
    nav().popToRoot(true);
    settle();
  }
};

std::unique_ptr<World> g_world;

template <typename Step> double seconds(Step step) {
  const auto start = std::chrono::steady_clock::now();
  step();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_OpenManageSnippets(benchmark::State &state) {
  World &world = *g_world;
  for (auto _ : state) {
    state.SetIterationTime(seconds([&] {
      auto *view = new ManageSnippetsViewHost;
      world.nav().pushView(view);
      World::settle();
      // The first entry selected, as the list does once it is shown: its detail and completer.
      view->listModel()->setSelectedIndex(1);
      World::settle();
    }));
    world.popAll();
  }
}
BENCHMARK(BM_OpenManageSnippets)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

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

// Return on "Manage Snippets" in the root search, to the frame whose detail pane shows the 30 MB
// snippet's preview: the command loads its view, the list selects its first row (the huge one)
// and the pane lays out what it is handed.
void BM_OpenManageSnippetsToFrame(benchmark::State &state) {
  World &world = *g_world;
  QQuickWindow *window = world.fixture.window();
  if (!windowed() || !window) {
    state.SkipWithError("needs a display: run under tests/support/with-xvfb");
    return;
  }
  const auto command = std::make_shared<ManageSnippetsCommand>();
  const auto shown = [&] {
    const QQuickItem *text = visibleItem(window->contentItem(), QStringLiteral("detailText"));
    return text && text->property("text").toString().startsWith(u"Dear ");
  };
  const auto open = [&](double &stall) {
    settle(*window, [] { return false; }, 50);
    const std::optional<double> frame =
        changeToFrameShowing(*window, [&] { world.nav().launchCommand(command, {}); }, shown, stall);
    world.popAll();
    return frame;
  };
  measureOpens(state, open);
}
BENCHMARK(BM_OpenManageSnippetsToFrame)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OpenEditForm(benchmark::State &state) {
  World &world = *g_world;
  const std::string &id = state.range(0) == 0 ? world.hugeId : world.wideId;
  for (auto _ : state) {
    const snippet::SerializedSnippet record = *world.store().findById(id);
    state.SetIterationTime(seconds([&] {
      world.nav().pushView(new SnippetFormViewHost(record, SnippetFormViewHost::Edit));
      World::settle();
    }));
    world.popAll();
  }
  state.SetLabel(state.range(0) == 0 ? "30 MB text" : "eight lines of 8,191");
}
BENCHMARK(BM_OpenEditForm)->Arg(0)->Arg(1)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// "Edit snippet" on a snippet of 30 MB, one word or lines of 80, to the frame that shows its form:
// the record taken from the store, the form filled, its fields laid out. What a person waits for;
// two frames is its bar. The form over a short text is timed beside them: what the form itself
// costs, whatever it holds.
void BM_OpenEditFormToFrame(benchmark::State &state) {
  World &world = *g_world;
  QQuickWindow *window = world.fixture.window();
  if (!windowed() || !window) {
    state.SkipWithError("needs a display: run under tests/support/with-xvfb");
    return;
  }
  const std::string &id = state.range(0) == 0 ? world.oneWordId : state.range(0) == 1 ? world.linesId : world.shortId;
  const auto shown = [&] {
    const QQuickItem *form = visibleItem(window->contentItem(), QStringLiteral("snippetFormView"));
    const QQuickItem *area = form ? form->property("contentArea").value<QQuickItem *>() : nullptr;
    return area && area->isVisible() && !area->property("text").toString().isEmpty();
  };
  const auto open = [&](double &stall) {
    settle(*window, [] { return false; }, 50);
    const std::optional<double> frame = changeToFrameShowing(
        *window,
        [&] { world.nav().pushView(new SnippetFormViewHost(*world.store().findById(id), SnippetFormViewHost::Edit)); },
        shown, stall);
    world.popAll();
    return frame;
  };
  measureOpens(state, open);
  state.SetLabel(state.range(0) == 0 ? "30 MB, one word" : state.range(0) == 1 ? "30 MB, lines of 80" : "a short text");
}
BENCHMARK(BM_OpenEditFormToFrame)->Arg(0)->Arg(1)->Arg(2)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SaveFromEditForm(benchmark::State &state) {
  World &world = *g_world;
  int round = 0;
  for (auto _ : state) {
    const snippet::SerializedSnippet record = *world.store().findById(world.hugeId);
    auto *form = new SnippetFormViewHost(record, SnippetFormViewHost::Edit);
    world.nav().pushView(form);
    World::settle();
    form->setName(QStringLiteral("A letter %1").arg(++round));
    state.SetIterationTime(seconds([&] {
      form->submit();
      QCoreApplication::processEvents();
    }));
    world.popAll();
  }
}
BENCHMARK(BM_SaveFromEditForm)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

// Its own main(): the launcher needs the GUI application before the benchmarks run.
int main(int argc, char **argv) {
  drawUnpacedFrames();
  QGuiApplication app(argc, argv);
  registerPlatformQmlType();
  registerFileChooserQmlType();
  registerMarkdownQmlTypes();
  registerSnippetQmlTypes();
  qmlRegisterUncreatableType<WindowsWindow>("Orvanta", 1, 0, "WindowsWindow", QString());
  g_world = std::make_unique<World>();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_world.reset();
  return 0;
}
