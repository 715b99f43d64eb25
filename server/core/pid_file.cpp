#include "server/core/pid_file.h"

#include "server/core/directories.h"
#include "server/core/file_io.h"
#include "server/core/text_utils.h"

#include "win32/process.h"

#include <QLoggingCategory>

#include <sstream>
#include <system_error>
#include <vector>

Q_LOGGING_CATEGORY(lcPidFile, "orvanta.pidfile")

namespace core {

namespace {

// Longer than any path Windows reports for a process image.
constexpr DWORD kImagePathUnits = 32768;

std::optional<std::filesystem::path> imagePath(HANDLE process) {
  std::vector<WCHAR> buffer(kImagePathUnits);
  DWORD size = kImagePathUnits;
  if (!QueryFullProcessImageNameW(process, 0, buffer.data(), &size))
    return std::nullopt;
  return std::filesystem::path(std::basic_string_view<WCHAR>(buffer.data(), size));
}

} // namespace

std::filesystem::path PidFile::path() const { return runtimeDir() / (m_name + ".pid"); }

std::expected<bool, QString> PidFile::exists() const {
  std::error_code error;
  const auto status = std::filesystem::symlink_status(path(), error);
  // A missing file is reported as an error too, with this type.
  if (status.type() == std::filesystem::file_type::not_found)
    return false;
  if (error)
    return std::unexpected(
        QStringLiteral("Failed to check %1: %2").arg(core::pathText(path()), QString::fromStdString(error.message())));
  return true;
}

std::optional<std::int32_t> PidFile::readPid() const {
  const auto text = readRegularFile(path());
  if (!text)
    return std::nullopt;
  std::istringstream line(text->substr(0, text->find('\n')));
  std::int32_t pid = 0;
  if (!(line >> pid) || pid <= 0)
    return std::nullopt;
  return pid;
}

bool PidFile::kill(const std::filesystem::path &program) const {
  const auto pid = readPid();
  if (!pid)
    return false;
  HANDLE process = OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(*pid));
  if (!process)
    return false;
  const auto image = imagePath(process);
  std::error_code error;
  if (!image || !std::filesystem::equivalent(*image, program, error)) {
    qCInfo(lcPidFile).noquote() << "pid-file: process" << *pid << "of" << core::pathText(path()) << "does not run"
                      << core::pathText(program) << "and is left alone";
    CloseHandle(process);
    return false;
  }
  const bool ended = TerminateProcess(process, 1);
  CloseHandle(process);
  return ended;
}

void PidFile::write(std::int32_t pid) const {
  if (const auto written = replaceFile(path(), std::to_string(pid)); !written)
    qCWarning(lcPidFile).noquote() << "pid-file: failed to write" << core::pathText(path()) << QString::fromStdString(describeFailure(written.error()));
}

} // namespace core
