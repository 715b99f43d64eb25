// The result of a fallible operation: the value, or a short error text for logs and toasts.
#pragma once

#include <QString>

#include <expected>
#include <string>

template <typename T> using Result = std::expected<T, QString>;

namespace ipc {

// The IPC layer works on UTF-8 bytes throughout (frames, JSON texts, the command line's
// output), so its errors are std::string rather than QString.
template <typename T> using Result = std::expected<T, std::string>;

} // namespace ipc
