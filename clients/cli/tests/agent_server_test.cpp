// The built server with an agent provider whose agent, the scripted test agent, reaches the
// program's tools the way real agents do: it starts orvanta-mcp from the MCP servers its session
// was given and lists the tools with the MCP SDK's client. And `orvanta mcp` against the same
// server; `orvanta ai ask` with an agent that asks for permission, and with agents that do not
// start.
#include "clients/cli/tests/cli_runner.h"
#include "tests/support/server_process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

namespace {

// Escapes a path for a JSON string.
QByteArray jsonText(const QString &text) {
  QString escaped = text;
  escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
  return '"' + escaped.toUtf8() + '"';
}

// The lines `orvanta mcp` answers to the handshake and then `requests`, one reply each; it ends
// once its input does.
QList<QByteArray> mcpSession(const testsupport::TempProfile &profile, const QByteArray &requests, int replies) {
  QProcess process;
  process.setProcessEnvironment(profile.environment());
  process.start(testsupport::programPath(QStringLiteral("orvanta")), {QStringLiteral("mcp")});
  if (!process.waitForStarted())
    return {"<not started>"};
  process.write(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})" "\n"
                R"({"jsonrpc":"2.0","method":"notifications/initialized"})" "\n" +
                requests);
  QByteArray output;
  testsupport::waitUntil(
      [&] {
        output += process.readAllStandardOutput();
        return output.count('\n') >= 1 + replies;
      },
      std::chrono::seconds(30));
  process.closeWriteChannel();
  EXPECT_TRUE(process.waitForFinished(20000));
  EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  QList<QByteArray> lines = output.split('\n');
  EXPECT_TRUE(lines[0].contains(R"("protocolVersion":"2025-06-18")")) << lines[0].toStdString();
  return lines;
}

QStringList toolNames(const QByteArray &listReply) {
  QStringList names;
  for (const QJsonValue &tool : QJsonDocument::fromJson(listReply).object()[QStringLiteral("result")][QStringLiteral("tools")].toArray())
    names.append(tool[QStringLiteral("name")].toString());
  return names;
}

// The ids `orvanta mcp` lists, in order.
QStringList toolsThroughOrvantaMcp(const testsupport::TempProfile &profile) {
  return toolNames(mcpSession(profile, R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})" "\n", 1).value(1));
}

// The agent starts the bridge as agents built on the MCP SDK do, in the SDK's few default
// variables and the entry's own: what the bridge needs to find the endpoint must be in the entry,
// wherever the server listens.
TEST(AgentServerTest, AnAgentListsTheProgramsToolsThroughTheBridge) {
  for (const bool runtimeFolder : {true, false}) {
    SCOPED_TRACE(runtimeFolder ? "a private runtime folder" : "the temporary folder");
    testsupport::TempProfile profile;
    const QString scenario = profile.root() + "/scenario.json";
    QFile scenarioFile(scenario);
    ASSERT_TRUE(scenarioFile.open(QIODevice::WriteOnly));
    scenarioFile.write(R"({"session/prompt":{"mcpTools":true,"result":{"stopReason":"end_turn"}}})");
    scenarioFile.close();
    const QString config = profile.root() + "/settings.json";
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"providers":{"ai":{"preferences":{"providers":{"agent":{"type":"acp","fields":{"name":"Test agent","command":)" +
               jsonText(QStringLiteral(ORVANTA_TEST_ACP_AGENT)) + "}}}}}}}");
    file.close();
    if (runtimeFolder) {
      // Set here, so that the command line looks there too (the profile puts it back).
      const QString runtime = profile.root() + "/runtime";
      ASSERT_TRUE(QDir().mkdir(runtime));
      ASSERT_TRUE(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
      qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    }
    QProcessEnvironment environment = testsupport::keyringEnvironment(profile);
    environment.insert(QStringLiteral("ORVANTA_TEST_ACP_SCENARIO"), scenario);
    environment.insert(QStringLiteral("ORVANTA_TEST_ACP_LOG"), profile.root() + "/agent.log");
    testsupport::ServerProcess server(profile, {QStringLiteral(R"({"config":"%1"})").arg(config)}, environment);
    ASSERT_TRUE(server.waitForLog(testsupport::kServerStarted)) << server.log().toStdString();

    const auto serving = [&](const QStringList &arguments) { return clitest::runOrvantaServing(profile, arguments); };
    clitest::CliRun models;
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
          models = serving({"ai", "models"});
          // An empty list, while the agent is still being asked for its models, is worth waiting on.
          const bool empty = models.err.find("no AI provider offers a model") != std::string::npos;
          return (models.exitCode != 0 && !empty) || models.out.find("agent:default") != std::string::npos;
        },
        std::chrono::seconds(60)))
        << server.log().toStdString();

    const QStringList tools = toolsThroughOrvantaMcp(profile);
    ASSERT_FALSE(tools.isEmpty()) << "the built-in tools are offered";

    const auto asked = serving({"ai", "ask", "-m", "agent:default", "hi"});
    EXPECT_EQ(asked.exitCode, 0) << asked.err << server.log().toStdString();
    EXPECT_EQ(asked.out, tools.join(u' ').toStdString() + "\n");
    EXPECT_EQ(asked.err, "");
  }
}

// A server whose one AI provider "agent" is a custom agent with that command line, the scripted
// test agent playing `scenario`.
class AgentServer {
public:
  AgentServer(const QByteArray &command, const QByteArray &scenario)
      : AgentServer(R"({"type":"acp","fields":{"name":"Test agent","command":)" + jsonText(QString::fromUtf8(command)) +
                        "}}",
                    scenario, {}) {}
  // `provider`: the provider entry's JSON; `variables`: set in the server's environment.
  AgentServer(const QByteArray &provider, const QByteArray &scenario, const QProcessEnvironment &variables) {
    const QString scenarioPath = profile.root() + "/scenario.json";
    QFile scenarioFile(scenarioPath);
    EXPECT_TRUE(scenarioFile.open(QIODevice::WriteOnly));
    scenarioFile.write(scenario);
    scenarioFile.close();
    const QString config = profile.root() + "/settings.json";
    QFile file(config);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"providers":{"ai":{"preferences":{"providers":{"agent":)" + provider + "}}}}}");
    file.close();
    QProcessEnvironment environment = testsupport::keyringEnvironment(profile);
    environment.insert(QStringLiteral("ORVANTA_TEST_ACP_SCENARIO"), scenarioPath);
    environment.insert(QStringLiteral("ORVANTA_TEST_ACP_LOG"), agentLogPath());
    environment.insert(variables);
    server.emplace(profile, QStringList{QStringLiteral(R"({"config":"%1"})").arg(config)}, environment);
  }

  QString agentLogPath() const { return profile.root() + "/agent.log"; }
  QByteArray agentLog() const {
    QFile file(agentLogPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  // `orvanta ai ask` once `done` holds for its run, or the last run.
  clitest::CliRun askUntil(const std::function<bool(const clitest::CliRun &)> &done) {
    clitest::CliRun run;
    testsupport::waitUntil(
        [&] {
          run = clitest::runOrvantaServing(profile, {"ai", "ask", "-m", "agent:default", "hi"});
          return done(run);
        },
        std::chrono::seconds(60));
    return run;
  }

  testsupport::TempProfile profile;
  std::optional<testsupport::ServerProcess> server;
};

// Single quotes as a shell reads them: the path and an argument with a space each stay one word.
QByteArray quotedAgentCommand() { return "'" + QByteArray(ORVANTA_TEST_ACP_AGENT) + "' --label 'two words'"; }

// The refusal is said once. An agent that goes on and answers after it has answered; one that
// ends its turn without a word after it, whatever it said before asking, has not, and says why.
TEST(AgentServerTest, AskRefusesAnAgentsPermissionRequestAndSaysSo) {
  const auto chunk = [](const char *text) {
    return R"("{\"jsonrpc\":\"2.0\",\"method\":\"session/update\",\"params\":{\"sessionId\":\"$SESSION\",\"update\":{\"sessionUpdate\":\"agent_message_chunk\",\"content\":{\"type\":\"text\",\"text\":\")" +
           QByteArray(text) + R"(\"}}}}")";
  };
  const auto permission = [](int id) {
    return R"("{\"jsonrpc\":\"2.0\",\"id\":)" + QByteArray::number(id) +
           R"(,\"method\":\"session/request_permission\",\"params\":{\"sessionId\":\"$SESSION\",\"toolCall\":{\"toolCallId\":\"call-)" +
           QByteArray::number(id) +
           R"(\",\"title\":\"Read notes.txt\",\"kind\":\"read\",\"status\":\"pending\"},\"options\":[{\"optionId\":\"yes\",\"name\":\"Allow\",\"kind\":\"allow_once\"},{\"optionId\":\"no\",\"name\":\"Reject\",\"kind\":\"reject_once\"}]}}")";
  };
  const std::string refused = "Refused the agent's request to run \"Read notes.txt\": this client cannot ask for approval. "
                              "Allow the tool in Test agent's own settings, or ask in the launcher's chat.\n";
  const std::string noAnswer = "Failed to answer: the agent ended its turn without an answer once its request to run "
                               "\"Read notes.txt\" was refused\n";
  const QByteArray answer = chunk(R"(\\n\\nI could not read notes.txt, as reading it was refused.)");
  const struct {
    const char *name;
    QByteArrayList before;
    int asks;
    QByteArrayList answered; // said once the agent's requests were answered
    int exitCode;
    std::string out;
    std::string err;
  } cases[] = {
      // As Claude Code does: the answer says what it could not do.
      {"answered after the refusal", {chunk("Reading."), permission(90)}, 1, {answer}, 0,
       "Reading.\n\nI could not read notes.txt, as reading it was refused.\n", refused},
      {"asked twice, answered after both", {permission(90), permission(91)}, 2, {answer}, 0,
       "\n\nI could not read notes.txt, as reading it was refused.\n", refused},
      {"a word before the refusal, none after", {chunk("Reading."), permission(90)}, 1, {}, 1, "Reading.\n",
       refused + noAnswer},
      {"without a word", {permission(90)}, 1, {}, 1, "", refused + noAnswer},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    AgentServer agent(quotedAgentCommand(), R"({"session/prompt":{"before":[)" + c.before.join(',') +
                                                R"(],"awaitAnswers":)" + QByteArray::number(c.asks) + R"(,"answered":[)" +
                                                c.answered.join(',') + R"(],"result":{"stopReason":"end_turn"}}})");
    ASSERT_TRUE(agent.server->waitForLog(testsupport::kServerStarted)) << agent.server->log().toStdString();

    // Until the agent has told its models, the model is not there yet.
    const clitest::CliRun asked =
        agent.askUntil([](const clitest::CliRun &run) { return run.err.find("is not available") == std::string::npos; });
    EXPECT_EQ(asked.exitCode, c.exitCode) << asked.err << agent.server->log().toStdString();
    EXPECT_EQ(asked.out, c.out);
    EXPECT_EQ(asked.err, c.err);
    const QByteArray log = agent.agentLog();
    EXPECT_TRUE(log.contains(R"({"jsonrpc":"2.0","id":90,"result":{"outcome":{"outcome":"selected","optionId":"no"}}})"))
        << log.toStdString();
    EXPECT_TRUE(log.contains(R"(ARGS ["--label","two words"])")) << log.toStdString();
  }
}

// The frames of a stack trace longer than the end of the error output that is kept.
QByteArray longTrace() {
  QByteArray trace;
  for (int i = 0; i < 80; ++i)
    trace += "  " + QByteArray::number(i) + ": tokio::runtime::task::harness::Harness<T,S>::poll\\n";
  return trace;
}

// `ai ask` with the agent's model and `ai models` both say why the agent did not start.
TEST(AgentServerTest, AskAndModelsSayWhyAnAgentDidNotStart) {
  struct Case {
    QByteArray command;
    QByteArray scenario;
    std::string reason;
  };
  const std::vector<Case> cases{
      {"/nonexistent/agent --acp", "{}", "Could not find /nonexistent/agent."},
      {quotedAgentCommand(), R"({"stderr":"loading\nagent: no credentials found\n","initialize":{"ignore":true,"exit":3}})",
       "Could not start Test agent. agent: no credentials found"},
      {quotedAgentCommand(), R"({"initialize":{"ignore":true,"exit":3}})",
       "Could not start Test agent. The process exited with code 3."},
      {"agent 'unclosed", "{}", "The command has an unclosed quote."},
      // An agent that ends in a stack trace is told by the error above it, not by its last frame.
      {quotedAgentCommand(),
       R"({"stderr":"Error: approval_policy = \"untrusted\" is no longer supported; remove this setting\n\nStack backtrace:\n)"
       R"(   0: std::backtrace::Backtrace::create\n   1: codex_acp::main\n   2: __libc_start_main\n   5: <unknown>\n",)"
       R"("initialize":{"ignore":true,"exit":1}})",
       "Could not start Test agent. Error: approval_policy = \"untrusted\" is no longer supported; remove this setting"},
      {quotedAgentCommand(), R"({"stderr":"Error: database is locked\nStack backtrace:\n)" + longTrace() +
                                 R"(","initialize":{"ignore":true,"exit":1}})",
       "Could not start Test agent. Error: database is locked"},
      {quotedAgentCommand(),
       R"({"session/new":{"error":{"code":-32603,"message":"Internal error: error returned from database: )"
       R"((code: 5) database is locked\n\u001b[2mcaused by\u001b[0m: busy\nStack backtrace:\n  0: sqlx::error\n  1: <unknown>"}}})",
       "Could not start Test agent. Internal error: error returned from database: (code: 5) database is locked caused "
       "by: busy"},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.command.toStdString());
    AgentServer agent(test.command, test.scenario);
    ASSERT_TRUE(agent.server->waitForLog(testsupport::kServerStarted)) << agent.server->log().toStdString();
    // While the agent is being started the reason is that it is starting.
    const clitest::CliRun asked =
        agent.askUntil([](const clitest::CliRun &run) {
          return run.err.find("Starting") == std::string::npos && run.err.find("orvanta ai models") == std::string::npos;
        });
    EXPECT_EQ(asked.exitCode, 1);
    EXPECT_EQ(asked.err, "Model agent:default is not available: " + test.reason + "\n");

    const clitest::CliRun models = clitest::runOrvantaServing(agent.profile, {"ai", "models"});
    EXPECT_EQ(models.exitCode, 1);
    EXPECT_EQ(models.out, "");
    EXPECT_EQ(models.err, "Failed to list the models of Test agent (\"agent\"): " + test.reason +
                              "\nFailed to list models: no AI provider offers a model that can answer; check the AI "
                              "providers in the settings\n");
  }
}

// While the agent is still starting (it has not answered "initialize" yet), `ai models` names it
// as starting, as `ai ask` does, never as a provider that offers nothing.
TEST(AgentServerTest, ModelsNamesAnAgentThatIsStillStarting) {
  AgentServer agent(quotedAgentCommand(), R"({"initialize":{"ignore":true}})");
  ASSERT_TRUE(agent.server->waitForLog(testsupport::kServerStarted)) << agent.server->log().toStdString();
  ASSERT_TRUE(testsupport::waitUntil([&] { return agent.agentLog().contains(R"("method":"initialize")"); },
                                     std::chrono::seconds(30)))
      << agent.agentLog().toStdString();

  const clitest::CliRun models = clitest::runOrvantaServing(agent.profile, {"ai", "models"});
  EXPECT_EQ(models.exitCode, 1);
  EXPECT_EQ(models.out, "");
  EXPECT_EQ(models.err, "Test agent (\"agent\") is still starting: its models are listed once it has started\n"
                        "Failed to list models: no AI provider offers a model that can answer yet; ask again once it "
                        "has started\n");
  const clitest::CliRun json = clitest::runOrvantaServing(agent.profile, {"ai", "models", "--json"});
  EXPECT_EQ(json.exitCode, 0);
  EXPECT_EQ(json.out, "[]\n");
  EXPECT_EQ(json.err, "Test agent (\"agent\") is still starting: its models are listed once it has started\n");
  const clitest::CliRun asked = clitest::runOrvantaServing(agent.profile, {"ai", "ask", "-m", "agent:default", "hi"});
  EXPECT_EQ(asked.exitCode, 1);
  EXPECT_EQ(asked.err, "Model agent:default is not available: Starting Test agent…\n");
}

// An agent that ends in the middle of an answer, killed as a permission-heavy agent was after its
// debug log had filled the kept end of its error output, or whose output closes while its
// process lives (a wrapper whose agent died): the command ends at once with the text that came,
// on a terminal or not, and says that the agent ended, how and while doing what, then its last
// few whole log lines, marked as such. The agent whose output closed is then stopped: its input
// is closed, and it goes.
TEST(AgentServerTest, AskSaysHowAnAgentEndedInTheMiddleOfAnAnswer) {
  const QByteArray reading =
      R"("{\"jsonrpc\":\"2.0\",\"method\":\"session/update\",\"params\":{\"sessionId\":\"$SESSION\",\"update\":{\"sessionUpdate\":\"agent_message_chunk\",\"content\":{\"type\":\"text\",\"text\":\"Reading the settings.\"}}}}")";
  QByteArray log;
  for (int i = 0; i < 30; ++i)
    log += "[2026-03-05T10:00:00.000Z] [debug] sessionId=8f3c phase=settings durationMs=27 step=" +
           QByteArray::number(i) + "\\n";
  const std::string ended = "Test agent ended while answering. ";
  const std::string marked = "\nThe last lines of its standard error:\n";
  const std::string lastLines = "  [2026-03-05T10:00:00.000Z] [debug] sessionId=8f3c phase=settings durationMs=27 step=28\n"
                                "  [2026-03-05T10:00:00.000Z] [debug] sessionId=8f3c phase=settings durationMs=27 step=29\n";
  const struct {
    const char *name;
    QByteArray action;
    std::string err;
    // Run as `sh -c 'agent | tee log'`, whose tee holds the output open while the agent goes:
    // only the start of `err` is told (what the shell adds to the log is its own).
    bool wrapped = false;
  } cases[] = {
      {"killed", R"("stderr":")" + log + R"(\u001b[31mabort\u001b[0m: killed","signal":"SIGKILL")",
       ended + "The process was killed by signal 9 (SIGKILL)." + marked + lastLines + "  abort: killed\n"},
      {"killed behind a wrapper", R"("stderr":")" + log + R"(\u001b[31mabort\u001b[0m: killed","signal":"SIGKILL")",
       ended + "The process ", true},
      {"its wrapper killed", R"("stderr":")" + log + R"(\u001b[31mabort\u001b[0m: killed","signalParent":"SIGKILL")",
       ended + "The process ", true},
      // The helper holds the pipe into tee, so neither tee nor the wrapper ends.
      {"killed behind a wrapper, its helper left running",
       R"("stderr":")" + log + R"(\u001b[31mabort\u001b[0m: killed","leaveHelper":true,"signal":"SIGKILL")",
       ended + "The agent's process ended while the program that started it ran on.", true},
      {"its output closed", R"("stderr":")" + log + R"(","closeOutput":true)",
       ended + "The process closed its output while it still ran." + marked +
           "  [2026-03-05T10:00:00.000Z] [debug] sessionId=8f3c phase=settings durationMs=27 step=27\n" + lastLines},
  };
  const auto scenarioOf = [&](const QByteArray &action) {
    return R"({"session/prompt":{"before":[)" + reading + "]," + action + "}}";
  };
  // The agent that tells the models serves the first ask; each later one is started anew, and
  // reads the scenario written for it. The wrapper's tee keeps the agent's output open.
  AgentServer bare(quotedAgentCommand(), scenarioOf(cases[0].action));
  AgentServer wrapped("sh -c \"'" + QByteArray(ORVANTA_TEST_ACP_AGENT) + "' | tee '" +
                          QFile::encodeName(bare.profile.root()) + "/tee.log'\"",
                      scenarioOf(cases[0].action));
  for (AgentServer *agent : {&bare, &wrapped})
    ASSERT_TRUE(agent->server->waitForLog(testsupport::kServerStarted)) << agent->server->log().toStdString();
  for (const auto &c : cases) {
    AgentServer &agent = c.wrapped ? wrapped : bare;
    for (const char *mode : {"--stream", "--no-stream"}) {
      SCOPED_TRACE(std::string(c.name) + " " + mode);
      QFile scenario(agent.profile.root() + "/scenario.json");
      ASSERT_TRUE(scenario.open(QIODevice::WriteOnly | QIODevice::Truncate));
      scenario.write(scenarioOf(c.action));
      scenario.close();
      clitest::CliRun asked;
      ASSERT_TRUE(testsupport::waitUntil(
          [&] {
            asked = clitest::runOrvantaServing(agent.profile, {"ai", "ask", mode, "-m", "agent:default", "hi"});
            return asked.err.find("is not available") == std::string::npos;
          },
          std::chrono::seconds(60)));
      EXPECT_EQ(asked.exitCode, 1);
      EXPECT_EQ(asked.out, "Reading the settings.\n");
      // Behind a wrapper that ends as its agent does, the agent's end may be seen first, on a
      // busy machine before the wrapper's: either says why the turn ended.
      const std::string seenFirst = ended + "The agent's process ended while the program that started it ran on.";
      if (c.wrapped)
        EXPECT_TRUE(asked.err.starts_with(c.err) || asked.err.starts_with(seenFirst)) << asked.err;
      else
        EXPECT_EQ(asked.err, c.err);

      // The agent that ran on is ended as agents are.
      QByteArray pid;
      QByteArray helper;
      for (const QByteArray &line : agent.agentLog().split('\n')) {
        if (line.startsWith("PID "))
          pid = line.mid(4);
        if (line.startsWith("HELPER "))
          helper = line.mid(7);
      }
      if (!helper.isEmpty())
        ::kill(pid_t(helper.toLongLong()), SIGKILL);
      ASSERT_FALSE(pid.isEmpty());
      // An agent whose wrapper went before it is left to the test's reaper, as a zombie.
      const auto gone = [&] {
        QFile stat("/proc/" + QString::fromLatin1(pid) + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
          return true;
        const QByteArray fields = stat.readAll();
        return fields.mid(fields.lastIndexOf(')') + 2, 1) == "Z";
      };
      EXPECT_TRUE(testsupport::waitUntil(gone, std::chrono::seconds(30))) << "the agent still runs";
      EXPECT_TRUE(agent.server->running());
    }
  }
}

// A preset whose program is not installed runs through npx (tests/support/acp/bin/npx plays it)
// with the preset's whole command line; a package or version the registry does not have is named
// in what the command line is told.
TEST(AgentServerTest, APresetRunThroughNpxKeepsItsArgumentsAndARefusedPackageIsNamed) {
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "refused" : "served");
    QProcessEnvironment variables;
    variables.insert(QStringLiteral("PATH"), testsupport::supportFilePath(QStringLiteral("acp/bin")) + u':' +
                                                 qEnvironmentVariable("PATH"));
    if (refused)
      variables.insert(QStringLiteral("ORVANTA_TEST_NPM_REFUSAL"), QStringLiteral("E404"));
    AgentServer agent(
        R"({"type":"github-copilot"})",
        R"({"session/prompt":{"before":[
          "{\"jsonrpc\":\"2.0\",\"method\":\"session/update\",\"params\":{\"sessionId\":\"$SESSION\",\"update\":{\"sessionUpdate\":\"agent_message_chunk\",\"content\":{\"type\":\"text\",\"text\":\"Hello.\"}}}}"],
          "result":{"stopReason":"end_turn"}}})",
        variables);
    ASSERT_TRUE(agent.server->waitForLog(testsupport::kServerStarted)) << agent.server->log().toStdString();
    const clitest::CliRun asked = agent.askUntil([](const clitest::CliRun &run) {
      // While the agent is being started the reason is that it is starting.
      return run.exitCode == 0 ||
             (run.err.find("Starting") == std::string::npos && run.err.find("orvanta ai models") == std::string::npos);
    });
    const QByteArray log = agent.agentLog();
    EXPECT_TRUE(log.contains("NPX @github/copilot@1.0.108\n")) << log.toStdString();
    if (refused) {
      EXPECT_EQ(asked.exitCode, 1);
      // The sentence alone: npm's last line, the path of its log, tells the person nothing.
      EXPECT_EQ(asked.err, "Model agent:default is not available: Could not start GitHub Copilot: the npm registry has "
                           "no @github/copilot@1.0.108 (E404). Install copilot, or set the agent's command.\n");
    } else {
      EXPECT_EQ(asked.exitCode, 0) << asked.err << agent.server->log().toStdString();
      EXPECT_EQ(asked.out, "Hello.\n");
      EXPECT_TRUE(log.contains(R"(ARGS ["--acp"])")) << log.toStdString();
    }
  }
}

// Writing a theme of the user's own is allowed by default; from another program, where nobody can
// confirm the replacement, replacing one is allowed with it.
TEST(AgentServerTest, OrvantaMcpWritesAndReplacesAUserTheme) {
  testsupport::TempProfile profile;
  testsupport::ServerProcess server(profile, {}, testsupport::keyringEnvironment(profile));
  ASSERT_TRUE(server.waitForLog(testsupport::kServerStarted)) << server.log().toStdString();
  const auto write = [](int id, const char *accent) {
    return R"({"jsonrpc":"2.0","id":)" + QByteArray::number(id) +
           R"(,"method":"tools/call","params":{"name":"core_write_theme","arguments":{"id":"dusk","content":)"
           R"("[meta]\nname = \"Dusk\"\ndescription = \"\"\nvariant = \"dark\"\ninherits = \"orvanta-dark\"\n\n)"
           R"([colors.core]\naccent = \")" + QByteArray(accent) + R"(\"\n"}}})" "\n";
  };
  const QList<QByteArray> lines = mcpSession(profile, write(2, "#112233") + write(3, "#445566"), 2);
  const QString path = profile.localAppData() + "/orvanta/data/themes/dusk.toml";
  for (const int id : {2, 3}) {
    const auto reply = std::ranges::find_if(lines, [id](const QByteArray &line) {
      return line.contains(R"("id":)" + QByteArray::number(id) + ',');
    });
    ASSERT_NE(reply, lines.end()) << id;
    EXPECT_TRUE(reply->contains(R"("isError":false)") && reply->contains("Saved theme dusk to ")) << reply->toStdString();
  }
  QFile theme(path);
  ASSERT_TRUE(theme.open(QIODevice::ReadOnly)) << path.toStdString();
  EXPECT_TRUE(theme.readAll().contains("accent = \"#445566\"")) << "replaced";
}

// What an MCP client is offered it can call, and arguments the tools' schemas refuse are refused
// naming what is wrong, over the wire as the SDK's client sends them.
TEST(AgentServerTest, OrvantaMcpOffersWhatItMayCallAndRefusesWhatTheSchemasRefuse) {
  testsupport::TempProfile profile;
  testsupport::ServerProcess server(profile, {}, testsupport::keyringEnvironment(profile));
  ASSERT_TRUE(server.waitForLog(testsupport::kServerStarted)) << server.log().toStdString();
  const QList<QByteArray> lines = mcpSession(
      profile,
      R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})" "\n"
      R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"core_set_theme","arguments":null}})" "\n"
      R"({"jsonrpc":"2.0","id":5,"method":"tools/call","params":{"name":"core_write_config","arguments":{"patch":{}}}})" "\n",
      3);
  ASSERT_GE(lines.size(), 4);
  // Calls are answered as they finish, not in the order sent.
  const auto reply = [&](int id) {
    const QByteArray key = "\"id\":" + QByteArray::number(id) + ',';
    for (const QByteArray &line : lines)
      if (line.contains(key))
        return line;
    return QByteArray("<no reply>");
  };
  const QStringList names = toolNames(reply(2));
  EXPECT_TRUE(names.contains(QStringLiteral("core_set_theme"))) << reply(2).toStdString();
  // Asking every time by default: refused from here, so not offered.
  for (const char *asking : {"core_write_config", "clipboard_search_history", "clipboard_read_entry"})
    EXPECT_FALSE(names.contains(QLatin1String(asking))) << asking;

  EXPECT_EQ(reply(3), R"({"jsonrpc":"2.0","id":3,"result":{"content":[{"type":"text","text":"Missing required argument \"id\"."}],"isError":true}})");
  EXPECT_EQ(reply(5), R"({"jsonrpc":"2.0","id":5,"result":{"content":[{"type":"text","text":"This tool is set to \"Ask every time\"; set it to \"Always allow\" in the AI settings to use it from other programs."}],"isError":true}})")
      << "still refused when called";
}

} // namespace
