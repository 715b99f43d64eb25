// The server's launch options: one JSON object in the first command-line argument.
#pragma once

#include <QString>

#include <expected>
#include <string>
#include <string_view>

struct ServerLaunchOptions {
  bool open = false;               // show the launcher window once start-up is complete
  bool noExtensionRuntime = false; // do not start the extension-manager process
  std::string config;              // UTF-8 path of the configuration file; empty: the user's default
};

// Reads a whole launch-options argument. Keys match exactly; unknown keys are skipped;
// absent keys keep their defaults; an empty text is an error. The error text is the JSON
// library's error-code name, then a blank and its detail message when it gives one.
std::expected<ServerLaunchOptions, QString> parseLaunchOptions(std::string_view text);
