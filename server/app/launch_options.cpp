#include "server/app/launch_options.h"

#include <glaze/glaze.hpp>

std::expected<ServerLaunchOptions, QString> parseLaunchOptions(std::string_view text) {
  ServerLaunchOptions options;
  // glaze wants a null-terminated buffer for its fastest path; the argument is short anyway.
  const std::string buffer(text);
  const glz::error_ctx error = glz::read<glz::opts{.error_on_unknown_keys = false}>(options, buffer);
  if (!error)
    return options;
  // The error-code name, then a blank and glaze's detail when it gives one; no position.
  return std::unexpected(QString::fromStdString(glz::format_error(error)));
}
