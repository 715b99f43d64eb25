#include "server/ai/tools/config_tools.h"

#include "server/ai/tools/tools_codec.h"
#include "server/config/config_codec.h"
#include "server/config/config_manager.h"
#include "server/core/file_io.h"

#include <filesystem>
#include <format>
#include <system_error>

namespace fs = std::filesystem;

namespace AI {

namespace {

std::string narrow(const fs::path &path) { return path.string(); }

ToolTask<ToolOutput> failed(std::string error) { return finishedToolTask(std::unexpected(std::move(error))); }
ToolTask<ToolOutput> succeeded(std::string content) { return finishedToolTask(ToolOutput{.content = std::move(content)}); }

} // namespace

std::string emptyToolSchema() { return R"({"type":"object","properties":{},"additionalProperties":false})"; }

std::string ReadConfigTool::description() const {
  return "Read the Orvanta configuration. Returns the default configuration, whose comments document every available "
         "key, followed by the user configuration file, which only contains the values the user overrides. Read it "
         "before changing the configuration with core_write_config.";
}

std::string ReadConfigTool::schema() const { return emptyToolSchema(); }

ToolTask<ToolOutput> ReadConfigTool::runRaw(const std::string &arguments) {
  if (const auto args = tools::readNoArgs(arguments); !args)
    return failed(args.error());
  const fs::path &path = m_config.userConfigPath();
  // A FIFO or a device at the user file's place is refused, never waited on.
  const auto bytes = core::readRegularFile(path);
  const std::string user = bytes ? *bytes : std::string("(the user configuration file does not exist yet)");
  return succeeded(std::format("Default configuration:\n\n{}\n\nUser configuration file ({}):\n\n{}",
                               m_config.defaultConfigText(), narrow(path), user));
}

std::string WriteConfigTool::description() const {
  return "Change the Orvanta user configuration. Always call core_read_config first. The patch argument is a JSON merge "
         "patch (RFC 7386) applied to the user configuration file: only include the keys to change, nested objects "
         "are merged, arrays replace the existing value, and null removes a key so that it goes back to its default "
         "value. Keys must exist in the default configuration. Changes apply immediately. Secrets such as API keys "
         "are not stored in this file and cannot be set with this tool.";
}

std::string WriteConfigTool::schema() const {
  return R"({"type":"object","properties":{"patch":{"type":"object","description":"JSON merge patch applied to the user configuration file."}},"required":["patch"],"additionalProperties":false})";
}

ToolTask<ToolOutput> WriteConfigTool::runRaw(const std::string &arguments) {
  const auto patch = tools::readWriteConfigPatch(arguments);
  if (!patch)
    return failed(patch.error());

  const fs::path &path = m_config.userConfigPath();
  config::PartialConfig current;
  std::error_code statusError;
  const fs::file_status status = fs::status(path, statusError);
  const bool exists = status.type() != fs::file_type::not_found;
  // Anything but the file (or a folder on its way) being absent, e.g. access denied.
  if (statusError && exists)
    return failed(std::format("Could not read {}: {}", narrow(path), statusError.message()));
  if (exists) {
    std::string buffer;
    if (const auto error = config::readJsoncFile(narrow(path), current, buffer))
      return failed(std::format("The user configuration file {} is invalid: {}", narrow(path), config::errorText(error)));
  }

  std::string currentText;
  if (config::writeJsonText(current, currentText))
    return failed("Could not read the current configuration.");
  const auto merged = tools::mergeConfigPatch(currentText, *patch);
  if (!merged)
    return failed(merged.error());

  config::PartialConfig validated;
  if (const auto error = config::readJsonText(validated, merged->text))
    return failed("The patched configuration is invalid: " + tools::formatReadError(error, merged->text));

  // Rewriting an unchanged file would only replace the user's comments and layout.
  if (exists && !merged->changed)
    return succeeded("The configuration was updated.");
  if (!m_config.writeUser(validated))
    return failed(std::format("Could not write {}.", narrow(path)));
  return succeeded("The configuration was updated.");
}

bool WriteConfigTool::needsApproval(const std::string &arguments) const {
  const auto patch = tools::readWriteConfigPatch(arguments);
  return patch && tools::patchTouchesGuardedKeys(*patch);
}

std::optional<std::string> WriteConfigTool::summary(const std::string &arguments) const {
  const auto patch = tools::readWriteConfigPatch(arguments);
  if (!patch)
    return std::nullopt;
  return tools::indentedPatch(*patch);
}

} // namespace AI
