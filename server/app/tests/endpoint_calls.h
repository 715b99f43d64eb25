// Calls through the server's endpoint for the end-to-end tests, each within a bound: the client
// itself waits for an answer without one, and a hung server would hold the test until ctest
// ends it.
#pragma once

#include "tests/support/bounded_call.h"

#include "clients/ipc/ipc_client.h"

#include <chrono>
#include <expected>
#include <format>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

// How long one call through the server's endpoint may wait for its answer before the test takes
// the server as hung: far above what a busy server under the sanitizers takes.
constexpr std::chrono::milliseconds kIpcCallLimit = std::chrono::seconds(20);

// `call` on a new connection to the server, within `limit`: the client itself waits for an answer
// without a limit. An error when it does not connect or does not answer in time.
template <class F>
std::invoke_result_t<F &, cli::IpcClient &> overIpc(F call, std::chrono::milliseconds limit = kIpcCallLimit) {
  using Result = std::invoke_result_t<F &, cli::IpcClient &>;
  auto answer = testsupport::callWithin(limit, [call = std::move(call)]() mutable -> Result {
    auto client = cli::IpcClient::connect();
    if (!client)
      return std::unexpected(std::move(client.error()));
    return call(*client);
  });
  if (!answer)
    return std::unexpected(ipc::IpcFailure{ipc::IpcErrorCode::TimedOut,
                                           std::format("no answer within {} through the server's endpoint", limit)});
  return std::move(*answer);
}

// What the server says of its window, through its endpoint; none when it does not answer.
inline std::optional<ipc::DescribeResponse> describedState(std::chrono::milliseconds limit = kIpcCallLimit) {
  auto described = overIpc([](cli::IpcClient &client) { return client.describe(); }, limit);
  return described ? std::optional(*described) : std::nullopt;
}

// The launcher's search text; none when the server does not answer.
inline std::optional<std::string> describedSearchText() {
  const auto state = describedState();
  return state ? state->searchText : std::nullopt;
}
