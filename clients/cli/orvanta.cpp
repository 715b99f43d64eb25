// Entry of orvanta, the command-line client of orvanta-server.
#include "clients/cli/command_line.h"

#include "common/paths.h"
#include "win32/console.h"

int main(int argc, char **argv) {
  core::setUtf8Locale();
  SetConsoleOutputCP(CP_UTF8);
  return cli::buildCommandList(argc, argv);
}
