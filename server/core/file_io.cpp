#include "server/core/file_io.h"

#include "common/file_descriptor.h"

#include <cerrno>
#include <format>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <sys/stat.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace core {

namespace {

std::string systemMessage(int error) { return std::generic_category().message(error); }

} // namespace

std::expected<void, std::string> replaceFile(const fs::path &target, std::string_view bytes) {
  // What stands in the file's place and is no file (a FIFO, a device, or a link to one) is the
  // user's: it is never replaced.
  {
    std::error_code error;
    const fs::file_status status = fs::status(target, error);
    if (fs::exists(status) && !fs::is_regular_file(status))
      return std::unexpected(std::format("{}: not a regular file", target.string()));
  }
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

bool removeStaleTemporary(const fs::path &target) {
  fs::path temporary = target;
  temporary += ".tmp";
  std::error_code error;
  if (!fs::is_regular_file(fs::symlink_status(temporary, error)))
    return false;
  return fs::remove(temporary, error) && !error;
}

std::expected<fs::path, std::string> resolveOwnedFile(const fs::path &path) {
  const auto refuse = [&path](std::string_view why) -> std::unexpected<std::string> {
    return std::unexpected(std::format("{}: {}", path.string(), why));
  };
#ifdef _WIN32
  // No owner to compare on the stand-in; the type and the owner's write permission still count.
  std::error_code error;
  const fs::file_status own = fs::symlink_status(path, error);
  if (own.type() == fs::file_type::not_found)
    return path;
  if (error)
    return refuse(error.message());
  fs::path target = path;
  if (fs::is_symlink(own)) {
    target = fs::canonical(path, error);
    if (error)
      return refuse(error == std::errc::no_such_file_or_directory ? "a link to a missing file" : error.message());
  }
  const fs::file_status status = fs::status(target, error);
  if (error)
    return refuse(error.message());
  if (!fs::is_regular_file(status))
    return refuse("not a regular file");
  if ((status.permissions() & fs::perms::owner_write) == fs::perms::none)
    return refuse("cannot be both read and written");
  return target;
#else
  struct stat info{};
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT)
      return path;
    return refuse(systemMessage(errno));
  }
  fs::path target = path;
  if (S_ISLNK(info.st_mode)) {
    std::error_code error;
    target = fs::canonical(path, error);
    if (error)
      return refuse(error == std::errc::no_such_file_or_directory ? "a link to a missing file" : error.message());
    if (::stat(target.c_str(), &info) != 0)
      return refuse(systemMessage(errno));
  }
  if (!S_ISREG(info.st_mode))
    return refuse("not a regular file");
  if (info.st_uid != ::geteuid())
    return refuse("owned by another user");
  // The owner's mode bits as well as access(): root passes access() for a file its user made
  // read-only on purpose.
  if ((info.st_mode & (S_IRUSR | S_IWUSR)) != (S_IRUSR | S_IWUSR) || ::access(target.c_str(), R_OK | W_OK) != 0)
    return refuse("cannot be both read and written");
  return target;
#endif
}

} // namespace core
