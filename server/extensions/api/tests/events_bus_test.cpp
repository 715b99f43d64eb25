// What leaves besides replies: the events' exact bytes, the bus that wraps every message into the
// extension manager's "Manager/messageExtension" request, and the traffic observer's calls.
#include "server/extensions/api/tests/fake_ui.h"

#include "server/extensions/api/ext_event_core_service.h"
#include "server/extensions/api/extension_ai_router.h"
#include "server/extensions/api/extension_manager_bus.h"
#include "server/extensions/api/server.h"
#include "server/extensions/manager/manager_service.h"
#include "tests/support/recording_transport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using apitest::FakeUI;
using namespace Qt::StringLiterals;

// The events are raised on the service objects directly, with no request coming in, so every
// string the transport holds was caused by an event. Comparing the whole vector at the end fixes
// the order of keys, the missing id that makes each message a notification, and that one event
// sends exactly one message.
TEST(ApiEvents, EventsAreNotificationsWithTheirParamsInOrder) {
  testsupport::RecordingTransport transport;
  tsapi::RpcTransport channel(&transport);
  // The raw pointer is kept only to call the service; it is handed to the server below and the
  // test does not delete it.
  auto *ui = new FakeUI(&channel);
  auto *eventCore = new ExtEventCoreService(&channel);
  auto *ai = new ExtensionAIRouter(&channel, nullptr, nullptr);
  tsapi::Server server(&channel, tsapi::Services{.ui = ui, .eventCore = eventCore, .ai = ai});

  ui->viewPushed();
  ui->viewPoped();
  eventCore->handlerActivated("h-submit", QJsonArray());
  // One argument for each kind of JSON value. Null and Undefined both leave as null, since JSON
  // has no undefined and a QJsonArray stores null in its place; the argument therefore keeps its
  // position and the ones after it do not shift.
  eventCore->handlerActivated("h-change", QJsonArray{"text \"q\"", true, 1.5, 3, QJsonValue(QJsonValue::Null),
                                                  QJsonValue(QJsonValue::Undefined), QJsonArray{1, "a"},
                                                  QJsonObject{{"k", "v"}}});
  ai->dataReceived("c1", "Hel", false);
  ai->completionFailed("c1", "Failed to reach the model");
  const std::vector<std::string> expected{
      R"({"jsonrpc":"2.0","method":"UI/viewPushed","params":{}})",
      R"({"jsonrpc":"2.0","method":"UI/viewPoped","params":{}})",
      R"({"jsonrpc":"2.0","method":"EventCore/handlerActivated","params":{"id":"h-submit","args":[]}})",
      R"({"jsonrpc":"2.0","method":"EventCore/handlerActivated","params":{"id":"h-change",)"
      R"("args":["text \"q\"",true,1.5,3,null,null,[1,"a"],{"k":"v"}]}})",
      R"({"jsonrpc":"2.0","method":"AI/dataReceived","params":{"completionId":"c1","data":"Hel","done":false}})",
      R"({"jsonrpc":"2.0","method":"AI/completionFailed",)"
      R"("params":{"completionId":"c1","error":"Failed to reach the model"}})",
  };
  // Exact text rather than parsed JSON is compared, so a change in key order or number format
  // fails too: 1.5 and 3 must stay "1.5" and "3".
  EXPECT_EQ(transport.sent, expected);
}

// A manager client whose peer writes into a recording transport, as the extension manager's
// would write into the child's pipe.
struct ManagerWiring {
  // The constructor's body runs once all three members exist, so the service is given a complete
  // peer.
  ManagerWiring() { client.service()->attach(&rpc); }
  // The destructor's body runs before any member is destroyed, so the service lets go of the peer
  // while both still exist.
  ~ManagerWiring() { client.service()->attach(nullptr); }

  // The order of the members matters: rpc takes the address of pipe, so pipe must be built before
  // it and destroyed after it.
  testsupport::RecordingTransport pipe;
  ipc::RpcTransport rpc{&pipe};
  manager::Client client;
};

// Two layers of JSON-RPC are visible here. The outer ids 1 and 2 are counted by the manager's
// peer, and even an event, which has no id of its own, travels in a request that has one. The
// inner id 3 is the extension's and comes back unchanged inside the payload.
TEST(ExtensionManagerBus, EachMessageTravelsAsOneMessageExtensionRequest) {
  ManagerWiring manager;
  ExtensionManagerBus bus(manager.client);
  tsapi::RpcTransport channel(&bus);
  auto *ui = new FakeUI(&channel);
  tsapi::Server server(&channel, tsapi::Services{.ui = ui});

  // Before the run knows its session, the id is empty.
  ui->viewPushed();
  // The session id is read when a message is sent, not when the bus is built: the event above went
  // out with "", and the reply below carries "session-7" through the same bus.
  bus.setSessionId("session-7");
  // The fake has no queued answer, so pushView gives a finished success and the reply is written
  // before handleMessage returns. A success without a value is sent as "result":null.
  server.handleMessage(R"({"jsonrpc":"2.0","id":3,"method":"UI/pushView","params":{}})");
  // The payload is a JSON string, not a nested object, hence the escaped quotes inside it.
  EXPECT_EQ(manager.pipe.sent,
            (std::vector<std::string>{
                R"({"jsonrpc":"2.0","method":"Manager/messageExtension","id":1,"params":{"session_id":"",)"
                R"("payload":"{\"jsonrpc\":\"2.0\",\"method\":\"UI/viewPushed\",\"params\":{}}"}})",
                R"({"jsonrpc":"2.0","method":"Manager/messageExtension","id":2,"params":{"session_id":"session-7",)"
                R"("payload":"{\"id\":3,\"jsonrpc\":\"2.0\",\"result\":null}"}})",
            }));
}

TEST(ExtensionManagerBus, WithoutAChildMessagesAreLostQuietly) {
  manager::Client client; // attached to no peer: no child runs
  ExtensionManagerBus bus(client);
  bus.setSessionId("s");
  tsapi::RpcTransport channel(&bus);
  auto *ui = new FakeUI(&channel);
  tsapi::Server server(&channel, tsapi::Services{.ui = ui});
  server.handleMessage(R"({"jsonrpc":"2.0","id":3,"method":"UI/pushView","params":{}})");
  // The request still reaches the service although its reply has nowhere to go: a missing child
  // costs the answer, not the operation.
  EXPECT_EQ(ui->calls, std::vector<std::string>{"pushView"});
}

// The message to the extension inside one request the manager's peer wrote.
QJsonObject payloadOf(const std::string &request) {
  // Two parses are needed, because the payload is JSON text held in a string of the outer request.
  // Text that does not parse, or a missing key, ends as an empty object, so a caller sees absent
  // fields.
  const QJsonObject outer = QJsonDocument::fromJson(QByteArray::fromStdString(request)).object();
  const QString payload = outer["params"].toObject()["payload"].toString();
  return QJsonDocument::fromJson(payload.toUtf8()).object();
}

// A reply that fits a frame by itself may not once the bus has escaped it into the request's
// payload string; the manager's peer would refuse that request, and the extension's call would
// never settle. It is answered with the size error instead.
TEST(ExtensionManagerBus, AReplyTooLargeOnceWrappedIsAnsweredWithTheSizeError) {
  // The flag "delivered" says whether the text itself must arrive or the size error in its place.
  struct Row {
    const char *name;
    std::string text;
    bool delivered;
  };
  // The rows are sized by what escaping does, taking the 16777216 bytes the error names. The
  // second leaves 64 bytes, enough for the 36 around a bare reply but not for the request around
  // that. A quote becomes 2 bytes in the reply and 4 in the payload: 5592405 quotes take 11184810
  // bytes alone and 22369620 wrapped. The control character becomes 6 bytes and then 7: 2396745 of
  // them take 14380470 alone and 16777215 wrapped, which leaves one byte for all the rest.
  const Row rows[] = {
      {"small", std::string(1000, 'x'), true},
      {"just under the limit by itself", std::string(ipc::kMaxFrameSize - 64, 'x'), false},
      {"a third of the limit of quotes, escaped twice", std::string(ipc::kMaxFrameSize / 3, '"'), false},
      {"a seventh of the limit of control characters", std::string(ipc::kMaxFrameSize / 7, '\x01'), false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ManagerWiring manager;
    ExtensionManagerBus bus(manager.client);
    bus.setSessionId("session-1");
    tsapi::RpcTransport channel(&bus);
    auto *ui = new FakeUI(&channel);
    // The answer must be in place before the request is handled, since the fake returns this
    // future as it stands at the time of the call.
    ui->selectedText = apitest::ready(row.text);
    tsapi::Server server(&channel, tsapi::Services{.ui = ui});
    server.handleMessage(R"({"jsonrpc":"2.0","id":3,"method":"UI/getSelectedText","params":{}})");

    // One message is expected in every row, so the error replaces the reply and does not follow
    // it. The assertion stops the test here because the next lines read the first element.
    ASSERT_EQ(manager.pipe.sent.size(), 1u);
    EXPECT_LE(manager.pipe.sent[0].size(), ipc::kMaxFrameSize);
    const QJsonObject reply = payloadOf(manager.pipe.sent[0]);
    // The error keeps the request's id; without it the extension could not match the answer to its
    // waiting call.
    EXPECT_EQ(reply["id"].toInt(), 3);
    if (row.delivered) {
      // QString counts UTF-16 units and std::string counts bytes. The two agree here because the
      // delivered text is plain ASCII.
      EXPECT_EQ(reply["result"].toString().size(), qsizetype(row.text.size()));
    } else {
      EXPECT_FALSE(reply.contains("result"));
      EXPECT_TRUE(reply["error"].toString().endsWith(u"exceeds the limit of 16777216 bytes"_s))
          << reply["error"].toString().toStdString();
    }
  }
}

// The bus's estimate of a wrapped message is what the request takes but for the id's digits, for
// every byte the payload may hold.
TEST(ExtensionManagerBus, TheWireSizeBoundsTheRequestWritten) {
  std::string everyByte;
  // Covers every character that UTF-8 writes as one byte: the control characters from 0 on, the
  // quote, the backslash and 0x7f. Bytes from 0x80 up are valid only in sequences, so they come in
  // the last payload instead.
  for (int byte = 0; byte < 0x80; ++byte)
    everyByte.push_back(char(byte));
  const std::string payloads[] = {"", "plain", R"({"a":""q"\\"})", everyByte, "\u00e9 \xc3\xa9 \xf0\x9f\x9a\x80"};
  ManagerWiring manager;
  ExtensionManagerBus bus(manager.client);
  // The quotes make the session id need escaping as well, so an estimate that counted its raw
  // length would come out too small.
  bus.setSessionId("session \"7\"");
  for (const std::string &payload : payloads) {
    SCOPED_TRACE(payload);
    // Emptied for each payload, so that the single message checked below belongs to this one.
    manager.pipe.sent.clear();
    ASSERT_TRUE(bus.send(payload));
    ASSERT_EQ(manager.pipe.sent.size(), 1u);
    const std::size_t written = manager.pipe.sent[0].size();
    // The estimate reserves ten digits for the id. The five payloads get ids 1 to 5, one digit
    // each, so it must exceed the written size by exactly 9.
    EXPECT_EQ(bus.wireSize(payload), written + 10 - 1); // ids below 10

  }
}

// Nothing is kept per message: a run that sends many keeps no entry in the manager's peer, and
// the manager's acknowledgements find nothing to settle.
TEST(ExtensionManagerBus, MessagesKeepNoPendingEntryInTheManagersPeer) {
  ManagerWiring manager;
  ExtensionManagerBus bus(manager.client);
  bus.setSessionId("s");
  tsapi::RpcTransport channel(&bus);
  auto *ui = new FakeUI(&channel);
  tsapi::Server server(&channel, tsapi::Services{.ui = ui});
  for (int i = 1; i <= 5000; ++i)
    server.handleMessage(std::format(R"({{"jsonrpc":"2.0","id":{},"method":"UI/pushView","params":{{}}}})", i));
  // Each request gets one reply, and each reply is one request of the manager's peer, so the peer
  // has used 5000 ids by now. Had it waited for their answers, the count below would be 5000.
  EXPECT_EQ(manager.pipe.sent.size(), 5000u);
  EXPECT_EQ(manager.rpc.pendingCount(), 0u);
  // Acknowledges the first wrapped message. The peer must accept an answer to an id it does not
  // track as an ordinary message, not as an error, and the count must not move.
  EXPECT_TRUE(manager.rpc.handleMessage(R"({"jsonrpc":"2.0","id":1,"result":true})").has_value());
  EXPECT_EQ(manager.rpc.pendingCount(), 0u);
}

// Requests, responses and events go into one list so that their order relative to each other can
// be compared. The times are kept apart because they differ from run to run.
class RecordingLogger final : public tsapi::AbstractLogger {
public:
  // The name is copied into a string, as a view is only good for as long as the text it points to.
  void logRequest(std::string_view method) override { lines.push_back("request " + std::string(method)); }
  void logResponse(std::string_view method, bool succeeded, double elapsedMs) override {
    lines.push_back(std::format("response {} {}", method, succeeded));
    elapsed.push_back(elapsedMs);
  }
  void logEvent(std::string_view event) override { lines.push_back("event " + std::string(event)); }

  std::vector<std::string> lines;
  std::vector<double> elapsed;
};

TEST(ApiLogger, ObservesRequestsRepliesAndEventsBeforeTheyLeave) {
  // The transport notes how many lines the logger had when each message left.
  struct Transport : tsapi::AbstractTransport {
    bool send(std::string_view message) override {
      // The count is taken inside send, so the suffix tells what had been logged by the time the
      // message left. "after 2" on the first reply means that both its request line and its
      // response line were already there.
      sent.push_back(std::format("{} after {}", message, logger->lines.size()));
      return true;
    }
    // Must be set before the first message, since send reads through it without a check.
    RecordingLogger *logger = nullptr;
    std::vector<std::string> sent;
  } transport;
  RecordingLogger logger;
  transport.logger = &logger;
  tsapi::RpcTransport channel(&transport);
  auto *ui = new FakeUI(&channel);
  tsapi::Server server(&channel, tsapi::Services{.ui = ui});
  // The logger is given twice: to the server and to the service that raises the event.
  server.setLogger(&logger);
  ui->setLogger(&logger);

  server.handleMessage(R"({"id":1,"method":"UI/pushView","params":{}})");
  // The next operation without a value takes this answer, which is hideToast. The pushView before
  // it found the queue empty and succeeded.
  ui->voidAnswers.push_back(apitest::readyError<void>("Failed to hide"));
  server.handleMessage(R"({"id":2,"method":"UI/hideToast","params":{"id":"t"}})");
  server.handleMessage(R"({"id":3,"method":"UI/getSelectedText","params":{}})");
  // No clipboard service was given to the server. The method is known all the same, so it is
  // logged as a request that failed, whereas the unknown method on the next line leaves no line at
  // all.
  server.handleMessage(R"({"id":4,"method":"Clipboard/clear","params":{}})");
  server.handleMessage(R"({"id":5,"method":"UI/nope","params":{}})");
  ui->viewPushed();
  EXPECT_EQ(logger.lines, (std::vector<std::string>{
                              "request UI/pushView",
                              "response UI/pushView true",
                              "request UI/hideToast",
                              "response UI/hideToast false",
                              "request UI/getSelectedText",
                              "response UI/getSelectedText true",
                              "request Clipboard/clear",
                              "response Clipboard/clear false",
                              "event UI/viewPushed",
                          }));
  // Real times vary, so only their sign can be checked.
  for (const double elapsed : logger.elapsed)
    EXPECT_GE(elapsed, 0.0);
  // Each message left after its line, and at once.
  ASSERT_EQ(transport.sent.size(), 6u);
  // The counts rise by two with each logged call, one line for the request and one for the
  // response. The event adds a single line, so the last message leaves after 4 * 2 + 1 = 9.
  EXPECT_TRUE(transport.sent[0].ends_with(" after 2"));
  EXPECT_TRUE(transport.sent[1].ends_with(" after 4"));
  EXPECT_TRUE(transport.sent[2].ends_with(" after 6"));
  EXPECT_TRUE(transport.sent[3].ends_with(" after 8"));
  // Only the start of the message is compared. The unknown name is not echoed: the method field is
  // empty, while the id still is the request's.
  EXPECT_TRUE(transport.sent[4].starts_with(R"({"jsonrpc":"2.0","method":"","id":5,"error":"Method not found)"));
  EXPECT_TRUE(transport.sent[5].ends_with(" after 9"));
}

} // namespace
