#include "server/dictation/dictation_record.h"

#include "server/dictation/dictation_logging.h"

#include <QDebug>
#include <QString>

namespace fs = std::filesystem;

namespace dictation::detail {

namespace {

QString pathText(const fs::path &path) { return QString::fromStdString(path.string()); }

QString errorText(std::string_view error) { return QString::fromUtf8(error.data(), qsizetype(error.size())); }

} // namespace

core::StateFile::Options storeFileOptions(const char *what) {
  return {.maxSize = kMaxStoreFileSize, .category = &lcDictation(), .component = "Dictation", .what = what};
}

void warnStoreLoad(const fs::path &path, std::string_view error) {
  qCWarning(lcDictation).noquote() << "Dictation: Failed to load" << pathText(path) << errorText(error);
}

void warnStoreWritten(const core::StateFile &file, const core::StoreWriteResult &result) {
  if (result)
    return;
  using Step = core::WriteFailure::Step;
  // Only the last step moves the new file into place, and a target that is no regular file is
  // never replaced; every other step failed to write the new file (or to keep the old one aside).
  const core::WriteFailure &failure = result.error();
  const bool replacing = failure.step == Step::Rename || (failure.step == Step::NotRegular && failure.path == file.path());
  const char *what = replacing ? "Dictation: Failed to replace" : "Dictation: Failed to write";
  qCWarning(lcDictation).noquote() << what << pathText(file.path()) << errorText(core::describeFailure(failure));
}

} // namespace dictation::detail
