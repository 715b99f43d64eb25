// Started by the desktop-file test with ORVANTA_SIMULATED_DESKTOP set: prints the value
// "Seeded" of HKCU\Software\Orvanta as the simulated registry calls read it, then stores its
// first argument as the value "Written" of the same key.
#include "win32/registry.h"
#include "win32/simulated_desktop.h"

#include <cstdio>
#include <string>

int main(int argc, char **argv) {
  if (argc != 2)
    return 2;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Orvanta", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return 3;
  char16_t buffer[256] = {};
  DWORD size = sizeof(buffer) - sizeof(char16_t);
  DWORD type = 0;
  const LSTATUS status = RegQueryValueExW(key, u"Seeded", nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || type != REG_SZ)
    return 4;
  std::string seeded;
  for (const char16_t *c = buffer; *c; ++c)
    seeded += char(*c); // the test seeds ASCII
  std::printf("%s\n", seeded.c_str());
  win32sim::SimulatedDesktop::instance().setRegistryString(win32sim::RegistryView::CurrentUser, "Software\\Orvanta",
                                                           "Written", argv[1]);
  return 0;
}
