#pragma once
// Whether this program runs with AddressSanitizer's runtime. The tests' own sources are compiled
// alike in the plain and the sanitized build (only the product is instrumented), so the running
// program is asked, not the compiler.
#include <dlfcn.h>

namespace testsupport {

inline bool underAddressSanitizer() {
  static const bool linked = dlsym(RTLD_DEFAULT, "__asan_init") != nullptr;
  return linked;
}

} // namespace testsupport
