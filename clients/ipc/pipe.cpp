/*
 * Owns the pipe handle and moves bytes over it with blocking calls that report only complete
 * success or failure.
 */
#include "clients/ipc/pipe.h"

#include "common/ipc_envelopes.h"

#include <algorithm>
#include <format>
#include <limits>

namespace cli {

namespace {

constexpr std::string_view kPipePrefix = R"(\\.\pipe\)";

// The calls take 32-bit counts; longer buffers take several calls.
DWORD chunk(std::size_t remaining) {
  // Compared as size_t before narrowing: a plain cast would turn 4294967296 remaining bytes into
  // 0, whereas this gives 4294967295 and leaves 1 for the next call.
  return DWORD(std::min<std::size_t>(remaining, std::numeric_limits<DWORD>::max()));
}

} // namespace

PipeHandle &PipeHandle::operator=(PipeHandle &&other) noexcept {
  if (this != &other)
    reset(other.release());
  return *this;
}

HANDLE PipeHandle::release() {
  HANDLE handle = m_handle;
  m_handle = INVALID_HANDLE_VALUE;
  return handle;
}

void PipeHandle::reset(HANDLE handle) {
  // Closing comes first, so `handle` must not be the one already held.
  if (valid())
    CloseHandle(m_handle);
  m_handle = handle;
}

std::expected<PipeHandle, ipc::IpcFailure> openServerPipe(std::string_view name) {
  const std::string path = std::string(kPipePrefix) + std::string(name);
  // No FILE_FLAG_OVERLAPPED is set, which is why the loops below can pass a null OVERLAPPED and
  // block.
  HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    // Read at once, before another system call can overwrite it.
    const DWORD error = GetLastError();
    // Every instance of the pipe is taken: the server has no place for another client now.
    if (error == ERROR_PIPE_BUSY)
      return std::unexpected(ipc::IpcFailure{ipc::IpcErrorCode::ServerBusy,
                                             std::format("Failed to connect to {}: The server is busy (error {})", path, error)});
    return std::unexpected(ipc::IpcFailure{ipc::IpcErrorCode::Failed, std::format("Failed to connect to {}: error {}", path, error)});
  }
  return PipeHandle(handle);
}

bool writeAll(HANDLE handle, const char *bytes, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    DWORD written = 0;
    // A successful call that wrote 0 bytes would otherwise repeat forever.
    if (!WriteFile(handle, bytes + done, chunk(count - done), &written, nullptr) || written == 0)
      return false;
    done += written;
  }
  return true;
}

bool readExact(HANDLE handle, char *buffer, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    DWORD read = 0;
    // With count 10, reads of 4 and 6 succeed; after 4 and a failure the buffer keeps those 4
    // bytes, but the caller gets only false.
    if (!ReadFile(handle, buffer + done, chunk(count - done), &read, nullptr) || read == 0)
      return false;
    done += read;
  }
  return true;
}

} // namespace cli
