// Entry of orvanta, the command-line client of orvanta-server.
#include "command_line.h"

#include "core/paths.h"
#include "win32/console.h"

int main(int argc, char **argv) {
  core::setUtf8Locale();
  SetConsoleOutputCP(CP_UTF8);
  return cli::buildCommandList(argc, argv);
}
