/*
 * Builds and splits the small values that AI requests are made of, and trims a conversation before
 * it is sent. The trimming works on a copy in two passes: images and tool results are first
 * replaced or shortened where they stand, then the messages are measured with estimatedSize() and
 * whole turns are dropped from the front. The passes depend on that order, because the estimate
 * has to see the shortened contents.
 */
#include "server/ai/ai_types.h"

#include "server/core/text_utils.h"

namespace AI {

std::optional<ModelRef> ModelRef::fromString(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos)
    return std::nullopt;
  // Later colons stay in the model: "a:b:7" gives provider "a" and model "b:7". An empty side is
  // accepted, so ":x" yields an empty provider.
  return ModelRef{std::string(text.substr(0, colon)), std::string(text.substr(colon + 1))};
}

std::string describeResource(const ResourcePart &resource) {
  std::string where;
  if (resource.path)
    where = " — " + *resource.path;
  else if (resource.uri)
    where = " — " + *resource.uri;
  return "(attachment: " + resource.name.value_or("attachment") + where + ")";
}

ChatMessage ChatMessage::fromText(ChatRole role, std::string text) {
  ChatMessage message;
  message.role = role;
  message.parts.emplace_back(std::move(text));
  return message;
}

std::string shortenToolResult(std::string_view content) {
  if (content.size() <= kToolResultKeep)
    return std::string(content);
  // The prefix can be a few bytes under the limit when a character straddles it. The notice comes
  // on top, so the result may exceed kToolResultKeep.
  std::string shortened(core::utf8Prefix(content, kToolResultKeep));
  shortened += kToolResultShortened;
  return shortened;
}

std::size_t estimatedSize(const ChatMessage &message) {
  std::size_t size = 0;
  for (const ChatPart &part : message.parts) {
    if (const auto *text = std::get_if<std::string>(&part))
      size += text->size();
    else if (const auto *call = std::get_if<ToolCallPart>(&part))
      size += call->arguments.size();
    else if (const auto *result = std::get_if<ToolResultPart>(&part))
      size += result->content.size();
    else
      size += kAttachmentEstimate;
  }
  return size;
}

std::vector<ChatMessage> compactHistory(const std::vector<ChatMessage> &messages) {
  std::vector<std::size_t> users;
  for (std::size_t i = 0; i < messages.size(); ++i)
    if (messages[i].role == ChatRole::User)
      users.push_back(i);
  std::vector<ChatMessage> result = messages;
  if (users.empty())
    return result;

  const std::size_t lastTurn = users.back();
  const std::size_t imageTurn = users.size() >= 2 ? users[users.size() - 2] : users.back();

  // Newest first, so that the last turn's newest tool results are the ones kept whole.
  std::size_t lastTurnToolBytes = 0;
  for (std::size_t i = result.size(); i-- > 0;) {
    std::vector<ChatPart> &parts = result[i].parts;
    for (std::size_t p = parts.size(); p-- > 0;) {
      if (std::holds_alternative<ImagePart>(parts[p])) {
        if (i < imageTurn)
          parts[p] = std::string(kImageOmitted);
      } else if (auto *toolResult = std::get_if<ToolResultPart>(&parts[p])) {
        if (i < lastTurn) {
          toolResult->content = shortenToolResult(toolResult->content);
        } else {
          // The full size is added even if this result is then shortened, so once the limit is
          // passed every older result is shortened too. Sizes of 200000, 50000 and 20000, newest
          // first, sum to 270000 at the third, which is the first one cut.
          lastTurnToolBytes += toolResult->content.size();
          if (lastTurnToolBytes > kLastTurnToolBytes)
            toolResult->content = shortenToolResult(toolResult->content);
        }
      }
    }
  }

  std::size_t total = 0;
  std::vector<std::size_t> estimates;
  estimates.reserve(result.size());
  for (const ChatMessage &message : result) {
    estimates.push_back(estimatedSize(message));
    total += estimates.back();
  }

  // The cut moves a whole turn at a time and never past the last user message.
  std::size_t cut = 0;
  // Starts at 1 because a cut up to users[1] is what removes the oldest turn, along with anything
  // before it.
  std::size_t nextTurn = 1;
  while (total > kHistoryBudget && nextTurn < users.size()) {
    const std::size_t to = users[nextTurn++];
    // System messages survive the cut, so their size stays in the total.
    for (std::size_t i = cut; i < to; ++i)
      if (result[i].role != ChatRole::System)
        total -= estimates[i];
    cut = to;
  }
  if (cut == 0)
    return result;

  std::vector<ChatMessage> kept;
  kept.reserve(result.size());
  for (std::size_t i = 0; i < result.size(); ++i)
    if (i >= cut || result[i].role == ChatRole::System)
      kept.push_back(std::move(result[i]));
  return kept;
}

} // namespace AI
