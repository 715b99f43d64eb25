// orvanta-inference [--cpu]: the local speech-to-text service, a child of orvanta-server that
// speaks framed JSON-RPC on its standard input and output until its input ends.
#include "inference/inference_service.h"
#include "inference/stdio_channel.h"

#include <whisper.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// whisper.cpp and ggml log through here: warnings and errors reach the parent, chatter does not.
void logFromLibraries(ggml_log_level level, const char *text, void *) {
  if (level != GGML_LOG_LEVEL_WARN && level != GGML_LOG_LEVEL_ERROR)
    return;
  std::fputs(text, stderr);
  std::fflush(stderr);
}

} // namespace

int main(int argc, char **argv) {
  whisper_log_set(logFromLibraries, nullptr);
  bool useGpu = true;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--cpu") == 0)
      useGpu = false;

  // The transport outlives the service: the running job's reply is still written at the end.
  inference::StdoutTransport transport;
  int status = 0;
  {
    std::unique_ptr<inference::InferenceService> service;
    try {
      service = std::make_unique<inference::InferenceService>(useGpu);
    } catch (const std::system_error &error) {
      std::fprintf(stderr, "orvanta-inference: could not start the worker: %s\n", error.what());
      return 1;
    }
    status = inference::serveStdio(*service, transport);
  }
  return status;
}
