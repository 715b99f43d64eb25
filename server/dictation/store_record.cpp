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

namespace {

void warnReplaced(const core::StateFile &file, const std::string &error) {
  // Only the last step moves the new file into place, and a target that is no regular file is
  // never replaced; every other step failed to write the new file (or to keep the old one aside).
  const bool replacing = error.starts_with("rename ") || error == file.path().string() + ": not a regular file";
  const char *what = replacing ? "Dictation: Failed to replace" : "Dictation: Failed to write";
  qCWarning(lcDictation).noquote() << what << pathText(file.path()) << QString::fromStdString(error);
}

} // namespace

void warnStoreWritten(const core::StateFile &file, const core::StoreWriteResult &result) {
  if (result)
    return;
  if (result.error().step == core::StoreWriteError::Step::Make)
    qCWarning(lcDictation).noquote() << "Dictation: Failed to write" << pathText(file.path())
                                     << errorText(result.error().error);
  else
    warnReplaced(file, result.error().error);
}

} // namespace dictation::detail
