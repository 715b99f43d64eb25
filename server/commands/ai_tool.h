// What the command model knows of AI: the capability bits of a model, and the contract of a tool
// that a model may call. Extensions and root providers contribute tools (ToolContribution); the AI
// tool registry (server/ai) gives each a key and a policy and hands out the tool objects; the agent
// and the MCP server call them. The rest of the AI vocabulary lives in server/ai.
//
// Tools are created, asked and run on the GUI thread; a tool's future may finish on any thread.
#pragma once

#include "server/commands/preference.h"
#include "server/images/image_url.h"

#include <QFuture>
#include <QString>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace AI {

// The capability bits of a model.
inline constexpr std::uint32_t kCompletion = 1;
inline constexpr std::uint32_t kVision = 2;
inline constexpr std::uint32_t kThinking = 4;
inline constexpr std::uint32_t kTools = 8;
inline constexpr std::uint32_t kEmbedding = 16;
inline constexpr std::uint32_t kTranscription = 32;

// The names of the bits set, in bit order ("completion", "vision", "thinking", "tools",
// "embedding", "transcription"); other bits have none.
std::vector<std::string> capabilityNames(std::uint32_t bits);

// The result of one tool run.
struct ToolOutput {
  std::string content; // what the model reads
  std::optional<std::string> displayText{}; // what the user is shown instead, when set
  std::optional<std::string> statusText{};
  bool failed = false;
  bool operator==(const ToolOutput &) const = default;
};

// What a run returns at once: the future of its value or error text, and how to ask the work to
// stop (empty when it cannot be stopped, as for a tool that finished before returning).
template <class T> struct ToolTask {
  QFuture<std::expected<T, std::string>> future;
  std::function<void()> cancel;
};

// A task that has already finished with `result`.
ToolTask<ToolOutput> finishedToolTask(std::expected<ToolOutput, std::string> result);

class AbstractTool {
public:
  virtual ~AbstractTool() = default;

  // The name the model calls.
  virtual std::string name() const = 0;
  // Shown to the model.
  virtual std::string description() const = 0;
  // `arguments` is the JSON text the model produced. A bad argument text is reported through the
  // error side of the future (or an output marked failed), never by a throw.
  virtual ToolTask<ToolOutput> runRaw(const std::string &arguments) = 0;
  virtual bool isEnabled() const { return true; }
  // The user must confirm this call first.
  virtual bool needsApproval(const std::string &arguments) const {
    static_cast<void>(arguments);
    return false;
  }
  // For a call from another program (over MCP), where nobody can be asked: whether it must not
  // run without the user's approval. Every call that needs approval, unless the tool asks only to
  // confirm what allowing it already allows.
  virtual bool needsApprovalUnattended(const std::string &arguments) const { return needsApproval(arguments); }
  // Offered to a model only after "load_tools" loaded it.
  virtual bool deferred() const { return false; }
  // A short label of the call shown beside the tool's name (a path, a query, a theme id).
  virtual std::optional<std::string> summary(const std::string &arguments) const {
    static_cast<void>(arguments);
    return std::nullopt;
  }
  // The JSON schema of the arguments, as text.
  virtual std::string schema() const = 0;
};

// Stored by name in the configuration: "disabled", "ask", "allow".
enum class ToolPolicy : std::uint8_t {
  Disabled = 0, // not offered, may not run
  Ask = 1, // every call needs the user's approval
  Allow = 2, // the tool itself decides whether a call needs approval
};

std::string_view toolPolicyName(ToolPolicy policy);

// One tool an extension offers. A plain value, copied freely; `factory` makes a fresh tool object
// each time and may make none.
struct ToolContribution {
  std::string id; // within the contributing provider, e.g. "read_config"
  QString title; // translated by the contributor
  QString description;
  ImageURL icon;
  std::vector<Preference> preferences; // the tool's own settings
  ToolPolicy defaultPolicy = ToolPolicy::Ask; // while the user has stored none
  bool deferred = false;
  bool mcpExposed = false;
  // MCP tool annotations, passed through unchanged.
  std::optional<bool> readOnlyHint{};
  std::optional<bool> destructiveHint{};
  std::optional<bool> idempotentHint{};
  std::optional<bool> openWorldHint{};
  std::function<std::unique_ptr<AbstractTool>()> factory;
};

} // namespace AI
