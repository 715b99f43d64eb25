// The client end of the server's named pipe: opening it by name and the two blocking loops that
// all pipe traffic goes through. Synchronous, one thread per handle.
#pragma once

#include "common/ipc_records.h"
#include "common/result.h"

#include "win32/win32.h"

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace cli {

// Owns one system handle. INVALID_HANDLE_VALUE means none; a moved-from owner keeps that value.
class PipeHandle {
public:
  PipeHandle() = default;
  explicit PipeHandle(HANDLE handle) : m_handle(handle) {}
  PipeHandle(PipeHandle &&other) noexcept : m_handle(other.release()) {}
  PipeHandle &operator=(PipeHandle &&other) noexcept;
  PipeHandle(const PipeHandle &) = delete;
  PipeHandle &operator=(const PipeHandle &) = delete;
  ~PipeHandle() { reset(); }

  HANDLE get() const { return m_handle; }
  bool valid() const { return m_handle != INVALID_HANDLE_VALUE && m_handle != nullptr; }
  HANDLE release();
  // Closes the handle held, if any, and holds `handle` instead.
  void reset(HANDLE handle = INVALID_HANDLE_VALUE);

private:
  HANDLE m_handle = INVALID_HANDLE_VALUE;
};

// Opens "\\.\pipe\" + name for synchronous reading and writing, in one attempt: no waiting for
// a busy pipe, no retry. Error: "Failed to connect to {path}: error {GetLastError()}", and for a
// pipe whose instances are all taken, with the code ServerBusy, "Failed to connect to {path}: The
// server is busy (error 231)".
std::expected<PipeHandle, ipc::IpcFailure> openServerPipe(std::string_view name);

// Writes all `count` bytes, continuing partial writes. False when a write fails or writes
// nothing. Zero bytes write nothing and succeed.
bool writeAll(HANDLE handle, const char *bytes, std::size_t count);

// Reads exactly `count` bytes. False when a read fails or the pipe ends first (fewer bytes never
// count as success).
bool readExact(HANDLE handle, char *buffer, std::size_t count);

} // namespace cli
