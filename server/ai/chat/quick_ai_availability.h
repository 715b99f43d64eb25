// The answer to "may the launcher offer Ask AI?": the "ai" extension and its Quick AI item are
// enabled, and the default model is one the AI service can complete text with.
//
// GUI thread only.
#pragma once

#include "server/launcher/abstract_ask_ai_availability.h"

class RootItemManager;
namespace AI {
class Service;
}
namespace config {
class Manager;
}

class QuickAIAvailability : public AbstractAskAIAvailability {
public:
  // All three outlive this object.
  QuickAIAvailability(const config::Manager &config, const RootItemManager &rootItems, const AI::Service &ai)
      : m_config(config), m_rootItems(rootItems), m_ai(ai) {}

  bool available() const override;

private:
  const config::Manager &m_config;
  const RootItemManager &m_rootItems;
  const AI::Service &m_ai;
};
