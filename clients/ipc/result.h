// The value-or-error result of the IPC client library: the value, or an error text in UTF-8.
// The library works on UTF-8 bytes throughout (pipe bytes, JSON texts, the command line's
// output), so its errors are std::string rather than QString.
#pragma once

#include <expected>
#include <string>

namespace ipc {

template <typename T> using Result = std::expected<T, std::string>;

} // namespace ipc
