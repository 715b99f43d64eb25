// How a row of the method index is served: `call<operation, Params>` names the service operation
// and the params record, and serving it reads the record, calls the operation with the record's
// members in declaration order (the order of the method's params keys), and writes the value of
// its future back. A method whose params need a check first names a function of the service and
// the record instead, which the row's record is deduced from. The server binds every row on its
// channel in one loop, and the API's codec makes the readers of the rows' params records and the
// writers of their results from the same rows (api_codec.h); nothing else is written per method.
//
// Every request is logged before it runs and its reply before it is written; a method whose
// service is absent is answered "<Namespace> is not available" once its params have been read.
#pragma once

#include "server/extensions/api/services.h"

#include "common/record_members.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <cstddef>
#include <format>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace tsapi {

// What the served operations reach of their server, which owns it and outlives every operation
// it serves: its logger (set after the operations are bound), its channel, and the server itself,
// on whose thread replies are finished.
struct MethodHost {
  AbstractLogger *logger = nullptr;
  RpcTransport *channel = nullptr;
  QObject *server = nullptr;
};

namespace binding {

using Clock = std::chrono::steady_clock;

// What a result is written as: a text as one JSON string (the shared codec has no writer for a
// bare std::string), everything else as itself.
template <class T> struct WireOf {
  using type = T;
};
template <> struct WireOf<std::string> {
  using type = TextResult;
};
template <class T> using Wire = typename WireOf<T>::type;

// The service, the params record and the value of an operation: a service member, given the
// record it reads, or a function of the service and its record.
template <class Operation, class Params> struct Signature;
template <class S, class T, class... Args, class Params> struct Signature<Future<T> (S::*)(Args...), Params> {
  using Service = S;
  using Record = Params;
  using Value = T;
  static constexpr bool kMember = true;
  static constexpr std::size_t kArguments = sizeof...(Args);
};
template <class S, class R, class T, class Params> struct Signature<Future<T> (*)(S &, R), Params> {
  static_assert(std::is_same_v<Params, NoParams>, "a function of the service reads the record it takes");
  using Service = S;
  using Record = std::remove_cvref_t<R>;
  using Value = T;
  static constexpr bool kMember = false;
};

// Calls the operation with the record's members, moved, in declaration order.
template <auto Operation, class Service, class P> auto invoke(Service &service, P &&params) {
  static_assert(records::memberCount<P>() == Signature<decltype(Operation), std::remove_cvref_t<P>>::kArguments,
                "the params record holds the operation's arguments, one member each, in order");
  return std::apply([&service](auto &...members) { return (service.*Operation)(std::move(members)...); },
                    records::members(params));
}

// Logs the reply on the server's thread before it is written, and gives a text its wire form.
template <class T> auto finish(MethodHost &host, std::string_view method, Clock::time_point start, Future<T> future) {
  using W = Wire<T>;
  if constexpr (std::is_same_v<W, T>) {
    if (!host.logger)
      return future;
  }
  // At once when the future has finished, else queued here from the thread that finishes it. A
  // cancelled future skips this and stays cancelled.
  return future.then(host.server, [&host, method, start](Result<T> outcome) -> Result<W> {
    if (host.logger) {
      const std::chrono::duration<double, std::milli> elapsed = Clock::now() - start;
      host.logger->logResponse(method, outcome.has_value(), elapsed.count());
    }
    if constexpr (std::is_same_v<W, T>)
      return outcome;
    else if (!outcome)
      return std::unexpected(std::move(outcome.error()));
    else
      return W{std::move(*outcome)};
  });
}

template <auto Operation, class Params>
void bind(MethodHost &host, std::string_view method, const QPointer<EventEmitter> &slot) {
  using Of = Signature<decltype(Operation), Params>;
  using Service = typename Of::Service;
  using Record = typename Of::Record;
  using T = typename Of::Value;
  host.channel->serve<Wire<T>, Record>(method, [&host, &slot, method](Record params) {
    const Clock::time_point start = Clock::now();
    if (host.logger)
      host.logger->logRequest(method);
    auto *service = static_cast<Service *>(slot.data());
    if (!service)
      return finish<T>(host, method, start, failed<T>(std::format("{} is not available", Service::kNamespace)));
    if constexpr (Of::kMember)
      return finish<T>(host, method, start, invoke<Operation>(*service, std::move(params)));
    else
      return finish<T>(host, method, start, Operation(*service, std::move(params)));
  });
}

} // namespace binding

// The operation of a row: `call<&AbstractUI::showToast, UI_showToast_Params>` (no record: the
// params must be exactly {}), or `call<&checkedFunction>` for a function of the service and the
// record it reads.
template <auto Operation, class Params> struct Call {
  // The record its params are read into, and what its result is written as (void: null).
  using Record = typename binding::Signature<decltype(Operation), Params>::Record;
  using Result = binding::Wire<typename binding::Signature<decltype(Operation), Params>::Value>;
  // The namespace of the service it calls, which must be the namespace of the method's name.
  static constexpr std::string_view serviceNamespace =
      binding::Signature<decltype(Operation), Params>::Service::kNamespace;

  // Serves `method` on the host's channel, calling the service in `service` (null when absent).
  static void bind(MethodHost &host, std::string_view method, const QPointer<EventEmitter> &service) {
    binding::bind<Operation, Params>(host, method, service);
  }
};

template <auto Operation, class Params = NoParams> inline constexpr Call<Operation, Params> call{};

} // namespace tsapi
