/*
 * Exercises the registry that owns the services and hands itself out through a static instance().
 * The services are real objects whose destroyed signals write to file-wide variables, so ownership
 * and destruction order are read from those records and never from objects already gone. Both
 * tests clear the list first, because it outlives them.
 */
#include "server/core/service_registry.h"

#include "server/core/file_chooser_service.h"
#include "server/core/toast_service.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
std::vector<std::string> destroyed;
const ServiceRegistry *registryAtLastDestruction = nullptr;

// The real toast service, recording when it goes under the name given.
std::unique_ptr<ToastService> makeToastService(const char *name = "toastService") {
  auto service = std::make_unique<ToastService>();
  // The lambda keeps the bare pointer, so name must outlive the service; the callers pass string
  // literals.
  QObject::connect(service.get(), &QObject::destroyed, [name] { destroyed.push_back(name); });
  return service;
}
} // namespace

TEST(ServiceRegistry, HoldsAndReplacesServices) {
  destroyed.clear();
  ServiceRegistry registry;
  EXPECT_EQ(ServiceRegistry::instance(), &registry);
  EXPECT_EQ(registry.toastService(), nullptr) << "a member never set is null";
  EXPECT_EQ(registry.config(), nullptr);

  registry.setToastService(makeToastService("first"));
  ToastService *first = registry.toastService();
  ASSERT_NE(first, nullptr);
  registry.setToastService(makeToastService("second"));
  // The second service is built before the first is released, so the two addresses cannot
  // coincide. The old pointer is compared, never dereferenced.
  EXPECT_NE(registry.toastService(), first);
  EXPECT_EQ(destroyed, std::vector<std::string>{"first"}) << "the old object goes when the new one is stored";
  registry.setToastService(std::unique_ptr<ToastService>());
  EXPECT_EQ(registry.toastService(), nullptr);
  EXPECT_EQ(destroyed, (std::vector<std::string>{"first", "second"}));

  {
    ServiceRegistry newer;
    EXPECT_EQ(ServiceRegistry::instance(), &newer);
  }
  // The outer registry is still alive here, yet the end of the newer one leaves null and does not
  // bring the outer one back.
  EXPECT_EQ(ServiceRegistry::instance(), nullptr) << "a destroyed registry is never handed out";
}

TEST(ServiceRegistry, DestroysWhatWasSetInReverseMemberOrder) {
  destroyed.clear();
  registryAtLastDestruction = nullptr;
  // Kept outside the block so that it can be compared after the registry is gone.
  const ServiceRegistry *address = nullptr;
  {
    ServiceRegistry registry;
    address = &registry;
    // Set out of order on purpose: only the member order counts.
    registry.setFileChooser(std::make_unique<FileChooserService>());
    QObject::connect(registry.fileChooser(), &QObject::destroyed, [] { destroyed.push_back("fileChooser"); });
    registry.setToastService(makeToastService());
    QObject::connect(registry.toastService(), &QObject::destroyed,
                     [] { registryAtLastDestruction = ServiceRegistry::instance(); });
  }
  // The file chooser was set first and also goes first. Undoing the calls in reverse would have
  // given toastService, then fileChooser, so this order can only come from the members.
  EXPECT_EQ(destroyed, (std::vector<std::string>{"fileChooser", "toastService"}));
  EXPECT_EQ(registryAtLastDestruction, address) << "the last service still reaches the registry";
  EXPECT_EQ(ServiceRegistry::instance(), nullptr);
}
