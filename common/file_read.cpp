#include "common/file_read.h"

#include "common/file_descriptor.h"

#include <algorithm>
#include <cerrno>
#include <format>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace core {

std::string_view fileReadErrorText(FileReadError error) {
  switch (error) {
  case FileReadError::OpenFailed:
    return "cannot be opened";
  case FileReadError::NotRegularFile:
    return "not a regular file";
  case FileReadError::TooLarge: {
    static const std::string text = std::format("larger than {} MiB", kMaxProfileFileSize / (1024 * 1024));
    return text;
  }
  case FileReadError::ReadFailed:
    return "cannot be read";
  }
  return "cannot be read";
}

std::string fileReadErrorText(FileReadError error, std::uintmax_t maxSize) {
  if (error != FileReadError::TooLarge)
    return std::string(fileReadErrorText(error));
  constexpr std::uintmax_t kKiB = 1024;
  if (maxSize >= kKiB * kKiB && maxSize % (kKiB * kKiB) == 0)
    return std::format("larger than {} MiB", maxSize / (kKiB * kKiB));
  if (maxSize >= kKiB && maxSize % kKiB == 0)
    return std::format("larger than {} KiB", maxSize / kKiB);
  return std::format("larger than {} bytes", maxSize);
}

std::expected<std::string, FileReadError> readRegularFile(const fs::path &path, std::uintmax_t maxSize) {
  // The type is known before the file is opened: opening some devices does something by itself.
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (error || !fs::exists(status))
    return std::unexpected(FileReadError::OpenFailed);
  if (!fs::is_regular_file(status))
    return std::unexpected(FileReadError::NotRegularFile);

  DescriptorGuard file(openForReading(path));
  if (file.get() < 0)
    return std::unexpected(FileReadError::OpenFailed);
  // Whatever the path named a moment ago, what was opened is what counts.
  if (!isRegularDescriptor(file.get()))
    return std::unexpected(FileReadError::NotRegularFile);

  const std::uintmax_t reported = fs::file_size(path, error);
  if (!error && reported > maxSize)
    return std::unexpected(FileReadError::TooLarge);

  // One byte more than the limit tells a file at the limit from one beyond it, whatever size the
  // file system reported (files under /proc report none).
  std::string content;
  std::size_t filled = 0;
  const std::size_t capacity = static_cast<std::size_t>(maxSize) + 1;
  content.resize(error ? std::min<std::size_t>(4096, capacity)
                       : static_cast<std::size_t>(std::min<std::uintmax_t>(reported + 1, capacity)));
  for (;;) {
    if (filled == content.size()) {
      if (content.size() == capacity)
        return std::unexpected(FileReadError::TooLarge);
      content.resize(std::min(capacity, std::max<std::size_t>(content.size() * 2, 4096)));
    }
    const long long count = readSome(file.get(), content.data() + filled, content.size() - filled);
    if (count < 0) {
      if (errno == EINTR)
        continue;
      return std::unexpected(FileReadError::ReadFailed);
    }
    if (count == 0)
      break;
    filled += static_cast<std::size_t>(count);
  }
  content.resize(filled);
  return content;
}

} // namespace core
