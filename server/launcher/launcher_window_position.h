// The launcher window's saved position, "launcher-window.json" in the state folder: the name of
// the screen the window was dropped on and its top-left corner relative to that screen's full
// geometry, written compactly as {"screen":…,"x":…,"y":…}. The reader is lenient about white
// space, key order and missing keys (empty name, 0) and strict about anything else: an unknown
// key, a value of the wrong type or malformed JSON makes the file count as absent.
#pragma once

#include "server/core/file_io.h"

#include <QString>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

struct LauncherWindowPosition {
  std::string screen;
  int x = 0;
  int y = 0;

  bool operator==(const LauncherWindowPosition &) const = default;
};

// <state folder>/launcher-window.json.
std::filesystem::path launcherWindowPositionPath();

// Nothing for a file that is missing, no regular file, too large or not a valid position.
std::optional<LauncherWindowPosition> readLauncherWindowPosition(const std::filesystem::path &path);
// The compact JSON text of a position.
std::string launcherWindowPositionJson(const LauncherWindowPosition &position);
// Replaces the file through a temporary file beside it; the error says which step failed.
core::WriteResult writeLauncherWindowPosition(const std::filesystem::path &path, const LauncherWindowPosition &position);
