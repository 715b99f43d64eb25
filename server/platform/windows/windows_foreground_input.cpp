// The Windows side of the launcher window's input requests; see the header.
#include "server/platform/windows/windows_foreground_input.h"

#include "server/core/service_registry.h"
#include "server/desktop/global_shortcut_service.h"
#include "win32/input.h"

namespace {

// Releases of these keys are left alone: they are the modifiers the user may still hold for the
// next application.
bool isKeptModifier(std::uint32_t key) {
  constexpr std::uint32_t kShift = 16, kAlt = 18, kLeftWindows = 91, kRightWindows = 92, kLeftShift = 160,
                          kRightAlt = 165;
  return (key >= kShift && key <= kAlt) || key == kLeftWindows || key == kRightWindows ||
         (key >= kLeftShift && key <= kRightAlt);
}

} // namespace

WindowsForegroundInput::WindowsForegroundInput(ReleaseSwallower swallower) : m_swallower(std::move(swallower)) {}

WindowsForegroundInput::ReleaseSwallower WindowsForegroundInput::throughGlobalShortcuts(const ServiceRegistry &registry) {
  return [registry = &registry](std::uint32_t key) {
    if (GlobalShortcutService *service = registry->globalShortcuts())
      service->suppressKeyRelease(key);
  };
}

void WindowsForegroundInput::sendEmptyInput() {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi = MOUSEINPUT{};
  SendInput(1, &input, int(sizeof(INPUT)));
}

void WindowsForegroundInput::suppressHeldKeyReleases() {
  if (!m_swallower)
    return;
  for (const std::uint32_t key : heldKeysToSuppress())
    m_swallower(key);
}

std::vector<std::uint32_t> WindowsForegroundInput::heldKeysToSuppress() {
  std::vector<std::uint32_t> keys;
  for (std::uint32_t key = 8; key <= 254; ++key) {
    if (isKeptModifier(key))
      continue;
    if (GetAsyncKeyState(int(key)) & 0x8000)
      keys.push_back(key);
  }
  return keys;
}
