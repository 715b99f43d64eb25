/*
 * Turns window, dictation and raw link commands into one deeplink each for the server. A command
 * picks the link and the words for a failure; the shared helper sends it and prints any error. Its
 * result becomes the command's return value, so false means the error is already printed.
 */
#include "clients/cli/commands.h"
#include "clients/cli/help_formatter.h"

#include "clients/ipc/ipc_client.h"

#include <iostream>
#include <utility>

namespace cli {

namespace {

using Parameters = std::vector<std::pair<std::string, std::string>>;

// Sends the link; on failure one line "<prefix><error>" on standard error.
bool send(std::string_view link, const Parameters &parameters, std::string_view failurePrefix) {
  if (auto sent = sendDeeplink(link, parameters); !sent) {
    std::cerr << failurePrefix << sent.error() << '\n';
    return false;
  }
  return true;
}

Parameters queryParameters(const std::optional<std::string> &query) {
  Parameters parameters;
  if (query)
    parameters.emplace_back("fallbackText", *query);
  return parameters;
}

} // namespace

void ToggleCommand::setup(CLI::App *app) { app->add_option("-q,--query", m_query, "Set search query"); }

bool ToggleCommand::run(CLI::App *) { return send("orvanta://toggle", queryParameters(m_query), "Failed to toggle: "); }

void OpenCommand::setup(CLI::App *app) { app->add_option("-q,--query", m_query, "Set search query"); }

bool OpenCommand::run(CLI::App *) { return send("orvanta://open", queryParameters(m_query), "Failed to open: "); }

bool CloseCommand::run(CLI::App *) { return send("orvanta://close", {}, "Failed to close: "); }

void DeeplinkCommand::setup(CLI::App *app) {
  app->alias("link");
  app->add_option("link", m_link, std::string("The deeplink to open. See ") + kDeeplinkDocumentationUrl)->required();
}

bool DeeplinkCommand::run(CLI::App *) { return send(m_link, {}, "Failed to execute deeplink: "); }

bool DictationVerbCommand::run(CLI::App *) {
  // The name is both the end of the link and the verb in the error, so renaming a command changes
  // what is sent.
  const std::string verb = name();
  return send("orvanta://dictation/" + verb, {}, "Failed to " + verb + " dictation: ");
}

} // namespace cli
