// The AI namespace of one command run: the models an extension may ask, one prompt at a time, and
// the answer as events. "AI/ask" starts a completion and answers with its id ("completion-0",
// "completion-1", ... for the run); the answer follows as "AI/dataReceived" chunks in arrival
// order, closed by one with "done" true, or ends with one "AI/completionFailed". An aborted
// completion sends nothing more. Ids are never reused within a run.
//
// The router holds the only lasting reference to each running stream; a stream that ended is
// released on a later turn, never while it still emits the signal that ended it.
//
// GUI thread only; stream signals arrive there.
#pragma once

#include "server/extensions/api/services.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <memory>

namespace AI {
class AbstractChatCompletionStream;
class Service;
} // namespace AI
namespace config {
class Manager;
}

class ExtensionAIRouter final : public tsapi::AbstractAI {
  Q_OBJECT

public:
  // Both are borrowed; without the AI service nothing can be asked, without the configuration
  // there is no default model.
  ExtensionAIRouter(tsapi::RpcTransport *channel, AI::Service *ai, const config::Manager *config);
  ~ExtensionAIRouter() override;

  tsapi::Future<std::vector<tsapi::Model>> listModels() override;
  tsapi::Future<std::string> ask(std::string prompt, tsapi::AskOptions options) override;
  tsapi::Future<bool> abort(std::string completionId) override;

  std::size_t runningCount() const { return std::size_t(m_completions.size()); }

private:
  std::string nextCompletionId();
  void removeCompletion(const std::string &id);

  std::int32_t m_counter = 0;
  AI::Service *m_ai;
  const config::Manager *m_config;
  QHash<QString, std::shared_ptr<AI::AbstractChatCompletionStream>> m_completions;
};
