// The codec of the launcher window's saved position; the one glaze instantiation for it.
#include "server/launcher/launcher_window_position.h"

#include "server/core/directories.h"
#include "server/core/file_io.h"

#include <glaze/glaze.hpp>


template <> struct glz::meta<LauncherWindowPosition> {
  using T = LauncherWindowPosition;
  static constexpr auto value = glz::object("screen", &T::screen, "x", &T::x, "y", &T::y);
};

std::filesystem::path launcherWindowPositionPath() { return core::stateDir() / "launcher-window.json"; }

std::optional<LauncherWindowPosition> readLauncherWindowPosition(const std::filesystem::path &path) {
  const std::expected<std::string, core::FileReadError> text = core::readRegularFile(path);
  if (!text)
    return std::nullopt;
  LauncherWindowPosition position;
  // Unknown keys are errors (glaze's default); missing keys keep their defaults.
  if (glz::read<glz::opts{.error_on_unknown_keys = true, .error_on_missing_keys = false}>(position, *text))
    return std::nullopt;
  return position;
}

std::string launcherWindowPositionJson(const LauncherWindowPosition &position) {
  std::string text;
  if (glz::write_json(position, text))
    return {};
  return text;
}

core::WriteResult writeLauncherWindowPosition(const std::filesystem::path &path, const LauncherWindowPosition &position) {
  return core::replaceFile(path, launcherWindowPositionJson(position));
}
