/*
 * Wraps the `core` file calls for the root search's stores and turns their errors into the text
 * those stores log. A load goes through `readStateFile`; when it fails with `keepsContent` set,
 * `setStateFileAside` is the call that renames the file. No state is kept between calls.
 */
#include "server/root/state_file.h"

#include "server/core/file_io.h"
#include "server/root/root_logging.h"

#include <QDebug>
#include <QString>

#include <system_error>

namespace root {

namespace {

QString statePathText(const std::filesystem::path &path) { return QString::fromStdString(path.string()); }

} // namespace

std::optional<StateFileReadError> readStateFile(const std::filesystem::path &path, std::string &buffer) {
  std::expected<std::string, core::FileReadError> content = core::readRegularFile(path);
  if (!content) {
    StateFileReadError error{"file_open_failure"};
    // A file that did not open gives the bare name; each other error adds its reason after a
    // blank. `buffer` keeps its old content in both cases.
    if (content.error() != core::FileReadError::OpenFailed) {
      error.name += ' ';
      error.name += core::fileReadErrorText(content.error());
    }
    error.keepsContent = content.error() == core::FileReadError::TooLarge;
    return error;
  }
  buffer = std::move(*content);
  return std::nullopt;
}

std::optional<std::string> writeStateFile(const std::filesystem::path &path, std::string_view bytes) {
  const std::expected<void, std::string> written = core::replaceFile(path, bytes);
  if (written)
    return std::nullopt;
  return "file_open_failure " + written.error();
}

void setStateFileAside(const std::filesystem::path &path) {
  const std::expected<std::filesystem::path, std::string> aside = core::setFileAside(path);
  if (!aside)
    qCWarning(lcRoot) << "RootSearch: failed to move the unreadable file" << statePathText(path) << "aside:"
                      << QString::fromStdString(aside.error());
  else
    qCWarning(lcRoot) << "RootSearch: moved the unreadable file" << statePathText(path) << "aside to" << statePathText(*aside);
}

// `nospace()` leaves the written blanks as the only separators, while QDebug still puts a QString
// in quotes.
void warnStateFile(const char *message, const std::filesystem::path &path, std::string_view error) {
  qCWarning(lcRoot).nospace() << message << ' ' << statePathText(path) << ' '
                              << QString::fromUtf8(error.data(), qsizetype(error.size()));
}

} // namespace root
