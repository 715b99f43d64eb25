// A private profile, a scripted agent program (tests/support/acp/test_agent.js) and a provider
// that runs it, for the tests of the agent connection and provider. The scenario is written as
// JSON before the provider starts the agent; what the agent read is in its log.
#pragma once

#include "server/ai/acp/acp_provider.h"

#include "tests/support/scoped_state.h"
#include "tests/support/temp_profile.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <glaze/json/generic.hpp>
#include <glaze/json/read.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace acptest {

inline QString agentScript() { return QStringLiteral(ORVANTA_TEST_ACP_AGENT); }

// The bridge is whatever the test says it is.
class BridgedAcpProvider : public AI::AcpProvider {
public:
  using AI::AcpProvider::AcpProvider;
  std::optional<QString> bridge;

protected:
  std::optional<QString> mcpBridgePath() const override { return bridge; }
};

inline PreferenceValues settingsOf(const std::string &json) {
  glz::generic value;
  EXPECT_FALSE(glz::read_json(value, json)) << json;
  return value.get_object();
}

// Escapes a path for a JSON string.
inline std::string jsonString(const QString &text) {
  QString escaped = text;
  escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
  return '"' + escaped.toStdString() + '"';
}

class AcpAgentTest : public ::testing::Test {
protected:
  AcpAgentTest()
      : scenarioVariable("ORVANTA_TEST_ACP_SCENARIO", files.filePath(QStringLiteral("scenario.json"))),
        logVariable("ORVANTA_TEST_ACP_LOG", files.filePath(QStringLiteral("agent.log"))) {}

  ~AcpAgentTest() override { dropProvider(); }

  void scenario(const std::string &json) {
    QFile file(files.filePath(QStringLiteral("scenario.json")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray::fromStdString(json));
  }

  // A custom agent named "Test agent" that runs the scripted agent.
  BridgedAcpProvider &makeProvider(const std::string &kind = "acp", const QString &command = agentScript()) {
    provider = std::make_unique<BridgedAcpProvider>("a", kind);
    provider->configure(settingsOf(R"({"name":"Test agent","command":)" + jsonString(command) + "}"));
    return *provider;
  }

  // Every line the agent has read or noted, in order.
  std::vector<std::string> agentLog() const {
    QFile file(files.filePath(QStringLiteral("agent.log")));
    std::vector<std::string> lines;
    if (!file.open(QIODevice::ReadOnly))
      return lines;
    for (const QByteArray &line : file.readAll().split('\n'))
      if (!line.isEmpty())
        lines.push_back(line.toStdString());
    return lines;
  }

  bool logged(const std::string &line) const { return std::ranges::contains(agentLog(), line); }

  // The requests of a method the agent has read.
  std::vector<std::string> sent(const std::string &method) const {
    std::vector<std::string> lines;
    for (const std::string &line : agentLog())
      if (line.find(R"("method":")" + method + '"') != std::string::npos)
        lines.push_back(line);
    return lines;
  }

  bool waitForSent(const std::string &method, std::size_t count = 1) {
    return testsupport::waitUntil([&] { return sent(method).size() >= count; });
  }

  // Ready, or the status that says why not.
  std::expected<void, AI::ProviderStatus> ready() {
    std::optional<std::expected<void, AI::ProviderStatus>> result;
    provider->ensureReady([&result](const std::expected<void, AI::ProviderStatus> &outcome) { result = outcome; });
    EXPECT_TRUE(testsupport::waitUntil([&] { return result.has_value(); }));
    return result.value_or(std::unexpected(AI::ProviderStatus{1, "no answer"}));
  }

  std::expected<std::string, AI::AcpProvider::RpcError> createSession() {
    std::optional<std::expected<std::string, AI::AcpProvider::RpcError>> result;
    provider->newSession([&result](const std::expected<std::string, AI::AcpProvider::RpcError> &outcome) {
      result = outcome;
    });
    EXPECT_TRUE(testsupport::waitUntil([&] { return result.has_value(); }));
    return result.value_or(std::unexpected(AI::AcpProvider::RpcError{0, "no answer"}));
  }

  // The reply timers running now.
  QList<QTimer *> replyTimers() const {
    QList<QTimer *> timers;
    for (QTimer *timer : provider->findChildren<QTimer *>(QStringLiteral("acpReplyTimer")))
      if (timer->isActive())
        timers.append(timer);
    return timers;
  }

  // Destroys the provider and waits for the stopped children to go.
  void dropProvider() {
    if (!provider)
      return;
    QList<QPointer<QObject>> children;
    for (QObject *child : provider->findChildren<QObject *>(Qt::FindDirectChildrenOnly))
      children.append(child);
    provider.reset();
    testsupport::waitUntil([&] {
      return std::ranges::all_of(children, [](const QPointer<QObject> &child) { return child.isNull(); });
    });
  }

  testsupport::TempProfile profile;
  QTemporaryDir files;
  testsupport::ScopedVariable scenarioVariable;
  testsupport::ScopedVariable logVariable;
  std::unique_ptr<BridgedAcpProvider> provider;
};

} // namespace acptest
