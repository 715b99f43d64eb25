// The client end of named pipes: CreateFileA on "\\.\pipe\NAME" connects a Unix stream socket to
// win32sim::pipeSocketPath(NAME), ReadFile and WriteFile are recv and send on it, CloseHandle
// closes it. Byte mode only, synchronous only, as our IPC client uses pipes.
//
// A handle points at a small object whose first member tells its kind, so that a value that did
// not come from CreateFileA is refused instead of misread.
#include "win32/named_pipe.h"
#include "win32/registry.h"
#include "win32/win32.h"
#include "win32/process.h"

#include "platform/win32/src/last_error.h"

#ifndef _WIN32

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

namespace {

constexpr std::string_view kPipePrefix = R"(\\.\pipe\)";
constexpr std::uint32_t kPipeKind = 0x65706970; // "pipe"

struct Pipe {
  std::uint32_t kind = kPipeKind;
  int fd = -1;
};

Pipe *pipeFromHandle(HANDLE handle) {
  if (!handle || handle == INVALID_HANDLE_VALUE)
    return nullptr;
  auto *pipe = static_cast<Pipe *>(handle);
  return pipe->kind == kPipeKind ? pipe : nullptr;
}

using win32sim::fail;

// What connect(2) reports, as the pipe calls of the platform report it.
DWORD connectError(int error) {
  switch (error) {
  case ENOENT:       // no socket file: no server ever listened, or it cleaned up
  case ECONNREFUSED: // a socket file that nobody listens on any more
  case ENOTDIR:
    return ERROR_FILE_NOT_FOUND;
  case EAGAIN: // the listen queue is full
    return ERROR_PIPE_BUSY;
  case EACCES:
  case EPERM:
    return ERROR_ACCESS_DENIED;
  case ENAMETOOLONG:
    return ERROR_FILENAME_EXCED_RANGE;
  default:
    return ERROR_GEN_FAILURE;
  }
}

// XDG_RUNTIME_DIR when it names a folder of ours that no one else may enter. The variable itself
// may lead through a link; what counts is the folder it reaches.
std::optional<std::filesystem::path> privateRuntimeFolder() {
  const char *value = std::getenv("XDG_RUNTIME_DIR");
  if (!value || value[0] != '/')
    return std::nullopt;
  struct stat info{};
  if (::stat(value, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0)
    return std::nullopt;
  return std::filesystem::path(value);
}

// The folder stands in for the pipe's access control: a pipe in a folder that is not the user's
// own and closed to everyone else may be someone else's, posing as our server.
DWORD checkPipeFolder(const std::string &socketPath) {
  struct stat folder{};
  if (::lstat(std::filesystem::path(socketPath).parent_path().c_str(), &folder) != 0)
    return errno == ENOENT || errno == ENOTDIR ? ERROR_FILE_NOT_FOUND : ERROR_GEN_FAILURE;
  if (!S_ISDIR(folder.st_mode) || folder.st_uid != ::geteuid() || (folder.st_mode & 077) != 0)
    return ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}

} // namespace

namespace win32sim {

std::string pipeSocketPath(std::string_view name) {
  std::filesystem::path base;
  if (auto runtime = privateRuntimeFolder()) {
    base = *runtime;
  } else {
    std::error_code error;
    base = std::filesystem::temp_directory_path(error);
    if (error || base.empty())
      base = "/tmp";
  }
  const std::string folder = std::string(name) + "-ipc";
  return (base / folder / std::string(name)).string();
}

bool pipeFolderIsPrivate(std::string_view name) { return checkPipeFolder(pipeSocketPath(name)) == ERROR_SUCCESS; }

bool ensurePrivateFolder(const std::string &folder) {
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  // Opened without following a link, so the checks and the change apply to one and the same folder.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0)
    return false;
  struct stat status{};
  bool isPrivate = ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid();
  if (isPrivate && (status.st_mode & 077) != 0)
    isPrivate = ::fchmod(fd, status.st_mode & 0700) == 0;
  ::close(fd);
  return isPrivate;
}

} // namespace win32sim

HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES securityAttributes,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile) {
  if (!fileName) {
    win32sim::setLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  const std::string_view path(fileName);
  if (!path.starts_with(kPipePrefix) || desiredAccess != (GENERIC_READ | GENERIC_WRITE) || shareMode != 0 ||
      securityAttributes || creationDisposition != OPEN_EXISTING || flagsAndAttributes != 0 || templateFile) {
    win32sim::setLastError(ERROR_NOT_SUPPORTED);
    return INVALID_HANDLE_VALUE;
  }
  const std::string_view name = path.substr(kPipePrefix.size());
  if (name.empty() || name.find_first_of("\\/") != std::string_view::npos) {
    win32sim::setLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }

  const std::string socketPath = win32sim::pipeSocketPath(name);
  if (const DWORD folder = checkPipeFolder(socketPath); folder != ERROR_SUCCESS) {
    win32sim::setLastError(folder);
    return INVALID_HANDLE_VALUE;
  }

  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socketPath.size() >= sizeof(address.sun_path)) {
    win32sim::setLastError(ERROR_FILENAME_EXCED_RANGE);
    return INVALID_HANDLE_VALUE;
  }
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);

  // Non-blocking while connecting: a full listen queue then fails at once (a busy pipe)
  // instead of waiting, as the one-attempt open of a pipe does.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    win32sim::setLastError(ERROR_GEN_FAILURE);
    return INVALID_HANDLE_VALUE;
  }
  int result;
  do
    result = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address));
  while (result != 0 && errno == EINTR);
  if (result != 0) {
    const DWORD code = connectError(errno);
    ::close(fd);
    win32sim::setLastError(code);
    return INVALID_HANDLE_VALUE;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    win32sim::setLastError(ERROR_GEN_FAILURE);
    return INVALID_HANDLE_VALUE;
  }
  win32sim::setLastError(ERROR_SUCCESS);
  return new Pipe{.fd = fd};
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD numberOfBytesToRead, LPDWORD numberOfBytesRead,
              LPOVERLAPPED overlapped) {
  if (numberOfBytesRead)
    *numberOfBytesRead = 0;
  Pipe *pipe = pipeFromHandle(file);
  if (!pipe)
    return fail(ERROR_INVALID_HANDLE);
  if (overlapped)
    return fail(ERROR_NOT_SUPPORTED);
  if (!numberOfBytesRead || (!buffer && numberOfBytesToRead > 0))
    return fail(ERROR_INVALID_PARAMETER);
  if (numberOfBytesToRead == 0)
    return TRUE;
  ssize_t got;
  do
    got = ::recv(pipe->fd, buffer, numberOfBytesToRead, 0);
  while (got < 0 && errno == EINTR);
  if (got == 0 || (got < 0 && (errno == ECONNRESET || errno == EPIPE)))
    return fail(ERROR_BROKEN_PIPE);
  if (got < 0)
    return fail(ERROR_GEN_FAILURE);
  *numberOfBytesRead = DWORD(got);
  return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD numberOfBytesToWrite, LPDWORD numberOfBytesWritten,
               LPOVERLAPPED overlapped) {
  if (numberOfBytesWritten)
    *numberOfBytesWritten = 0;
  Pipe *pipe = pipeFromHandle(file);
  if (!pipe)
    return fail(ERROR_INVALID_HANDLE);
  if (overlapped)
    return fail(ERROR_NOT_SUPPORTED);
  if (!numberOfBytesWritten || (!buffer && numberOfBytesToWrite > 0))
    return fail(ERROR_INVALID_PARAMETER);
  if (numberOfBytesToWrite == 0)
    return TRUE;
  ssize_t sent;
  do // MSG_NOSIGNAL: a closed server end is an error code, not SIGPIPE
    sent = ::send(pipe->fd, buffer, numberOfBytesToWrite, MSG_NOSIGNAL);
  while (sent < 0 && errno == EINTR);
  if (sent < 0)
    return fail(errno == EPIPE || errno == ECONNRESET ? ERROR_NO_DATA : ERROR_GEN_FAILURE);
  *numberOfBytesWritten = DWORD(sent);
  return TRUE;
}

BOOL CloseHandle(HANDLE object) {
  Pipe *pipe = pipeFromHandle(object);
  if (!pipe) // the other handles the stand-in hands out
    return win32sim::closeProcessObject(object) || win32sim::closeEventObject(object) ? TRUE
                                                                                       : fail(ERROR_INVALID_HANDLE);
  ::close(pipe->fd);
  pipe->kind = 0;
  delete pipe;
  return TRUE;
}

#endif
