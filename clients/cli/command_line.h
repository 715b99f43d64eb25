// The command tree of orvanta: the base of every command, the application object that registers
// the tree with CLI11, and the dispatch of one invocation.
#pragma once

#include <CLI/CLI.hpp>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cli {

class AbstractCommandLineCommand {
public:
  virtual std::string name() const = 0;
  virtual std::string description() const = 0;
  // Declares the command's options, positionals and aliases on its own subcommand.
  virtual void setup(CLI::App *app);
  // Runs after the whole line was parsed; false reports a failure (exit status 1). The base is the
  // behaviour of a group: its help when none of its subcommands was given.
  virtual bool run(CLI::App *app);
  // The words after this command's own on the line, made fit for CLI11 before it parses them;
  // called only for the command named on the line. The base keeps them as they are.
  virtual std::vector<std::string> adaptArguments(std::vector<std::string> arguments) const { return arguments; }
  virtual ~AbstractCommandLineCommand() = default;

  // Registers the children under `app`, recursively; their callbacks clear *ok on failure.
  void prepare(CLI::App *app, bool *ok);

  const std::vector<std::unique_ptr<AbstractCommandLineCommand>> &children() const { return m_children; }

protected:
  template <class Command, class... Args> void addChild(Args &&...args) {
    m_children.push_back(std::make_unique<Command>(std::forward<Args>(args)...));
  }

private:
  std::vector<std::unique_ptr<AbstractCommandLineCommand>> m_children;
};

// A command line that names a wrong value which the parser could not tell (a query too short),
// raised from a command's run: told with the pointer to --help, as CLI11's own usage errors are.
// Any other exception is a failure of the command itself and is told alone (exit status 1).
class UsageError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class CommandLineApp {
public:
  CommandLineApp(std::string description, std::vector<std::unique_ptr<AbstractCommandLineCommand>> commands);
  // The process exit status for this argument vector.
  int run(int argc, char **argv);

private:
  std::string m_description;
  std::vector<std::unique_ptr<AbstractCommandLineCommand>> m_commands;
};

// Builds the tree, runs it on the arguments and returns the exit status.
int buildCommandList(int argc, char **argv);

// The transform of an option whose value is one of a few words standing for an enumeration: the
// word, in any case, becomes the enumerator's number for CLI11 to store, and any other text fails
// with the allowed words named. (CLI11's CheckedTransformer prints the mapped values in its error,
// and an 8-bit enumerator comes out there as a raw character.)
template <typename Enum> CLI::Validator enumWords(std::vector<std::pair<std::string, Enum>> words) {
  std::string allowed;
  for (const auto &entry : words)
    allowed += (allowed.empty() ? "" : ",") + entry.first;
  return CLI::Validator(
      [words = std::move(words), allowed](std::string &input) -> std::string {
        const std::string lower = CLI::detail::to_lower(input);
        for (const auto &[word, value] : words) {
          if (CLI::detail::to_lower(word) == lower) {
            input = std::to_string(+std::to_underlying(value));
            return {};
          }
        }
        return input + " not in {" + allowed + "}";
      },
      "{" + allowed + "}");
}

} // namespace cli
