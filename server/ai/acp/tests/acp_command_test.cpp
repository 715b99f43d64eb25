// How an agent's command is found: a configured command line, the preset's program, or npx with
// the preset's package; what is said when none is found; the presets' settings and install status;
// and what the agent's environment lacks.
#include "server/ai/acp/acp_presets.h"

#include "acp_agent_fixture.h"

#include "tests/support/program_runner.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace {

using acptest::AcpAgentTest;

class AcpCommandTest : public AcpAgentTest {
protected:
  AcpCommandTest() : node(QStandardPaths::findExecutable(QStringLiteral("node"))), path("PATH", bin()) {
    QDir().mkpath(bin());
  }

  QString bin() const { return files.filePath(QStringLiteral("bin")); }

  // An executable shell script that runs the scripted agent with its arguments.
  QString install(const QString &folder, const QString &name) {
    QDir().mkpath(folder);
    const QString file = folder + u'/' + name;
    QFile script(file);
    EXPECT_TRUE(script.open(QIODevice::WriteOnly));
    // PATH holds only the test's folders: node is named by its full path.
    script.write("#!/bin/sh\nexec " + QFile::encodeName(node) + ' ' + QFile::encodeName(acptest::agentScript()) +
                 " \"$@\"\n");
    script.close();
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return file;
  }

  static std::expected<AI::acp::AgentCommand, QString> resolve(std::string_view kind, const QString &command,
                                                               const QString &name = QStringLiteral("Agent")) {
    return AI::acp::resolveAgentCommand(kind, command, name);
  }

  QString node;
  testsupport::ScopedVariable path;
};

using Resolved = std::expected<AI::acp::AgentCommand, QString>;

TEST_F(AcpCommandTest, ConfiguredCommands) {
  const QString onPath = install(bin(), QStringLiteral("my-agent"));
  const QString inHome = install(profile.home() + QStringLiteral("/bin"), QStringLiteral("x"));
  const QString userTool = install(profile.home() + QStringLiteral("/.local/bin"), QStringLiteral("tool-agent"));

  EXPECT_EQ(resolve("acp", QString()), Resolved(std::unexpected(QStringLiteral("No command is set."))));
  EXPECT_EQ(resolve("acp", QStringLiteral("   ")), Resolved(std::unexpected(QStringLiteral("No command is set."))));
  EXPECT_EQ(resolve("acp", QStringLiteral("/no/such/agent --acp")),
            Resolved(std::unexpected(QStringLiteral("Could not find /no/such/agent."))));
  EXPECT_EQ(resolve("acp", QStringLiteral("missing-agent")),
            Resolved(std::unexpected(QStringLiteral("Could not find missing-agent."))));
  EXPECT_EQ(resolve("acp", QStringLiteral("~/bin/x --acp")),
            Resolved(AI::acp::AgentCommand{inHome, {QStringLiteral("--acp")}}));
  EXPECT_EQ(resolve("acp", QStringLiteral("my-agent \"two words\" --acp")),
            Resolved(AI::acp::AgentCommand{onPath, {QStringLiteral("two words"), QStringLiteral("--acp")}}));
  EXPECT_EQ(resolve("acp", QStringLiteral("my-agent --model 'big one'")),
            Resolved(AI::acp::AgentCommand{onPath, {QStringLiteral("--model"), QStringLiteral("big one")}}));
  EXPECT_EQ(resolve("acp", QStringLiteral("my-agent 'open")),
            Resolved(std::unexpected(QStringLiteral("The command has an unclosed quote."))));
  EXPECT_EQ(resolve("acp", onPath), Resolved(AI::acp::AgentCommand{onPath, {}})) << "an absolute path";
  EXPECT_EQ(resolve("acp", QStringLiteral("tool-agent")), Resolved(AI::acp::AgentCommand{userTool, {}}))
      << "a user tool folder off PATH";
  EXPECT_EQ(resolve("acp", QStringLiteral(R"(tools\my-agent)")),
            Resolved(std::unexpected(QStringLiteral(R"(Could not find tools\my-agent.)"))))
      << "backslashes are no path here: searched by name";
  // A configured command wins over the preset's.
  EXPECT_EQ(resolve("goose", QStringLiteral("my-agent")), Resolved(AI::acp::AgentCommand{onPath, {}}));
}

TEST(AcpCommandLineTest, IsSplitAsAShellSplitsIt) {
  using Split = std::expected<QStringList, QString>;
  const QString unclosed = QStringLiteral("The command has an unclosed quote.");
  const std::vector<std::pair<QString, Split>> cases{
      {QStringLiteral("  agent   --acp  "), QStringList{"agent", "--acp"}},
      {QStringLiteral("agent --name 'two words'"), QStringList{"agent", "--name", "two words"}},
      {QStringLiteral(R"(agent '{"model": "fast"}')"), QStringList{"agent", R"({"model": "fast"})"}},
      {QStringLiteral(R"(agent 'it'"'"'s' "say \"hi\"")"), QStringList{"agent", "it's", R"(say "hi")"}},
      {QStringLiteral(R"(agent --dir=/my\ files a\'b)"), QStringList{"agent", "--dir=/my files", "a'b"}},
      {QStringLiteral(R"(agent '' "")"), QStringList{"agent", "", ""}},
      {QStringLiteral(R"(agent 'a\b' "c\d" e\\f)"), QStringList{"agent", R"(a\b)", R"(c\d)", R"(e\f)"}},
      // Windows paths keep their separators.
      {QStringLiteral(R"(C:\Tools\agent.exe --acp)"), QStringList{R"(C:\Tools\agent.exe)", "--acp"}},
      {QStringLiteral("agent 'unclosed"), std::unexpected(unclosed)},
      {QStringLiteral(R"(agent "unclosed\")"), std::unexpected(unclosed)},
  };
  for (const auto &[line, expected] : cases)
    EXPECT_EQ(AI::acp::splitAgentCommand(line), expected) << line.toStdString();
}

TEST_F(AcpCommandTest, PresetCommands) {
  EXPECT_EQ(resolve("acp", QString()), Resolved(std::unexpected(QStringLiteral("No command is set."))));
  EXPECT_EQ(resolve("github-copilot", QString(), QStringLiteral("GitHub Copilot")),
            Resolved(std::unexpected(QStringLiteral("Requires Node.js to run GitHub Copilot, or copilot to be installed."))));
  EXPECT_EQ(resolve("goose", QString(), QStringLiteral("goose")),
            Resolved(std::unexpected(QStringLiteral("goose is not installed, or could not be found."))));
  EXPECT_EQ(AI::acp::acpAgentPresetMissing("github-copilot"), QStringLiteral("Requires Node.js"));
  EXPECT_EQ(AI::acp::acpAgentPresetMissing("goose"), QStringLiteral("Not installed"));
  EXPECT_EQ(AI::acp::acpAgentPresetMissing("acp"), QString());
  EXPECT_EQ(AI::acp::acpAgentPresetMissing("ollama"), QString());

  const std::vector<Preference> gooseSchema = AI::acp::acpAgentPresetSchema("goose");
  ASSERT_EQ(gooseSchema.size(), 1U);
  EXPECT_EQ(gooseSchema[0].name, QStringLiteral("command"));
  EXPECT_EQ(gooseSchema[0].placeholder, QStringLiteral("goose acp")) << "the default program and arguments";
  EXPECT_FALSE(gooseSchema[0].required);

  const QString npx = install(bin(), QStringLiteral("npx"));
  const QString claude = QStringLiteral("@agentclientprotocol/claude-agent-acp@0.101.0");
  EXPECT_EQ(resolve("claude-code", QString()), Resolved(AI::acp::AgentCommand{npx, {QStringLiteral("-y"), claude}, claude}));
  EXPECT_EQ(AI::acp::acpAgentPresetMissing("claude-code"), QString());
  EXPECT_EQ(AI::acp::acpAgentPresetSchema("claude-code")[0].placeholder, npx + QStringLiteral(" -y ") + claude);
  EXPECT_EQ(AI::acp::acpAgentPresetMissing("goose"), QStringLiteral("Not installed")) << "no package for npx";
  // npx runs the preset's whole command line: the package's program gets the preset's arguments.
  const QString copilot = QStringLiteral("@github/copilot@1.0.108");
  EXPECT_EQ(resolve("github-copilot", QString()),
            Resolved(AI::acp::AgentCommand{npx, {QStringLiteral("-y"), copilot, QStringLiteral("--acp")}, copilot}));
  EXPECT_EQ(AI::acp::acpAgentPresetSchema("github-copilot")[0].placeholder, npx + QStringLiteral(" -y ") + copilot +
                                                                                 QStringLiteral(" --acp"));
  const QString grokPackage = QStringLiteral("@xai-official/grok@1.0.79");
  EXPECT_EQ(resolve("grok-build", QString()),
            Resolved(AI::acp::AgentCommand{
                npx, {QStringLiteral("-y"), grokPackage, QStringLiteral("agent"), QStringLiteral("stdio")}, grokPackage}));

  const QString grok = install(bin(), QStringLiteral("grok"));
  EXPECT_EQ(resolve("grok-build", QString()),
            Resolved(AI::acp::AgentCommand{grok, {QStringLiteral("agent"), QStringLiteral("stdio")}}))
      << "the program before npx";
  EXPECT_EQ(AI::acp::acpAgentPresetSchema("grok-build")[0].placeholder, grok + QStringLiteral(" agent stdio"));
}

TEST_F(AcpCommandTest, ClaudeCodeThroughNpxRunsWithoutTheApiKey) {
  install(bin(), QStringLiteral("npx"));
  scenario(R"({"reportEnv":["ANTHROPIC_API_KEY","ORVANTA_TEST_KEPT"]})");
  testsupport::ScopedVariable key("ANTHROPIC_API_KEY", QStringLiteral("sk-ant-secret"));
  testsupport::ScopedVariable kept("ORVANTA_TEST_KEPT", QStringLiteral("yes"));
  provider = std::make_unique<acptest::BridgedAcpProvider>("claude", "claude-code");
  provider->configure(acptest::settingsOf(R"({"command":""})"));
  ASSERT_TRUE(ready());
  const std::vector<std::string> lines = agentLog();
  EXPECT_NE(std::ranges::find(lines, R"(ARGS ["-y","@agentclientprotocol/claude-agent-acp@0.101.0"])"), lines.end());
  EXPECT_NE(std::ranges::find(lines, "ENV ANTHROPIC_API_KEY=<unset>"), lines.end());
  EXPECT_NE(std::ranges::find(lines, "ENV ORVANTA_TEST_KEPT=yes"), lines.end()) << "the rest of the environment";
}

// A preset run through npx (tests/support/acp/bin/npx plays it): the agent gets the preset's
// arguments, and a package or version the registry does not have is named where the status
// shows, with npm's last words in the details.
TEST_F(AcpCommandTest, ThroughNpxAPresetKeepsItsArgumentsAndARefusedPackageIsNamed) {
  testsupport::ScopedVariable searchPath(
      "PATH", testsupport::supportFilePath(QStringLiteral("acp/bin")) + u':' + QFileInfo(node).absolutePath());
  scenario("{}");
  struct Case {
    const char *kind;
    const char *refusal; // what the registry answers; none: the package runs
    std::vector<std::string> log;
    std::optional<std::string> status;
  };
  const std::vector<Case> cases{
      {"github-copilot", nullptr, {"NPX @github/copilot@1.0.108", R"(ARGS ["--acp"])"}, std::nullopt},
      {"grok-build", nullptr, {"NPX @xai-official/grok@1.0.79", R"(ARGS ["agent","stdio"])"}, std::nullopt},
      {"claude-code", nullptr, {"NPX @agentclientprotocol/claude-agent-acp@0.101.0", "ARGS []"}, std::nullopt},
      {"github-copilot", "E404", {"NPX @github/copilot@1.0.108"},
       "Could not start GitHub Copilot: the npm registry has no @github/copilot@1.0.108 (E404). Install copilot, or "
       "set the agent's command."},
      {"codex", "ETARGET", {"NPX @agentclientprotocol/codex-acp@2.6.0"},
       "Could not start Codex: the npm registry has no @agentclientprotocol/codex-acp@2.6.0 (ETARGET). Install "
       "codex-acp, or set the agent's command."},
  };
  for (const Case &c : cases) {
    QFile::remove(files.filePath(QStringLiteral("agent.log")));
    testsupport::ScopedVariable refusal("ORVANTA_TEST_NPM_REFUSAL",
                                        c.refusal ? std::optional(QString::fromLatin1(c.refusal)) : std::nullopt);
    provider = std::make_unique<acptest::BridgedAcpProvider>("p", c.kind);
    provider->configure({});
    const auto outcome = ready();
    if (c.status) {
      ASSERT_FALSE(outcome) << c.kind;
      EXPECT_EQ(outcome.error().message, *c.status);
      EXPECT_TRUE(outcome.error().details && outcome.error().details->contains("standard error:\n  npm error "))
          << outcome.error().details.value_or("no details");
      EXPECT_EQ(outcome.error().reason, std::nullopt) << "npm's last line only points at its log";
    } else {
      EXPECT_TRUE(outcome) << c.kind << ": " << (outcome ? "" : outcome.error().message);
    }
    const std::vector<std::string> lines = agentLog();
    for (const std::string &line : c.log)
      EXPECT_TRUE(std::ranges::contains(lines, line)) << c.kind << ": " << line;
    dropProvider();
  }
}

// A program of the agent's own that fails with npm's words is no npx run: nothing is read into them.
TEST_F(AcpCommandTest, OnlyAnNpxRunIsReadForTheRegistrysRefusal) {
  testsupport::ScopedVariable searchPath("PATH", QFileInfo(node).absolutePath());
  scenario(R"({"stderr":"npm error code E404\n","initialize":{"ignore":true,"exit":1}})");
  makeProvider();
  const auto outcome = ready();
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().message, "Could not start Test agent.");
  EXPECT_EQ(outcome.error().details, "Test agent ended while starting. The process exited with code 1.\n"
                                     "The last lines of its standard error:\n  npm error code E404")
      << "the agent ran and said so";
  EXPECT_EQ(outcome.error().reason, "npm error code E404");
}

TEST_F(AcpCommandTest, AnUnresolvableCommandFailsTheWaitersWithoutAChild) {
  provider = std::make_unique<acptest::BridgedAcpProvider>("g", "goose");
  provider->configure({});
  const auto outcome = ready();
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error(), (AI::ProviderStatus{1, "goose is not installed, or could not be found."}));
  EXPECT_FALSE(provider->isRunning());
}

} // namespace
