#include "server/dictation/json_file.h"

#include "server/core/file_io.h"
#include "server/dictation/dictation_logging.h"

#include <QDebug>
#include <QString>

#include <format>
#include <system_error>

namespace fs = std::filesystem;

namespace dictation::detail {

namespace {

QString pathText(const fs::path &path) { return QString::fromStdString(path.string()); }

QString errorText(std::string_view error) { return QString::fromUtf8(error.data(), qsizetype(error.size())); }

std::string readErrorText(core::FileReadError error) { return core::fileReadErrorText(error, kMaxStoreFileSize); }

// Copies the file that did not load to "<file>.invalid", replacing an older copy. A file that is
// gone by now, or no longer a regular file, leaves nothing to keep.
bool copyAside(const fs::path &path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (status.type() == fs::file_type::not_found || (!error && !fs::is_regular_file(status)))
    return true;
  fs::path invalid = path;
  invalid += ".invalid";
  fs::copy_file(path, invalid, fs::copy_options::overwrite_existing, error);
  if (error) {
    qCWarning(lcDictation).noquote() << "Dictation: Failed to write" << pathText(path)
                                     << "- could not keep the unreadable file as" << pathText(invalid) << "-"
                                     << QString::fromStdString(error.message());
    return false;
  }
  qCWarning(lcDictation).noquote() << "Dictation: kept the unreadable file" << pathText(path) << "as"
                                   << pathText(invalid);
  return true;
}

} // namespace

StoreFileRead readStoreFile(const fs::path &path, std::string &buffer, bool &keepAside) {
  // Missing, or in a folder that is missing; when the file system cannot say, the read below
  // reports why.
  std::error_code statusError;
  if (fs::status(path, statusError).type() == fs::file_type::not_found)
    return StoreFileRead::Missing;
  std::expected<std::string, core::FileReadError> content = core::readRegularFile(path, kMaxStoreFileSize);
  if (!content) {
    warnStoreLoad(path, "file_open_failure " + readErrorText(content.error()));
    // A FIFO or a folder holds nothing to keep; a file too large or failing to read does.
    keepAside = content.error() != core::FileReadError::NotRegularFile;
    return StoreFileRead::Failed;
  }
  buffer = std::move(*content);
  return StoreFileRead::Read;
}

void warnStoreLoad(const fs::path &path, std::string_view error) {
  qCWarning(lcDictation).noquote() << "Dictation: Failed to load" << pathText(path) << errorText(error);
}

void warnStoreWrite(const fs::path &path, std::string_view error) {
  qCWarning(lcDictation).noquote() << "Dictation: Failed to write" << pathText(path) << errorText(error);
}

bool replaceStoreFile(const fs::path &path, std::string_view bytes, bool &keepAside) {
  if (keepAside) {
    if (!copyAside(path))
      return false;
    keepAside = false;
  }
  const std::expected<void, std::string> replaced = core::replaceFile(path, bytes);
  if (replaced)
    return true;
  // Only the last step moves the new file into place, and a target that is no regular file is
  // never replaced; every other step failed to write the new file.
  const bool replacing =
      replaced.error().starts_with("rename ") || replaced.error() == path.string() + ": not a regular file";
  const char *what = replacing ? "Dictation: Failed to replace" : "Dictation: Failed to write";
  qCWarning(lcDictation).noquote() << what << pathText(path) << QString::fromStdString(replaced.error());
  return false;
}

} // namespace dictation::detail
