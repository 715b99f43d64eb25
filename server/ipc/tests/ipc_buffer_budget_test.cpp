// What the endpoint's connections may make the server hold: a connection over its own cap is
// closed, the total cap closes the newest connection holding anything, and a client that never
// reads its replies is closed once they pile up. Small caps stand in for the real ones, which
// are tested against the built server elsewhere.
#include "server/ipc/tests/ipc_test_client.h"
#include "server/ipc/tests/raw_socket.h"

#include "server/ipc/ipc_ai_service.h"
#include "server/ipc/ipc_command_server.h"
#include "server/ipc/ipc_connection.h"
#include "server/ipc/ipc_context.h"
#include "server/ai/acp/acp_provider.h"
#include "server/ai/ai_service.h"
#include "server/ai/providers/openai_compatible_provider.h"
#include "server/config/config_manager.h"
#include "common/heap.h"
#include "common/ipc_framing.h"
#include "tests/support/local_http_server.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_state.h"
#include "tests/support/temp_profile.h"
#include "tests/support/wait_until.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QPointer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <format>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using ipctest::kPing;
using ipctest::RawClient;
using testsupport::waitUntil;

constexpr std::size_t KiB = 1024;


// A request of exactly `size` bytes: a ping whose envelope carries padding in an unknown member.
std::string paddedPing(std::size_t size) {
  const std::string head = R"({"jsonrpc":"2.0","method":"Ipc/ping","id":1,"params":{},"pad":")";
  return head + std::string(size - head.size() - 2, 'Q') + "\"}";
}

QByteArray bytes(std::string_view text) { return QByteArray(text.data(), qsizetype(text.size())); }

class IpcBufferBudgetTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(server.listen("orvanta-test")); }

  // A connected client and the server's connection for it.
  std::pair<std::unique_ptr<RawClient>, IpcConnection *> connectClient() {
    const qsizetype before = server.connections().size();
    auto client = std::make_unique<RawClient>(server.fullServerName());
    EXPECT_TRUE(client->isConnected());
    EXPECT_TRUE(waitUntil([&] { return server.connections().size() > before; }));
    return {std::move(client), server.connections().value(before)};
  }

  bool pingWorks(RawClient &client) {
    client.sendMessage(kPing);
    const auto reply = client.nextFrame();
    return reply && reply->starts_with(R"({"id":1,"jsonrpc":"2.0","result":{"version":)");
  }

  // The warnings that close connections, none of which may quote what a client sent.
  static void expectClosedOnlyWith(const testsupport::LogCapture &log, const std::vector<std::string> &names) {
    const auto warnings = log.texts(QtWarningMsg);
    ASSERT_EQ(warnings.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
      EXPECT_TRUE(warnings[i].starts_with(names[i] + ": closing the connection: ")) << warnings[i];
      EXPECT_FALSE(warnings[i].contains("QQQQ")) << warnings[i];
    }
  }

  static std::string nameOf(const IpcConnection *connection) {
    return std::format("IpcConnection {}", connection->serial());
  }

  testsupport::TempProfile profile;
  IpcCommandServer server;
};

TEST_F(IpcBufferBudgetTest, AConnectionOverItsCapIsClosedAndOthersKeepWorking) {
  server.setBufferLimits({.perConnection = 64 * KiB, .total = 100 * 1024 * KiB});
  testsupport::LogCapture log;
  auto [greedy, greedyConnection] = connectClient();
  auto [modest, modestConnection] = connectClient();
  ASSERT_NE(greedyConnection, nullptr);
  const std::string name = nameOf(greedyConnection);

  // Half of a frame of 1 MiB: within the frame limit, beyond what one connection may hold.
  const auto header = ipc::encodeFrameLength(1024 * KiB);
  greedy->send(QByteArray(header.data(), qsizetype(header.size())) + QByteArray(100 * KiB, 'Q'));
  ASSERT_TRUE(greedy->waitForDisconnected());
  EXPECT_TRUE(waitUntil([&] { return server.connections().size() == 1; }));
  EXPECT_EQ(server.bufferBudget().total(), 0u);

  EXPECT_TRUE(pingWorks(*modest));
  expectClosedOnlyWith(log, {name});
  EXPECT_TRUE(log.texts(QtWarningMsg).at(0).contains("more than the 65536 one connection may"));
}

TEST_F(IpcBufferBudgetTest, TheTotalCapClosesTheNewestConnectionHoldingAnything) {
  server.setBufferLimits({.perConnection = 1024 * KiB, .total = 150 * KiB});
  testsupport::LogCapture log;
  auto [first, firstConnection] = connectClient();
  auto [idle, idleConnection] = connectClient();
  auto [newest, newestConnection] = connectClient();
  ASSERT_NE(newestConnection, nullptr);
  const std::string newestName = nameOf(newestConnection);

  // The newest holds 60 KiB of a frame; then the first grows past what all may hold together.
  const std::string large = ipc::encodeFrame(paddedPing(512 * KiB));
  newest->send(bytes(large).first(60 * KiB));
  // What is counted is the room reserved for those bytes, which may be a little more.
  ASSERT_TRUE(waitUntil([&] { return server.bufferBudget().total() >= 60 * KiB; }));
  EXPECT_LT(server.bufferBudget().total(), 120 * KiB);

  const std::string request = ipc::encodeFrame(paddedPing(120 * KiB));
  // Closed, the newest gives back what it held at once, not when its object goes.
  std::optional<std::size_t> heldWhenClosed;
  QObject::connect(newestConnection->socket(), &QLocalSocket::disconnected, newestConnection,
                   [&heldWhenClosed, connection = newestConnection] { heldWhenClosed = connection->bufferedBytes(); });
  first->send(bytes(request).first(100 * KiB));
  ASSERT_TRUE(newest->waitForDisconnected());
  ASSERT_TRUE(waitUntil([&] { return heldWhenClosed.has_value(); }));
  EXPECT_EQ(*heldWhenClosed, 0u);
  EXPECT_TRUE(first->isConnected());
  EXPECT_TRUE(idle->isConnected());

  // The first, whose growth went over the cap, finishes its request and is answered.
  first->send(bytes(request).sliced(100 * KiB));
  const auto reply = first->nextFrame();
  ASSERT_TRUE(reply);
  EXPECT_TRUE(reply->starts_with(R"({"id":1,"jsonrpc":"2.0","result":{"version":)")) << *reply;
  EXPECT_TRUE(pingWorks(*idle));
  EXPECT_EQ(server.bufferBudget().total(), 0u);
  expectClosedOnlyWith(log, {newestName});
  EXPECT_TRUE(log.texts(QtWarningMsg).at(0).contains("the newest holding any"));
}

// Past the total cap, a connection that has fallen behind inside its frame goes before the
// newest: a client sending a large frame slowly on purpose cannot make the others give way.
TEST_F(IpcBufferBudgetTest, TheTotalCapClosesAConnectionThatFellBehindFirst) {
  server.setBufferLimits({.perConnection = 1024 * KiB, .total = 150 * KiB});
  auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  server.setClock([&now] { return now; });
  testsupport::LogCapture log;
  auto [slow, slowConnection] = connectClient();
  auto [prompt, promptConnection] = connectClient();
  ASSERT_NE(slowConnection, nullptr);
  const std::string slowName = nameOf(slowConnection);

  const std::string large = ipc::encodeFrame(paddedPing(512 * KiB));
  slow->send(bytes(large).first(80 * KiB));
  ASSERT_TRUE(waitUntil([&] { return server.bufferBudget().total() >= 80 * KiB; }));
  // Long past the time 80 KiB take at the minimum rate.
  now += std::chrono::seconds(3);
  slow->send(bytes(large).sliced(80 * KiB, 1));
  ASSERT_TRUE(waitUntil([&] { return slowConnection->lastProgress() == now; }));

  // The newest sends a frame of its own at once, and the two together are over the cap.
  const std::string request = ipc::encodeFrame(paddedPing(120 * KiB));
  prompt->send(bytes(request));
  ASSERT_TRUE(slow->waitForDisconnected());
  const auto reply = prompt->nextFrame();
  ASSERT_TRUE(reply);
  EXPECT_TRUE(reply->starts_with(R"({"id":1,"jsonrpc":"2.0","result":{"version":)")) << *reply;
  expectClosedOnlyWith(log, {slowName});
  EXPECT_TRUE(log.texts(QtWarningMsg).at(0).contains("it has fallen behind inside a frame"));
}

// What a large frame held is let go over the turns after it is answered (the frame's buffer, the
// message's copies, the reply): the connection then holds nothing, and the freed memory goes back
// to the system after the quiet period; small frames never ask for that. Before, the only return
// came as the reader let its buffer go, with the rest of the frame's memory still in use, and the
// heap kept it resident for good.
TEST_F(IpcBufferBudgetTest, LargeFramesLeaveNothingHeldAndTheirMemoryIsReturnedOnceQuiet) {
  server.setBufferLimits({.perConnection = 4 * 1024 * KiB, .total = 8 * 1024 * KiB});
  auto [client, connection] = connectClient();
  ASSERT_NE(connection, nullptr);
  ASSERT_TRUE(waitUntil([] { return !heap::freedMemoryReturnPending(); }, std::chrono::seconds(5)));
  std::uint64_t returns = heap::scheduledReturnsMade();

  for (int i = 0; i < 20; ++i)
    ASSERT_TRUE(pingWorks(*client));
  EXPECT_FALSE(heap::freedMemoryReturnPending()) << "small frames hold nothing worth returning";

  const std::string large = ipc::encodeFrame(paddedPing(2 * 1024 * KiB));
  for (int i = 0; i < 3; ++i) {
    client->send(bytes(large));
    const auto reply = client->nextFrame();
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->starts_with(R"({"id":1,"jsonrpc":"2.0","result":{"version":)"));
    EXPECT_EQ(connection->bufferedBytes(), 0u);
    EXPECT_TRUE(heap::freedMemoryReturnPending());
  }
  ASSERT_TRUE(waitUntil([] { return !heap::freedMemoryReturnPending(); }, std::chrono::seconds(5)));
  EXPECT_GT(heap::scheduledReturnsMade(), returns);
  EXPECT_EQ(server.bufferBudget().total(), 0u);

  // A client that goes in the middle of a large frame returns what it held too.
  returns = heap::scheduledReturnsMade();
  client->send(bytes(large).first(1536 * KiB));
  ASSERT_TRUE(waitUntil([&] { return connection->bufferedBytes() >= 1024 * KiB; }));
  client.reset();
  ASSERT_TRUE(waitUntil([&] { return server.connections().isEmpty(); }));
  EXPECT_TRUE(heap::freedMemoryReturnPending());
  ASSERT_TRUE(waitUntil([] { return !heap::freedMemoryReturnPending(); }, std::chrono::seconds(5)));
  EXPECT_EQ(heap::scheduledReturnsMade(), returns + 1);
}

// A client that writes requests and never reads: once the system's socket buffer is full, the
// replies stay with the server, until they pass the connection's cap.
TEST_F(IpcBufferBudgetTest, AClientThatNeverReadsIsClosedOnceItsUnsentRepliesPassTheCap) {
  server.setBufferLimits({.perConnection = 256 * KiB, .total = 100 * 1024 * KiB});
  testsupport::LogCapture log;

  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = server.fullServerName().toStdString();
  std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0) << std::strerror(errno);
  ASSERT_TRUE(waitUntil([&] { return server.connections().size() == 1; }));
  const std::string name = nameOf(server.connections().front());

  std::string batch;
  for (int i = 0; i < 1000; ++i)
    batch += ipc::encodeFrame(kPing);
  // Bounded: the server holds well under 256 KiB of replies per batch of 1000 pings once the
  // system's buffer is full, which takes far fewer than these batches.
  bool closed = false;
  for (int round = 0; round < 2000 && !closed; ++round) {
    std::size_t offset = 0;
    while (offset < batch.size()) {
      const ssize_t sent = ::send(fd, batch.data() + offset, batch.size() - offset, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (sent > 0) {
        offset += std::size_t(sent);
      } else if (sent < 0 && (errno == EPIPE || errno == ECONNRESET)) {
        closed = true;
        break;
      } else {
        // The server has not read what is queued yet: let it.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      }
      closed = closed || server.connections().isEmpty() || server.connections().front()->isClosed();
      if (closed)
        break;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  ::close(fd);
  ASSERT_TRUE(closed);
  expectClosedOnlyWith(log, {name});
  EXPECT_TRUE(log.texts(QtWarningMsg).at(0).contains("more than the 262144 one connection may"));

  RawClient other(server.fullServerName());
  EXPECT_TRUE(pingWorks(other));
}

// A client that pipelines requests whose replies outrun its socket, as a client reading as fast
// as it can always does: the server stops taking its requests while the replies wait, and goes on
// once they have left. No reply is lost and the connection stays, although all the replies
// together are many times what one connection may hold.
TEST(IpcBackPressure, RequestsWaitWhileTheirRepliesOutrunTheClient) {
  testsupport::TempProfile profile;
  const std::string title(100 * KiB, 't');
  IpcCommandServer server(IpcContext{.launcherState = [&title] {
    return IpcLauncherState{.open = true, .entrypoint = {}, .navigationTitle = title, .searchPlaceholder = {}, .searchText = {}};
  }});
  ASSERT_TRUE(server.listen("orvanta-test"));
  server.setBufferLimits({.perConnection = 4 * 1024 * KiB, .total = 100 * 1024 * KiB});
  testsupport::LogCapture log;

  const int fd = ipctest::connectTo(server.fullServerName().toStdString());
  ASSERT_GE(fd, 0);
  constexpr int kRequests = 200; // 20 MB of replies
  std::string requests;
  for (int id = 1; id <= kRequests; ++id)
    requests += ipc::encodeFrame(std::format(R"({{"jsonrpc":"2.0","method":"Ipc/describe","id":{},"params":{{}}}})", id));
  ASSERT_TRUE(ipctest::sendAll(fd, requests));
  ASSERT_TRUE(waitUntil([&] { return server.connections().size() == 1; }));
  IpcConnection *connection = server.connections().front();

  // Not read yet: the server holds back, within what one connection may hold.
  ASSERT_TRUE(waitUntil([&] { return connection->isReadingPaused(); }));
  EXPECT_FALSE(connection->isClosed());
  EXPECT_LT(connection->bufferedBytes(), server.bufferBudget().limits().perConnection);

  // Read as fast as the client can: every reply, in order.
  ipc::FrameReader reader;
  std::vector<std::int32_t> ids;
  bool ended = false;
  ASSERT_TRUE(waitUntil([&] {
    char buffer[64 * 1024];
    for (;;) {
      const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (got == 0)
        ended = true;
      if (got <= 0)
        break;
      reader.append(std::string_view(buffer, std::size_t(got)));
    }
    while (auto next = reader.next()) {
      if (!*next)
        break;
      const auto reply = ipc_gen::fromJson<ipc_gen::RpcMessage>(**next);
      ids.push_back(reply && reply->id && !reply->error ? *reply->id : -1);
    }
    return ended || ids.size() == std::size_t(kRequests);
  }));
  ::close(fd);
  EXPECT_FALSE(ended);
  ASSERT_EQ(ids.size(), std::size_t(kRequests));
  for (int i = 0; i < kRequests; ++i)
    EXPECT_EQ(ids[std::size_t(i)], i + 1);
  EXPECT_TRUE(log.texts(QtWarningMsg).empty());
}

// What a client that reads a few kilobytes per turn of the event loop got of the answer to its
// "Ipc/aiAsk", and how the connection fared meanwhile. A client that leaves once held closes its
// end as soon as the answer is held back for it.
struct SlowRead {
  std::string received;
  bool done = false;
  bool ended = false; // the server closed the connection
  bool held = false;  // reading, and with it the answer, was held back at some point
  std::size_t mostHeld = 0;
};

SlowRead askAndReadSlowly(IpcCommandServer &server, const std::string &model, bool leaveWhenHeld = false) {
  SlowRead read;
  // The connection of an earlier ask is gone first: the one watched below is this one.
  EXPECT_TRUE(waitUntil([&] { return server.connections().empty(); }));
  const int fd = ipctest::connectTo(server.fullServerName().toStdString());
  EXPECT_GE(fd, 0);
  if (fd < 0)
    return read;
  EXPECT_TRUE(ipctest::sendAll(
      fd, ipc::encodeFrame(R"({"jsonrpc":"2.0","method":"Ipc/aiAsk","id":1,"params":{"req":{"prompt":"hi","model":")" +
                           model + R"("}}})")));
  EXPECT_TRUE(waitUntil([&] { return server.connections().size() == 1; }));
  const QPointer<IpcConnection> connection = server.connections().value(0);
  ipc::FrameReader reader;
  EXPECT_TRUE(waitUntil(
      [&] {
        if (connection && !connection->isClosed()) {
          read.mostHeld = std::max(read.mostHeld, connection->bufferedBytes());
          read.held = read.held || connection->isReadingPaused();
        }
        char buffer[8 * 1024];
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        read.ended = got == 0;
        if (got > 0)
          reader.append(std::string_view(buffer, std::size_t(got)));
        while (auto next = reader.next()) {
          if (!*next)
            break;
          const auto message = ipc_gen::fromJson<ipc_gen::RpcMessage>(**next);
          if (!message || message->method != "Ipc/aiData")
            continue;
          const auto data = ipc_gen::fromJson<ipc_gen::Ipc_aiData_Params>(message->params);
          if (!data)
            continue;
          read.received += data->data;
          read.done = read.done || data->done;
        }
        return read.done || read.ended || (leaveWhenHeld && read.held);
      },
      std::chrono::seconds(60)));
  ::close(fd);
  return read;
}

// The caps of the slow-reader tests: small ones, the answers eight times what one connection may
// hold.
constexpr IpcBufferLimits kSlowReaderLimits{.perConnection = 256 * KiB, .total = 100 * 1024 * KiB,
                                            .outputHighWater = 32 * KiB};
constexpr int kLongAnswerPieces = 64;

std::string longAnswerPiece(int index) { return std::format("{:03}{}", index, std::string(32 * KiB - 10, 'w')); }

std::string longAnswer() {
  std::string expected;
  for (int i = 0; i < kLongAnswerPieces; ++i)
    expected += longAnswerPiece(i);
  return expected;
}

void expectTheWholeAnswer(const SlowRead &read, const IpcCommandServer &server) {
  EXPECT_FALSE(read.ended) << "closed after " << read.received.size() << " bytes";
  EXPECT_TRUE(read.held);
  EXPECT_LT(read.mostHeld, server.bufferBudget().limits().perConnection);
  const std::string expected = longAnswer();
  EXPECT_EQ(read.received.size(), expected.size());
  EXPECT_TRUE(read.received == expected);
}

// A long AI answer to a client that reads far slower than its provider sends, over the real AI
// service and an OpenAI-style provider: the answer is held back while what the client has not
// read piles up, so the provider waits, the server stays within what one connection may hold,
// and every byte arrives.
TEST(IpcBackPressure, ASlowReaderGetsTheWholeOfALongAiAnswer) {
  testsupport::TempProfile profile;
  testsupport::LocalHttpServer api;
  api.setResponse("/v1/models", {200, R"({"object":"list","data":[{"id":"m1"}]})", "application/json"});
  testsupport::CannedResponse answer{200, {}, "text/event-stream"};
  for (int i = 0; i < kLongAnswerPieces; ++i)
    answer.pieces.append({QByteArray::fromStdString(std::format(
        R"(data: {{"choices":[{{"delta":{{"content":"{}"}}}}]}})"
        "\n\n",
        longAnswerPiece(i)))});
  answer.pieces.append({"data: [DONE]\n\n"});
  api.setResponse("/v1/chat/completions", answer);

  config::Manager config(std::filesystem::path(profile.root().toStdString()) / "settings.json");
  AI::Service service(nullptr, AI::ProviderFactory{});
  auto made = std::make_unique<AI::OpenAICompatibleProvider>("mock", "openai-compatible", QString());
  AI::OpenAICompatibleProvider *provider = made.get();
  service.addProvider(std::move(made));
  // After the service has configured it from the (empty) settings.
  PreferenceValues settings;
  settings["url"] = api.url("/v1/").toString().toStdString();
  provider->configure(settings);
  provider->refreshModels();
  ASSERT_TRUE(waitUntil([&] { return !provider->models().empty(); }));

  IpcCommandServer server(IpcContext{.ai = std::make_shared<IpcAiService>(service, config)});
  ASSERT_TRUE(server.listen("orvanta-test"));
  server.setBufferLimits(kSlowReaderLimits);
  testsupport::LogCapture log;
  expectTheWholeAnswer(askAndReadSlowly(server, "mock:m1"), server);
  EXPECT_TRUE(log.texts(QtWarningMsg).empty());
}

// The same over an agent (the scripted one of tests/support/acp), a child process that writes its
// answer into a pipe: the pipe is left unread while the answer is held back, so the agent waits in
// its writes, and the turn still ends once the client has read it all.
TEST(IpcBackPressure, ASlowReaderGetsTheWholeOfALongAgentAnswer) {
  testsupport::TempProfile profile;
  QJsonArray before;
  for (int i = 0; i < kLongAnswerPieces; ++i)
    before.append(QString::fromUtf8(QJsonDocument(QJsonObject{
        {"jsonrpc", "2.0"},
        {"method", "session/update"},
        {"params", QJsonObject{{"sessionId", "$SESSION"},
                               {"update", QJsonObject{{"sessionUpdate", "agent_message_chunk"},
                                                      {"content", QJsonObject{{"type", "text"},
                                                                              {"text", QString::fromStdString(longAnswerPiece(i))}}}}}}}})
                                        .toJson(QJsonDocument::Compact)));
  const QString scenario = profile.root() + "/scenario.json";
  QFile file(scenario);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QJsonDocument(QJsonObject{{"session/prompt",
                                        QJsonObject{{"before", before}, {"result", QJsonObject{{"stopReason", "end_turn"}}}}}})
                 .toJson(QJsonDocument::Compact));
  file.close();
  testsupport::ScopedVariable scenarioVariable("ORVANTA_TEST_ACP_SCENARIO", scenario);

  config::Manager config(std::filesystem::path(profile.root().toStdString()) / "settings.json");
  AI::Service service(nullptr, AI::ProviderFactory{});
  auto made = std::make_unique<AI::AcpProvider>("agent", "acp");
  AI::AcpProvider *provider = made.get();
  service.addProvider(std::move(made));
  PreferenceValues settings;
  settings["name"] = std::string("Test agent");
  settings["command"] = std::string(ORVANTA_TEST_ACP_AGENT);
  provider->configure(settings);
  ASSERT_TRUE(waitUntil([&] { return !provider->models().empty(); }, std::chrono::seconds(30)));

  IpcCommandServer server(IpcContext{.ai = std::make_shared<IpcAiService>(service, config)});
  ASSERT_TRUE(server.listen("orvanta-test"));
  server.setBufferLimits(kSlowReaderLimits);
  testsupport::LogCapture log;
  const SlowRead read = askAndReadSlowly(server, "agent:default");
  expectTheWholeAnswer(read, server);
  EXPECT_TRUE(read.done);
  EXPECT_FALSE(provider->isOutputHeld());

  // A client that goes away while its answer is held lets the agent go on: the next one gets its
  // whole answer from the same agent.
  ASSERT_TRUE(askAndReadSlowly(server, "agent:default", true).held);
  ASSERT_TRUE(waitUntil([&] { return !provider->isOutputHeld(); }));
  expectTheWholeAnswer(askAndReadSlowly(server, "agent:default"), server);
  EXPECT_TRUE(provider->isRunning());
  EXPECT_TRUE(log.texts(QtWarningMsg).empty());
}

} // namespace
