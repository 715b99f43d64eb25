/*
 * Gives backends without tool approvals or model management their default behaviour: an approval
 * answer is dropped, while downloading and removing a model both fail with the same fixed message.
 */
#include "server/ai/abstract_provider.h"

namespace AI {

void AbstractChatCompletionStream::respondToApproval(const std::string &callId, bool approve, bool always) {
  static_cast<void>(callId);
  static_cast<void>(approve);
  static_cast<void>(always);
}

std::expected<void, std::string> AbstractProvider::downloadModel(const std::string &modelId) {
  static_cast<void>(modelId);
  return std::unexpected(std::string(kDoesNotManageModels));
}

std::expected<void, std::string> AbstractProvider::removeModel(const std::string &modelId) {
  static_cast<void>(modelId);
  return std::unexpected(std::string(kDoesNotManageModels));
}

} // namespace AI
