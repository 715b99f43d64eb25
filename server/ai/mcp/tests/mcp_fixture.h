// A real tool registry over a root provider of fake tools (tests/support/ai) in a private
// profile, for the tests of the MCP server. Every tool made for one contribution shares that
// contribution's log, so the test sees runs and cancels whatever object the server made.
#pragma once

#include "server/ai/tools/tool_registry.h"
#include "server/config/config_manager.h"
#include "server/core/directories.h"
#include "server/root/root_item_manager.h"
#include "tests/support/ai/fake_ai.h"
#include "tests/support/temp_profile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace mcptest {

using testsupport::FakeTool;

struct ToolSpec {
  std::string id;
  FakeTool::Mode mode = FakeTool::Mode::Sync;
  AI::ToolPolicy policy = AI::ToolPolicy::Allow;
  bool mcp = true;
  std::optional<bool> readOnly{};
  std::optional<bool> destructive{};
  std::string result = "done";
  bool resultFailed = false;
  // The tool's own check, under the "allow" policy.
  bool asksItself = false;
  // ... which only confirms: another program's call runs without it.
  bool onlyConfirms = false;
};

class McpToolProvider : public RootProvider {
public:
  QString uniqueId() const override { return QStringLiteral("test-tools"); }
  QString displayName() const override { return QStringLiteral("Test tools"); }
  ImageURL icon() const override { return {}; }
  std::vector<std::shared_ptr<RootItem>> loadItems() override { return {}; }
  QString toolNamespace() const override { return QStringLiteral("t"); }
  std::vector<AI::ToolContribution> tools() const override { return contributions; }

  std::vector<AI::ToolContribution> contributions;
};

class McpRegistryTest : public ::testing::Test {
protected:
  McpRegistryTest() {
    std::filesystem::create_directories(core::dataDir());
    config = std::make_unique<config::Manager>(std::filesystem::path(profile.root().toStdString()) / "settings.json");
    rootItems = std::make_unique<RootItemManager>(*config, nullptr);
    auto owned = std::make_unique<McpToolProvider>();
    provider = owned.get();
    rootItems->addProvider(std::move(owned));
  }

  // Replaces the tools and rebuilds the registry's list (which announces the change).
  void setTools(const std::vector<ToolSpec> &specs) {
    provider->contributions.clear();
    for (const ToolSpec &spec : specs) {
      std::shared_ptr<FakeTool::Log> &log = logs[spec.id];
      if (!log)
        log = std::make_shared<FakeTool::Log>();
      AI::ToolContribution made;
      made.id = spec.id;
      made.title = QString::fromStdString("Title of " + spec.id);
      made.defaultPolicy = spec.policy;
      made.mcpExposed = spec.mcp;
      made.readOnlyHint = spec.readOnly;
      made.destructiveHint = spec.destructive;
      made.factory = [spec, log] {
        auto tool = std::make_unique<FakeTool>(spec.id, spec.mode);
        tool->descriptionText = "Model text of " + spec.id;
        tool->log = log;
        tool->result = AI::ToolOutput{.content = spec.result, .failed = spec.resultFailed};
        if (spec.asksItself)
          tool->approvalFor = [](const std::string &) { return true; };
        tool->onlyConfirms = spec.onlyConfirms;
        return tool;
      };
      provider->contributions.push_back(std::move(made));
    }
    registry().rebuild();
  }

  AI::ToolRegistry &registry() {
    if (!m_registry)
      m_registry = std::make_unique<AI::ToolRegistry>(*config, *rootItems);
    return *m_registry;
  }

  bool setPolicy(const std::string &toolId, AI::ToolPolicy policy) {
    return registry().setPolicy("test-tools", toolId, policy);
  }

  FakeTool::Log &log(const std::string &toolId) { return *logs.at(toolId); }

  testsupport::TempProfile profile;
  std::unique_ptr<config::Manager> config;
  std::unique_ptr<RootItemManager> rootItems;
  McpToolProvider *provider = nullptr;
  std::map<std::string, std::shared_ptr<FakeTool::Log>> logs;

private:
  std::unique_ptr<AI::ToolRegistry> m_registry;
};

} // namespace mcptest
