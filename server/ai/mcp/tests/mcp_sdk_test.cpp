// The MCP server as an MCP client sees it: the official SDK's client (tests/support/mcp) starts
// the built orvanta-mcp, which reaches a real IPC endpoint whose connections get an MCP server
// over a real tool registry of fake tools. Everything goes over the wire: the handshake and the
// version, the tool list (only what may be called from here), calls, a cancelled call and the
// list change.
#include "server/ai/mcp/mcp_server.h"

#include "mcp_fixture.h"

#include "build_info.h"
#include "server/ipc/ipc_command_server.h"
#include "server/ipc/ipc_context.h"
#include "tests/support/program_runner.h"
#include "tests/support/wait_until.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using AI::ToolPolicy;
using mcptest::FakeTool;

constexpr char kEndpoint[] = "orvanta-mcp-sdk-test";

// The SDK client driving the built bridge; one JSON command per line in, one reply line each out,
// and every message of the server as an event line.
class SdkClient {
public:
  explicit SdkClient(const QProcessEnvironment &environment) {
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(QStandardPaths::findExecutable(QStringLiteral("node")),
                    {testsupport::supportFilePath(QStringLiteral("mcp/mcp_client.js")),
                     testsupport::programPath(QStringLiteral("orvanta-mcp")), QStringLiteral("--socket"),
                     QString::fromLatin1(kEndpoint)});
    EXPECT_TRUE(m_process.waitForStarted());
  }
  ~SdkClient() {
    if (m_process.state() != QProcess::NotRunning) {
      m_process.closeWriteChannel();
      if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished();
      }
    }
  }

  // The command's reply: {"reply":op,"result":...} or {"reply":op,"error":text}.
  QJsonObject run(const QJsonObject &command) {
    m_process.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
    QJsonObject reply;
    const bool answered = testsupport::waitUntil(
        [&] {
          read();
          if (m_replies.isEmpty())
            return false;
          reply = m_replies.takeFirst();
          return true;
        },
        std::chrono::seconds(30));
    EXPECT_TRUE(answered) << QJsonDocument(command).toJson().toStdString() << m_process.readAllStandardError().toStdString();
    return reply;
  }
  QJsonObject run(const char *json) { return run(QJsonDocument::fromJson(json).object()); }

  // Every message the server sent so far, in order.
  const std::vector<QJsonObject> &messages() {
    read();
    return m_messages;
  }
  std::vector<QJsonObject> events(const QString &name) {
    read();
    std::vector<QJsonObject> found;
    for (const QJsonObject &event : m_events)
      if (event.value(QStringLiteral("event")).toString() == name)
        found.push_back(event);
    return found;
  }
  int countMethod(const QString &method) {
    return int(std::ranges::count_if(messages(), [&](const QJsonObject &message) {
      return message.value(QStringLiteral("method")).toString() == method;
    }));
  }

private:
  void read() {
    m_buffer += m_process.readAllStandardOutput();
    for (qsizetype end = m_buffer.indexOf('\n'); end >= 0; end = m_buffer.indexOf('\n')) {
      const QJsonObject line = QJsonDocument::fromJson(m_buffer.left(end)).object();
      m_buffer.remove(0, end + 1);
      if (line.contains(QStringLiteral("reply")))
        m_replies.append(line);
      else if (line.value(QStringLiteral("event")).toString() == QStringLiteral("message"))
        m_messages.push_back(line.value(QStringLiteral("message")).toObject());
      if (line.contains(QStringLiteral("event")))
        m_events.push_back(line);
    }
  }

  QProcess m_process;
  QByteArray m_buffer;
  QList<QJsonObject> m_replies;
  std::vector<QJsonObject> m_messages;
  std::vector<QJsonObject> m_events;
};

QString textOf(const QJsonObject &callResult) {
  return callResult.value(QStringLiteral("content")).toArray().at(0).toObject().value(QStringLiteral("text")).toString();
}

class McpSdkTest : public mcptest::McpRegistryTest {
protected:
  void SetUp() override {
    setTools({{.id = "echo", .readOnly = true, .result = "echoed"},
              {.id = "hidden", .mcp = false},
              {.id = "off", .policy = ToolPolicy::Disabled},
              {.id = "asking", .policy = ToolPolicy::Ask},
              {.id = "throwing", .mode = FakeTool::Mode::Throwing, .result = "no luck"},
              {.id = "long", .mode = FakeTool::Mode::Cancellable}});
    IpcContext context;
    AI::ToolRegistry *tools = &registry();
    context.createMcpServer = [tools](QObject *parent) -> AbstractIpcMcpServer * {
      return new AI::McpServer(*tools, parent);
    };
    endpoint = std::make_unique<IpcCommandServer>(std::move(context));
    ASSERT_TRUE(endpoint->listen(kEndpoint));
    client = std::make_unique<SdkClient>(profile.environment());
  }

  void TearDown() override {
    client.reset();
    endpoint.reset();
  }

  std::unique_ptr<IpcCommandServer> endpoint;
  std::unique_ptr<SdkClient> client;
};

TEST_F(McpSdkTest, TheHandshakeNamesTheBuildAndKeepsAKnownVersion) {
  const QJsonObject connected = client->run(R"({"op":"connect"})").value(QStringLiteral("result")).toObject();
  EXPECT_EQ(connected.value(QStringLiteral("serverVersion")).toObject(),
            (QJsonObject{{QStringLiteral("name"), QStringLiteral("orvanta")},
                         {QStringLiteral("title"), QStringLiteral("Orvanta")},
                         {QStringLiteral("version"), QStringLiteral("v") + QString::fromLatin1(build_info::version)}}));
  EXPECT_TRUE(connected.value(QStringLiteral("capabilities"))[QStringLiteral("tools")][QStringLiteral("listChanged")].toBool());

  const auto versionFor = [this](const char *asked) {
    const QJsonObject reply = client->run(
        QJsonObject{{QStringLiteral("op"), QStringLiteral("request")},
                    {QStringLiteral("method"), QStringLiteral("initialize")},
                    {QStringLiteral("params"),
                     QJsonObject{{QStringLiteral("protocolVersion"), QString::fromLatin1(asked)},
                                 {QStringLiteral("capabilities"), QJsonObject{}},
                                 {QStringLiteral("clientInfo"), QJsonObject{{QStringLiteral("name"), QStringLiteral("t")},
                                                                            {QStringLiteral("version"), QStringLiteral("1")}}}}}});
    return reply.value(QStringLiteral("result"))[QStringLiteral("protocolVersion")].toString().toStdString();
  };
  EXPECT_EQ(versionFor("2025-06-18"), "2025-06-18");
  EXPECT_EQ(versionFor("2025-03-26"), "2025-11-25") << "it requires batches, which are refused";
  EXPECT_EQ(versionFor("2024-11-05"), "2025-11-25");
  EXPECT_EQ(versionFor("next year"), "2025-11-25");
}

TEST_F(McpSdkTest, ToolsAreListedAndCalledThroughTheBridge) {
  client->run(R"({"op":"connect"})");
  const QJsonArray tools =
      client->run(R"({"op":"listTools"})").value(QStringLiteral("result"))[QStringLiteral("tools")].toArray();
  QStringList names;
  for (const QJsonValue &tool : tools)
    names.append(tool[QStringLiteral("name")].toString());
  EXPECT_EQ(names, (QStringList{QStringLiteral("t_echo"), QStringLiteral("t_throwing"), QStringLiteral("t_long")}))
      << "a tool asking every time is refused from here, so it is not offered";
  ASSERT_FALSE(tools.isEmpty());
  EXPECT_EQ(tools[0].toObject(),
            (QJsonObject{{QStringLiteral("name"), QStringLiteral("t_echo")},
                         {QStringLiteral("title"), QStringLiteral("Title of echo")},
                         {QStringLiteral("description"), QStringLiteral("Model text of echo")},
                         {QStringLiteral("inputSchema"), QJsonObject{{QStringLiteral("type"), QStringLiteral("object")}}},
                         {QStringLiteral("annotations"), QJsonObject{{QStringLiteral("readOnlyHint"), true}}}}));
  EXPECT_EQ(tools[1][QStringLiteral("annotations")].toObject(), QJsonObject{});

  const QJsonObject echoed = client->run(R"({"op":"callTool","name":"t_echo"})").value(QStringLiteral("result")).toObject();
  EXPECT_EQ(textOf(echoed), QStringLiteral("echoed"));
  EXPECT_FALSE(echoed.value(QStringLiteral("isError")).toBool());
  client->run(R"({"op":"callTool","name":"t_echo","arguments":{"say":"hi"}})");
  EXPECT_EQ(log("echo").runs, (std::vector<std::string>{"{}", R"({"say":"hi"})"}));

  const QJsonObject thrown = client->run(R"({"op":"callTool","name":"t_throwing"})").value(QStringLiteral("result")).toObject();
  EXPECT_EQ(textOf(thrown), QStringLiteral("no luck"));
  EXPECT_TRUE(thrown.value(QStringLiteral("isError")).toBool());

  for (const char *absent : {"t_hidden", "t_off"}) {
    const QJsonObject reply = client->run(
        QJsonObject{{QStringLiteral("op"), QStringLiteral("callTool")}, {QStringLiteral("name"), QString::fromLatin1(absent)}});
    EXPECT_TRUE(reply.value(QStringLiteral("error")).toString().contains(QStringLiteral("Unknown tool: ") + absent))
        << reply.value(QStringLiteral("error")).toString().toStdString();
  }

  // Asking every time means not from here; allowed, it runs.
  const QJsonObject refused = client->run(R"({"op":"callTool","name":"t_asking"})").value(QStringLiteral("result")).toObject();
  EXPECT_EQ(textOf(refused),
            QStringLiteral("This tool is set to \"Ask every time\"; set it to \"Always allow\" in the AI settings to use "
                           "it from other programs."));
  EXPECT_TRUE(refused.value(QStringLiteral("isError")).toBool());
  EXPECT_TRUE(log("asking").runs.empty());
  ASSERT_TRUE(setPolicy("asking", ToolPolicy::Allow));
  const QJsonArray allowedTools =
      client->run(R"({"op":"listTools"})").value(QStringLiteral("result"))[QStringLiteral("tools")].toArray();
  EXPECT_EQ(allowedTools[1][QStringLiteral("name")].toString(), QStringLiteral("t_asking")) << "in registry order";
  const QJsonObject allowed = client->run(R"({"op":"callTool","name":"t_asking"})").value(QStringLiteral("result")).toObject();
  EXPECT_EQ(textOf(allowed), QStringLiteral("done"));
  EXPECT_EQ(log("asking").runs.size(), 1u);
}

TEST_F(McpSdkTest, ACancelledCallGetsNoReplyAndItsToolStopsOnce) {
  client->run(R"({"op":"connect"})");
  const std::size_t before = client->messages().size();
  client->run(R"({"op":"startCall","tag":"c","name":"t_long"})");
  ASSERT_TRUE(testsupport::waitUntil([this] { return log("long").pending.size() == 1; }, std::chrono::seconds(30)));
  client->run(R"({"op":"abort","tag":"c"})");
  ASSERT_TRUE(testsupport::waitUntil([this] { return log("long").cancels == 1; }, std::chrono::seconds(30)));
  ASSERT_TRUE(testsupport::waitUntil([this] { return !client->events(QStringLiteral("callDone")).empty(); }));
  EXPECT_TRUE(client->events(QStringLiteral("callDone"))[0].contains(QStringLiteral("error")));

  // A ping answered after the cancel shows that nothing for the call came before it.
  client->run(R"({"op":"request","method":"ping"})");
  const std::vector<QJsonObject> &messages = client->messages();
  ASSERT_EQ(messages.size(), before + 1);
  EXPECT_EQ(messages.back().value(QStringLiteral("result")).toObject(), QJsonObject{});
  EXPECT_EQ(log("long").cancels, 1);
}

TEST_F(McpSdkTest, TheListChangeFollowsTheOfferedIdsOnly) {
  client->run(R"({"op":"connect"})");
  // The client's "initialized" gets no answer; the answer to a ping sent after it shows that the
  // server has it, and only from then on are changes announced.
  client->run(R"({"op":"request","method":"ping"})");
  const QString changed = QStringLiteral("notifications/tools/list_changed");
  ASSERT_TRUE(setPolicy("echo", ToolPolicy::Disabled));
  ASSERT_TRUE(testsupport::waitUntil([&] { return client->countMethod(changed) == 1; }, std::chrono::seconds(30)));
  ASSERT_TRUE(setPolicy("off", ToolPolicy::Ask)); // callable neither before nor after
  client->run(R"({"op":"request","method":"ping"})");
  EXPECT_EQ(client->countMethod(changed), 1);

  // Allowed, a tool that asked every time becomes callable: the client hears of it and lists it.
  ASSERT_TRUE(setPolicy("asking", ToolPolicy::Allow));
  ASSERT_TRUE(testsupport::waitUntil([&] { return client->countMethod(changed) == 2; }, std::chrono::seconds(30)));
  const QJsonArray tools =
      client->run(R"({"op":"listTools"})").value(QStringLiteral("result"))[QStringLiteral("tools")].toArray();
  EXPECT_EQ(tools[0][QStringLiteral("name")].toString(), QStringLiteral("t_asking"));
}

} // namespace
