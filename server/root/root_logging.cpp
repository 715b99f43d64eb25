/*
 * Defines the log category and writes state file warnings to it; QDebug's automatic blanks are
 * off, so each separator is written out.
 */
#include "server/root/root_logging.h"

#include <QDebug>
#include <QString>

Q_LOGGING_CATEGORY(lcRoot, "orvanta.root")

namespace root {

void warnStateFile(const char *message, const std::filesystem::path &path, std::string_view error) {
  qCWarning(lcRoot).nospace() << message << ' ' << QString::fromStdString(path.string()) << ' '
                              << QString::fromUtf8(error.data(), qsizetype(error.size()));
}

} // namespace root
