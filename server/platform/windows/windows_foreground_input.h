// The Windows side of the launcher window's input requests: the empty input event that lets the
// program take the foreground, and the held keys whose releases the global-shortcut keyboard hook
// swallows when the window hides.
#pragma once

#include "server/launcher/abstract_foreground_input.h"

#include <cstdint>
#include <functional>
#include <vector>

class ServiceRegistry;

class WindowsForegroundInput : public AbstractForegroundInput {
public:
  // Asked to swallow the coming release of one virtual key.
  using ReleaseSwallower = std::function<void(std::uint32_t virtualKey)>;

  // Without a swallower (no global-shortcut hook runs) no release is swallowed.
  explicit WindowsForegroundInput(ReleaseSwallower swallower = {});

  // Swallows through the keyboard hook of the registry's global shortcut service, looked up at
  // each call; while there is no service nothing is swallowed.
  static ReleaseSwallower throughGlobalShortcuts(const ServiceRegistry &registry);

  // One mouse record whose fields are all zero: no movement, no buttons, no extra information.
  void sendEmptyInput() override;
  void suppressHeldKeyReleases() override;

  // The virtual keys from 8 to 254 that are down now, without Shift, Control and Alt (generic,
  // left and right) and the two Windows keys, in ascending order.
  static std::vector<std::uint32_t> heldKeysToSuppress();

private:
  ReleaseSwallower m_swallower;
};
