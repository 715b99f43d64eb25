#include "server/core/file_io.h"

#include "common/file_descriptor.h"

#include <algorithm>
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

WriteResult replaceFile(const fs::path &target, std::string_view bytes) {
  using Step = WriteFailure::Step;
  // What stands in the file's place and is no file (a FIFO, a device, or a link to one) is the
  // user's: it is never replaced.
  {
    std::error_code error;
    const fs::file_status status = fs::status(target, error);
    if (fs::exists(status) && !fs::is_regular_file(status))
      return std::unexpected(WriteFailure{.step = Step::NotRegular, .path = target, .code = {}, .detail = {}});
  }
  fs::path temporary = target;
  temporary += ".tmp";
  DescriptorGuard file(openForWriting(temporary));
  // Closed before it is removed: Windows removes no open file.
  const auto fail = [&temporary, &file](WriteFailure failure) -> WriteResult {
    file.close();
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return std::unexpected(std::move(failure));
  };
  const auto failed = [&temporary](Step step) { return systemFailure(step, temporary, errno); };

  if (file.get() < 0)
    return fail(failed(Step::Open));
  // A FIFO or a link to a device under the temporary name; removing the name leaves the device be.
  if (!isRegularDescriptor(file.get()))
    return fail(WriteFailure{.step = Step::NotRegular, .path = temporary, .code = {}, .detail = {}});

  for (std::size_t written = 0; written < bytes.size();) {
    const long long count = writeSome(file.get(), bytes.data() + written, bytes.size() - written);
    if (count < 0 && errno == EINTR)
      continue;
    if (count <= 0)
      return fail(count == 0 ? systemFailure(Step::Write, temporary, ENOSPC) : failed(Step::Write));
    written += static_cast<std::size_t>(count);
  }
  // Without this a crash soon after the rename can leave the new name holding no data.
  if (!syncToDisk(file.get()))
    return fail(failed(Step::Flush));
  if (!file.close())
    return fail(failed(Step::Close));

  std::error_code error;
  fs::rename(temporary, target, error);
  if (error)
    return fail(WriteFailure{.step = Step::Rename, .path = temporary, .code = error, .detail = {}});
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

std::expected<fs::path, WriteFailure> checkOwnedFile(const fs::path &path) {
  using Step = WriteFailure::Step;
  const auto refuse = [&path](std::error_code code, std::string words = {}) -> std::unexpected<WriteFailure> {
    return std::unexpected(WriteFailure{.step = Step::OpenStore, .path = path, .code = code, .detail = std::move(words)});
  };
  const auto notRegular = [&path] {
    return std::unexpected(WriteFailure{.step = Step::NotRegular, .path = path, .code = {}, .detail = {}});
  };
  const std::error_code denied = std::make_error_code(std::errc::permission_denied);
  const auto linkFailure = [&](const std::error_code &error) {
    return error == std::errc::no_such_file_or_directory ? refuse(error, "a link to a missing file") : refuse(error);
  };
#ifdef _WIN32
  // No owner to compare on the stand-in; the type and the owner's write permission still count.
  std::error_code error;
  const fs::file_status own = fs::symlink_status(path, error);
  if (own.type() == fs::file_type::not_found)
    return path;
  if (error)
    return refuse(error);
  fs::path target = path;
  if (fs::is_symlink(own)) {
    target = fs::canonical(path, error);
    if (error)
      return linkFailure(error);
  }
  const fs::file_status status = fs::status(target, error);
  if (error)
    return refuse(error);
  if (!fs::is_regular_file(status))
    return notRegular();
  if ((status.permissions() & fs::perms::owner_write) == fs::perms::none)
    return refuse(denied, "cannot be both read and written");
  return target;
#else
  const auto systemError = [] { return std::error_code(errno, std::generic_category()); };
  struct stat info{};
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT)
      return path;
    return refuse(systemError());
  }
  fs::path target = path;
  if (S_ISLNK(info.st_mode)) {
    std::error_code error;
    target = fs::canonical(path, error);
    if (error)
      return linkFailure(error);
    if (::stat(target.c_str(), &info) != 0)
      return refuse(systemError());
  }
  if (!S_ISREG(info.st_mode))
    return notRegular();
  if (info.st_uid != ::geteuid())
    return refuse(denied, "owned by another user");
  // The owner's mode bits as well as access(): root passes access() for a file its user made
  // read-only on purpose.
  if ((info.st_mode & (S_IRUSR | S_IWUSR)) != (S_IRUSR | S_IWUSR) || ::access(target.c_str(), R_OK | W_OK) != 0)
    return refuse(denied, "cannot be both read and written");
  return target;
#endif
}

std::expected<fs::path, std::string> resolveOwnedFile(const fs::path &path) {
  auto checked = checkOwnedFile(path);
  if (!checked)
    return std::unexpected(describeFailure(checked.error()));
  return std::move(*checked);
}

} // namespace core
