// The codec of the extension's records; the only glaze instantiations of the browser link.
#include "clients/bridges/extension_records.h"

#include "common/ipc_codec_glaze.h"

namespace bridges {

namespace {

// The answer to "browser/init": its result is always the empty object.
struct InitAnswer {
  std::int32_t id = 0;
  std::string_view result = "{}"; // raw JSON
};

struct RpcErrorBody {
  std::int32_t code = 0;
  std::string message{};
};

// The answer to a request whose method we do not know.
struct ErrorAnswer {
  std::int32_t id = 0;
  RpcErrorBody error{};
};

} // namespace

} // namespace bridges

template <> struct glz::meta<bridges::ExtensionMessage> {
  using T = bridges::ExtensionMessage;
  static constexpr auto value = object("id", &T::id, "method", &T::method,           //
                                       "data", ipc_gen::detail::rawJson<T, &T::data>, //
                                       "result", ipc_gen::detail::rawJson<T, &T::result>, "error", &T::error);
};

template <> struct glz::meta<bridges::ExtensionRequest> {
  using T = bridges::ExtensionRequest;
  static constexpr auto value =
      object("id", &T::id, "method", &T::method, "data", ipc_gen::detail::rawJson<T, &T::data>);
};

template <> struct glz::meta<bridges::RpcErrorBody> {
  using T = bridges::RpcErrorBody;
  static constexpr auto value = object("code", &T::code, "message", &T::message);
};

template <> struct glz::meta<bridges::ErrorAnswer> {
  using T = bridges::ErrorAnswer;
  static constexpr auto value = object("id", &T::id, "error", &T::error);
};

template <> struct glz::meta<bridges::InitAnswer> {
  using T = bridges::InitAnswer;
  static constexpr auto value = object("id", &T::id, "result", ipc_gen::detail::rawJson<T, &T::result>);
};

namespace bridges {

namespace {

using ipc_gen::detail::kLenient;
using ipc_gen::detail::kStrict;

template <auto Options, class T> ipc::Result<T> readExtensionRecord(std::string_view text) {
  T record{};
  if (const glz::error_ctx error = glz::read<Options>(record, text))
    return std::unexpected(ipc::errorText(error));
  return record;
}

template <class T> ipc::Result<std::string> writeExtensionRecord(const T &record) {
  std::string out;
  if (const glz::error_ctx error = ipc_gen::detail::writeCompact(record, out))
    return std::unexpected(ipc::errorText(error));
  return out;
}

} // namespace

ipc::Result<ExtensionMessage> readExtensionMessage(std::string_view text) {
  return readExtensionRecord<kLenient, ExtensionMessage>(text);
}

ipc::Result<ipc::BrowserInitRequest> readInitRecord(std::string_view data) {
  return readExtensionRecord<kLenient, ipc::BrowserInitRequest>(data);
}

ipc::Result<std::vector<ipc::BrowserTabInfo>> readTabList(std::string_view data) {
  return readExtensionRecord<kStrict, std::vector<ipc::BrowserTabInfo>>(data);
}

ipc::Result<std::vector<std::string>> readPermissionList(std::string_view data) {
  return readExtensionRecord<kStrict, std::vector<std::string>>(data);
}

ipc::Result<std::string> writeExtensionRequest(const ExtensionRequest &request) { return writeExtensionRecord(request); }

ipc::Result<std::string> writeInitAnswer(std::int32_t id) { return writeExtensionRecord(InitAnswer{.id = id}); }

ipc::Result<std::string> writeMethodNotFoundAnswer(std::int32_t id, std::string_view method) {
  return writeExtensionRecord(
      ErrorAnswer{.id = id, .error = {.code = kMethodNotFound, .message = "Method not found: " + std::string(method)}});
}

ipc::Result<std::string> writeFailureAnswer(std::int32_t id, const ipc::IpcFailure &failure) {
  return writeExtensionRecord(
      ErrorAnswer{.id = id, .error = {.code = std::int32_t(failure.code), .message = failure.message}});
}

} // namespace bridges
