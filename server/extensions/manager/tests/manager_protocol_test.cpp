// The manager protocol over an in-memory pipe: how frames are cut, how requests are numbered and
// written, how answers and notifications come back, and what is refused.
#include "server/extensions/manager/manager_bus.h"
#include "server/extensions/manager/manager_service.h"

#include "common/ipc_framing.h"

#include "tests/support/wait_until.h"

#include <QIODevice>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <format>
#include <optional>
#include <string>

namespace {

using manager::Result;

// The child's end of the pipe: what the test feeds is read by the bus, what the bus writes is kept.
class PipeDevice : public QIODevice {
public:
  PipeDevice() { open(QIODevice::ReadWrite); }

  // Emits readyRead on the caller's thread, so the bus reads inside this call through the
  // connection made in Wiring. Tests may therefore check results straight after feed, without
  // running an event loop, as long as the input fits one turn of the bus.
  void feed(const QByteArray &bytes) {
    m_input += bytes;
    emit readyRead();
  }
  // The exchange leaves the store empty, so each call gives just what was written since the call
  // before.
  QByteArray takeWritten() { return std::exchange(m_written, {}); }
  // The device is opened buffered, so QIODevice may already have pulled bytes out of m_input into
  // its own buffer. Without the base count those bytes would look as if they had gone.
  qint64 bytesAvailable() const override { return m_input.size() + QIODevice::bytesAvailable(); }
  bool isSequential() const override { return true; }

protected:
  // Gives at most what is there and removes it from the input. With nothing left it returns 0,
  // which QIODevice takes as "nothing now", whereas -1 would mean the end of the stream.
  qint64 readData(char *data, qint64 size) override {
    const qint64 count = std::min<qint64>(size, m_input.size());
    std::memcpy(data, m_input.constData(), std::size_t(count));
    m_input.remove(0, count);
    return count;
  }
  // Takes the whole write at once, so the bus meets no partial writes here.
  qint64 writeData(const char *data, qint64 size) override {
    m_written.append(data, size);
    return size;
  }

private:
  QByteArray m_input;
  QByteArray m_written;
};

// The byte order has to match the one written() reads with and the one the bus expects; otherwise
// the length header would be read as a different number.
QByteArray frame(std::string_view message) {
  return QByteArray::fromStdString(ipc::encodeFrame(message, ipc::ByteOrder::BigEndian));
}

// The bus, a peer and the service wired as the extension manager wires them.
struct Wiring {
  Wiring() {
    bus.setDevice(&device);
    QObject::connect(&device, &QIODevice::readyRead, &bus, &Bus::readAvailable);
    // A message the transport cannot route leaves its error text in routingFailures, so a test can
    // tell a refused message from one that was quietly dropped.
    QObject::connect(&bus, &Bus::messageReceived, [this](const QByteArray &message) {
      if (const auto routed = rpc.handleMessage(message.toStdString()); !routed)
        routingFailures.push_back(routed.error());
    });
    client.service()->attach(&rpc);
  }

  // The messages the bus wrote, unframed.
  std::vector<std::string> written() {
    // The reader lives for one call, and so do the bytes taken from the device: an incomplete
    // frame at the end would be lost, not joined to a later write.
    ipc::FrameReader reader(ipc::ByteOrder::BigEndian);
    const QByteArray bytes = device.takeWritten();
    reader.append(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    std::vector<std::string> messages;
    // next() has two layers: an empty outer value means no complete frame is left, and an inner
    // error means the stream cannot be cut further. Both end the loop.
    while (const auto next = reader.next()) {
      if (!*next)
        break;
      messages.emplace_back(**next);
    }
    return messages;
  }

  // The order of these members matters. rpc is built with the address of bus, and members are
  // destroyed in reverse, so the transport goes before the bus and the bus before its device.
  PipeDevice device;
  Bus bus;
  ipc::RpcTransport rpc{&bus};
  manager::Client client;
  std::vector<std::string> routingFailures;
};

TEST(ManagerProtocol, FramesAreCutFromAnyPiecesOfTheStream) {
  Wiring wiring;
  QSignalSpy messages(wiring.client.service(), &manager::ManagerService::extensionMessage);
  const QByteArray one = frame(R"({"jsonrpc":"2.0","method":"Manager/extensionMessage","params":{"session_id":"s","payload":"1"}})");
  const QByteArray two = frame(R"({"method":"Manager/extensionMessage","params":{"payload":"2","session_id":"s"}})");
  // Byte by byte, then both frames in one write.
  for (const char byte : one)
    wiring.device.feed(QByteArray(1, byte));
  ASSERT_EQ(messages.size(), 1);
  // One readyRead now covers two frames, so the bus has to go on cutting after the first: 1
  // message before plus 2 here makes 3.
  wiring.device.feed(two + one);
  ASSERT_EQ(messages.size(), 3);
  EXPECT_EQ(messages[0][1].value<std::string>(), "1");
  EXPECT_EQ(messages[1][1].value<std::string>(), "2");
  EXPECT_EQ(messages[2][1].value<std::string>(), "1");
  EXPECT_TRUE(wiring.routingFailures.empty());

  // The framing accepts a length of zero; it is the transport that refuses the empty text, which
  // is why the failure shows up in routingFailures.
  wiring.device.feed(frame(""));
  EXPECT_EQ(wiring.routingFailures.size(), 1u) << "an empty frame is no message";
}

// The manager puts an extension's message into the frame as JSON; its text is handed on as it
// stood, unread, while a string holding the text is handed on decoded.
TEST(ManagerProtocol, AnExtensionMessageIsHandedOnAsItsText) {
  Wiring wiring;
  QSignalSpy messages(wiring.client.service(), &manager::ManagerService::extensionMessage);
  const std::string message = R"({"jsonrpc":"2.0","id":7,"method":"UI/render","params":{"json":{"views":[{"dirty":false,"t":"\"\u00e9"}]}}})";
  wiring.device.feed(frame(std::string(R"({"jsonrpc":"2.0","method":"Manager/extensionMessage","params":{"session_id":"s","payload":)") +
                           message + "}}"));
  // Here the payload is a JSON string, so one level of escaping is removed: {\"id\":1} arrives as
  // {"id":1}.
  wiring.device.feed(frame(R"({"jsonrpc":"2.0","method":"Manager/extensionMessage","params":{"session_id":"s","payload":"{\"id\":1}"}})"));
  ASSERT_EQ(messages.size(), 2);
  EXPECT_EQ(messages[0][1].value<std::string>(), message);
  EXPECT_EQ(messages[1][1].value<std::string>(), R"({"id":1})");
  EXPECT_TRUE(wiring.routingFailures.empty());
}

TEST(ManagerProtocol, RequestsAreNumberedFromOneAndWrittenExactly) {
  Wiring wiring;
  manager::Manager_load_Params load;
  load.opts.mode = manager::CommandMode::NoView;
  load.opts.env = manager::Environment::Development;
  load.opts.orvanta_path = "/data";
  load.opts.entrypoint = "/ext/dist/cmd.js";
  load.opts.is_raycast = true;
  load.opts.command_name = "cmd";
  load.opts.extension_id = "ext";
  load.opts.extension_name = "Ext";
  load.opts.owner_or_author_name = "me";
  // This field holds JSON text and goes into the request as it is, without quotes or escapes: the
  // expected frame has "arguments":{"q":"x"}, not a quoted string.
  load.opts.arguments = R"({"q":"x"})";
  load.opts.launch_type = manager::LaunchType::CommandLine;
  load.opts.capabilities.wallpaper = true;
  (void)wiring.client.service()->load(load);
  (void)wiring.client.service()->unload({"abc"});
  const auto written = wiring.written();
  ASSERT_EQ(written.size(), 2u);
  // The comparison is of whole text, so it also fixes the order of the keys and how unset fields
  // are written: preferences become {} and launch_context becomes null, while fallbackText and cwd
  // do not appear.
  EXPECT_EQ(written[0],
            R"({"jsonrpc":"2.0","method":"Manager/load","id":1,"params":{"opts":{"mode":"NoView","env":"Development",)"
            R"("orvanta_path":"/data","entrypoint":"/ext/dist/cmd.js","is_raycast":true,"command_name":"cmd",)"
            R"("extension_id":"ext","extension_name":"Ext","owner_or_author_name":"me","arguments":{"q":"x"},)"
            R"("preferences":{},"launch_context":null,"launch_type":"CommandLine","capabilities":)"
            R"({"browserExtension":false,"windowManagement":false,"wallpaper":true,"fileSearch":false}}}})");
  EXPECT_EQ(written[1], R"({"jsonrpc":"2.0","method":"Manager/unload","id":2,"params":{"session_id":"abc"}})");

  // Optional fields appear once they are set, after capabilities. The id goes on to 3 because the
  // same transport has already numbered the load and the unload.
  load.opts.fallbackText = "typed";
  load.opts.cwd = "/home";
  (void)wiring.client.service()->load(load);
  const auto withOptionals = wiring.written();
  ASSERT_EQ(withOptionals.size(), 1u);
  EXPECT_TRUE(withOptionals[0].starts_with(R"({"jsonrpc":"2.0","method":"Manager/load","id":3,)")) << withOptionals[0];
  EXPECT_TRUE(withOptionals[0].ends_with(R"("fileSearch":false},"fallbackText":"typed","cwd":"/home"}}})"))
      << withOptionals[0];
}

TEST(ManagerProtocol, AnswersCompleteTheirRequests) {
  // A row with neither result nor error expects the request to stay open.
  struct Row {
    const char *name;
    std::string answer; // for request 1; "" sends nothing
    std::optional<std::string> result;
    std::optional<std::string> error; // the error text, or "*" for any
    bool routingFailure = false;
  };
  const Row rows[] = {
      {"result", R"({"jsonrpc":"2.0","id":1,"result":{"session_id":"s1"}})", "s1", std::nullopt},
      {"error text", R"({"id":1,"error":"No such command"})", std::nullopt, "No such command"},
      {"no result", R"({"id":1})", std::nullopt, "*"},
      // The readers of every channel take an error object as the endpoint's clients write it.
      {"error object", R"({"id":1,"error":{"code":-32000,"message":"x"}})", std::nullopt, "x"},
      {"unknown key in the result", R"({"id":1,"result":{"session_id":"s","extra":1}})", std::nullopt, "*"},
      {"another id", R"({"id":7,"result":{"session_id":"s"}})", std::nullopt, std::nullopt},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Wiring wiring;
    // Each row has its own Wiring, so this load is request 1, the id that the matching answers
    // carry.
    const manager::Future<manager::LoadResponse> future = wiring.client.service()->load({});
    wiring.device.feed(frame(row.answer));
    // An answer that nobody waits for, such as id 7, is not counted as a routing failure either.
    EXPECT_EQ(wiring.routingFailures.size(), row.routingFailure ? 1u : 0u);
    if (!row.result && !row.error) {
      EXPECT_FALSE(future.isFinished()) << "an answer to another request changes nothing";
      continue;
    }
    ASSERT_TRUE(future.isFinished());
    const Result<manager::LoadResponse> &outcome = future.result();
    if (row.result) {
      ASSERT_TRUE(outcome) << outcome.error();
      EXPECT_EQ(outcome->session_id, *row.result);
    } else {
      ASSERT_FALSE(outcome);
      if (*row.error != "*") {
        EXPECT_EQ(outcome.error(), *row.error);
      }
    }
  }
}

TEST(ManagerProtocol, NotificationsWhoseParamsDoNotReadAreDropped) {
  Wiring wiring;
  QSignalSpy crashes(wiring.client.service(), &manager::ManagerService::extensionCrash);
  // The unknown key "extra" makes the whole notification unreadable, and it is dropped without a
  // routing failure. A missing "reason", as in the next frame, is accepted and read as empty text.
  wiring.device.feed(frame(R"({"method":"Manager/extensionCrash","params":{"session_id":"s","reason":"r","extra":1}})"));
  EXPECT_EQ(crashes.size(), 0);
  wiring.device.feed(frame(R"({"method":"Manager/extensionCrash","params":{"session_id":"s"}})"));
  ASSERT_EQ(crashes.size(), 1);
  EXPECT_EQ(crashes[0][0].value<std::string>(), "s");
  EXPECT_EQ(crashes[0][1].value<std::string>(), "");
  EXPECT_TRUE(wiring.routingFailures.empty());
}

// A child that floods the pipe (an extension calling without pause) does not hold the GUI thread:
// the bus hands over a bounded number of messages per turn of the event loop, the rest in order on
// later turns, with the server's other events in between; a child that ended is drained whole.
TEST(ManagerProtocol, AFloodIsReadInBoundedTurns) {
  Wiring wiring;
  QSignalSpy messages(wiring.client.service(), &manager::ManagerService::extensionMessage);
  // Must stay above Bus::kMessagesPerTurn, or the first feed would deliver the whole flood and the
  // check after it would fail.
  constexpr int kCount = 1000;
  QByteArray flood;
  // Doubled braces are std::format's way to write a single one. The payloads run from "0" to
  // "999", which lets the last loop check the order.
  for (int i = 0; i < kCount; ++i)
    flood += frame(std::format(
        R"({{"jsonrpc":"2.0","method":"Manager/extensionMessage","params":{{"session_id":"s","payload":"{}"}}}})", i));
  // The start value of -1 stands for "the timer never ran" and fails the check for more than 0.
  int seenByOtherEvent = -1;
  // Queued before the flood, but it can run only once waitUntil turns the event loop. By then feed
  // has already delivered the first batch, so it should see more than 0 and fewer than 1000
  // messages.
  QTimer::singleShot(0, [&] { seenByOtherEvent = int(messages.size()); });
  wiring.device.feed(flood);
  EXPECT_EQ(messages.size(), Bus::kMessagesPerTurn);
  ASSERT_TRUE(testsupport::waitUntil([&] { return messages.size() == kCount; }));
  EXPECT_GT(seenByOtherEvent, 0);
  EXPECT_LT(seenByOtherEvent, kCount) << "another event ran while the flood was read";
  for (int i = 0; i < kCount; ++i)
    ASSERT_EQ(messages[i][1].value<std::string>(), std::to_string(i));

  messages.clear();
  wiring.device.feed(flood);
  // The feed has delivered one batch; drain hands over the rest within this call, so the full
  // count is checked without waiting.
  wiring.bus.drain();
  EXPECT_EQ(messages.size(), kCount);
}

TEST(ManagerProtocol, NothingIsSentWithoutAChildOrAboveTheFrameLimit) {
  Wiring wiring;
  wiring.client.service()->attach(nullptr);
  // With no transport attached the future comes back already finished with an error, so a caller
  // is not left waiting.
  const auto detached = wiring.client.service()->ready({"s"});
  ASSERT_TRUE(detached.isFinished());
  EXPECT_EQ(detached.result().error(), manager::kNotRunning);

  wiring.client.service()->attach(&wiring.rpc);
  // The payload alone has the size of the limit, so the JSON around it takes the frame over. The
  // request fails at once and nothing, not even a header, reaches the device.
  const auto large = wiring.client.service()->messageExtension({"s", std::string(ipc::kMaxFrameSize, 'x')});
  ASSERT_TRUE(large.isFinished());
  EXPECT_FALSE(large.result());
  EXPECT_TRUE(wiring.written().empty());

  // A header announcing more than the limit ends the stream.
  QSignalSpy refused(&wiring.bus, &Bus::streamRefused);
  // Just the header announces the size; three bytes follow it. The refusal therefore has to come
  // from the length itself, before a body is collected.
  const auto header = ipc::encodeFrameLength(ipc::kMaxFrameSize + 1, ipc::ByteOrder::BigEndian);
  wiring.device.feed(QByteArray(header.data(), qsizetype(header.size())) + "xyz");
  EXPECT_EQ(refused.size(), 1);

  // This request is still unanswered when the transport closes, and closing must finish it with an
  // error, or its caller would wait for good.
  const auto pending = wiring.client.service()->unload({"s"});
  wiring.rpc.close();
  ASSERT_TRUE(pending.isFinished());
  EXPECT_EQ(pending.result().error(), ipc::kConnectionClosed);
}

} // namespace
