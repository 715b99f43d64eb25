// The built orvanta-mcp between lines on its standard input and output and a scripted server
// endpoint: the lines it relays and the ids they get, what it writes of the server's messages,
// the server requests it leaves to the defaults, and every way it ends.
#include "clients/bridges/mcp_lines.h"
#include "clients/bridges/tests/link_harness.h"

#include "tests/support/ipc_failure_kinds.h"
#include "tests/support/temp_profile.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <format>
#include <optional>
#include <string>
#include <vector>

namespace {

using linktest::FakeEndpoint;

std::string text(const QByteArray &bytes) { return bytes.toStdString(); }

class BridgeProcess {
public:
  BridgeProcess(const QProcessEnvironment &environment, const QStringList &arguments = {}) {
    m_process.setProcessEnvironment(environment);
    m_process.start(testsupport::programPath(QStringLiteral("orvanta-mcp")), arguments);
    m_started = m_process.waitForStarted();
  }
  ~BridgeProcess() {
    if (m_process.state() != QProcess::NotRunning) {
      m_process.kill();
      m_process.waitForFinished();
    }
  }

  bool started() const { return m_started; }
  void write(const QByteArray &bytes) { m_process.write(bytes); }
  void closeInput() { m_process.closeWriteChannel(); }
  const QByteArray &output() {
    m_output += m_process.readAllStandardOutput();
    return m_output;
  }
  const QByteArray &errors() {
    m_errors += m_process.readAllStandardError();
    return m_errors;
  }
  bool waitForOutput(const QByteArray &bytes) {
    return testsupport::waitUntil([&] { return output().contains(bytes); }, std::chrono::seconds(30));
  }
  // The exit status; -1 when it had not ended after 30 s or a signal ended it.
  int waitForExit() {
    if (!testsupport::waitUntil([&] { return m_process.state() == QProcess::NotRunning; }, std::chrono::seconds(30)))
      return -1;
    output();
    errors();
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
  }

private:
  QProcess m_process;
  bool m_started = false;
  QByteArray m_output;
  QByteArray m_errors;
};

// Answers every request with an empty result, as the server answers "Ipc/mcpSend".
std::vector<std::string> answerAll(const ipc::RpcMessage &envelope, std::string_view) {
  if (envelope.method && envelope.id)
    return {FakeEndpoint::result(*envelope.id)};
  return {};
}

TEST(McpBridgeProgram, WithoutAServerItFailsToConnectAndReadsNothing) {
  testsupport::TempProfile profile;
  for (const QStringList &arguments : {QStringList{}, QStringList{QStringLiteral("--socket"), QString()},
                                       QStringList{QStringLiteral("--socket"), QStringLiteral("orvanta-nobody")}}) {
    SCOPED_TRACE(arguments.join(u' ').toStdString());
    BridgeProcess bridge(profile.environment(), arguments);
    ASSERT_TRUE(bridge.started());
    bridge.write(R"({"jsonrpc":"2.0","id":1,"method":"ping"})" "\n");
    EXPECT_EQ(bridge.waitForExit(), 1);
    EXPECT_TRUE(bridge.errors().startsWith("Failed to connect to Orvanta, is it running? ")) << text(bridge.errors());
    EXPECT_EQ(bridge.errors().count('\n'), 1) << text(bridge.errors());
    EXPECT_TRUE(bridge.output().isEmpty());
  }
}

// Where the server listens in the user's runtime folder and the bridge's client passed on no such
// folder, or one it may not use, the failure names what is missing and where the bridge looked.
TEST(McpBridgeProgram, AFailedConnectSaysWhereTheEndpointWasLookedForAndWhy) {
  testsupport::TempProfile profile;
  const QString runtime = profile.root() + QStringLiteral("/runtime");
  ASSERT_TRUE(QDir().mkpath(runtime));
  QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
  FakeEndpoint endpoint(answerAll);
  ASSERT_TRUE(endpoint.listening());
  const std::string name = core::serverPipeName();
  const std::string inTemporary = std::format("{}/{}-ipc/{}", profile.tmp().toStdString(), name, name);
  const auto lookedThere = [](const std::string &problem) {
    return "; " + problem + ", so the endpoint was looked for in the temporary folder: start this program with the "
                            "XDG_RUNTIME_DIR of the session Orvanta runs in";
  };
  const QString openFolder = profile.root() + QStringLiteral("/open");
  ASSERT_TRUE(QDir().mkpath(openFolder));
  QFile::setPermissions(openFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                        QFile::ExeOther);
  const QString emptyRuntime = profile.root() + QStringLiteral("/other-runtime");
  ASSERT_TRUE(QDir().mkpath(emptyRuntime));
  QFile::setPermissions(emptyRuntime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const struct {
    const char *name;
    std::optional<QString> runtime;
    std::string reason;
  } cases[] = {
      {"no runtime folder", std::nullopt, inTemporary + lookedThere("XDG_RUNTIME_DIR is not set")},
      {"an empty one", QString(), inTemporary + lookedThere("XDG_RUNTIME_DIR is not set")},
      {"one open to others", openFolder,
       inTemporary + lookedThere("XDG_RUNTIME_DIR (" + openFolder.toStdString() +
                                 ") is not a folder of the current user closed to everyone else")},
      {"another session's", emptyRuntime, std::format("{}/{}-ipc/{}", emptyRuntime.toStdString(), name, name)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QProcessEnvironment environment = profile.environment();
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    if (c.runtime)
      environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), *c.runtime);
    BridgeProcess bridge(environment);
    ASSERT_TRUE(bridge.started());
    EXPECT_EQ(bridge.waitForExit(), 1);
    EXPECT_EQ(text(bridge.errors()), "Failed to connect to Orvanta, is it running? no server listens at " + c.reason + "\n");
    EXPECT_TRUE(bridge.output().isEmpty());
  }

  // Given the server's folder, it connects.
  QProcessEnvironment environment = profile.environment();
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
  BridgeProcess bridge(environment);
  bridge.write(R"({"jsonrpc":"2.0","method":"a"})" "\n");
  ASSERT_TRUE(endpoint.waitForMessages(1));
  bridge.closeInput();
  EXPECT_EQ(bridge.waitForExit(), 0) << text(bridge.errors());
}

TEST(McpBridgeProgram, LinesAreRelayedInOrderAndTheLastOnesArriveAfterTheInputEnds) {
  testsupport::TempProfile profile;
  FakeEndpoint endpoint(answerAll);
  ASSERT_TRUE(endpoint.listening());
  BridgeProcess bridge(profile.environment(),
                       {QStringLiteral("--socket"), QString::fromStdString(core::serverPipeName())});
  // One carriage return goes with the line feed, empty lines are skipped, and the last line needs
  // no line feed; the input ends at once after it, without waiting for any answer.
  bridge.write(R"({"jsonrpc":"2.0","method":"a"})" "\r\n\r\n\n" R"({"jsonrpc":"2.0","method":"b"})");
  bridge.closeInput();
  EXPECT_EQ(bridge.waitForExit(), 0) << text(bridge.errors());
  ASSERT_TRUE(endpoint.waitForMessages(2));
  EXPECT_EQ(endpoint.received(),
            (std::vector<std::string>{
                R"({"jsonrpc":"2.0","method":"Ipc/mcpSend","id":1,"params":{"message":"{\"jsonrpc\":\"2.0\",\"method\":\"a\"}"}})",
                R"({"jsonrpc":"2.0","method":"Ipc/mcpSend","id":2,"params":{"message":"{\"jsonrpc\":\"2.0\",\"method\":\"b\"}"}})"}));
  EXPECT_TRUE(bridge.errors().isEmpty()) << text(bridge.errors());
  EXPECT_TRUE(bridge.output().isEmpty());
}

TEST(McpBridgeProgram, ServerMessagesBecomeLinesAndRequestsGetTheDefaults) {
  testsupport::TempProfile profile;
  FakeEndpoint endpoint([](const ipc::RpcMessage &envelope, std::string_view raw) -> std::vector<std::string> {
    if (envelope.method == "Ipc/mcpSend" && envelope.id) {
      if (raw.find("refuse me") != std::string_view::npos)
        return {R"({"jsonrpc":"2.0","id":)" + std::to_string(*envelope.id) + R"(,"error":"MCP is not available"})"};
      return {FakeEndpoint::result(*envelope.id)};
    }
    return {};
  });
  BridgeProcess bridge(profile.environment());
  bridge.write(R"({"jsonrpc":"2.0","method":"first"})" "\n");
  ASSERT_TRUE(endpoint.waitForMessages(1));

  endpoint.send(R"({"jsonrpc":"2.0","method":"Ipc/mcpMessage","params":{"message":"{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":{}}"}})");
  endpoint.send(R"({"jsonrpc":"2.0","method":"Ipc/mcpMessage","params":{"message":"second\r"}})");
  endpoint.send(R"({"jsonrpc":"2.0","method":"Ipc/mcpMessage","params":{"other":1}})");
  ASSERT_TRUE(bridge.waitForOutput("second"));
  // A line feed is the single byte 0x0A, and a message is written unchanged.
  EXPECT_EQ(text(bridge.output()), "{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":{}}\nsecond\r\n");

  // Nothing here answers the browser's requests.
  endpoint.send(FakeEndpoint::request("Ipc/browserClearHistory", 40, "{}"));
  ASSERT_TRUE(endpoint.waitForMessages(2));
  EXPECT_NE(endpoint.received()[1].find(R"("id":40)"), std::string::npos) << endpoint.received()[1];
  EXPECT_NE(endpoint.received()[1].find(R"("error":{"code":-32000,"message":"Method not implemented: Ipc/browserClearHistory"})"),
            std::string::npos)
      << endpoint.received()[1];

  endpoint.send("not json");
  ASSERT_TRUE(testsupport::waitUntil([&] { return bridge.errors().contains("Failed to route Orvanta message: "); }));
  // A request the server refuses is answered with its id, so that the MCP client stops waiting.
  bridge.write(R"({"jsonrpc":"2.0","id":"r-5","method":"refuse me"})" "\n");
  ASSERT_TRUE(testsupport::waitUntil(
      [&] { return bridge.errors().contains("Failed to relay MCP message: MCP is not available\n"); }));
  bridge.write(R"({"jsonrpc":"2.0","method":"after"})" "\n");
  ASSERT_TRUE(testsupport::waitUntil([&] {
    return std::ranges::any_of(endpoint.received(), [](const std::string &m) {
      return m.find(R"({"message":"{\"jsonrpc\":\"2.0\",\"method\":\"after\"}"})") != std::string::npos;
    });
  })) << "relaying goes on";
  EXPECT_EQ(text(bridge.output()),
            "{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":{}}\nsecond\r\n"
            R"({"jsonrpc":"2.0","id":"r-5","error":{"code":-32603,"message":"Failed to relay the message to Orvanta: MCP is not available"}})"
            "\n");
}

// A request the server refuses is answered with the JSON-RPC code of the refusal's kind, told by
// the reply's code and never by its words; the words follow in the message.
TEST(McpBridgeProgram, ARefusedRequestIsAnsweredWithTheCodeOfItsKind) {
  testsupport::TempProfile profile;
  const auto &rows = testsupport::kIpcFailureRows;
  // The line of request n names row n.
  FakeEndpoint endpoint([&](const ipc::RpcMessage &envelope, std::string_view raw) -> std::vector<std::string> {
    if (envelope.method != "Ipc/mcpSend" || !envelope.id)
      return {};
    for (std::size_t n = 0; n < std::size(rows); ++n)
      if (raw.find(std::format(R"(\"method\":\"row-{}\")", n)) != std::string_view::npos)
        return {testsupport::errorReplyOf(*envelope.id, rows[n])};
    return {FakeEndpoint::result(*envelope.id)};
  });
  BridgeProcess bridge(profile.environment());
  std::string expected;
  for (std::size_t n = 0; n < std::size(rows); ++n) {
    bridge.write(QByteArray::fromStdString(std::format(R"({{"jsonrpc":"2.0","id":{},"method":"row-{}"}})", n, n) + "\n"));
    expected += std::format(
        R"({{"jsonrpc":"2.0","id":{},"error":{{"code":{},"message":"Failed to relay the message to Orvanta: {}"}}}})",
        n, rows[n].mcpCode, rows[n].message) + "\n";
  }
  ASSERT_TRUE(bridge.waitForOutput(QByteArray::fromStdString(std::format(R"("id":{},)", std::size(rows) - 1))))
      << text(bridge.output());
  bridge.closeInput();
  EXPECT_EQ(bridge.waitForExit(), 0) << text(bridge.errors());
  EXPECT_EQ(text(bridge.output()), expected);
}

TEST(McpBridgeProgram, ALostServerEndsTheBridgeWithAFailure) {
  testsupport::TempProfile profile;
  FakeEndpoint endpoint(answerAll);
  BridgeProcess bridge(profile.environment());
  bridge.write(R"({"jsonrpc":"2.0","method":"ping"})" "\n");
  ASSERT_TRUE(endpoint.waitForMessages(1));
  endpoint.closeClient();
  EXPECT_EQ(bridge.waitForExit(), 1);
  EXPECT_EQ(text(bridge.errors()), "The connection to Orvanta was lost\n");
  EXPECT_TRUE(bridge.output().isEmpty());
}

// What no server could read is answered by the bridge itself, as JSON-RPC says, and never
// relayed; a line too long to relay is refused while it arrives, and the next one goes on.
TEST(McpBridgeProgram, LinesThatAreNotOneMessageAreAnsweredHere) {
  testsupport::TempProfile profile;
  FakeEndpoint endpoint(answerAll);
  BridgeProcess bridge(profile.environment());
  const std::string invalid = R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request)";
  bridge.write("{broken\n]]]\n[]\n" R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])" "\n"
               R"({"jsonrpc":"2.0","id":{"a":1},"method":"ping"})" "\n");
  bridge.write(QByteArray(qsizetype(bridges::kMaxMcpLineBytes) + 100, 'x'));
  bridge.write("\n" R"({"jsonrpc":"2.0","id":2,"method":"ping"})" "\n");
  ASSERT_TRUE(endpoint.waitForMessages(1));
  ASSERT_TRUE(bridge.waitForOutput("at most"));
  const std::string parseError = R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})";
  EXPECT_EQ(text(bridge.output()),
            parseError + "\n" + parseError + "\n" + invalid + ": batches are not supported\"}}\n" + invalid +
                ": batches are not supported\"}}\n" + invalid + ": the id must be a string, a number or null\"}}\n" +
                invalid + ": a message may hold at most " + std::to_string(bridges::kMaxMcpLineBytes) + " bytes\"}}\n");
  EXPECT_EQ(endpoint.received(),
            std::vector<std::string>{
                R"({"jsonrpc":"2.0","method":"Ipc/mcpSend","id":1,"params":{"message":"{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"ping\"}"}})"});
  bridge.closeInput();
  EXPECT_EQ(bridge.waitForExit(), 0) << text(bridge.errors());
}

// Requests and notifications that are no JSON-RPC 2.0 ones are refused here with their id, as
// the server would take them for valid ones; they never reach it.
TEST(McpBridgeProgram, MessagesThatAreNotJsonRpc2AreRefusedWithTheirId) {
  testsupport::TempProfile profile;
  FakeEndpoint endpoint(answerAll);
  BridgeProcess bridge(profile.environment());
  const auto refused = [](std::string_view id, std::string_view why) {
    return std::format(R"({{"jsonrpc":"2.0","id":{},"error":{{"code":-32600,"message":"Invalid Request: {}"}}}})", id, why);
  };
  const std::string notTwo = R"(\"jsonrpc\" must be \"2.0\")";
  const struct {
    std::string line;
    std::string answer;
  } cases[] = {
      {R"({"id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})", refused("1", notTwo)},
      {R"({"jsonrpc":"1.0","id":2,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})", refused("2", notTwo)},
      {R"({"jsonrpc":null,"id":"three","method":"tools/list"})", refused(R"("three")", notTwo)},
      {R"({"method":"notifications/initialized"})", refused("null", notTwo)},
      {R"({"jsonrpc":"2.0","id":5,"method":["tools/list"]})", refused("5", "the method must be a string")},
  };
  std::string expected;
  for (const auto &c : cases) {
    bridge.write(QByteArray::fromStdString(c.line + "\n"));
    expected += c.answer + "\n";
  }
  // A good one after them is relayed: the only one the endpoint sees.
  bridge.write(R"({"jsonrpc":"2.0","id":6,"method":"initialize","params":{}})" "\n");
  ASSERT_TRUE(endpoint.waitForMessages(1));
  ASSERT_TRUE(testsupport::waitUntil([&] { return bridge.output().size() >= qsizetype(expected.size()); }));
  EXPECT_EQ(text(bridge.output()), expected);
  EXPECT_EQ(endpoint.received(),
            std::vector<std::string>{
                R"({"jsonrpc":"2.0","method":"Ipc/mcpSend","id":1,"params":{"message":"{\"jsonrpc\":\"2.0\",\"id\":6,\"method\":\"initialize\",\"params\":{}}"}})"});
  bridge.closeInput();
  EXPECT_EQ(bridge.waitForExit(), 0) << text(bridge.errors());
  EXPECT_TRUE(bridge.errors().isEmpty()) << text(bridge.errors());
}

} // namespace
