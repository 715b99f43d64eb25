// The records of the extension manager's protocol: what the server sends the Node.js child in
// its four requests, and what the child answers and announces. Written compactly with members in
// declaration order and absent optionals left out; read strictly (an unknown key makes the record
// unreadable, a missing key leaves the member empty, null empties an optional). Free-form values
// travel as raw JSON text. The glaze side lives in manager_codec.cpp only.
#pragma once

#include <glaze/core/context.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace manager {

namespace method {
inline constexpr std::string_view load = "Manager/load";
inline constexpr std::string_view ready = "Manager/ready";
inline constexpr std::string_view messageExtension = "Manager/messageExtension";
inline constexpr std::string_view unload = "Manager/unload";
inline constexpr std::string_view extensionMessage = "Manager/extensionMessage";
inline constexpr std::string_view extensionCrash = "Manager/extensionCrash";
} // namespace method

enum class CommandMode { View, NoView, Tool };
enum class Environment { Development, Production };
enum class LaunchType { User, Background, CommandLine };

struct Capabilities {
  bool browserExtension = false;
  bool windowManagement = false;
  bool wallpaper = false;
  bool fileSearch = false;
};

struct LoadOptions {
  CommandMode mode = CommandMode::View;
  Environment env = Environment::Production;
  std::string orvanta_path;
  std::string entrypoint;
  bool is_raycast = false;
  std::string command_name;
  std::string extension_id;
  std::string extension_name;
  std::string owner_or_author_name;
  std::string arguments = "{}";   // raw JSON: argument values by name
  std::string preferences = "{}"; // raw JSON: preference values by name
  std::string launch_context;     // raw JSON; empty is written as null
  LaunchType launch_type = LaunchType::User;
  Capabilities capabilities;
  std::optional<std::string> fallbackText;
  std::optional<std::string> cwd;
};

struct Manager_load_Params {
  LoadOptions opts;
};

struct Manager_ready_Params {
  std::string session_id;
};

struct Manager_unload_Params {
  std::string session_id;
};

struct Manager_messageExtension_Params {
  std::string session_id;
  std::string payload; // one extension API message, as text
};

struct LoadResponse {
  std::string session_id;
};

struct LaunchResult {
  std::optional<std::string> output;
  std::optional<std::string> error;
};

struct Manager_extensionMessage_Params {
  std::string session_id;
  // One extension API message's text. The manager sends it as a raw JSON value (the message
  // itself), which is kept as its text unread; a JSON string holding the text reads too.
  std::string payload;
};

struct Manager_extensionCrash_Params {
  std::string session_id;
  std::string reason;
};

// read(record, text) overlays the text on the record; write(record, out) replaces out with its
// JSON. Found by argument-dependent lookup from the shared JSON-RPC peer.
#define ORVANTA_MANAGER_CODEC(Type)                                                                \
  glz::error_ctx read(Type &record, std::string_view text);                                        \
  glz::error_ctx write(const Type &record, std::string &out)

ORVANTA_MANAGER_CODEC(Manager_load_Params);
ORVANTA_MANAGER_CODEC(Manager_ready_Params);
ORVANTA_MANAGER_CODEC(Manager_unload_Params);
ORVANTA_MANAGER_CODEC(Manager_messageExtension_Params);
ORVANTA_MANAGER_CODEC(LoadResponse);
ORVANTA_MANAGER_CODEC(LaunchResult);
ORVANTA_MANAGER_CODEC(Manager_extensionMessage_Params);
ORVANTA_MANAGER_CODEC(Manager_extensionCrash_Params);

#undef ORVANTA_MANAGER_CODEC

} // namespace manager
