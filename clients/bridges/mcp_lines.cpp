#include "clients/bridges/mcp_lines.h"

#include "clients/bridges/browser_link_routing.h"
#include "common/ipc_client_records.h"
#include "common/ipc_rpc_transport.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <format>
#include <utility>

namespace bridges {

namespace {

// The error codes of JSON-RPC 2.0.
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kInternalError = -32603;

std::string errorAnswer(std::string_view idJson, int code, std::string_view message) {
  QJsonObject error{{QStringLiteral("code"), code},
                    {QStringLiteral("message"), QString::fromUtf8(message.data(), qsizetype(message.size()))}};
  const QByteArray errorJson = QJsonDocument(error).toJson(QJsonDocument::Compact);
  return std::format(R"({{"jsonrpc":"2.0","id":{},"error":{}}})", idJson, errorJson.toStdString());
}

QByteArray bytesOf(std::string_view text) { return QByteArray(text.data(), qsizetype(text.size())); }

// A JSON value as text: "[<value>]" less its brackets, as the writer only writes arrays and objects.
std::string jsonOf(const QJsonValue &value) {
  const QByteArray json = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
  return std::string(json.constData() + 1, std::size_t(json.size() - 2));
}

} // namespace

void readMcpLines(std::istream &input, const std::function<void(std::string line)> &deliver, std::size_t maxLine,
                  const std::function<void()> &tooLong) {
  std::streambuf *buffer = input.rdbuf();
  if (!buffer)
    return;
  std::string line;
  bool skipping = false; // the rest of a line over the bound
  const auto endLine = [&] {
    if (!skipping && !line.empty() && line.back() == '\r')
      line.pop_back();
    if (!skipping && line.size() > maxLine) {
      if (tooLong)
        tooLong();
    } else if (!skipping && !line.empty()) {
      deliver(std::exchange(line, std::string()));
    }
    line.clear();
    skipping = false;
  };
  for (;;) {
    const int next = buffer->sbumpc();
    if (next == std::char_traits<char>::eof())
      break;
    const char c = std::char_traits<char>::to_char_type(next);
    if (c == '\n') {
      endLine();
      continue;
    }
    if (skipping)
      continue;
    // One byte of slack for a carriage return before the line feed, which is not the line's.
    if (line.size() > maxLine) {
      skipping = true;
      std::string().swap(line);
      if (tooLong)
        tooLong();
      continue;
    }
    line.push_back(c);
  }
  endLine();
}

std::optional<std::string> mcpLineRefusal(std::string_view line) {
  QJsonParseError parseError{};
  const QJsonDocument document = QJsonDocument::fromJson(bytesOf(line), &parseError);
  if (parseError.error != QJsonParseError::NoError) {
    // The reader takes only objects and arrays at the top: a lone value is JSON all the same,
    // and so an invalid request rather than unreadable.
    QJsonParseError wrappedError{};
    (void)QJsonDocument::fromJson("[" + bytesOf(line) + "]", &wrappedError);
    if (wrappedError.error == QJsonParseError::NoError)
      return errorAnswer("null", kInvalidRequest, "Invalid Request: not a JSON-RPC object");
    return errorAnswer("null", kParseError, "Parse error");
  }
  if (document.isArray())
    return errorAnswer("null", kInvalidRequest, "Invalid Request: batches are not supported");
  const QJsonObject message = document.object();
  const auto id = message.constFind(QStringLiteral("id"));
  if (id != message.constEnd() && !id->isString() && !id->isDouble() && !id->isNull())
    return errorAnswer("null", kInvalidRequest, "Invalid Request: the id must be a string, a number or null");
  // An answer of the client's goes on as it is; a request or a notification must be one of
  // JSON-RPC 2.0, which the server does not check.
  if (message.contains(QStringLiteral("result")) || message.contains(QStringLiteral("error")))
    return std::nullopt;
  const char *why = nullptr;
  if (message.value(QStringLiteral("jsonrpc")) != QJsonValue(QStringLiteral("2.0")))
    why = R"(Invalid Request: "jsonrpc" must be "2.0")";
  else if (!message.value(QStringLiteral("method")).isString())
    why = "Invalid Request: the method must be a string";
  if (!why)
    return std::nullopt;
  return errorAnswer(id == message.constEnd() ? std::string("null") : jsonOf(*id), kInvalidRequest, why);
}

std::string mcpLineTooLongAnswer(std::size_t maxLine) {
  return errorAnswer("null", kInvalidRequest, std::format("Invalid Request: a message may hold at most {} bytes", maxLine));
}

std::optional<std::string> mcpRequestId(std::string_view line) {
  const QJsonObject message = QJsonDocument::fromJson(bytesOf(line)).object();
  const auto id = message.constFind(QStringLiteral("id"));
  if (!message.value(QStringLiteral("method")).isString() || id == message.constEnd() || id->isNull())
    return std::nullopt;
  // The id as the client wrote it, re-encoded.
  return jsonOf(*id);
}

int mcpErrorCode(ipc::IpcErrorCode kind) {
  using enum ipc::IpcErrorCode;
  switch (kind) {
  // JSON-RPC's own codes where it has one; the server's failure is an internal error to the client.
  case Failed:
    return kInternalError;
  case InvalidRequest:
  case MethodNotFound:
  case InvalidParameters:
  // In JSON-RPC's range for a server's own errors (-32000 to -32099), as the endpoint numbers them.
  case ServerBusy:
  case ConnectionLost:
  case TimedOut:
  case Cancelled:
  case NotFound:
  case Unavailable:
  case NotAllowed:
    return int(kind);
  }
  return kInternalError;
}

std::string mcpRelayFailureAnswer(std::string_view idJson, const ipc::IpcFailure &failure) {
  return errorAnswer(idJson, mcpErrorCode(failure.code),
                     std::format("Failed to relay the message to Orvanta: {}", failure.message));
}

void relayMcpLine(ipc::RpcTransport &rpc, std::string line, const std::function<void(const std::string &)> &answer) {
  if (const auto refusal = mcpLineRefusal(line)) {
    answer(*refusal);
    return;
  }
  std::optional<std::string> id = mcpRequestId(line);
  rpc.request(ipc::method::mcpSend, {.message = std::move(line)},
              [id = std::move(id), answer](ipc::Outcome<void> outcome) {
                if (outcome)
                  return;
                printDiagnostic(std::format("Failed to relay MCP message: {}", outcome.error()));
                if (id)
                  answer(mcpRelayFailureAnswer(*id, outcome.error()));
              });
}

} // namespace bridges
