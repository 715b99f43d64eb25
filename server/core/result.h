// The result of a fallible operation: the value, or a short error text for logs and toasts.
#pragma once

#include <QString>

#include <expected>

template <typename T> using Result = std::expected<T, QString>;
