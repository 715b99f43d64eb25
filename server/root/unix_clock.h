// The time source of the root search's stores and ranking: whole seconds since the Unix epoch
// (UTC). Tests hand in their own clock so that recorded times and recency are exact.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <utility>

namespace root {

using UnixClock = std::function<std::int64_t()>;

// The system clock.
inline std::int64_t currentUnixSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// `clock` itself, or the system clock when it is empty.
inline UnixClock orSystemClock(UnixClock clock) { return clock ? std::move(clock) : UnixClock(&currentUnixSeconds); }

} // namespace root
