// Every command of orvanta. The groups only hold their children; each leaf's run is in the file
// of its area (window_commands.cpp, server_commands.cpp, ai_commands.cpp, ...).
#pragma once

#include "clients/cli/command_line.h"

#include "common/ipc_records.h"
#include "common/result.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cli {

// The top-level commands in the order of the root help.
std::vector<std::unique_ptr<AbstractCommandLineCommand>> makeCommandTree();

// Name and description fixed at construction; for the groups and the dictation verbs.
class NamedCommand : public AbstractCommandLineCommand {
public:
  NamedCommand(std::string name, std::string description)
      : m_name(std::move(name)), m_description(std::move(description)) {}
  std::string name() const override { return m_name; }
  std::string description() const override { return m_description; }

private:
  std::string m_name;
  std::string m_description;
};

// --- Window and deep-link commands

class ToggleCommand : public AbstractCommandLineCommand {
public:
  std::string name() const override { return "toggle"; }
  std::string description() const override { return "Toggle the orvanta window"; }
  void setup(CLI::App *app) override;
  bool run(CLI::App *app) override;

private:
  std::optional<std::string> m_query;
};

class OpenCommand : public AbstractCommandLineCommand {
public:
  std::string name() const override { return "open"; }
  std::string description() const override { return "Open the orvanta window"; }
  void setup(CLI::App *app) override;
  bool run(CLI::App *app) override;

private:
  std::optional<std::string> m_query;
};

class CloseCommand : public AbstractCommandLineCommand {
public:
  std::string name() const override { return "close"; }
  std::string description() const override { return "Close the orvanta window"; }
  bool run(CLI::App *app) override;
};

class DeeplinkCommand : public AbstractCommandLineCommand {
public:
  std::string name() const override { return "deeplink"; }
  std::string description() const override { return "Open a deeplink"; }
  void setup(CLI::App *app) override;
  bool run(CLI::App *app) override;

private:
  std::string m_link;
};

// The verb is both the command word and the last segment of the link it sends.
class DictationVerbCommand : public NamedCommand {
public:
  using NamedCommand::NamedCommand;
  bool run(CLI::App *app) override;
};

class DictationStartCommand : public DictationVerbCommand {
public:
  DictationStartCommand() : DictationVerbCommand("start", "Start recording, no-op if a dictation is active") {}
};
class DictationStopCommand : public DictationVerbCommand {
public:
  DictationStopCommand() : DictationVerbCommand("stop", "Stop recording and transcribe") {}
};
class DictationCancelCommand : public DictationVerbCommand {
public:
  DictationCancelCommand() : DictationVerbCommand("cancel", "Discard the current dictation") {}
};
class DictationToggleCommand : public DictationVerbCommand {
public:
  DictationToggleCommand()
      : DictationVerbCommand("toggle", "Start recording, or stop and transcribe if recording") {}
};

class DictationCommand : public NamedCommand {
public:
  DictationCommand();
};

// --- Server query and launch commands

class VersionCommand : public AbstractCommandLineCommand {
public:
  std::string name() const override { return "version"; }
  std::string description() const override { return "Show version and build information"; }
  void setup(CLI::App *app) override;
  bool run(CLI::App *app) override;
};

class CliPing : public AbstractCommandLineCommand {
public:
  std::string name() const override { return "ping"; }
  std::string description() const override { return "Ping the orvanta server"; }
  bool run(CLI::App *app) override;
};

class ListCommandsCommand : public AbstractCommandLineCommand {
public:
  std::string name() const override { return "ls"; }
  std::string description() const override { return "List loaded commands"; }
  void setup(CLI::App *app) override;
  bool run(CLI::App *app) override;

private:
  bool m_json = false;
};

class LaunchCommandCommand : public AbstractCommandLineCommand {
public:
  std::string name() const override { return "launch"; }
  std::string description() const override { return "Launch a command"; }
  void setup(CLI::App *app) override;
  bool run(CLI::App *app) override;

private:
  std::string m_entrypoint;
  std::vector<std::string> m_args;
  std::optional<std::string> m_cwd;
  std::optional<std::string> m_query;
};

class CommandCommand : public NamedCommand {
public:
  CommandCommand();
  void setup(CLI::App *app) override;
};

class DMenuCommand : public AbstractCommandLineCommand {
public:
  std::string name() const override { return "dmenu"; }
  std::string description() const override { return "Render a list view from stdin"; }
  void setup(CLI::App *app) override;
  bool run(CLI::App *app) override;
  // Scripts written for dmenu pass its own flags: -p and -l become ours, the rest are dropped
  // with their values, and -fn or -nb (which CLI11 would read as -f n) never reach the parser.
  std::vector<std::string> adaptArguments(std::vector<std::string> arguments) const override;

private:
  ipc::DMenuRequest m_request;
};

class LaunchAppCommand : public AbstractCommandLineCommand {
public:
  std::string name() const override { return "launch"; }
  std::string description() const override { return "Launch or focus an app from orvanta"; }
  void setup(CLI::App *app) override;
  bool run(CLI::App *app) override;

private:
  ipc::LaunchAppRequest m_request;
};

class AppCommand : public NamedCommand {
public:
  AppCommand();
};

class DefaultConfigCommand : public AbstractCommandLineCommand {
public:
  std::string name() const override { return "default"; }
  std::string description() const override { return "Print out default config"; }
  bool run(CLI::App *app) override;
};

class ConfigCommand : public NamedCommand {
public:
  ConfigCommand();
};

class StateCommand : public NamedCommand {
public:
  class OpenCommand : public AbstractCommandLineCommand {
  public:
    std::string name() const override { return "open"; }
    std::string description() const override { return "Exit with code 0 if window is open"; }
    bool run(CLI::App *app) override;
  };

  StateCommand();
};

// --- AI commands

class AiAskCommand : public AbstractCommandLineCommand {
public:
  std::string name() const override { return "ask"; }
  std::string description() const override { return "Ask a model a one-off question, stdin is passed as context"; }
  void setup(CLI::App *app) override;
  bool run(CLI::App *app) override;

private:
  std::string m_prompt;
  std::optional<std::string> m_model;
  std::optional<std::string> m_system;
  std::vector<std::string> m_attach;
  bool m_stream = false;
  bool m_noStream = false;
};

class AiModelsCommand : public AbstractCommandLineCommand {
public:
  std::string name() const override { return "models"; }
  std::string description() const override { return "List the models usable for ask"; }
  void setup(CLI::App *app) override;
  bool run(CLI::App *app) override;

private:
  bool m_json = false;
};

class AiCommand : public NamedCommand {
public:
  AiCommand();
};

// --- MCP

// Runs orvanta-mcp on this console in a kill-on-close job: its exit code, or why it did not start.
ipc::Result<std::int32_t> runMcpBridge();

class McpCommand : public AbstractCommandLineCommand {
public:
  std::string name() const override { return "mcp"; }
  std::string description() const override {
    return "Run an MCP server over stdio, exposing the tools of the running Orvanta instance";
  }
  bool run(CLI::App *app) override;
};

// --- File search

// The category words of "fs query", in help order; also the allowed set.
extern const std::vector<std::string> fileSearchCategories;

class FileQueryCommand : public AbstractCommandLineCommand {
public:
  std::string name() const override { return "query"; }
  std::string description() const override { return "Return a list of indexed files matching the given query"; }
  void setup(CLI::App *app) override;
  bool run(CLI::App *app) override;

private:
  std::string m_query;
  std::int32_t m_limit = 100;
  std::optional<std::string> m_category;
  bool m_json = false;
};

class FileSearchCommand : public NamedCommand {
public:
  FileSearchCommand();
};

// --- Themes

class TemplateThemeCommand : public AbstractCommandLineCommand {
public:
  std::string name() const override { return "template"; }
  std::string description() const override { return "Print out template"; }
  void setup(CLI::App *app) override;
  bool run(CLI::App *app) override;
};

class SetCliThemeCommand : public AbstractCommandLineCommand {
public:
  std::string name() const override { return "set"; }
  std::string description() const override { return "Set theme command"; }
  void setup(CLI::App *app) override;
  bool run(CLI::App *app) override;

private:
  std::filesystem::path m_themeId;
};

class ThemeCommand : public NamedCommand {
public:
  ThemeCommand();
  void setup(CLI::App *app) override;
};

// --- Scripts

class ScriptTemplateCommand : public AbstractCommandLineCommand {
public:
  std::string name() const override { return "template"; }
  std::string description() const override { return "Generate a new script template"; }
  void setup(CLI::App *app) override;
  bool run(CLI::App *app) override;

private:
  std::string m_title;
  std::string m_lang = "bash";
  std::string m_mode = "fullOutput";
};

class ScriptCheckCommand : public AbstractCommandLineCommand {
public:
  std::string name() const override { return "check"; }
  std::string description() const override { return "Validate a script command file"; }
  void setup(CLI::App *app) override;
  bool run(CLI::App *app) override;

private:
  std::string m_file;
};

class ScriptCommand : public NamedCommand {
public:
  ScriptCommand();
};

// --- Logs

class LogsCommand : public AbstractCommandLineCommand {
public:
  std::string name() const override { return "logs"; }
  std::string description() const override { return "Show the orvanta server logs"; }
  void setup(CLI::App *app) override;
  bool run(CLI::App *app) override;

private:
  std::uint64_t m_lines = 50;
  bool m_follow = false;
};

} // namespace cli
