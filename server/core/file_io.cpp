#include "server/core/file_io.h"

#include <algorithm>
#include <cerrno>
#include <format>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace core {

namespace {

#ifdef _WIN32
using FileDescriptor = int;
int openForReading(const fs::path &path) { return ::_wopen(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT); }
int openForWriting(const fs::path &path) {
  return ::_wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}
bool isRegularDescriptor(int fd) {
  struct _stat64 status{};
  return ::_fstat64(fd, &status) == 0 && (status.st_mode & _S_IFMT) == _S_IFREG;
}
long long readSome(int fd, char *data, std::size_t size) {
  return ::_read(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}
long long writeSome(int fd, const char *data, std::size_t size) {
  return ::_write(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}
// _commit is FlushFileBuffers on the file's handle.
bool syncToDisk(int fd) { return ::_commit(fd) == 0; }
int closeDescriptor(int fd) { return ::_close(fd); }
#else
using FileDescriptor = int;
// Non-blocking: a FIFO that took the file's place after the type check opens at once instead of
// waiting for a writer (reading), or fails instead of waiting for a reader (writing).
int openForReading(const fs::path &path) { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); }
int openForWriting(const fs::path &path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
}
bool isRegularDescriptor(int fd) {
  struct stat status{};
  return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}
long long readSome(int fd, char *data, std::size_t size) { return ::read(fd, data, size); }
long long writeSome(int fd, const char *data, std::size_t size) { return ::write(fd, data, size); }
bool syncToDisk(int fd) { return ::fsync(fd) == 0; }
int closeDescriptor(int fd) { return ::close(fd); }
#endif

// Closes the descriptor when the scope ends, unless close() did it first.
class DescriptorGuard {
public:
  explicit DescriptorGuard(FileDescriptor fd) : m_fd(fd) {}
  ~DescriptorGuard() {
    if (m_fd >= 0)
      closeDescriptor(m_fd);
  }
  DescriptorGuard(const DescriptorGuard &) = delete;
  DescriptorGuard &operator=(const DescriptorGuard &) = delete;
  FileDescriptor get() const { return m_fd; }
  bool close() { return m_fd < 0 || closeDescriptor(std::exchange(m_fd, -1)) == 0; }

private:
  FileDescriptor m_fd;
};

std::string systemMessage(int error) { return std::generic_category().message(error); }

} // namespace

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

std::expected<std::string, FileReadError> readRegularFile(const fs::path &path) {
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

  // One byte more than the limit tells a file at the limit from one beyond it, whatever size the
  // file system reported (files under /proc report none).
  std::string content;
  std::size_t filled = 0;
  const std::size_t capacity = static_cast<std::size_t>(kMaxProfileFileSize) + 1;
  const std::uintmax_t reported = fs::file_size(path, error);
  content.resize(error ? 4096 : static_cast<std::size_t>(std::min<std::uintmax_t>(reported + 1, capacity)));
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

std::expected<void, std::string> replaceFile(const fs::path &target, std::string_view bytes) {
  fs::path temporary = target;
  temporary += ".tmp";
  DescriptorGuard file(openForWriting(temporary));
  // Closed before it is removed: Windows removes no open file.
  const auto fail = [&temporary, &file](std::string message) -> std::expected<void, std::string> {
    file.close();
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return std::unexpected(std::move(message));
  };

  if (file.get() < 0)
    return fail(std::format("open {}: {}", temporary.string(), systemMessage(errno)));
  // A FIFO or a link to a device under the temporary name; removing the name leaves the device be.
  if (!isRegularDescriptor(file.get()))
    return fail(std::format("open {}: not a regular file", temporary.string()));

  for (std::size_t written = 0; written < bytes.size();) {
    const long long count = writeSome(file.get(), bytes.data() + written, bytes.size() - written);
    if (count < 0 && errno == EINTR)
      continue;
    if (count <= 0)
      return fail(std::format("write {}: {}", temporary.string(), systemMessage(errno)));
    written += static_cast<std::size_t>(count);
  }
  // Without this a crash soon after the rename can leave the new name holding no data.
  if (!syncToDisk(file.get()))
    return fail(std::format("flush {}: {}", temporary.string(), systemMessage(errno)));
  if (!file.close())
    return fail(std::format("close {}: {}", temporary.string(), systemMessage(errno)));

  std::error_code error;
  fs::rename(temporary, target, error);
  if (error)
    return fail(std::format("rename {}: {}", temporary.string(), error.message()));
  return {};
}

std::expected<void, std::string> isSafeRegularFileOrAbsent(const fs::path &path) {
  std::error_code error;
  const fs::file_status entry = fs::symlink_status(path, error);
  if (entry.type() == fs::file_type::not_found)
    return {};
  if (error)
    return std::unexpected(error.message());
  const fs::file_status target = fs::status(path, error);
  if (target.type() == fs::file_type::not_found)
    return std::unexpected("a link to nothing");
  if (error)
    return std::unexpected(error.message());
  if (!fs::is_regular_file(target))
    return std::unexpected("not a regular file");
#ifndef _WIN32
  // Root replacing a user's file would leave it owned by root, and a link may lead anywhere.
  struct stat info{};
  if (::stat(path.c_str(), &info) != 0)
    return std::unexpected(systemMessage(errno));
  if (info.st_uid != ::geteuid())
    return std::unexpected("owned by another user");
#endif
  return {};
}

std::expected<std::filesystem::path, std::string> setFileAside(const std::filesystem::path &path) {
  std::filesystem::path aside = path;
  aside += ".bad";
  std::error_code error;
  for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(aside, error)); ++n) {
    aside = path;
    aside += ".bad-" + std::to_string(n);
  }
  std::filesystem::rename(path, aside, error);
  if (error)
    return std::unexpected(error.message());
  return aside;
}

} // namespace core
