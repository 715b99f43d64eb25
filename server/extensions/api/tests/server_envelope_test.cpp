// The server's envelope: what an extension's message becomes on the wire, fed as text through
// handleMessage with a transport that keeps what leaves. Replies of futures that finish later,
// in finish order; a server destroyed while one is pending; futures that end without a value.
#include "server/extensions/api/tests/fake_ui.h"

#include "server/extensions/api/server.h"
#include "tests/support/recording_transport.h"
#include "tests/support/wait_until.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPromise>
#include <QThread>
#include <QtConcurrent>

#include <gtest/gtest.h>

#include <format>
#include <memory>
#include <string>
#include <vector>

namespace {

using apitest::FakeUI;

class EnvelopeTest : public testing::Test {
protected:
  // Every message handed over since the last call.
  std::vector<std::string> take() { return std::exchange(transport.sent, {}); }

  // The one message that `message` made leave at once; empty when none did.
  std::string answer(std::string_view message) {
    server->handleMessage(message);
    const auto sent = take();
    EXPECT_LE(sent.size(), 1u) << message;
    return sent.empty() ? std::string() : sent.front();
  }

  testsupport::RecordingTransport transport;
  tsapi::RpcTransport channel{&transport};
  FakeUI *ui = new FakeUI(&channel);
  std::unique_ptr<tsapi::Server> server = std::make_unique<tsapi::Server>(&channel, tsapi::Services{.ui = ui});
};

QJsonObject parsed(const std::string &text) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

TEST_F(EnvelopeTest, RequestsAreAnsweredWithTheirIdInTheWireForm) {
  struct Row {
    const char *message;
    const char *reply; // exact bytes; empty: nothing leaves
  };
  const Row rows[] = {
      {R"({"jsonrpc":"2.0","id":3,"method":"UI/pushView","params":{}})", R"({"id":3,"jsonrpc":"2.0","result":null})"},
      // Key order, whitespace and the "jsonrpc" member make no difference.
      {R"( { "params" : {} , "method" : "UI/pushView" , "id" : 3 } )", R"({"id":3,"jsonrpc":"2.0","result":null})"},
      {R"({"jsonrpc":"1.0","id":3,"method":"UI/pushView","params":{}})", R"({"id":3,"jsonrpc":"2.0","result":null})"},
      // Without an id, or a null one, the request is still served, as id 0.
      {R"({"jsonrpc":"2.0","method":"UI/pushView","params":{}})", R"({"id":0,"jsonrpc":"2.0","result":null})"},
      {R"({"jsonrpc":"2.0","id":null,"method":"UI/pushView"})", R"({"id":0,"jsonrpc":"2.0","result":null})"},
      {R"({"jsonrpc":"2.0","id":-5,"method":"UI/pushView","params":{}})", R"({"id":-5,"jsonrpc":"2.0","result":null})"},
      {R"({"jsonrpc":"2.0","id":2147483647,"method":"UI/popView","params":{}})",
       R"({"id":2147483647,"jsonrpc":"2.0","result":null})"},
      // Results of each kind the UI namespace has.
      {R"({"jsonrpc":"2.0","id":7,"method":"UI/confirmAlert","params":{"payload":{}}})",
       R"({"id":7,"jsonrpc":"2.0","result":true})"},
      {R"({"jsonrpc":"2.0","id":8,"method":"UI/getSelectedText","params":{}})",
       R"({"id":8,"jsonrpc":"2.0","result":"say \"hi\"\n"})"},
      // Replies sent to us (an echo of our own failure reply, or a result) are dropped: we asked nothing.
      {R"({"jsonrpc":"2.0","method":"","id":4,"error":"x"})", ""},
      {R"({"jsonrpc":"2.0","method":"","id":4,"result":null})", ""},
      {R"({"jsonrpc":"2.0","id":4,"result":{"a":1}})", ""},
      // Neither a method nor an id.
      {R"({"jsonrpc":"2.0","params":{}})", ""},
      // The peer's failure replies: "jsonrpc" first, an empty "method".
      {R"({"jsonrpc":"2.0","id":5,"method":"UI/nope","params":{}})",
       R"({"jsonrpc":"2.0","method":"","id":5,"error":"Method not found: UI/nope"})"},
      {R"({"jsonrpc":"2.0","id":5,"method":"ui/pushView","params":{}})",
       R"({"jsonrpc":"2.0","method":"","id":5,"error":"Method not found: ui/pushView"})"},
  };
  ui->selectedText = apitest::ready(std::string("say \"hi\"\n"));
  for (const Row &row : rows)
    EXPECT_EQ(answer(row.message), row.reply) << row.message;
}

TEST_F(EnvelopeTest, UnreadableMessagesAreAnsweredWithTheIdThatWasRead) {
  struct Row {
    const char *message;
    int id; // 0 when the id itself is the fault or was never reached
  };
  const Row rows[] = {
      {R"({"jsonrpc":"2.0","id":"3","method":"UI/pushView","params":{}})", 0},
      {R"({"jsonrpc":"2.0","id":2147483648,"method":"UI/pushView","params":{}})", 0},
      {R"({"jsonrpc":"2.0","id":-2147483649,"method":"UI/pushView","params":{}})", 0},
      {R"({"jsonrpc":"2.0","id":1.5,"method":"UI/pushView"})", 0},
      {R"([1,2])", 0},
      {"", 0},
      // An id read before the fault is the caller's: its promise settles.
      {R"({"jsonrpc":"2.0","id":3,"method":7})", 3},
      {R"({"id":3,"method":"UI/pushView")", 3},
      {"{\"method\":\"UI/pushView\",\"id\":3,\"params\":{\"x\":\"\xff\"}}", 3}, // not UTF-8
  };
  for (const Row &row : rows) {
    const QJsonObject reply = parsed(answer(row.message));
    EXPECT_EQ(reply.value("id").toInt(-1), row.id) << row.message;
    EXPECT_TRUE(reply.value("error").toString().startsWith("Invalid message: ")) << row.message;
    EXPECT_EQ(reply.value("method").toString("x"), "") << row.message;
  }
  EXPECT_TRUE(ui->calls.empty());
  // The next message is served as usual.
  EXPECT_EQ(answer(R"({"id":1,"method":"UI/popView","params":{}})"), R"({"id":1,"jsonrpc":"2.0","result":null})");
}

TEST_F(EnvelopeTest, FailuresCarryTheServiceTextOrTheAbsentNamespace) {
  ui->voidAnswers.push_back(apitest::readyError<void>("Failed to pop the view: \"top\""));
  EXPECT_EQ(answer(R"({"jsonrpc":"2.0","id":3,"method":"UI/popView","params":{}})"),
            R"({"jsonrpc":"2.0","method":"","id":3,"error":"Failed to pop the view: \"top\""})");

  // Every other namespace's methods answer that their service is not there.
  EXPECT_EQ(answer(R"({"jsonrpc":"2.0","id":4,"method":"Storage/get","params":{"key":"a"}})"),
            R"({"jsonrpc":"2.0","method":"","id":4,"error":"Storage is not available"})");
  EXPECT_EQ(answer(R"({"jsonrpc":"2.0","id":5,"method":"WindowManagement/getScreens"})"),
            R"({"jsonrpc":"2.0","method":"","id":5,"error":"WindowManagement is not available"})");

  // A run without a UI service.
  testsupport::RecordingTransport bare;
  tsapi::RpcTransport bareChannel(&bare);
  tsapi::Server noUi(&bareChannel, tsapi::Services{});
  noUi.handleMessage(R"({"jsonrpc":"2.0","id":6,"method":"UI/showToast","params":{"title":"x"}})");
  noUi.handleMessage(R"({"jsonrpc":"2.0","id":7,"method":"UI/getSelectedText","params":{}})");
  EXPECT_EQ(bare.sent, (std::vector<std::string>{
                           R"({"jsonrpc":"2.0","method":"","id":6,"error":"UI is not available"})",
                           R"({"jsonrpc":"2.0","method":"","id":7,"error":"UI is not available"})",
                       }));
}

TEST_F(EnvelopeTest, EveryMethodOfTheIndexIsServed) {
  for (const tsapi::MethodInfo &method : tsapi::kMethods) {
    const QJsonObject reply = parsed(answer(std::format(R"({{"id":9,"method":"{}","params":{{}}}})", method.name)));
    const QString error = reply.value("error").toString();
    EXPECT_FALSE(error.startsWith("Method not found")) << method.name;
    if (method.name.starts_with("UI/"))
      EXPECT_NE(error, "UI is not available") << method.name;
  }
}

TEST_F(EnvelopeTest, TwoRequestsWithOneIdAreBothAnswered) {
  server->handleMessage(R"({"id":2,"method":"UI/pushView","params":{}})");
  server->handleMessage(R"({"id":2,"method":"UI/setSearchText","params":{"text":"x"}})");
  EXPECT_EQ(take(), (std::vector<std::string>(2, R"({"id":2,"jsonrpc":"2.0","result":null})")));
  EXPECT_EQ(ui->calls, (std::vector<std::string>{"pushView", "setSearchText x"}));
}

TEST_F(EnvelopeTest, RepliesLeaveInTheOrderTheirFuturesFinish) {
  QPromise<tsapi::Result<void>> first;
  QPromise<tsapi::Result<std::string>> second;
  first.start();
  second.start();
  ui->voidAnswers.push_back(first.future());
  ui->selectedText = second.future();
  server->handleMessage(R"({"id":1,"method":"UI/hideToast","params":{"id":"t"}})");
  server->handleMessage(R"({"id":2,"method":"UI/getSelectedText","params":{}})");
  EXPECT_TRUE(take().empty());

  second.addResult(tsapi::Result<std::string>("later"));
  second.finish();
  ASSERT_TRUE(testsupport::waitUntil([&] { return !transport.sent.empty(); }));
  first.addResult(tsapi::Result<void>());
  first.finish();
  ASSERT_TRUE(testsupport::waitUntil([&] { return transport.sent.size() == 2; }));
  EXPECT_EQ(take(), (std::vector<std::string>{R"({"id":2,"jsonrpc":"2.0","result":"later"})",
                                              R"({"id":1,"jsonrpc":"2.0","result":null})"}));
}

TEST_F(EnvelopeTest, AFutureFinishedOnAnotherThreadIsAnsweredOnThisOne) {
  struct ThreadTransport : tsapi::AbstractTransport {
    bool send(std::string_view message) override {
      sent.emplace_back(message);
      threads.push_back(QThread::currentThread());
      return true;
    }
    std::vector<std::string> sent;
    std::vector<QThread *> threads;
  } threaded;
  tsapi::RpcTransport threadedChannel(&threaded);
  auto *threadedUi = new FakeUI(&threadedChannel);
  tsapi::Server threadedServer(&threadedChannel, tsapi::Services{.ui = threadedUi});
  tsapi::ExtensionLogger logger; // the text result and the logger both add a continuation
  threadedServer.setLogger(&logger);
  threadedUi->selectedText = QtConcurrent::run([] {
    QThread::msleep(20);
    return tsapi::Result<std::string>("from a worker");
  });
  threadedServer.handleMessage(R"({"id":1,"method":"UI/getSelectedText","params":{}})");
  ASSERT_TRUE(testsupport::waitUntil([&] { return !threaded.sent.empty(); }));
  EXPECT_EQ(threaded.sent.front(), R"({"id":1,"jsonrpc":"2.0","result":"from a worker"})");
  EXPECT_EQ(threaded.threads.front(), QThread::currentThread());
}

TEST_F(EnvelopeTest, FuturesThatEndWithoutAValueAreAnsweredAsCancelled) {
  // Without a logger the future is answered as the service gave it; a text result always passes
  // through a continuation. Both must end the request.
  for (const bool withLogger : {false, true}) {
    SCOPED_TRACE(withLogger);
    tsapi::ExtensionLogger logger;
    server->setLogger(withLogger ? &logger : nullptr);

    QPromise<tsapi::Result<void>> running;
    running.start();
    ui->voidAnswers.push_back(running.future());
    QPromise<tsapi::Result<std::string>> text;
    text.start();
    ui->selectedText = text.future();
    server->handleMessage(R"({"id":1,"method":"UI/popView","params":{}})");
    server->handleMessage(R"({"id":2,"method":"UI/getSelectedText","params":{}})");
    running.future().cancel();
    running.finish();
    text.setException(std::make_exception_ptr(std::runtime_error("gone")));
    text.finish();
    ASSERT_TRUE(testsupport::waitUntil([&] { return transport.sent.size() == 2; }));
    auto sent = take();
    std::ranges::sort(sent);
    EXPECT_EQ(sent, (std::vector<std::string>{
                        R"({"jsonrpc":"2.0","method":"","id":1,"error":"The request was cancelled"})",
                        R"({"jsonrpc":"2.0","method":"","id":2,"error":"The request was cancelled"})",
                    }));

    // A future that was never started (default-constructed) is no value either.
    ui->voidAnswers.push_back(tsapi::Future<void>());
    EXPECT_EQ(answer(R"({"id":3,"method":"UI/popView","params":{}})"),
              R"({"jsonrpc":"2.0","method":"","id":3,"error":"The request was cancelled"})");
  }
}

// An extension that calls faster than its calls finish meets a bound: past it a call is answered
// with an error at once and does not run; a finished call makes room again.
TEST_F(EnvelopeTest, CallsPastTheBoundInFlightAreRefusedUntilEarlierOnesFinish) {
  const std::size_t bound = tsapi::Server::kMaxRequestsInFlight;
  std::vector<QPromise<tsapi::Result<void>>> slow(bound + 10);
  for (auto &promise : slow) {
    promise.start();
    ui->voidAnswers.push_back(promise.future());
  }
  for (std::size_t id = 1; id <= bound + 10; ++id)
    server->handleMessage(std::format(R"({{"id":{},"method":"UI/hideToast","params":{{"id":"t"}}}})", id));
  EXPECT_EQ(ui->calls.size(), bound);
  const std::vector<std::string> refused = take();
  ASSERT_EQ(refused.size(), 10u);
  EXPECT_EQ(parsed(refused[0])["id"].toInt(), int(bound) + 1);
  EXPECT_EQ(parsed(refused[0])["error"].toString(),
            "Too many requests in flight: at most 256 may wait for their answers");
  EXPECT_EQ(channel.servingCount(), bound);

  slow[0].addResult(tsapi::Result<void>());
  slow[0].finish();
  ASSERT_TRUE(testsupport::waitUntil([&] { return transport.sent.size() == 1; }));
  EXPECT_EQ(take(), std::vector<std::string>{R"({"id":1,"jsonrpc":"2.0","result":null})"});
  EXPECT_EQ(channel.servingCount(), bound - 1);
  // Room for one more; its answer waits like the others'.
  EXPECT_EQ(answer(R"({"id":999,"method":"UI/hideToast","params":{"id":"t"}})"), "");
  EXPECT_EQ(channel.servingCount(), bound);
  for (std::size_t i = 1; i <= bound; ++i) {
    slow[i].addResult(tsapi::Result<void>());
    slow[i].finish();
  }
  ASSERT_TRUE(testsupport::waitUntil([&] { return transport.sent.size() == bound; }));
  EXPECT_EQ(channel.servingCount(), 0u);
}

TEST_F(EnvelopeTest, DestroyingTheServerDropsPendingReplies) {
  QPromise<tsapi::Result<void>> pending;
  pending.start();
  ui->voidAnswers.push_back(pending.future());
  server->handleMessage(R"({"id":1,"method":"UI/render","params":{"json":"{}"}})");
  server.reset();
  pending.addResult(tsapi::Result<void>());
  pending.finish();
  testsupport::settle(std::chrono::milliseconds(50));
  EXPECT_TRUE(transport.sent.empty());
}

} // namespace
