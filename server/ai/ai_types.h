// The vocabulary every AI component shares: a provider's model and the reference to it, the chat
// message with its ordered parts, the payload of one chat request, the activity of a streamed
// answer, a backend-run tool's progress, and a provider's status. All are plain values.
//
// Also the one algorithm on message lists, compactHistory, which every provider applies before it
// sends a conversation so that older turns cost less.
//
// The tool contract and the capability bits live in the command model (server/commands/ai_tool.h),
// which extensions and root providers need without the rest of AI.
#pragma once

#include "server/commands/ai_tool.h"
#include "server/images/image_url.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace AI {

class AbstractTool;

struct Model {
  std::string id; // the provider's model id, sent as is
  std::string name; // shown to the user
  std::optional<std::string> description{};
  std::optional<ImageURL> icon{};
  std::uint32_t capabilities = 0;
  bool operator==(const Model &) const = default;
};

// A configured provider's id and that provider's model id.
struct ModelRef {
  std::string provider;
  std::string model;
  // "<provider>:<model>"; model ids may hold colons, so it is read back split at the first one.
  std::string toString() const { return provider + ':' + model; }
  // The reference of a text "<provider>:<model>", split at its first colon; none without one.
  static std::optional<ModelRef> fromString(std::string_view text);
  bool operator==(const ModelRef &) const = default;
};

enum class ChatRole : std::uint8_t { System = 0, User = 1, Assistant = 2, Tool = 3 };

struct ImagePart {
  std::string mimeType;
  std::string data; // base64 text
  std::optional<std::string> path{}; // the stored original of an attached image
  bool operator==(const ImagePart &) const = default;
};

struct ResourcePart {
  std::string id;
  std::optional<std::string> name{};
  std::optional<std::string> mimeType{};
  std::optional<std::string> uri{};
  std::optional<QByteArray> data{};
  std::optional<std::string> path{};
  std::int32_t status = 0;
  bool operator==(const ResourcePart &) const = default;
};

// One line that stands for a resource in a text-only conversation: "(attachment: <name>)", or
// with " — " and the resource's path (else its URI) before the closing parenthesis.
std::string describeResource(const ResourcePart &resource);

struct ToolCallPart {
  std::string id; // the provider's call id
  std::string name;
  std::string arguments; // JSON text as the model produced it
  bool operator==(const ToolCallPart &) const = default;
};

struct ToolResultPart {
  std::string callId;
  std::string content;
  bool operator==(const ToolResultPart &) const = default;
};

// Exactly one kind per part; the index is the kind's number (0 text ... 4 tool result).
using ChatPart = std::variant<std::string, ImagePart, ResourcePart, ToolCallPart, ToolResultPart>;

// Assistant messages carry text, images, resources and tool calls; each tool result travels in a
// message of its own with the role Tool.
struct ChatMessage {
  ChatRole role = ChatRole::User;
  std::vector<ChatPart> parts;
  static ChatMessage fromText(ChatRole role, std::string text);
  bool operator==(const ChatMessage &) const = default;
};

// What an answer is busy with. Streams report Thinking and CallingTools; the agent sets the rest.
enum class ResponseActivity : std::uint8_t {
  None = 0,
  Thinking = 1,
  Responding = 2,
  CallingTools = 3,
  AwaitingApproval = 4,
  RunningTools = 5,
};

// Progress of a tool that the backend runs by itself (an agent program).
struct ToolActivity {
  enum class Status : std::uint8_t { Running = 0, Completed = 1, Failed = 2 };
  std::string callId;
  std::string name;
  std::string arguments; // JSON text; may grow while the call runs
  std::optional<std::string> title{};
  Status status = Status::Running;
  std::optional<std::string> output{};
};

// Why a provider has no usable models: kind 0 means work is still under way, any other failed.
// `message` is the sentence shown to the person, `details` the raw technical text offered for
// copying, and `reason` the one line of the details that says why, as the provider reads them,
// for a place that shows the message on one line (the command line): none when the message says
// it already or the details have nothing to add. Nobody else reads lines out of the details.
struct ProviderStatus {
  std::uint8_t kind = 0;
  std::string message;
  std::optional<std::string> details{};
  std::optional<std::string> reason{};
  bool operator==(const ProviderStatus &) const = default;
};

// Everything a chat request asks for besides the model.
struct ChatCompletionPayload {
  std::int32_t thinking = 0; // 0 none, 1 low, 2 medium, 3 high
  std::optional<std::string> reasoningEffort{};
  std::vector<ChatMessage> messages; // oldest first
  std::vector<AbstractTool *> tools; // not owned, in the order offered
  std::optional<std::int32_t> maxTokens{};
  // A one-off request that must neither keep nor reuse a session on the backend's side.
  bool ephemeral = false;
};

struct TranscriptionResponse {
  std::string text;
  std::optional<std::string> language{};
};

struct TranscriptionOptions {
  std::optional<std::string> model{};
  std::optional<std::string> language{};
  // Words and names to favour, oldest first; the caller keeps the texts alive for the call.
  std::vector<std::string_view> vocabulary;
};

// --- history compaction ---

// A turn begins at a user message. The result keeps:
//  - images of the last two turns; older ones become the text kImageOmitted;
//  - tool results before the last turn shortened (shortenToolResult); in the last turn the newest
//    results whole until their byte sum passes kLastTurnToolBytes, that one and older shortened;
//  - while the estimated total passes kHistoryBudget, whole turns dropped oldest first, keeping
//    system messages in place and always the last turn.
// A list without user messages comes back unchanged.
inline constexpr std::string_view kImageOmitted = "[An image was attached here]";
inline constexpr std::size_t kToolResultKeep = 2048;
inline constexpr std::string_view kToolResultShortened = "\n[Output shortened, run the tool again if you need all of it]";
inline constexpr std::size_t kLastTurnToolBytes = 262144;
inline constexpr std::size_t kHistoryBudget = 524288;
// What an image or a resource counts in the estimate.
inline constexpr std::size_t kAttachmentEstimate = 8192;

std::vector<ChatMessage> compactHistory(const std::vector<ChatMessage> &messages);
// At most kToolResultKeep bytes kept whole; longer content is cut on a character boundary and
// kToolResultShortened appended.
std::string shortenToolResult(std::string_view content);
std::size_t estimatedSize(const ChatMessage &message);

} // namespace AI
