#include "server/snippets/store_setup.h"

#include "server/core/text_utils.h"
#include "server/snippets/snippet_logging.h"

#include <format>
#include <system_error>

namespace fs = std::filesystem;

namespace storesetup {

Opened prepare(const fs::path &path, const Names &names,
               const std::function<std::expected<void, QString>()> &writeEmpty) {
  // A path that cannot even be checked may hold the user's file: nothing is ever written to it.
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (error && status.type() != fs::file_type::not_found) {
    qCCritical(lcSnippets).noquote() << QStringLiteral("Could not check the %1 file %2: status: %3; %4 cannot be saved")
                                            .arg(QLatin1StringView(names.file), core::pathText(path),
                                                 QString::fromStdString(error.message()),
                                                 QLatin1StringView(names.items));
    return Opened::Refused;
  }
  if (fs::is_regular_file(status))
    return Opened::Existing;
  // Something else in the file's place (a FIFO, a link to a device) is the user's as much as a
  // file: it is neither read nor replaced.
  if (fs::exists(status)) {
    qCCritical(lcSnippets).noquote() << QStringLiteral("Could not use the %1 file %2: not a regular file; %3 cannot be saved")
                                            .arg(QLatin1StringView(names.file), core::pathText(path),
                                                 QLatin1StringView(names.items));
    return Opened::Refused;
  }
  fs::create_directories(path.parent_path(), error);
  if (error) {
    qCCritical(lcSnippets).noquote() << QStringLiteral("Could not create the %1 folder %2: create_directories: %3; "
                                                       "%4 cannot be saved")
                                            .arg(QLatin1StringView(names.file), core::pathText(path.parent_path()),
                                                 QString::fromStdString(error.message()),
                                                 QLatin1StringView(names.items));
    return Opened::Unwritable;
  }
  if (auto saved = writeEmpty(); !saved)
    qCCritical(lcSnippets).noquote() << QStringLiteral("Unable to create default %1 file at").arg(QLatin1StringView(names.file))
                                     << core::pathText(path) << saved.error();
  return Opened::Created;
}

void warnUnreadable(const fs::path &path, const Names &names, const core::ReadFailure &failure, bool keptAside) {
  qCCritical(lcSnippets).noquote() << QStringLiteral("Could not read %1 from %2: %3%4")
                                          .arg(QLatin1StringView(names.items), core::pathText(path),
                                               QString::fromStdString(core::failureLogText(failure)),
                                               keptAside ? QStringLiteral("; it is kept aside before the next save")
                                                         : QString());
}

std::expected<void, core::WriteFailure> checkFileSize(const std::string &text) {
  if (text.size() > kMaxFileSize)
    return std::unexpected(
        core::madeNoText(core::WriterRefusal::TooLarge, std::format("more than {} MiB", kMaxFileSize / (1024 * 1024))));
  return {};
}

} // namespace storesetup
