#include "server/app/terminate_handler.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

[[noreturn]] void reportAndAbort() {
  if (std::exception_ptr inFlight = std::current_exception()) {
    try {
      std::rethrow_exception(inFlight);
    } catch (const std::exception &e) {
      std::fprintf(stderr, "FATAL uncaught exception: %s\n", e.what());
    } catch (...) {
      std::fputs("FATAL uncaught non-std exception\n", stderr);
    }
  }
  std::fflush(stderr);
  std::abort();
}

} // namespace

void installTerminateHandler() { std::set_terminate(reportAndAbort); }
