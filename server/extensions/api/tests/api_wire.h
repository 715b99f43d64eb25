// One command run's API server as an extension meets it: messages go in as text, replies and
// events come out of a transport that keeps them. Services are made on the wire's channel and
// handed to attach(), which makes the server (the services' parent from then on).
#pragma once

#include "server/extensions/api/server.h"
#include "tests/support/recording_transport.h"
#include "tests/support/wait_until.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <format>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace apitest {

class ApiWire {
public:
  struct Event {
    std::string method;
    std::string params; // the raw JSON, as written
    bool operator==(const Event &) const = default;
  };

  void attach(const tsapi::Services &services) { server = std::make_unique<tsapi::Server>(&channel, services); }

  // Sends the request and waits for its reply: the result's JSON as written, "error: <text>", or
  // "<no reply>".
  std::string call(std::string_view method, std::string_view params,
                   std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const int id = send(method, params);
    return await(id, limit);
  }

  // Sends the request; its id.
  int send(std::string_view method, std::string_view params) {
    const int id = ++m_lastId;
    server->handleMessage(std::format(R"({{"jsonrpc":"2.0","id":{},"method":"{}","params":{}}})", id, method, params));
    return id;
  }

  // The reply to request `id` once it has left, as call() gives it.
  std::string await(int id, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::string outcome;
    testsupport::waitUntil([&] { return !(outcome = replyTo(id)).empty(); }, limit);
    return outcome.empty() ? "<no reply>" : outcome;
  }

  // The reply to request `id` if it has left; empty otherwise.
  std::string replyTo(int id) const {
    const std::string result = std::format(R"({{"id":{},"jsonrpc":"2.0","result":)", id);
    for (const std::string &message : transport.sent) {
      if (message.starts_with(result))
        return message.substr(result.size(), message.size() - result.size() - 1);
      const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(message)).object();
      if (object.contains(u"error") && object.value(u"id").toInt() == id)
        return "error: " + object.value(u"error").toString().toStdString();
    }
    return {};
  }

  // The notifications sent so far, in order.
  std::vector<Event> events() const {
    std::vector<Event> found;
    for (const std::string &message : transport.sent) {
      const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(message)).object();
      if (object.contains(u"id") || !object.contains(u"params"))
        continue;
      const std::size_t start = message.find(R"("params":)") + 9;
      std::size_t end = start;
      // The params object is balanced; strings never hold braces in these tests.
      for (int depth = 0; end < message.size(); ++end) {
        depth += message[end] == '{' ? 1 : message[end] == '}' ? -1 : 0;
        if (depth == 0)
          break;
      }
      found.push_back({object.value(u"method").toString().toStdString(), message.substr(start, end - start + 1)});
    }
    return found;
  }

  testsupport::RecordingTransport transport;
  tsapi::RpcTransport channel{&transport};
  std::unique_ptr<tsapi::Server> server;

private:
  int m_lastId = 0;
};

} // namespace apitest
