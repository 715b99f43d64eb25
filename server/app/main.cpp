// Entry of orvanta-server: the one place that looks at the server's command line.
#include "common/heap.h"
#include "common/paths.h"
#include "server/app/launch_options.h"
#include "server/app/server.h"
#include "server/app/terminate_handler.h"
#include "server/dictation/audio_host.h"

#include <cstdio>
#include <cstring>

int main(int argc, char **argv) {
  // The child that holds the sound server for the server (audio_host.h): nothing of the server runs.
  if (argc > 1 && std::strcmp(argv[1], Audio::kAudioHostArgument) == 0)
    return Audio::runAudioHost(argc, argv);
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
