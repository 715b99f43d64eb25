// The launcher's guard for extension commands: refused with a toast while the extension manager
// does not run; built-in commands always pass.
#include "server/app/extension_launch_guard.h"

#include "server/commands/builtin_command.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/extensions/manager/extension_manager.h"
#include "tests/support/temp_profile.h"

#include <gtest/gtest.h>

#include <array>

namespace {

class PlainCommand : public BuiltinCommand {
public:
  explicit PlainCommand(bool extension) : m_extension(extension) {}
  QString id() const override { return QStringLiteral("plain"); }
  QString name() const override { return QStringLiteral("Plain"); }
  ImageURL iconUrl() const override { return {}; }
  CommandMode mode() const override { return CommandMode::NoView; }
  bool isExtension() const override { return m_extension; }

private:
  bool m_extension;
};

TEST(ExtensionLaunchGuard, ExtensionCommandsWaitForTheirRuntime) {
  testsupport::TempProfile profile;
  ServiceRegistry registry;
  registry.setToastService(std::make_unique<ToastService>());
  ApplicationContext context;
  context.services = &registry;
  ExtensionManager stopped;
  const PlainCommand builtin(false), extension(true);

  for (const ExtensionManager *manager : std::array<const ExtensionManager *, 2>{&stopped, nullptr}) {
    ExtensionLaunchGuard guard(manager);
    registry.toastService()->clear();
    EXPECT_TRUE(guard.admit(builtin, context));
    EXPECT_EQ(registry.toastService()->current(), nullptr);
    EXPECT_FALSE(guard.admit(extension, context));
    const Toast *toast = registry.toastService()->current();
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->title(), "Extension manager is not running");
    EXPECT_EQ(toast->style(), ToastStyle::danger);
  }
}

} // namespace
