// Entry of orvanta-server: the one place that looks at the server's command line.
#include "common/heap.h"
#include "common/paths.h"
#include "server/app/launch_options.h"
#include "server/app/server.h"
#include "server/app/terminate_handler.h"

#include <cstdio>

int main(int argc, char **argv) {
  core::setUtf8Locale();
  installTerminateHandler();
  // Frames of up to 16 MiB come and go: they must not settle in the heap.
  heap::keepLargeBlocksSeparate();

  ServerLaunchOptions options;
  if (argc > 1) { // only the first argument counts; any further one is ignored
    auto parsed = parseLaunchOptions(argv[1]);
    if (!parsed) {
      std::fprintf(stderr, "Failed to parse launch options: %s\n", parsed.error().toUtf8().constData());
      return 1;
    }
    options = std::move(*parsed);
  }
  return startServer(options);
}
