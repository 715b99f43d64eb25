/*
 * Prints the embedded theme template to standard output, or has the server set a theme by sending
 * it a deeplink.
 */
#include "clients/cli/commands.h"

#include "clients/cli/embedded_texts.h"
#include "clients/ipc/ipc_client.h"

#include <iostream>
#include <stdexcept>

namespace cli {

void TemplateThemeCommand::setup(CLI::App *app) { app->alias("tmpl"); }

bool TemplateThemeCommand::run(CLI::App *) {
  std::cout << themeTemplateText() << '\n';
  return true;
}

void SetCliThemeCommand::setup(CLI::App *app) {
  app->add_option("theme_id", m_themeId, "")->required()->type_name("TEXT");
}

bool SetCliThemeCommand::run(CLI::App *) {
  // u8string() gives char8_t units, which do not convert to std::string, so the link below copies
  // them through iterators.
  const auto id = m_themeId.u8string();
  if (auto sent = sendDeeplink("orvanta://theme/set/" + std::string(id.begin(), id.end()), {}); !sent)
    throw std::runtime_error("Failed to set theme: " + sent.error());
  return true;
}

} // namespace cli
