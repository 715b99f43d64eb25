#include "clients/cli/commands.h"
#include "clients/cli/log_follower.h"

#include "common/paths.h"

#include <iostream>

namespace cli {

void LogsCommand::setup(CLI::App *app) {
  app->add_option("--lines,-n", m_lines, "Number of trailing lines to print")->type_name("UINT")->default_val(50);
  app->add_flag("--follow,-f", m_follow, "Keep printing new log lines as they are written");
}

bool LogsCommand::run(CLI::App *) {
  LogFollower follower(core::serverLogPath());
  if (follower.isOpen() || m_follow) {
    follower.tailLogFile(m_lines, std::cout);
    if (m_follow)
      follower.followLogFile(std::cout);
    return true;
  }
  std::cerr << "No log file at " << follower.path().string() << ". Has the server been started yet?\n";
  return false;
}

} // namespace cli
