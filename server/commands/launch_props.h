// The properties of one command launch, copied into the launch's command frame and into every
// controller made for it. Launches come from the root search and forms inside the launcher, from
// configured global shortcuts, and from deep links and the IPC endpoint.
#pragma once

#include <QString>

#include <glaze/json/generic_fwd.hpp>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// Where a launch came from. Anything but Launcher lets a command without a view run without
// disturbing what the launcher shows.
enum class LaunchType : std::uint8_t {
  Launcher = 0, // root search actions, forms, reloads, the extension API
  GlobalShortcut = 1, // a configured global shortcut
  External = 2, // a deep link or the IPC endpoint
};

// Argument name to value, in the command's declaration order.
using ArgumentValues = std::vector<std::pair<QString, QString>>;

struct LaunchProps {
  ArgumentValues arguments;
  std::optional<glz::generic> launchContext; // data from whoever launched; forwarded to extension commands
  std::optional<QString> fallbackText; // the search text when launched on a query
  std::optional<QString> cwd; // the working directory of a command-line launch
  LaunchType launchType = LaunchType::Launcher;
};
