#include "server/dictation/store_record.h"

#include "server/dictation/dictation_logging.h"

#include <QDebug>
#include <QString>

namespace fs = std::filesystem;

namespace dictation::detail {

namespace {

QString pathText(const fs::path &path) { return QString::fromStdString(path.string()); }

QString errorText(std::string_view error) { return QString::fromUtf8(error.data(), qsizetype(error.size())); }

} // namespace

core::StateFile::Options storeFileOptions() {
  return {.maxSize = kMaxStoreFileSize, .category = &lcDictation(), .component = "Dictation"};
}

void warnStoreLoad(const fs::path &path, std::string_view error) {
  qCWarning(lcDictation).noquote() << "Dictation: Failed to load" << pathText(path) << errorText(error);
}

void warnStoreWrite(const fs::path &path, std::string_view error) {
  qCWarning(lcDictation).noquote() << "Dictation: Failed to write" << pathText(path) << errorText(error);
}

namespace {

void warnReplaced(const core::StateFile &file, const std::string &error) {
  // Only the last step moves the new file into place, and a target that is no regular file is
  // never replaced; every other step failed to write the new file (or to keep the old one aside).
  const bool replacing = error.starts_with("rename ") || error == file.path().string() + ": not a regular file";
  const char *what = replacing ? "Dictation: Failed to replace" : "Dictation: Failed to write";
  qCWarning(lcDictation).noquote() << what << pathText(file.path()) << QString::fromStdString(error);
}

} // namespace

void warnStoreWritten(const core::StateFile &file, const core::StateFile::WriteResult &result) {
  if (result)
    return;
  if (result.error().starts_with(kNotMade))
    warnStoreWrite(file.path(), std::string_view(result.error()).substr(kNotMade.size()));
  else
    warnReplaced(file, result.error());
}

bool replaceStoreFile(core::StateFile &file, std::string_view bytes) {
  const std::expected<void, std::string> replaced = file.write(bytes);
  if (replaced)
    return true;
  warnReplaced(file, replaced.error());
  return false;
}

} // namespace dictation::detail
