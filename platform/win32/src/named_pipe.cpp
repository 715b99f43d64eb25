// The client end of named pipes: CreateFileA on "\\.\pipe\NAME" connects a Unix stream socket to
// win32sim::pipeSocketPath(NAME), ReadFile and WriteFile are recv and send on it, CloseHandle
// closes it. Byte mode only. A pipe of CreateFileW with FILE_FLAG_OVERLAPPED takes OVERLAPPED
// records: what cannot move at once is kept as a pending operation, which the waits of pipe_io.h
// finish when the socket becomes ready.
//
// A handle points at a small object whose first member tells its kind, so that a value that did
// not come from CreateFileA is refused instead of misread.
#include "win32/named_pipe.h"
#include "win32/pipe_io.h"
#include "win32/registry.h"
#include "win32/win32.h"
#include "win32/process.h"
#include "win32/system_services.h"

#include "platform/win32/src/last_error.h"

#ifndef _WIN32

#include "platform/win32/src/desktop_text.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <expected>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace {

constexpr std::string_view kPipePrefix = R"(\\.\pipe\)";
constexpr std::uint32_t kPipeKind = 0x65706970; // "pipe"

struct Pipe {
  std::uint32_t kind = kPipeKind;
  int fd = -1;
  bool overlapped = false;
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

namespace {

std::filesystem::path temporaryFolder() {
  std::error_code error;
  std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error || base.empty())
    base = "/tmp";
  return base;
}

} // namespace

std::string pipeSocketPath(std::string_view name) {
  const std::filesystem::path base = privateRuntimeFolder().value_or(temporaryFolder());
  const std::string folder = std::string(name) + "-ipc";
  return (base / folder / std::string(name)).string();
}

std::optional<std::string> runtimeFolderProblem() {
  if (privateRuntimeFolder())
    return std::nullopt;
  const char *value = std::getenv("XDG_RUNTIME_DIR");
  if (!value || !*value)
    return std::string("XDG_RUNTIME_DIR is not set");
  return "XDG_RUNTIME_DIR (" + std::string(value) + ") is not a folder of the current user closed to everyone else";
}

std::vector<std::pair<std::string, std::string>> pipeEnvironment() {
  if (const auto runtime = privateRuntimeFolder())
    return {{"XDG_RUNTIME_DIR", runtime->string()}};
  return {{"XDG_RUNTIME_DIR", std::string()}, {"TMPDIR", temporaryFolder().string()}};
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

namespace {

HANDLE openPipe(std::string_view path, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES securityAttributes,
                DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile, bool allowOverlapped) {
  const bool overlapped = allowOverlapped && flagsAndAttributes == FILE_FLAG_OVERLAPPED;
  if (!path.starts_with(kPipePrefix) || desiredAccess != (GENERIC_READ | GENERIC_WRITE) || shareMode != 0 ||
      securityAttributes || creationDisposition != OPEN_EXISTING || (flagsAndAttributes != 0 && !overlapped) ||
      templateFile) {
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
  return new Pipe{.fd = fd, .overlapped = overlapped};
}

} // namespace


HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES securityAttributes,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile) {
  if (!fileName) {
    win32sim::setLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  return openPipe(fileName, desiredAccess, shareMode, securityAttributes, creationDisposition, flagsAndAttributes,
                  templateFile, false);
}

HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES securityAttributes,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile) {
  if (!fileName) {
    win32sim::setLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  // Pipe names here are compared by their bytes; the platform ignores the case of the prefix.
  std::string path = win32sim::utf8(std::u16string_view(fileName));
  if (path.size() >= kPipePrefix.size()) {
    for (std::size_t i = 0; i < kPipePrefix.size(); ++i)
      if (path[i] >= 'A' && path[i] <= 'Z')
        path[i] = char(path[i] - 'A' + 'a');
  }
  return openPipe(path, desiredAccess, shareMode, securityAttributes, creationDisposition, flagsAndAttributes,
                  templateFile, true);
}

namespace {

constexpr ULONG_PTR kStatusPending = 0x103;
constexpr ULONG_PTR kStatusAborted = 0xC0000120; // what an aborted operation's record holds

// An overlapped operation that could not move its bytes at once.
struct PendingIo {
  Pipe *pipe = nullptr;
  bool isRead = false;
  void *buffer = nullptr;
  DWORD size = 0;
};

struct PendingTable {
  std::mutex mutex;
  std::map<OVERLAPPED *, PendingIo> operations;
  // The error of each failed operation, until GetOverlappedResult reports it.
  std::map<OVERLAPPED *, DWORD> failures;
};

PendingTable &pending() {
  static PendingTable table;
  return table;
}

// One attempt to move the bytes without blocking: the bytes moved, 0 when the socket is not
// ready, or the error.
std::expected<DWORD, DWORD> tryMove(const PendingIo &io) {
  ssize_t moved;
  do
    moved = io.isRead ? ::recv(io.pipe->fd, io.buffer, io.size, MSG_DONTWAIT)
                      : ::send(io.pipe->fd, io.buffer, io.size, MSG_DONTWAIT | MSG_NOSIGNAL);
  while (moved < 0 && errno == EINTR);
  if (moved < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
    return DWORD(0);
  if (io.isRead && (moved == 0 || (moved < 0 && (errno == ECONNRESET || errno == EPIPE))))
    return std::unexpected(DWORD(ERROR_BROKEN_PIPE));
  if (moved < 0)
    return std::unexpected(DWORD(errno == EPIPE || errno == ECONNRESET ? ERROR_NO_DATA : ERROR_GEN_FAILURE));
  return DWORD(moved);
}

void finish(OVERLAPPED *overlapped, ULONG_PTR status, DWORD moved) {
  overlapped->InternalHigh = moved;
  overlapped->Internal = status;
  if (overlapped->hEvent)
    SetEvent(overlapped->hEvent);
}

// Finishes the pending operation when its socket is ready now. Called with the table's mutex held.
bool advanceLocked(PendingTable &table, OVERLAPPED *overlapped) {
  auto found = table.operations.find(overlapped);
  if (found == table.operations.end())
    return true;
  const auto moved = tryMove(found->second);
  if (moved && *moved == 0)
    return false;
  table.operations.erase(found);
  if (!moved) {
    table.failures[overlapped] = moved.error();
    finish(overlapped, 0xC0000001, 0);
  } else {
    finish(overlapped, 0, *moved);
  }
  return true;
}

// Starts an overlapped operation: done at once, or kept pending.
BOOL startOverlapped(Pipe *pipe, OVERLAPPED *overlapped, bool isRead, void *buffer, DWORD size, LPDWORD moved) {
  if (overlapped->hEvent)
    ResetEvent(overlapped->hEvent);
  PendingTable &table = pending();
  std::lock_guard lock(table.mutex);
  if (table.operations.contains(overlapped))
    return fail(ERROR_INVALID_PARAMETER);
  table.failures.erase(overlapped);
  const PendingIo io{pipe, isRead, buffer, size};
  const auto done = size == 0 ? std::expected<DWORD, DWORD>(DWORD(0)) : tryMove(io);
  if (!done) {
    finish(overlapped, 0xC0000001, 0);
    return fail(done.error());
  }
  if (*done > 0 || size == 0) {
    finish(overlapped, 0, *done);
    if (moved)
      *moved = *done;
    win32sim::setLastError(ERROR_SUCCESS);
    return TRUE;
  }
  overlapped->Internal = kStatusPending;
  overlapped->InternalHigh = 0;
  table.operations[overlapped] = io;
  return fail(ERROR_IO_PENDING);
}

// Drops the pipe's pending operations as aborted (`signal`: and tells their waiters).
void abortOperations(Pipe *pipe, bool signal) {
  PendingTable &table = pending();
  std::lock_guard lock(table.mutex);
  for (auto it = table.operations.begin(); it != table.operations.end();) {
    if (it->second.pipe != pipe) {
      ++it;
      continue;
    }
    OVERLAPPED *overlapped = it->first;
    it = table.operations.erase(it);
    table.failures[overlapped] = ERROR_OPERATION_ABORTED;
    if (signal)
      finish(overlapped, kStatusAborted, 0);
  }
}

} // namespace

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD numberOfBytesToRead, LPDWORD numberOfBytesRead,
              LPOVERLAPPED overlapped) {
  if (numberOfBytesRead)
    *numberOfBytesRead = 0;
  Pipe *pipe = pipeFromHandle(file);
  if (!pipe)
    return fail(ERROR_INVALID_HANDLE);
  if (pipe->overlapped != (overlapped != nullptr))
    return fail(overlapped ? ERROR_NOT_SUPPORTED : ERROR_INVALID_PARAMETER);
  if (overlapped) {
    if (!buffer && numberOfBytesToRead > 0)
      return fail(ERROR_INVALID_PARAMETER);
    return startOverlapped(pipe, overlapped, true, buffer, numberOfBytesToRead, numberOfBytesRead);
  }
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
  if (pipe->overlapped != (overlapped != nullptr))
    return fail(overlapped ? ERROR_NOT_SUPPORTED : ERROR_INVALID_PARAMETER);
  if (overlapped) {
    if (!buffer && numberOfBytesToWrite > 0)
      return fail(ERROR_INVALID_PARAMETER);
    return startOverlapped(pipe, overlapped, false, const_cast<void *>(buffer), numberOfBytesToWrite,
                           numberOfBytesWritten);
  }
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
    return win32sim::closeProcessObject(object) || win32sim::closeEventObject(object) ||
                   win32sim::closeTokenObject(object)
               ? TRUE
               : fail(ERROR_INVALID_HANDLE);
  abortOperations(pipe, false);
  ::close(pipe->fd);
  pipe->kind = 0;
  delete pipe;
  return TRUE;
}

BOOL CancelIo(HANDLE file) {
  Pipe *pipe = pipeFromHandle(file);
  if (!pipe)
    return fail(ERROR_INVALID_HANDLE);
  abortOperations(pipe, true);
  return TRUE;
}

BOOL ResetEvent(HANDLE event) {
  const int fd = win32sim::eventDescriptor(event);
  if (fd < 0)
    return fail(ERROR_INVALID_HANDLE);
  std::uint64_t count = 0;
  while (::read(fd, &count, sizeof count) > 0) {
  }
  return TRUE;
}

BOOL GetOverlappedResult(HANDLE file, LPOVERLAPPED overlapped, LPDWORD transferred, BOOL wait) {
  if (transferred)
    *transferred = 0;
  if (!pipeFromHandle(file))
    return fail(ERROR_INVALID_HANDLE);
  if (!overlapped || !transferred)
    return fail(ERROR_INVALID_PARAMETER);
  PendingTable &table = pending();
  for (;;) {
    std::optional<int> fd;
    bool isRead = false;
    {
      std::lock_guard lock(table.mutex);
      if (advanceLocked(table, overlapped)) {
        if (auto failure = table.failures.find(overlapped); failure != table.failures.end()) {
          const DWORD code = failure->second;
          table.failures.erase(failure);
          return fail(code);
        }
        *transferred = DWORD(overlapped->InternalHigh);
        win32sim::setLastError(ERROR_SUCCESS);
        return TRUE;
      }
      if (!wait)
        return fail(ERROR_IO_INCOMPLETE);
      const PendingIo &io = table.operations.at(overlapped);
      fd = io.pipe->fd;
      isRead = io.isRead;
    }
    pollfd ready{*fd, short(isRead ? POLLIN : POLLOUT), 0};
    // Short slices: a CancelIo of another thread ends the wait too.
    (void)::poll(&ready, 1, 10);
  }
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE *handles, BOOL waitAll, DWORD milliseconds) {
  if (count == 0 || count > 64 || !handles || waitAll) {
    win32sim::setLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::vector<int> events(count);
  for (DWORD i = 0; i < count; ++i) {
    events[i] = win32sim::eventDescriptor(handles[i]);
    if (events[i] < 0) {
      win32sim::setLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  PendingTable &table = pending();
  for (;;) {
    // Operations whose events are waited for move on first, so that their events tell the truth.
    std::vector<pollfd> polled;
    {
      std::lock_guard lock(table.mutex);
      std::vector<OVERLAPPED *> watched;
      for (const auto &[overlapped, io] : table.operations)
        if (std::find(handles, handles + count, overlapped->hEvent) != handles + count)
          watched.push_back(overlapped);
      for (OVERLAPPED *overlapped : watched)
        if (!advanceLocked(table, overlapped)) {
          const PendingIo &io = table.operations.at(overlapped);
          polled.push_back({io.pipe->fd, short(io.isRead ? POLLIN : POLLOUT), 0});
        }
    }
    std::vector<pollfd> signalled;
    for (int fd : events)
      signalled.push_back({fd, POLLIN, 0});
    if (::poll(signalled.data(), signalled.size(), 0) > 0) {
      for (DWORD i = 0; i < count; ++i) {
        if (!(signalled[i].revents & POLLIN))
          continue;
        if (!win32sim::eventIsManualReset(handles[i])) {
          std::uint64_t value = 0;
          (void)::read(events[i], &value, sizeof value);
        }
        return WAIT_OBJECT_0 + i;
      }
    }
    int remaining = -1;
    if (milliseconds != INFINITE) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0)
        return WAIT_TIMEOUT;
      remaining = int(std::min<std::int64_t>(left.count(), 10));
    } else {
      remaining = 10;
    }
    // Wait for an event or a socket; short slices, as another thread may start or cancel work.
    std::vector<pollfd> all = signalled;
    all.insert(all.end(), polled.begin(), polled.end());
    for (pollfd &entry : all)
      entry.revents = 0;
    (void)::poll(all.data(), all.size(), remaining);
  }
}

#endif
