// A blocking call of a test, bounded in time: it runs on a thread of its own, and the test goes on
// once it has returned or its time is up. For the calls of a client that waits for its peer
// without a limit, as cli::IpcClient does: a server that hangs fails the test's step within
// seconds instead of holding the test until ctest ends it. Never a timing assertion: the limit
// only keeps a broken peer from hanging the test.
//
// A call still running when its time is up is left to finish on its own thread, so it must own
// everything it uses (capture by value). It ends once its peer goes away, as a test's server does
// when the test ends.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

namespace testsupport {

// What `call` returned, or none when it had not returned within `limit`.
template <class F>
std::optional<std::invoke_result_t<F &>> callWithin(std::chrono::milliseconds limit, F call) {
  using Result = std::invoke_result_t<F &>;
  struct State {
    std::mutex mutex;
    std::condition_variable returned;
    std::optional<Result> result;
  };
  const auto state = std::make_shared<State>();
  std::thread worker([state, call = std::move(call)]() mutable {
    Result result = call();
    const std::lock_guard lock(state->mutex);
    state->result.emplace(std::move(result));
    state->returned.notify_all();
  });
  std::unique_lock lock(state->mutex);
  const bool done = state->returned.wait_for(lock, limit, [&] { return state->result.has_value(); });
  lock.unlock();
  if (!done) {
    worker.detach();
    return std::nullopt;
  }
  worker.join();
  return std::move(state->result);
}

} // namespace testsupport
