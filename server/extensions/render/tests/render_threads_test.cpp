// What a payload's conversion reads on its pool worker while the GUI thread changes things: the
// keybind bindings behind common shortcut names, and the theme behind a label icon's image.
#include "server/config/keybind_manager.h"
#include "server/extensions/render/tests/render_test_support.h"
#include "server/themes/theme_service.h"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <vector>

using namespace render;
using rendertest::firstAction;
using rendertest::listWithAction;
using rendertest::modelOf;
using rendertest::oneView;
using rendertest::parse;

namespace {

// Runs `work` on the shared pool and hands back its result.
template <class Work>
auto onPool(Work work) {
  auto task = std::make_shared<std::packaged_task<decltype(work())()>>(std::move(work));
  auto result = task->get_future();
  QThreadPool::globalInstance()->start([task] { (*task)(); });
  return result;
}

TEST(RenderThreads, AWorkerSeesTheOldOrTheNewCopyBindingNeverAnother) {
  KeybindManager *manager = KeybindManager::instance();
  const Keyboard::Shortcut initial = keybindTable().at(Keybind::CopyAction).defaultShortcut;
  const Keyboard::Shortcut first(Qt::Key_F, Qt::ControlModifier);
  const Keyboard::Shortcut second(Qt::Key_S, Qt::AltModifier | Qt::ShiftModifier);
  manager->setShortcut(Keybind::CopyAction, first);

  // Many actions per payload, so that a read can fall across a rebind.
  std::string actions;
  for (int i = 0; i < 50; ++i)
    actions += std::string(i ? "," : "") + R"({"$t":"action","title":"a","shortcut":"copy"})";
  const std::string payload =
      oneView(std::string(R"({"$t":"list","children":[{"$t":"action-panel","children":[)") + actions + "]}]}");

  constexpr int kRebinds = 2000;
  constexpr int kMinParses = 200;
  std::atomic<bool> rebinding{true};
  std::atomic<int> parses{0};
  auto worker = onPool([&] {
    std::vector<std::string> faults;
    do {
      const ParsedRenderData data = parse(payload);
      const ListModel list = std::get<ListModel>(data.views.at(0).model);
      for (const ActionPannelEntry &entry : list.actions->children) {
        const Keyboard::Shortcut &shortcut = *std::get<ActionModel>(entry).shortcut;
        if (!(shortcut == first) && !(shortcut == second))
          faults.push_back(shortcut.toString().toStdString());
      }
      parses.fetch_add(1);
    } while (rebinding.load());
    return faults;
  });

  // The GUI thread rebinds meanwhile, until the worker has parsed enough payloads under it.
  for (int i = 0; i < kRebinds || parses.load() < kMinParses; ++i)
    manager->setShortcut(Keybind::CopyAction, i % 2 ? first : second);
  rebinding.store(false);

  const std::vector<std::string> faults = worker.get();
  EXPECT_TRUE(faults.empty()) << faults.size() << " foreign bindings, the first " << faults.front();
  EXPECT_GE(parses.load(), kMinParses);
  manager->setShortcut(Keybind::CopyAction, initial);
}

// A label icon's light or dark source follows the theme the GUI thread set, read on the worker.
TEST(RenderThreads, ALabelIconOnTheWorkerTakesTheCurrentThemesVariant) {
  const std::string payload = oneView(
      R"({"$t":"detail","children":[{"$t":"metadata","children":[{"$t":"metadata-label","title":"t","text":"v",)"
      R"("icon":{"source":{"themed":{"light":"https://light.example/i.png","dark":"https://dark.example/i.png"}}}}]}]})");
  const auto hostOnWorker = [&] {
    return onPool([&] {
      const RootDetailModel detail = modelOf<RootDetailModel>(parse(payload));
      return std::get<MetadataLabel>(detail.metadata->at(0)).icon->name().toStdString();
    });
  };

  ThemeService *themes = ThemeService::instance();
  ASSERT_TRUE(themes->setTheme(kLightThemeId));
  EXPECT_EQ(hostOnWorker().get(), "https://light.example/i.png");
  ASSERT_TRUE(themes->setTheme(kDarkThemeId));
  EXPECT_EQ(hostOnWorker().get(), "https://dark.example/i.png");
}

} // namespace
