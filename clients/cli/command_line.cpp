#include "clients/cli/command_line.h"

#include "clients/cli/commands.h"
#include "clients/cli/help_formatter.h"

#include "clients/ipc/ipc_client.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace cli {

namespace {

CLI::App *registerCommand(CLI::App *parent, AbstractCommandLineCommand *command, bool *ok) {
  CLI::App *sub = parent->add_subcommand(command->name(), command->description());
  command->prepare(sub, ok);
  command->setup(sub);
  sub->final_callback([command, sub, ok] {
    if (!command->run(sub))
      *ok = false;
  });
  return sub;
}

using RegisteredCommands = std::vector<std::pair<CLI::App *, AbstractCommandLineCommand *>>;

// The line with the words after the command it names adapted by that command. The root takes no
// option with a value, so the first word that is not an option names the command.
std::vector<std::string> adaptedArguments(int argc, char **argv, const RegisteredCommands &commands) {
  std::vector<std::string> words(argv, argv + argc);
  const auto named = std::ranges::find_if(words.begin() + 1, words.end(),
                                          [](const std::string &word) { return !word.starts_with('-'); });
  if (named == words.end())
    return words;
  const auto command =
      std::ranges::find_if(commands, [&](const auto &entry) { return entry.first->check_name(*named); });
  if (command == commands.end())
    return words;
  const auto at = named - words.begin() + 1;
  std::vector<std::string> adapted(words.begin(), words.begin() + at);
  std::ranges::move(command->second->adaptArguments({words.begin() + at, words.end()}), std::back_inserter(adapted));
  return adapted;
}

// The word that stood where a command was required, when it is none. CLI11 only says that a
// subcommand is missing: a mistyped command word is left over as an extra argument.
std::optional<std::string> unknownCommandWord(const CLI::App &app, const CLI::ParseError &error) {
  if (error.get_exit_code() != int(CLI::ExitCodes::RequiredError) || !app.get_subcommands().empty())
    return std::nullopt;
  const std::vector<std::string> left = app.remaining();
  if (left.empty() || left.front().starts_with('-'))
    return std::nullopt;
  return left.front();
}

} // namespace

void AbstractCommandLineCommand::setup(CLI::App *) {}

bool AbstractCommandLineCommand::run(CLI::App *app) {
  if (!m_children.empty() && app->get_subcommands().empty())
    std::cout << app->help("") << '\n';
  return true;
}

void AbstractCommandLineCommand::prepare(CLI::App *app, bool *ok) {
  for (const auto &child : m_children)
    registerCommand(app, child.get(), ok);
}

CommandLineApp::CommandLineApp(std::string description,
                               std::vector<std::unique_ptr<AbstractCommandLineCommand>> commands)
    : m_description(std::move(description)), m_commands(std::move(commands)) {}

int CommandLineApp::run(int argc, char **argv) {
  CLI::App app(m_description, "");
  app.formatter(std::make_shared<Formatter>());
  bool ok = true;
  RegisteredCommands registered;
  for (const auto &command : m_commands)
    registered.emplace_back(registerCommand(&app, command.get(), &ok), command.get());

  if (argc <= 1) {
    // Named as invoked, so the usage line is the one that "--help" prints.
    app.name(argc == 1 ? argv[0] : "orvanta");
    std::cout << app.help();
    return 0;
  }

  if (argc == 2 && isDeeplink(argv[1])) {
    if (auto sent = sendDeeplink(argv[1], {}); !sent) {
      std::cerr << "Deeplink execution failed: " << sent.error() << '\n';
      return 1;
    }
    return 0;
  }

  app.require_subcommand(1, 0);
  std::atexit(resetStyleAtExit);
  try {
    std::vector<std::string> words = adaptedArguments(argc, argv, registered);
    std::vector<char *> pointers;
    for (std::string &word : words)
      pointers.push_back(word.data());
    app.parse(int(pointers.size()), pointers.data());
    return ok ? 0 : 1;
  } catch (const CLI::ParseError &error) {
    if (error.get_exit_code() != 0)
      writeColor(std::cerr, 31);
    if (auto word = unknownCommandWord(app, error))
      return app.exit(CLI::RequiredError("\"" + *word + "\" is not a command", CLI::ExitCodes::RequiredError),
                      std::cout, std::cerr);
    return app.exit(error, std::cout, std::cerr);
  } catch (const UsageError &error) {
    writeColor(std::cerr, 31);
    (void)app.exit(CLI::Error("Usage", error.what(), 1), std::cout, std::cerr);
    return 1;
  } catch (const std::exception &error) {
    // The line was right; what failed is not cured by reading the help.
    writeColor(std::cerr, 31);
    std::cerr << error.what() << '\n';
    return 1;
  }
}

int buildCommandList(int argc, char **argv) {
  CommandLineApp app(kRootDescription, makeCommandTree());
  return app.run(argc, argv);
}

} // namespace cli
