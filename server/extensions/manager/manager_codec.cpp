// The codec of the extension manager's records, on the shared IPC codec's options: strict reads,
// compact writes with control characters escaped.
#include "server/extensions/manager/manager_records.h"

#include "common/ipc_codec_glaze.h"

// The quoted names are what stands in the JSON, separate from the C++ enumerators: renaming an
// enumerator leaves the protocol alone, while changing a string breaks the match with the other
// side.
template <> struct glz::meta<manager::CommandMode> {
  using enum manager::CommandMode;
  static constexpr auto value = enumerate("View", View, "NoView", NoView, "Tool", Tool);
};

template <> struct glz::meta<manager::Environment> {
  using enum manager::Environment;
  static constexpr auto value = enumerate("Development", Development, "Production", Production);
};

template <> struct glz::meta<manager::LaunchType> {
  using enum manager::LaunchType;
  static constexpr auto value = enumerate("User", User, "Background", Background, "CommandLine", CommandLine);
};

// The keys are spelt out one by one, so a field added to the struct is not carried until it is
// listed here too. Their spelling is not uniform: "fallbackText" stands beside "extension_name".
template <> struct glz::meta<manager::LoadOptions> {
  using T = manager::LoadOptions;
  template <auto Member> static constexpr auto raw = ipc_gen::detail::rawJson<T, Member>;
  static constexpr auto value =
      object("mode", &T::mode, "env", &T::env, "orvanta_path", &T::orvanta_path, "entrypoint", &T::entrypoint,
             "is_raycast", &T::is_raycast, "command_name", &T::command_name, "extension_id", &T::extension_id,
             "extension_name", &T::extension_name, "owner_or_author_name", &T::owner_or_author_name, //
             "arguments", raw<&T::arguments>, "preferences", raw<&T::preferences>,                   //
             "launch_context", raw<&T::launch_context>, "launch_type", &T::launch_type,              //
             "capabilities", &T::capabilities, "fallbackText", &T::fallbackText, "cwd", &T::cwd);
};

namespace {

// Accepts the payload in two forms and stores the same kind of text for both. The string
// "{\"a\":1}" is unescaped to {"a":1}, and the bare object {"a":1} is kept as it stands.
inline constexpr auto readPayload = [](manager::Manager_extensionMessage_Params &self, const glz::raw_json_view &value,
                                       glz::context &ctx) {
  const std::string_view text = value.str;
  if (text.starts_with('"')) {
    // The inner read has an error state of its own; handing its code to the outer context makes a
    // malformed string fail the whole record.
    if (const glz::error_ctx error = glz::read<ipc_gen::detail::kStrict>(self.payload, text))
      ctx.error = error.ec;
  } else {
    // Copies the text, as the view only points into the input being parsed.
    self.payload.assign(text);
  }
};
// Written as a string: what every reader of the record takes.
inline constexpr auto writePayload = [](const manager::Manager_extensionMessage_Params &self) -> const std::string & {
  return self.payload;
};

} // namespace

// Reading and writing differ on purpose of form: a record read with a bare object is written back
// with a string.
template <> struct glz::meta<manager::Manager_extensionMessage_Params> {
  using T = manager::Manager_extensionMessage_Params;
  static constexpr auto value = object("session_id", &T::session_id, "payload", glz::custom<readPayload, writePayload>);
};

namespace manager {

// Defines the read and write overloads for one record. The uses have to stay below the glz::meta
// specialisations, because C++ requires a specialisation to be declared before the first use that
// would instantiate the template.
#define ORVANTA_MANAGER_STRICT_CODEC(Type)                                                         \
  glz::error_ctx read(Type &record, std::string_view text) {                                       \
    return ipc_gen::detail::readWith<ipc_gen::detail::kStrict>(record, text);                      \
  }                                                                                                \
  glz::error_ctx write(const Type &record, std::string &out) { return ipc_gen::detail::writeCompact(record, out); }

ORVANTA_MANAGER_STRICT_CODEC(Manager_load_Params)
ORVANTA_MANAGER_STRICT_CODEC(Manager_ready_Params)
ORVANTA_MANAGER_STRICT_CODEC(Manager_unload_Params)
ORVANTA_MANAGER_STRICT_CODEC(Manager_messageExtension_Params)
ORVANTA_MANAGER_STRICT_CODEC(LoadResponse)
ORVANTA_MANAGER_STRICT_CODEC(LaunchResult)
ORVANTA_MANAGER_STRICT_CODEC(Manager_extensionMessage_Params)
ORVANTA_MANAGER_STRICT_CODEC(Manager_extensionCrash_Params)

#undef ORVANTA_MANAGER_STRICT_CODEC

} // namespace manager
