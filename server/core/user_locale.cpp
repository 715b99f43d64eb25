#include "server/core/user_locale.h"

#include "win32/win32.h"

namespace core {

std::string userDefaultLocaleName() {
  WCHAR buffer[LOCALE_NAME_MAX_LENGTH] = {};
  const int written = GetUserDefaultLocaleName(buffer, LOCALE_NAME_MAX_LENGTH);
  std::string name;
  // The count includes the terminating NUL; 0 is a failure.
  for (int i = 0; i + 1 < written; ++i)
    name.push_back(char(buffer[i] & 0xff));
  return name;
}

} // namespace core
