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

bool replaceStoreFile(core::StateFile &file, std::string_view bytes) {
  const std::expected<void, std::string> replaced = file.write(bytes);
  if (replaced)
    return true;
  // Only the last step moves the new file into place, and a target that is no regular file is
  // never replaced; every other step failed to write the new file (or to keep the old one aside).
  const bool replacing = replaced.error().starts_with("rename ") ||
                         replaced.error() == file.path().string() + ": not a regular file";
  const char *what = replacing ? "Dictation: Failed to replace" : "Dictation: Failed to write";
  qCWarning(lcDictation).noquote() << what << pathText(file.path()) << QString::fromStdString(replaced.error());
  return false;
}

} // namespace dictation::detail
