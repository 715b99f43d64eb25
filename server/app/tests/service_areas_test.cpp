// The start-up's areas one at a time, over a registry of the test's own: what an area installs
// is there while its guard lives and gone after it, and the controllers' guard takes the
// registry's view of them away and deletes them before its hooks go.
#include "server/app/app_controllers.h"
#include "server/app/service_areas.h"

#include "server/calculator/calculator_service.h"
#include "server/calculator/views/root_calculator.h"
#include "server/commands/preference_sources.h"
#include "server/commands/preference_store.h"
#include "server/config/config_manager.h"
#include "server/core/application_context.h"
#include "server/core/hook_guard.h"
#include "server/core/service_registry.h"
#include "server/files/file_action_panel.h"
#include "server/root/root_item_manager.h"
#include "server/views/action_panel_state.h"
#include "server/views/navigation_controller.h"
#include "tests/support/temp_profile.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

struct AreaWorld {
  AreaWorld() {
    registry.setConfig(std::make_unique<config::Manager>(std::filesystem::path(profile.root().toStdString()) /
                                                         "settings.json"));
  }

  testsupport::TempProfile profile;
  ServiceRegistry registry;
};

TEST(ServiceAreas, AnAreasHooksAreThereWhileItsGuardLives) {
  AreaWorld world;
  // Adopting the calculator's extension chooses its backend; no rates are fetched here.
  qputenv("ORVANTA_DISABLE_AUTO_RATE_REFRESH", "1");
  {
    const core::HookGuard rootItems = installRootItems(world.registry);
    ASSERT_TRUE(world.registry.rootItemManager());
    EXPECT_TRUE(preferenceStore());
    world.registry.setCalculator(std::make_unique<CalculatorService>(nullptr));
    const core::HookGuard calculator = installCalculator(*world.registry.rootItemManager(), *world.registry.calculator());
    ASSERT_TRUE(preferenceSources().calculatorBackends);
    EXPECT_FALSE(preferenceSources().calculatorBackends().empty());
    EXPECT_TRUE(rootCalculator());
  }
  EXPECT_FALSE(preferenceSources().calculatorBackends);
  EXPECT_FALSE(rootCalculator());
  EXPECT_FALSE(preferenceStore());
  // The services stay with the registry.
  EXPECT_TRUE(world.registry.calculator());
  qunsetenv("ORVANTA_DISABLE_AUTO_RATE_REFRESH");
}

TEST(ServiceAreas, TheControllersGoBeforeTheirHooks) {
  AreaWorld world;
  const core::HookGuard rootItems = installRootItems(world.registry);
  ApplicationContext context;
  QPointer<NavigationController> navigation;
  {
    core::HookGuard controllers = installControllers(context, world.registry, nullptr);
    navigation = context.navigation;
    ASSERT_TRUE(navigation);
    ASSERT_TRUE(context.overlay && context.settings && context.chat);
    ASSERT_TRUE(world.registry.appContext());
    EXPECT_EQ(world.registry.appContext(), &context);
    EXPECT_TRUE(buildFileActionPanel("/tmp/a.txt", &context));
    // The file rows' builder is still there while the navigation controller goes.
    bool builderWhileDeleted = false;
    QObject::connect(navigation.data(), &QObject::destroyed,
                     [&] { builderWhileDeleted = buildFileActionPanel("/tmp/a.txt", &context) != nullptr; });
    controllers.reset();
    EXPECT_TRUE(builderWhileDeleted);
  }
  EXPECT_FALSE(navigation);
  EXPECT_EQ(context.navigation, nullptr);
  EXPECT_EQ(context.overlay, nullptr);
  EXPECT_EQ(context.settings, nullptr);
  EXPECT_EQ(context.chat, nullptr);
  EXPECT_FALSE(world.registry.appContext());
  EXPECT_FALSE(buildFileActionPanel("/tmp/a.txt", &context));
}

} // namespace
