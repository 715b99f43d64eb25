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

namespace {

std::string systemMessage(int error) { return std::generic_category().message(error); }

} // namespace

WriteFailure systemFailure(WriteFailure::Step step, fs::path path, int error) {
  return WriteFailure{.step = step, .path = std::move(path), .code = std::error_code(error, std::generic_category()),
                      .detail = {}};
}

WriteFailure madeNoText(std::string detail) {
  return WriteFailure{.step = WriteFailure::Step::Make, .path = {}, .code = {}, .detail = std::move(detail)};
}

namespace {

std::string capitalised(std::string text) {
  if (!text.empty() && text.front() >= 'a' && text.front() <= 'z')
    text.front() = char(text.front() - 'a' + 'A');
  return text;
}

// "file_too_large more than 64 MiB" as "File too large (more than 64 MiB)"; words without such
// a code stay as they are.
std::string writerWords(std::string_view detail) {
  const std::size_t space = detail.find(' ');
  const std::string_view code = detail.substr(0, space);
  const bool isCode = code.find('_') != std::string_view::npos &&
                      std::ranges::all_of(code, [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; });
  if (!isCode)
    return std::string(detail);
  std::string words(code);
  std::ranges::replace(words, '_', ' ');
  if (space != std::string_view::npos) {
    std::string_view rest = detail.substr(space + 1);
    while (!rest.empty() && rest.front() == ' ')
      rest.remove_prefix(1);
    if (!rest.empty())
      words += std::format(" ({})", rest);
  }
  return words;
}

const char *stepWord(WriteFailure::Step step) {
  switch (step) {
  case WriteFailure::Step::Open:
    return "open";
  case WriteFailure::Step::Write:
    return "write";
  case WriteFailure::Step::Flush:
    return "flush";
  case WriteFailure::Step::Close:
    return "close";
  case WriteFailure::Step::Rename:
    return "rename";
  default:
    return "";
  }
}

} // namespace

std::string failureReason(const WriteFailure &failure) {
  std::string words;
  switch (failure.step) {
  case WriteFailure::Step::NotRegular:
    words = "not a regular file";
    break;
  case WriteFailure::Step::Make:
    words = writerWords(failure.detail);
    break;
  default:
    words = failure.code ? failure.code.message() : std::string("unknown error");
  }
  while (!words.empty() && (words.back() == ' ' || words.back() == '\n'))
    words.pop_back();
  return words.empty() ? std::string("Unknown error") : capitalised(std::move(words));
}

std::string describeFailure(const WriteFailure &failure) {
  switch (failure.step) {
  case WriteFailure::Step::NotRegular:
    return failure.path.string() + ": not a regular file";
  case WriteFailure::Step::Make:
    return failure.detail;
  case WriteFailure::Step::KeepAside:
    return std::format("could not keep the unreadable file as {}: {}", failure.path.string(), failure.code.message());
  default:
    return std::format("{} {}: {}", stepWord(failure.step), failure.path.string(), failure.code.message());
  }
}

bool retryable(const WriteFailure &failure) { return failure.step != WriteFailure::Step::Make; }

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
