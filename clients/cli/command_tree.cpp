#include "clients/cli/commands.h"

#include "clients/cli/help_formatter.h"

namespace cli {

DictationCommand::DictationCommand() : NamedCommand("dictation", "Control dictation") {
  addChild<DictationStartCommand>();
  addChild<DictationStopCommand>();
  addChild<DictationCancelCommand>();
  addChild<DictationToggleCommand>();
}

AiCommand::AiCommand() : NamedCommand("ai", "Use the AI models configured in Orvanta") {
  addChild<AiAskCommand>();
  addChild<AiModelsCommand>();
}

CommandCommand::CommandCommand() : NamedCommand("cmd", "Command utilities") {
  addChild<ListCommandsCommand>();
  addChild<LaunchCommandCommand>();
}

void CommandCommand::setup(CLI::App *app) { app->alias("command"); }

ThemeCommand::ThemeCommand() : NamedCommand("theme", "Theme-related commands") {
  addChild<TemplateThemeCommand>();
  addChild<SetCliThemeCommand>();
}

void ThemeCommand::setup(CLI::App *app) { app->alias("th"); }

FileSearchCommand::FileSearchCommand() : NamedCommand("fs", "File search related commands") {
  addChild<FileQueryCommand>();
}

AppCommand::AppCommand() : NamedCommand("app", "System application commands") { addChild<LaunchAppCommand>(); }

ConfigCommand::ConfigCommand() : NamedCommand("config", "Config commands") { addChild<DefaultConfigCommand>(); }

ScriptCommand::ScriptCommand() : NamedCommand("script", "Script command utilities") {
  addChild<ScriptTemplateCommand>();
  addChild<ScriptCheckCommand>();
}

StateCommand::StateCommand() : NamedCommand("state", "Query orvanta state") { addChild<StateCommand::OpenCommand>(); }

std::vector<std::unique_ptr<AbstractCommandLineCommand>> makeCommandTree() {
  std::vector<std::unique_ptr<AbstractCommandLineCommand>> commands;
  commands.push_back(std::make_unique<VersionCommand>());
  commands.push_back(std::make_unique<CliPing>());
  commands.push_back(std::make_unique<ToggleCommand>());
  commands.push_back(std::make_unique<OpenCommand>());
  commands.push_back(std::make_unique<CloseCommand>());
  commands.push_back(std::make_unique<DictationCommand>());
  commands.push_back(std::make_unique<AiCommand>());
  commands.push_back(std::make_unique<McpCommand>());
  commands.push_back(std::make_unique<CommandCommand>());
  commands.push_back(std::make_unique<DeeplinkCommand>());
  commands.push_back(std::make_unique<DMenuCommand>());
  commands.push_back(std::make_unique<ThemeCommand>());
  commands.push_back(std::make_unique<FileSearchCommand>());
  commands.push_back(std::make_unique<AppCommand>());
  commands.push_back(std::make_unique<ConfigCommand>());
  commands.push_back(std::make_unique<ScriptCommand>());
  commands.push_back(std::make_unique<StateCommand>());
  commands.push_back(std::make_unique<LogsCommand>());
  return commands;
}

} // namespace cli
