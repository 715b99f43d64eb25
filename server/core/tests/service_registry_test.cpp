#include "server/core/service_registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Stand-ins for three services, recording when they go.
namespace {
std::vector<std::string> destroyed;
}

class WindowManager {
public:
  ~WindowManager() { destroyed.push_back("windowManager"); }
};
class ToastService {
public:
  explicit ToastService(std::string name = "toastService") : m_name(std::move(name)) {}
  ~ToastService() { destroyed.push_back(m_name); }

private:
  std::string m_name;
};
namespace AI {
class ConversationStore {
public:
  ~ConversationStore() { destroyed.push_back("conversationStore"); }
};
} // namespace AI

TEST(ServiceRegistry, HoldsAndReplacesServices) {
  destroyed.clear();
  ServiceRegistry registry;
  EXPECT_EQ(ServiceRegistry::instance(), &registry);
  EXPECT_EQ(registry.toastService(), nullptr) << "a member never set is null";
  EXPECT_EQ(registry.config(), nullptr);

  registry.setToastService(std::make_unique<ToastService>("first"));
  ToastService *first = registry.toastService();
  ASSERT_NE(first, nullptr);
  registry.setToastService(std::make_unique<ToastService>("second"));
  EXPECT_NE(registry.toastService(), first);
  EXPECT_EQ(destroyed, std::vector<std::string>{"first"}) << "the old object goes when the new one is stored";
  registry.setToastService(std::unique_ptr<ToastService>());
  EXPECT_EQ(registry.toastService(), nullptr);
  EXPECT_EQ(destroyed, (std::vector<std::string>{"first", "second"}));

  {
    ServiceRegistry newer;
    EXPECT_EQ(ServiceRegistry::instance(), &newer);
  }
}

TEST(ServiceRegistry, DestroysWhatWasSetInReverseMemberOrder) {
  destroyed.clear();
  {
    ServiceRegistry registry;
    // Set out of order on purpose: only the member order counts.
    registry.setToastService(std::make_unique<ToastService>());
    registry.setWindowManager(std::make_unique<WindowManager>());
    registry.setConversationStore(std::make_unique<AI::ConversationStore>());
  }
  EXPECT_EQ(destroyed, (std::vector<std::string>{"conversationStore", "toastService", "windowManager"}));
}
