// Long stored snippet texts on the GUI thread: opening Manage Snippets over a store that holds a
// text of 30 MB beside small ones (the list filled and the first entry's detail shown), opening
// the edit form on that text, and saving it from the form; and opening the form on a text of
// eight lines of 8,191 characters, which is shown whole only while that costs no more than one
// maximal line. Each sample is the GUI thread's time for the step, on the headless launcher; the
// write that a save starts is not on it.
// `tools/dev exec -- env QT_QPA_PLATFORM=offscreen tests/support/with-keyring build/bin/bench_snippet_texts`
#include "server/apps/app_service.h"
#include "server/clipboard/clipboard_service.h"
#include "server/core/directories.h"
#include "server/snippets/manage_snippets_view_host.h"
#include "server/snippets/snippet_form_view_host.h"
#include "server/snippets/snippet_service.h"
#include "server/views/list_view_host.h"
#include "server/views/navigation_controller.h"
#include "server/views/section_list_model.h"
#include "tests/support/clipboard/loopback_clipboard_server.h"
#include "tests/support/launcher/headless_launcher.h"
#include "tests/support/root/fake_app_database.h"
#include "tests/support/snippets/fake_snippet_server.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

struct World {
  testsupport::FakeSnippetServer server;
  testsupport::HeadlessLauncher fixture;
  testsupport::LoopbackClipboardServer *clipboardServer = nullptr;
  std::string hugeId;
  std::string wideId;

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
                                                                services.clipboard()));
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
    for (int i = 0; i < 20; ++i)
      add("Note " + std::to_string(i), "Short text {cursor} number " + std::to_string(i));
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
  QGuiApplication app(argc, argv);
  g_world = std::make_unique<World>();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_world.reset();
  return 0;
}
