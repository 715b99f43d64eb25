// The log category of the root search, and the warning its state files log on a failed load or
// save.
#pragma once

#include <QLoggingCategory>

#include <filesystem>
#include <string_view>

Q_DECLARE_LOGGING_CATEGORY(lcRoot)

namespace root {

// The message, the path and the error name, the last two in double quotes, separated by single
// blanks.
void warnStateFile(const char *message, const std::filesystem::path &path, std::string_view error);

} // namespace root
