#include "clients/cli/commands.h"

#include "clients/cli/embedded_texts.h"

#include "build_info.h"
#include "clients/ipc/ipc_client.h"
#include "common/request_limits.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>

#ifndef ORVANTA_BUILD_COMPILER
#define ORVANTA_BUILD_COMPILER "unknown compiler"
#endif
#ifndef ORVANTA_BUILD_CONFIGURATION
#define ORVANTA_BUILD_CONFIGURATION "unknown"
#endif
#ifndef ORVANTA_PROVENANCE
#define ORVANTA_PROVENANCE "source"
#endif

namespace cli {

namespace {

// Connects and makes one call; a connection failure is reported like an error of the call.
template <class Call> auto callServer(Call &&call) -> decltype(call(std::declval<IpcClient &>())) {
  auto client = IpcClient::connect();
  if (!client)
    return std::unexpected(std::move(client.error()));
  return call(*client);
}

} // namespace

void VersionCommand::setup(CLI::App *app) { app->alias("ver"); }

bool VersionCommand::run(CLI::App *) {
  // The build records a longer abbreviation; nine digits are shown.
  const std::string_view commit = std::string_view(build_info::commit).substr(0, 9);
  std::cout << "Version v" << build_info::version << " (commit " << commit << ")\n"
            << "Build: " << ORVANTA_BUILD_COMPILER << " - " << ORVANTA_BUILD_CONFIGURATION << '\n'
            << "Provenance: " << ORVANTA_PROVENANCE << '\n';
  return true;
}

bool CliPing::run(CLI::App *) {
  auto reply = callServer([](IpcClient &client) { return client.ping(); });
  if (!reply) {
    std::cerr << "Failed to ping: " << reply.error() << '\n';
    return false;
  }
  std::cout << "Pinged successfully.\n";
  return true;
}

void ListCommandsCommand::setup(CLI::App *app) {
  app->alias("list");
  app->add_flag("--json,-j", m_json, "Output command list as json");
}

bool ListCommandsCommand::run(CLI::App *) {
  auto reply = callServer([](IpcClient &client) { return client.listCommands(); });
  if (!reply) {
    std::cerr << "Failed to list commands: " << reply.error() << '\n';
    return false;
  }
  if (!m_json) {
    for (const auto &command : reply->commands)
      std::cout << command.id << '\n';
    return true;
  }
  auto json = ipc::writeIndented(reply->commands);
  if (!json) {
    std::cerr << "Failed to serialize json: " << json.error() << '\n';
    return false;
  }
  std::cout << *json << '\n';
  return true;
}

void LaunchCommandCommand::setup(CLI::App *app) {
  app->add_option("entrypoint", m_entrypoint, "The command entrypoint ID to launch")->required();
  app->add_option("args", m_args, "Arguments to pass to the command");
  app->add_option("--cwd", m_cwd, "Working directory forwarded to the command");
  app->add_option("--query,-q", m_query, "");
}

bool LaunchCommandCommand::run(CLI::App *) {
  ipc::LaunchCommandRequest request{.entrypoint = m_entrypoint, .args = m_args, .cwd = m_cwd, .query = m_query};
  if (!request.cwd) {
    std::error_code error;
    const auto current = std::filesystem::current_path(error);
    if (!error) {
      const auto utf8 = current.u8string();
      request.cwd = std::string(utf8.begin(), utf8.end());
    }
  }
  auto reply = callServer([&](IpcClient &client) { return client.launchCommand(std::move(request)); });
  if (!reply) {
    std::cerr << "Failed to launch command: " << reply.error() << '\n';
    return false;
  }
  return true;
}

namespace {

// dmenu's own flags. Each takes its value from the next word, whatever it holds, as dmenu does.
struct DMenuFlag {
  std::string_view word;
  std::string_view value; // the value's name in the help; empty for a flag without one
  std::string_view ours;  // the option it stands for; empty when it is ignored
};
constexpr DMenuFlag kDMenuFlags[] = {
    {"-p", "PROMPT", "--placeholder"},   {"-l", "LINES", "--lines"}, {"-b", "", ""},             {"-f", "", ""},
    {"-i", "", "--case-insensitive"},    {"-m", "MONITOR", ""},      {"-w", "WINDOWID", ""},     {"-fn", "FONT", ""},
    {"-nb", "COLOR", ""},                {"-nf", "COLOR", ""},       {"-sb", "COLOR", ""},       {"-sf", "COLOR", ""},
};

// The flags of the table above as the help names them.
constexpr const char *kDMenuFlagsHelp = "Accepted for dmenu compatibility:\n"
                                        "  -p PROMPT                   Same as --placeholder\n"
                                        "  -l LINES                    Same as --lines\n"
                                        "  -i                          Same as --case-insensitive\n"
                                        "  -b, -f                      Ignored (-f data and -f index are --format)\n"
                                        "  -m MONITOR, -w WINDOWID     Ignored\n"
                                        "  -fn FONT                    Ignored: the theme sets the font\n"
                                        "  -nb, -nf, -sb, -sf COLOR    Ignored: the theme sets the colours\n";

} // namespace

std::vector<std::string> DMenuCommand::adaptArguments(std::vector<std::string> arguments) const {
  std::vector<std::string> adapted;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string &word = arguments[i];
    const bool hasNext = i + 1 < arguments.size();
    if (word == "--") {
      std::ranges::move(arguments.begin() + std::ptrdiff_t(i), arguments.end(), std::back_inserter(adapted));
      break;
    }
    // -f with a word after it is ours (a word that names no format is CLI11's to refuse); bare,
    // or before another option, it is dmenu's.
    if (word == "-f" && hasNext && !arguments[i + 1].starts_with('-')) {
      adapted.push_back(std::move(word));
      adapted.push_back(std::move(arguments[++i]));
      continue;
    }
    const auto flag = std::ranges::find(kDMenuFlags, std::string_view(word), &DMenuFlag::word);
    if (flag == std::end(kDMenuFlags)) {
      adapted.push_back(std::move(word));
      continue;
    }
    // A flag whose value is missing is left for CLI11 to say so, or dropped when ignored.
    if (!flag->value.empty() && !hasNext) {
      if (!flag->ours.empty())
        adapted.push_back(std::move(word));
      continue;
    }
    const std::string value = flag->value.empty() ? std::string() : std::move(arguments[++i]);
    if (!flag->ours.empty())
      adapted.push_back(flag->value.empty() ? std::string(flag->ours) : std::string(flag->ours) + "=" + value);
  }
  return adapted;
}

void DMenuCommand::setup(CLI::App *app) {
  const std::vector<std::pair<std::string, ipc::DMenuOutputFormat>> formats{{"data", ipc::DMenuOutputFormat::Data},
                                                                            {"index", ipc::DMenuOutputFormat::Index}};
  std::string names;
  for (const auto &[name, format] : formats)
    names += (names.empty() ? "" : ",") + name;
  app->add_option("-n,--navigation-title", m_request.navigationTitle, "Set the navigation title");
  app->add_option("-s,--section-title", m_request.sectionTitle,
                  "Set the title of the main section. Use the {count} placeholder to render the current count.");
  app->add_option("-f,--format", m_request.format, "Control the format of the output (" + names + ")")
      ->transform(enumWords(formats))
      ->type_name("ENUM");
  app->add_option("-p,--placeholder", m_request.placeholder, "Placeholder text to use in the search bar");
  app->add_option("-q,--query", m_request.query, "Initial search query");
  app->add_option("-W,--width", m_request.width, "Window width in pixels")->type_name("INT");
  app->add_option("-H,--height", m_request.height, "Window height in pixels")->type_name("INT");
  app->add_flag("--no-section", m_request.noSection, "Do not insert a section heading");
  app->add_flag("--no-quick-look", m_request.noQuickLook, "Do not show quick look if available for a given entry");
  app->add_flag("--no-metadata", m_request.noMetadata, "Do not show metadata section in quick look");
  app->add_flag("--no-footer", m_request.noFooter, "Hide the status bar footer");
  app->add_flag("--password", m_request.password, "Redact the search bar input");
  app->add_option("-l,--lines", m_request.lines, "Number of list rows to show, fewer where the screen has no room")
      ->type_name("INT");
  app->add_flag("--case-insensitive", m_request.caseInsensitive,
                "A line equal to the typed text but for case counts as typed, first among lines of its score");

  app->footer(kDMenuFlagsHelp);
}

bool DMenuCommand::run(CLI::App *) {
  // No more than the picker may take is read: an endless input is refused, not held. It is read
  // a block at a time, so a short input costs no more than itself.
  std::string &content = m_request.rawContent;
  constexpr std::size_t kBlock = 1024 * 1024;
  while (content.size() <= ipc::kMaxDMenuBytes && std::cin) {
    const std::size_t had = content.size();
    content.resize(had + std::min(kBlock, ipc::kMaxDMenuBytes + 1 - had));
    std::cin.read(content.data() + had, std::streamsize(content.size() - had));
    content.resize(had + std::size_t(std::cin.gcount()));
  }
  if (content.size() > ipc::kMaxDMenuBytes) {
    std::cerr << "Failed to invoke dmenu: the input exceeds the limit of " << ipc::kMaxDMenuBytes << " bytes\n";
    return false;
  }
  if (std::optional<std::string> refused = ipc::dmenuContentError(content)) {
    std::cerr << "Failed to invoke dmenu: " << *refused << '\n';
    return false;
  }
  auto reply = callServer([&](IpcClient &client) { return client.dmenu(m_request); });
  if (!reply) {
    std::cerr << "Failed to invoke dmenu: " << reply.error() << '\n';
    return false;
  }
  if (reply->output.empty())
    return false;
  std::cout << reply->output << '\n';
  return true;
}

void LaunchAppCommand::setup(CLI::App *app) {
  app->add_option("app_id", m_request.appId, "The ID of the application");
  app->add_option("args", m_request.args, "Arguments to pass to the launched application");
  app->add_flag("--new", m_request.newInstance, "Always launch a new instance");
}

bool LaunchAppCommand::run(CLI::App *) {
  auto reply = callServer([&](IpcClient &client) { return client.launchApp(m_request); });
  if (!reply) {
    std::cerr << "Failed to launch app: " << reply.error() << '\n';
    return false;
  }
  if (!reply->focusedWindowTitle.empty()) {
    std::cout << "Focused existing window \"" << reply->focusedWindowTitle << "\"\n"
              << "Pass --new if you want to launch a new instance.\n";
  }
  return true;
}

bool DefaultConfigCommand::run(CLI::App *) {
  const std::string_view text = defaultConfigText();
  std::cout.write(text.data(), std::streamsize(text.size()));
  return true;
}

bool StateCommand::OpenCommand::run(CLI::App *) {
  auto reply = callServer([](IpcClient &client) { return client.describe(); });
  if (!reply)
    throw std::runtime_error("Failed to query open state: " + reply.error());
  std::cout.flush();
  std::exit(reply->open ? 0 : 1);
}

} // namespace cli
