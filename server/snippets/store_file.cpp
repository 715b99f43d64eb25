#include "server/snippets/store_file.h"

#include "server/core/text_utils.h"
#include "server/snippets/snippet_logging.h"

#include <format>
#include <system_error>

namespace fs = std::filesystem;

namespace storefile {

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
    return Opened::Unwritable;
  }
  if (fs::is_regular_file(status))
    return Opened::Existing;
  // Something else in the file's place (a FIFO, a link to a device) is the user's as much as a
  // file: it is neither read nor replaced.
  if (fs::exists(status)) {
    qCCritical(lcSnippets).noquote() << QStringLiteral("Could not use the %1 file %2: not a regular file; %3 cannot be saved")
                                            .arg(QLatin1StringView(names.file), core::pathText(path),
                                                 QLatin1StringView(names.items));
    return Opened::Unwritable;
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

std::string readErrorName(core::FileReadError error) {
  switch (error) {
  case core::FileReadError::OpenFailed:
    return "file_open_failure";
  case core::FileReadError::TooLarge:
    return std::format("file_open_failure larger than {} MiB", kMaxFileSize / (1024 * 1024));
  default:
    return "file_open_failure " + std::string(core::fileReadErrorText(error));
  }
}

void keepUnreadableCopy(const fs::path &path, const Names &names, const std::string &error) {
  fs::path copy = path;
  copy += ".invalid";
  std::error_code ignored;
  fs::copy_file(path, copy, fs::copy_options::overwrite_existing, ignored);
  qCCritical(lcSnippets).noquote() << QStringLiteral("Could not read %1, keeping a copy at %2: %3")
                                          .arg(QLatin1StringView(names.items), core::pathText(copy),
                                               QString::fromStdString(error));
}

} // namespace storefile
