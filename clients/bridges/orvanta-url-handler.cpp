// orvanta-url-handler: the shell starts it with one opened link of the product's schemes; it hands
// that link, unchanged, to the running server as one "Ipc/deeplink" call and exits 0 when the
// server accepted it, else 1. It shows, writes and logs nothing and never starts the server: with
// no server running the link is dropped.
#include "clients/ipc/ipc_client.h"
#include "common/paths.h"

namespace {

int urlHandlerMain(int argc, char **argv) {
  core::setUtf8Locale();
  if (argc != 2)
    return 1;
  const std::string_view link = argv[1];
  if (!cli::isDeeplink(link))
    return 1;
  // The error text has no channel to go to; the exit code says it.
  return cli::sendDeeplink(link, {}) ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) { return urlHandlerMain(argc, argv); }
