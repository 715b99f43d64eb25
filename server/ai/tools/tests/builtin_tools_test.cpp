// The built-in tools as the built-in extensions contribute them: their ids, policies, hints and
// MCP exposure, the keys the tool registry gives them, and factories that make tools only while
// the services they need exist; and descriptions that name a sibling tool by the name it is
// listed under.
#include "server/ai/tools/builtin_tools.h"

#include "server/ai/tools/tool_registry.h"
#include "server/clipboard/clipboard_service.h"
#include "server/clipboard/views/clipboard_extension.h"
#include "server/commands/builtin_command_repository.h"
#include "server/config/config_manager.h"
#include "server/core/directories.h"
#include "server/core/service_registry.h"
#include "server/root/command_root_item.h"
#include "server/root/root_item_manager.h"
#include "server/themes/theme_service.h"
#include "tests/support/clipboard/loopback_clipboard_server.h"
#include "tests/support/temp_profile.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <set>

namespace fs = std::filesystem;

namespace {

// Stands in for a built-in extension, which takes its tools the same way.
class ToolsExtension : public BuiltinCommandRepository {
public:
  ToolsExtension(QString id, std::vector<AI::ToolContribution> tools) : m_id(std::move(id)) {
    for (AI::ToolContribution &tool : tools)
      addTool(std::move(tool));
  }
  QString id() const override { return m_id; }
  QString displayName() const override { return m_id; }
  QString description() const override { return {}; }
  ImageURL iconUrl() const override { return ImageURL(BuiltinIcon::Orvanta); }

private:
  QString m_id;
};

struct Declared {
  std::string key;
  AI::ToolPolicy policy;
  std::optional<bool> readOnly, destructive, idempotent, openWorld;
  bool mcp = true;
};

TEST(BuiltinTools, ContributionsReachTheRegistryUnderTheirKeysWithTheirPolicies) {
  testsupport::TempProfile profile;
  fs::create_directories(core::dataDir());
  ServiceRegistry services;
  services.setThemeService(std::make_unique<ThemeService>(std::make_shared<ThemeDatabase>()));
  services.setConfig(std::make_unique<config::Manager>(fs::path(profile.root().toStdString()) / "settings.json"));
  services.setRootItemManager(std::make_unique<RootItemManager>(*services.config(), nullptr));
  RootItemManager &rootItems = *services.rootItemManager();
  rootItems.addProvider(std::make_unique<ExtensionRootProvider>(
      std::make_shared<ClipboardExtension>(nullptr, AI::clipboardToolContributions(nullptr))));
  rootItems.addProvider(std::make_unique<ExtensionRootProvider>(
      std::make_shared<ToolsExtension>(QStringLiteral("core"), AI::coreToolContributions(services.config(), services.themeService()))));
  rootItems.addProvider(std::make_unique<ExtensionRootProvider>(
      std::make_shared<ToolsExtension>(QStringLiteral("files"), AI::fileToolContributions(nullptr))));
  AI::ToolRegistry registry(*services.config(), rootItems);

  const std::vector<Declared> expected = {
      {"clipboard_search_history", AI::ToolPolicy::Ask, true, std::nullopt, std::nullopt, false},
      {"clipboard_read_entry", AI::ToolPolicy::Ask, true, std::nullopt, std::nullopt, false},
      {"core_read_config", AI::ToolPolicy::Allow, true, std::nullopt, std::nullopt, false},
      {"core_write_config", AI::ToolPolicy::Ask, std::nullopt, true, std::nullopt, false},
      {"core_read_themes", AI::ToolPolicy::Allow, true, std::nullopt, std::nullopt, false},
      {"core_write_theme", AI::ToolPolicy::Allow, std::nullopt, true, std::nullopt, false},
      {"core_set_theme", AI::ToolPolicy::Allow, std::nullopt, false, true, false},
      {"files_search", AI::ToolPolicy::Allow, true, std::nullopt, std::nullopt, false},
      // Reading any file the user can read is never offered to an outside client.
      {"files_read", AI::ToolPolicy::Ask, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false},
  };
  ASSERT_EQ(registry.entries().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const AI::ToolRegistry::Entry &entry = registry.entries()[i];
    const Declared &want = expected[i];
    SCOPED_TRACE(want.key);
    EXPECT_EQ(entry.key, want.key);
    EXPECT_EQ(registry.policy(entry.providerId, entry.contribution.id), want.policy);
    EXPECT_TRUE(entry.contribution.deferred);
    EXPECT_EQ(entry.contribution.mcpExposed, want.mcp);
    EXPECT_TRUE(entry.contribution.preferences.empty());
    EXPECT_FALSE(entry.contribution.title.isEmpty());
    EXPECT_EQ(entry.contribution.readOnlyHint, want.readOnly);
    EXPECT_EQ(entry.contribution.destructiveHint, want.destructive);
    EXPECT_EQ(entry.contribution.idempotentHint, want.idempotent);
    EXPECT_EQ(entry.contribution.openWorldHint, want.openWorld);
  }

  // The configuration and theme tools exist with the configuration; the clipboard's need the
  // history and the file search the file service, which this registry lacks.
  EXPECT_EQ(registry.instantiate(*registry.find("core_write_config"))->name(), "core_write_config");
  EXPECT_TRUE(registry.instantiate(*registry.find("core_write_theme")));
  EXPECT_FALSE(registry.instantiate(*registry.find("clipboard_read_entry")));
  EXPECT_FALSE(registry.instantiate(*registry.find("files_search")));
  EXPECT_EQ(registry.instantiate(*registry.find("files_read"))->name(), "files_read");
  // Without a configuration or theme service, or once it is gone, their tools are not made.
  EXPECT_FALSE(AI::coreToolContributions(nullptr, services.themeService()).front().factory());
  EXPECT_FALSE(AI::coreToolContributions(services.config(), nullptr).back().factory());
  auto gone = std::make_unique<config::Manager>(fs::path(profile.root().toStdString()) / "gone.json");
  auto goneThemes = std::make_unique<ThemeService>(std::make_shared<ThemeDatabase>());
  const std::vector<AI::ToolContribution> orphans = AI::coreToolContributions(gone.get(), goneThemes.get());
  gone.reset();
  goneThemes.reset();
  EXPECT_FALSE(orphans.front().factory());
  EXPECT_FALSE(orphans.back().factory());
}

// A model calls what a description names: a sibling named by its bare key ("read_entry") is a
// tool that does not exist under the names the registry lists ("clipboard_read_entry").
TEST(BuiltinTools, DescriptionsNameSiblingToolsAsTheyAreListed) {
  testsupport::TempProfile profile;
  fs::create_directories(core::dataDir());
  ServiceRegistry services;
  services.setThemeService(std::make_unique<ThemeService>(std::make_shared<ThemeDatabase>()));
  services.setConfig(std::make_unique<config::Manager>(fs::path(profile.root().toStdString()) / "settings.json"));
  testsupport::LoopbackClipboardServer *clipboardServer = nullptr;
  const fs::path root = profile.root().toStdString();
  services.setClipboard(std::make_unique<ClipboardService>(
      ClipboardService::Options{.databasePath = root / "clipboard.db", .editDirectory = root / "open"},
      testsupport::loopbackClipboardFactory(clipboardServer)));
  services.setRootItemManager(std::make_unique<RootItemManager>(*services.config(), nullptr));
  RootItemManager &rootItems = *services.rootItemManager();
  rootItems.addProvider(std::make_unique<ExtensionRootProvider>(
      std::make_shared<ClipboardExtension>(services.clipboard(), AI::clipboardToolContributions(services.clipboard()))));
  rootItems.addProvider(std::make_unique<ExtensionRootProvider>(
      std::make_shared<ToolsExtension>(QStringLiteral("core"), AI::coreToolContributions(services.config(), services.themeService()))));
  AI::ToolRegistry registry(*services.config(), rootItems);

  std::set<std::string> keys;
  std::set<std::string> bareKeys;
  for (const AI::ToolRegistry::Entry &entry : registry.entries()) {
    keys.insert(entry.key);
    bareKeys.insert(entry.contribution.id);
  }
  ASSERT_EQ(keys.size(), 7u);
  const QRegularExpression name(QStringLiteral(R"(\b[a-z]+(?:_[a-z]+)+\b)"));
  int named = 0;
  for (const AI::ToolRegistry::Entry &entry : registry.entries()) {
    const std::unique_ptr<AI::AbstractTool> tool = registry.instantiate(entry);
    ASSERT_TRUE(tool) << entry.key;
    const QString description = QString::fromStdString(tool->description());
    for (const QRegularExpressionMatch &match : name.globalMatch(description)) {
      const std::string word = match.captured().toStdString();
      EXPECT_FALSE(bareKeys.contains(word) && !keys.contains(word)) << entry.key << " names " << word;
      named += keys.contains(word);
    }
  }
  EXPECT_GE(named, 5) << "the clipboard, configuration and theme tools point to each other";
}

} // namespace
