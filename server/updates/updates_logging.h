// The log category of the updates folder: the update check and installation, the news and the
// usage report.
#pragma once

#include <QLoggingCategory>
#include <QString>

#include <filesystem>

Q_DECLARE_LOGGING_CATEGORY(lcUpdates)

namespace updates {

// A path as the log lines quote it.
inline QString pathText(const std::filesystem::path &path) { return QString::fromStdString(path.string()); }

} // namespace updates
