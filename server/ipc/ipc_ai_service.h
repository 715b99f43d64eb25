// The AI methods' port over the AI service: models, the default model and chat streams in the
// IPC's terms. One-off requests from clients keep no session on the backend (ephemeral), think
// little and offer no tools. Attached files are read by the loader the start-up hands in (the
// chat's own reading of attachments); without one every attachment fails.
//
// Made by the start-up once the AI service exists; the service and the configuration manager
// outlive every call made on the GUI thread. loadAttachment touches neither, so the attachment
// loads that hold the port on the thread pool may outlive them; the loader must be callable from
// any thread.
#pragma once

#include "server/ipc/ipc_ai.h"

#include <functional>

namespace AI {
class Service;
}
namespace config {
class Manager;
}

class IpcAiService : public AbstractIpcAi {
public:
  using AttachmentLoader = std::function<ipc::Result<IpcAttachment>(const std::string &path)>;

  IpcAiService(AI::Service &service, const config::Manager &config, AttachmentLoader loader = {})
      : m_service(service), m_config(config), m_loader(std::move(loader)) {}

  std::vector<IpcAiModel> listModels(std::uint32_t mask) const override;
  bool isModelAvailable(const IpcModelRef &ref, std::uint32_t mask) const override;
  std::optional<IpcModelRef> defaultModel() const override;
  std::shared_ptr<AbstractIpcChatStream> createChatCompletion(const IpcModelRef &ref,
                                                              const IpcChatPayload &payload) override;
  // The loader's answer; "Attachments are not available" without a loader.
  ipc::Result<IpcAttachment> loadAttachment(const std::string &path) const override;
  // The provider's status: its message, then the last line of its detail (an agent's last word
  // on standard error, or how it ended).
  std::optional<std::string> providerProblem(const std::string &providerId) const override;
  std::vector<IpcProviderProblem> unavailableProviders(std::uint32_t mask) const override;

private:
  AI::Service &m_service;
  const config::Manager &m_config;
  AttachmentLoader m_loader;
};
