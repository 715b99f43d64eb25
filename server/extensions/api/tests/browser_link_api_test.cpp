// Focusing a tab through a browser link that is really connected: the IPC endpoint with the
// browser registry, and a bare local-socket client that registers a browser and then answers the
// focus request, fails it, or stays silent until its time-out (fired by the test).
#include "server/extensions/api/ext_browser_extension_service.h"
#include "server/extensions/api/tests/api_wire.h"

#include "common/ipc_framing.h"
#include "server/browser/browser_extension_service.h"
#include "server/ipc/ipc_command_server.h"
#include "tests/support/temp_profile.h"

#include <QLocalSocket>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>

using apitest::ApiWire;

namespace {

// Time-outs the test fires by hand.
class HandFiredTimeouts final : public ipc::AbstractTimeouts {
public:
  Token start(std::chrono::milliseconds, std::function<void()> expire) override {
    armed.emplace(m_next, std::move(expire));
    return m_next++;
  }
  void cancel(Token token) override { armed.erase(token); }
  void fireNewest() {
    ASSERT_FALSE(armed.empty());
    auto newest = std::prev(armed.end());
    std::function<void()> expire = std::move(newest->second);
    armed.erase(newest);
    expire();
  }
  std::map<Token, std::function<void()>> armed;

private:
  Token m_next = 1;
};

// The browser link's end of one connection.
class LinkClient {
public:
  explicit LinkClient(const QString &address) {
    QObject::connect(&m_socket, &QLocalSocket::readyRead, [this] {
      const QByteArray bytes = m_socket.readAll();
      m_reader.append(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    });
    m_socket.connectToServer(address);
    m_socket.waitForConnected(5000);
  }
  void send(std::string_view json) {
    const std::string frame = ipc::encodeFrame(json);
    m_socket.write(frame.data(), qint64(frame.size()));
    m_socket.flush();
  }
  // The next message from the server, as a JSON object; empty when none comes.
  QJsonObject next() {
    QJsonObject message;
    testsupport::waitUntil([&] {
      auto frame = m_reader.next();
      if (frame && *frame)
        message = QJsonDocument::fromJson(QByteArray::fromStdString(std::string(**frame))).object();
      return !message.isEmpty();
    });
    return message;
  }

private:
  QLocalSocket m_socket;
  ipc::FrameReader m_reader;
};

TEST(BrowserLinkApi, AFocusIsAnsweredFailedOrTimedOutByTheBrowser) {
  testsupport::TempProfile profile;
  BrowserExtensionService browsers;
  HandFiredTimeouts timeouts;
  IpcContext context;
  context.browserExtension = &browsers;
  IpcCommandServer server(std::move(context));
  server.setRequestTimeouts(&timeouts);
  ASSERT_TRUE(server.listen("orvanta-api-link-test"));

  LinkClient link(server.fullServerName());
  link.send(R"({"jsonrpc":"2.0","id":1,"method":"Ipc/browserInit","params":{"req":{"id":"firefox","name":"Firefox",)"
            R"("engine":"gecko","version":"1.4","permissions":["tabs"],"protocolVersion":2}}})");
  ASSERT_EQ(link.next().value(u"id").toInt(), 1);
  ASSERT_TRUE(browsers.browser("firefox") && browsers.browser("firefox")->peer);

  ApiWire wire;
  wire.attach({.browserExtension = new ExtBrowserExtensionService(&wire.channel, &browsers)});
  const auto focus = [&](const std::function<void(const QJsonObject &request)> &browser) {
    const int id = wire.send("BrowserExtension/focusTab", R"({"browserId":"firefox","tabId":12})");
    const QJsonObject request = link.next();
    EXPECT_EQ(request.value(u"method").toString(), u"Ipc/browserFocusTab");
    EXPECT_EQ(request.value(u"params").toObject().value(u"tabId").toInt(), 12);
    browser(request);
    return wire.await(id);
  };
  const auto reply = [&](const QJsonObject &request, std::string_view body) {
    link.send(std::format(R"({{"jsonrpc":"2.0","id":{},{}}})", request.value(u"id").toInt(), body));
  };

  EXPECT_EQ(focus([&](const QJsonObject &request) { reply(request, R"("result":null)"); }), "null");
  EXPECT_EQ(focus([&](const QJsonObject &request) { reply(request, R"("method":"","error":"No tab with id 12")"); }),
            "error: No tab with id 12");
  EXPECT_EQ(focus([&](const QJsonObject &) { timeouts.fireNewest(); }), "error: Ipc/browserFocusTab timed out");
}

} // namespace
