#include "core/paths.h"

#include <clocale>

namespace core {

const char *setUtf8Locale() {
  // ".UTF-8" is the Windows runtime's spelling; glibc knows the same locale as "C.UTF-8".
  if (const char *locale = std::setlocale(LC_ALL, ".UTF-8"))
    return locale;
  return std::setlocale(LC_ALL, "C.UTF-8");
}

} // namespace core
