// The tool registry over root providers of a real root item manager and the real configuration
// manager on a user file of the test: which contributions become entries under which keys, the
// effective policy with its switches, policies written to the user file, the registered tools'
// run-time checks, and the AI preferences (the default model).
#include "server/ai/tools/tool_registry.h"

#include "server/ai/ai_preferences.h"
#include "server/config/config_manager.h"
#include "server/core/directories.h"
#include "server/root/root_item_manager.h"
#include "tests/support/ai/fake_ai.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_profile.h"
#include "tests/support/test_files.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <glaze/glaze.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using AI::ToolPolicy;
using testsupport::FakeTool;

// The id serves as title too. The factory captures it by value and makes a new FakeTool named
// "inner-<id>" on each call, so a test can tell the wrapped tool's name from the key the registry
// gives it.
AI::ToolContribution contribution(std::string id, ToolPolicy policy = ToolPolicy::Ask, bool deferred = false) {
  AI::ToolContribution made;
  made.id = id;
  made.title = QString::fromStdString(id);
  made.defaultPolicy = policy;
  made.deferred = deferred;
  made.factory = [id] { return std::make_unique<FakeTool>("inner-" + id); };
  return made;
}

// A provider that offers tools and no root items. Its tools() hands out a copy of contributions,
// so the registry can move from what it gets without emptying the list kept here.
class ToolProvider : public RootProvider {
public:
  ToolProvider(QString id, QString toolNamespace, std::vector<AI::ToolContribution> tools)
      : contributions(std::move(tools)), m_id(std::move(id)), m_namespace(std::move(toolNamespace)) {}

  QString uniqueId() const override { return m_id; }
  QString displayName() const override { return m_id; }
  ImageURL icon() const override { return {}; }
  std::vector<std::shared_ptr<RootItem>> loadItems() override { return {}; }
  QString toolNamespace() const override { return m_namespace; }
  std::vector<AI::ToolContribution> tools() const override { return contributions; }

  // Public so that a test can edit it in place. An edit reaches the registry only after
  // rootItems->reloadProviders(), because the registry keeps its own entries between rebuilds.
  std::vector<AI::ToolContribution> contributions;

private:
  QString m_id;
  QString m_namespace;
};

// Holds one profile, configuration manager and root item manager per test. The members are
// declared in order of dependence: the registry refers to both managers and is declared last, so
// it is destroyed first.
class ToolRegistryTest : public ::testing::Test {
protected:
  ToolRegistryTest() {
    fs::create_directories(core::dataDir());
    config = std::make_unique<config::Manager>(settingsPath());
    rootItems = std::make_unique<RootItemManager>(*config, nullptr);
  }

  fs::path settingsPath() const { return fs::path(profile.root().toStdString()) / "settings.json"; }

  // The root item manager takes ownership. The returned pointer is for later edits of the
  // provider's contributions and must not be deleted by the test.
  ToolProvider *addProvider(QString id, QString toolNamespace, std::vector<AI::ToolContribution> tools) {
    auto provider = std::make_unique<ToolProvider>(std::move(id), std::move(toolNamespace), std::move(tools));
    ToolProvider *raw = provider.get();
    rootItems->addProvider(std::move(provider));
    return raw;
  }

  // Built on first use, not in the fixture's constructor, so that providers added before it are
  // seen by the registry's first rebuild and a log capture set up before it catches the warnings
  // of that rebuild.
  AI::ToolRegistry &registry() {
    if (!m_registry)
      m_registry = std::make_unique<AI::ToolRegistry>(*config, *rootItems);
    return *m_registry;
  }

  // Joins provider id and key, as in "ext/p_twice", so that a comparison shows which provider won
  // a key as well as the order of the entries.
  std::vector<std::string> keys() {
    std::vector<std::string> result;
    for (const AI::ToolRegistry::Entry &entry : registry().entries())
      result.push_back(entry.providerId + "/" + entry.key);
    return result;
  }

  // Writes one preference of the "ai" provider to the user configuration. The optional levels are
  // created only where they are missing, so preferences set earlier in the same test stay. A
  // failed ASSERT in here returns from this helper only, and the calling test goes on.
  void setAiPreference(const char *key, glz::generic value) {
    ASSERT_TRUE(config->updateUser([&](config::PartialConfig &user) {
      auto &providers = user.providers ? *user.providers : user.providers.emplace();
      auto &ai = providers["ai"];
      auto &preferences = ai.preferences ? *ai.preferences : ai.preferences.emplace();
      preferences[key] = value;
    }));
  }

  testsupport::TempProfile profile;
  std::unique_ptr<config::Manager> config;
  std::unique_ptr<RootItemManager> rootItems;

protected:

  // Only the enabled field of the partial configuration is set, so the merge carries no tool
  // policies or preferences.
  bool switchProvider(const char *providerId, bool enabled) {
    config::Partial<config::ProviderConfig> change;
    change.enabled = enabled;
    return config->mergeProviderConfig(providerId, change);
  }

  // Lets a test keep registered tools that outlive their registry. A later call to registry()
  // would build a new one.
  void destroyRegistry() { m_registry.reset(); }

private:
  std::unique_ptr<AI::ToolRegistry> m_registry;
};

TEST_F(ToolRegistryTest, ContributionsBecomeEntriesUnderWellFormedUniqueKeys) {
  const std::string id62(62, 'k'); // "p_" + 62 = 64
  const std::string id63(63, 'k');
  AI::ToolContribution noFactory = contribution("no_factory");
  // A contribution without a factory could never be instantiated, so it is refused at registration
  // even though its id is well formed.
  noFactory.factory = nullptr;
  // The order matters twice: accepted keys are expected in this order, and so are the warnings for
  // the refused ones.
  addProvider("ext", "p",
              {contribution("read-config"), contribution(id62), contribution(id63), contribution("has.dot"),
               contribution("has space"), contribution("caf\xc3\xa9"), contribution(""), noFactory,
               contribution("twice")});
  // Both providers use the namespace "p", so "twice" makes p_twice again and is dropped, while
  // "own" makes the free key p_own.
  addProvider("other", "p", {contribution("twice"), contribution("own")});
  // The id "tool" is fine here; the dot in the namespace alone refuses it.
  addProvider("bad", "bad.ns", {contribution("tool")});
  // A provider without tools gives neither an entry nor a warning, even with a valid namespace.
  addProvider("plain", "plain", {});

  // Must exist before the first keys() call, which builds the registry and thereby logs the
  // warnings.
  testsupport::LogCapture capture;
  EXPECT_EQ(keys(), (std::vector<std::string>{"ext/p_read-config", "ext/p_" + id62, "ext/p_twice", "other/p_own"}))
      << "keys of 64 characters pass, 65 do not; the first provider keeps a key both make";
  // The empty id shows up as "p_", since the key is put together before its parts are checked. The
  // single p_twice warning belongs to the second provider.
  EXPECT_EQ(capture.texts(QtWarningMsg),
            (std::vector<std::string>{"Invalid or duplicate tool contribution: p_" + id63,
                                      "Invalid or duplicate tool contribution: p_has.dot",
                                      "Invalid or duplicate tool contribution: p_has space",
                                      "Invalid or duplicate tool contribution: p_caf\xc3\xa9",
                                      "Invalid or duplicate tool contribution: p_",
                                      "Invalid or duplicate tool contribution: p_no_factory",
                                      "Invalid or duplicate tool contribution: p_twice",
                                      "Invalid or duplicate tool contribution: bad.ns_tool"}));
  EXPECT_EQ(registry().find("p_twice")->providerId, "ext");
  EXPECT_EQ(registry().findByKey("other", "own")->key, "p_own");
  // The lookup needs provider and tool id to match in one entry, so it does not fall back to the
  // "twice" that "ext" registered.
  EXPECT_EQ(registry().findByKey("other", "twice"), nullptr);
  EXPECT_EQ(registry().find("nope"), nullptr);
}

TEST_F(ToolRegistryTest, ItRebuildsWhenProvidersReloadAndRelaysConfigurationChanges) {
  ToolProvider *provider = addProvider("ext", "ext", {contribution("a")});
  // The call to registry() builds it before the spy is attached, so the signal from the
  // constructor's own rebuild is not counted.
  QSignalSpy changed(&registry(), &AI::ToolRegistry::changed);
  EXPECT_EQ(keys(), std::vector<std::string>{"ext/ext_a"});
  provider->contributions.push_back(contribution("b"));
  rootItems->reloadProviders();
  EXPECT_EQ(keys(), (std::vector<std::string>{"ext/ext_a", "ext/ext_b"}));
  // A provider without a stored switch is already on, so this changes no policy. It still writes
  // the configuration, and that is what has to be relayed.
  ASSERT_TRUE(switchProvider("ext", true));
  EXPECT_EQ(changed.count(), 2) << "one rebuild, one configuration change";
}

// Compares two views after each switch: effectivePolicy(), which obeys the switches, and policy(),
// which ignores them so that a user's choice is still there when a switch is turned on again.
TEST_F(ToolRegistryTest, SwitchesDisableInEffectWhileThePolicyShowsTheStoredChoice) {
  addProvider("ext", "ext", {contribution("asks"), contribution("allowed", ToolPolicy::Allow)});
  addProvider("more", "more", {contribution("off", ToolPolicy::Disabled)});
  // The contribution's default is Ask, so an Allow read back later can only come from the stored
  // value.
  ASSERT_TRUE(registry().setPolicy("ext", "asks", ToolPolicy::Allow));
  const auto effective = [this] {
    return std::vector<ToolPolicy>{registry().effectivePolicy("ext_asks"), registry().effectivePolicy("ext_allowed"),
                                   registry().effectivePolicy("more_off")};
  };
  const auto chosen = [this] {
    return std::vector<ToolPolicy>{registry().policy("ext", "asks"), registry().policy("ext", "allowed"),
                                   registry().policy("more", "off")};
  };
  // The first value is stored in the configuration, the other two are the defaults of their
  // contributions.
  const std::vector<ToolPolicy> stored{ToolPolicy::Allow, ToolPolicy::Allow, ToolPolicy::Disabled};
  const std::vector<ToolPolicy> allOff(3, ToolPolicy::Disabled);

  EXPECT_EQ(effective(), stored);
  EXPECT_EQ(registry().enabledToolIds(), (std::vector<std::string>{"ext_asks", "ext_allowed"}));
  EXPECT_EQ(registry().effectivePolicy("unknown"), ToolPolicy::Disabled);
  EXPECT_EQ(registry().policy("ext", "unknown"), ToolPolicy::Disabled);

  setAiPreference("enableTools", false);
  EXPECT_FALSE(registry().toolsEnabled());
  EXPECT_EQ(effective(), allOff);
  EXPECT_EQ(chosen(), stored);
  EXPECT_TRUE(registry().enabledToolIds().empty());

  // The text replaces the false written above, so the tools come back without a boolean true being
  // stored.
  setAiPreference("enableTools", "no");
  EXPECT_TRUE(registry().toolsEnabled()) << "a value that is no boolean counts as on";
  EXPECT_EQ(effective(), stored);

  ASSERT_TRUE(switchProvider("ai", false));
  EXPECT_EQ(effective(), allOff) << "switching off the AI extension disables every provider's tools";
  EXPECT_EQ(chosen(), stored);

  // The AI extension has to be on again first, otherwise everything would be disabled anyway and
  // the switch of "ext" would show nothing.
  ASSERT_TRUE(switchProvider("ai", true));
  ASSERT_TRUE(switchProvider("ext", false));
  // The two "ext" tools are disabled by their provider's switch, the third by its own default.
  EXPECT_EQ(effective(), (std::vector<ToolPolicy>{ToolPolicy::Disabled, ToolPolicy::Disabled, ToolPolicy::Disabled}));
  EXPECT_FALSE(registry().isProviderEnabled("ext"));
  EXPECT_TRUE(registry().isProviderEnabled("unconfigured"));
}

TEST_F(ToolRegistryTest, SetPolicyWritesTheUserFileAndRefusesUnknownTools) {
  addProvider("ext", "ext", {contribution("search")});
  QSignalSpy changed(&registry(), &AI::ToolRegistry::changed);
  ASSERT_TRUE(registry().setPolicy("ext", "search", ToolPolicy::Allow));
  EXPECT_EQ(changed.count(), 1) << "through the configuration change";
  // Kept to compare with the file after the refused calls below, which must leave every byte as it
  // was.
  const std::string file = testsupport::readFile(settingsPath());
  EXPECT_NE(file.find(R"("policy": "allow")"), std::string::npos) << file;
  EXPECT_EQ(registry().policy("ext", "search"), ToolPolicy::Allow);

  EXPECT_FALSE(registry().setPolicy("ext", "missing", ToolPolicy::Allow));
  EXPECT_FALSE(registry().setPolicy("nobody", "search", ToolPolicy::Allow));
  EXPECT_EQ(testsupport::readFile(settingsPath()), file) << "nothing written";
}

TEST_F(ToolRegistryTest, RegisteredToolsAskTheRegistryOnEveryCall) {
  addProvider("ext", "ext", {contribution("tool", ToolPolicy::Ask, true)});
  std::unique_ptr<AI::AbstractTool> tool = registry().instantiate(*registry().find("ext_tool"));
  ASSERT_NE(tool, nullptr);
  // The wrapped tool is reachable only as const. Casting that away is allowed because the factory
  // created the object as non-const, and it lets the test change the fake's behaviour behind the
  // registry's wrapper. Either dynamic_cast throws if the type is not the expected one.
  auto &wrapped = const_cast<FakeTool &>(dynamic_cast<const FakeTool &>(
      dynamic_cast<AI::RegisteredTool &>(*tool).wrapped()));
  wrapped.approvalFor = [](const std::string &arguments) { return arguments == "risky"; };
  // The name is the registry's key and not "inner-tool", the name of the wrapped tool.
  EXPECT_EQ(tool->name(), "ext_tool");
  EXPECT_TRUE(tool->deferred());
  EXPECT_EQ(tool->summary("x"), "summary of x");

  EXPECT_TRUE(tool->isEnabled());
  EXPECT_TRUE(tool->needsApproval("safe")) << "ask asks for every call";
  // The tool was made before this change and is not made again, so the next expectations hold only
  // if it looks up its policy on each call.
  ASSERT_TRUE(registry().setPolicy("ext", "tool", ToolPolicy::Allow));
  EXPECT_FALSE(tool->needsApproval("safe")) << "allow leaves it to the tool";
  EXPECT_TRUE(tool->needsApproval("risky"));

  ASSERT_TRUE(registry().setPolicy("ext", "tool", ToolPolicy::Disabled));
  EXPECT_FALSE(tool->isEnabled());
  const AI::ToolTask<AI::ToolOutput> refused = tool->runRaw("{}");
  ASSERT_TRUE(refused.future.isFinished());
  EXPECT_EQ(refused.future.result(), std::unexpected(std::string("This tool is not enabled.")));
  // The refusal has to come before the wrapped tool is reached; an error returned after a run
  // would leave an entry here.
  EXPECT_TRUE(wrapped.log->runs.empty());

  ASSERT_TRUE(registry().setPolicy("ext", "tool", ToolPolicy::Allow));
  // The registry says Allow at this point, so only the wrapped tool can be what disables the call.
  wrapped.enabled = false;
  EXPECT_FALSE(tool->isEnabled()) << "the wrapped tool's own switch counts too";
  wrapped.enabled = true;
  EXPECT_TRUE(tool->runRaw("{}").future.result().has_value());
  EXPECT_EQ(wrapped.log->runs, std::vector<std::string>{"{}"});
}

// Covers both ways in which a tool can lose its backing while a caller still holds it: its key
// leaves the registry, or the registry itself is destroyed.
TEST_F(ToolRegistryTest, AToolWhoseRegistryOrContributionIsGoneIsDisabledAndAsks) {
  ToolProvider *provider = addProvider("ext", "ext", {contribution("tool", ToolPolicy::Allow)});
  std::unique_ptr<AI::AbstractTool> vanished = registry().instantiate(*registry().find("ext_tool"));
  // Clearing the list alone changes nothing; the reload makes the registry rebuild without the
  // key.
  provider->contributions.clear();
  rootItems->reloadProviders();
  EXPECT_FALSE(vanished->isEnabled()) << "its contribution is gone";

  provider->contributions = {contribution("tool", ToolPolicy::Allow)};
  rootItems->reloadProviders();
  std::unique_ptr<AI::AbstractTool> orphan = registry().instantiate(*registry().find("ext_tool"));
  // First shows the tool enabled and free of approval, so that the opposite answers after the
  // registry is destroyed are known to come from that.
  EXPECT_TRUE(orphan->isEnabled());
  EXPECT_FALSE(orphan->needsApproval("{}"));
  destroyRegistry();
  EXPECT_FALSE(orphan->isEnabled());
  EXPECT_TRUE(orphan->needsApproval("{}"));
  EXPECT_EQ(orphan->runRaw("{}").future.result(), std::unexpected(std::string("This tool is not enabled.")));
}

TEST_F(ToolRegistryTest, InstantiateAllSkipsFactoriesThatMakeNothing) {
  AI::ToolContribution empty = contribution("empty");
  // The factory itself is set, so the contribution passes registration and fails only when a tool
  // is asked for.
  empty.factory = [] { return std::unique_ptr<AI::AbstractTool>(); };
  addProvider("ext", "ext", {contribution("a"), empty, contribution("b")});
  std::vector<std::string> names;
  for (const std::unique_ptr<AI::AbstractTool> &tool : registry().instantiateAll())
    names.push_back(tool->name());
  EXPECT_EQ(names, (std::vector<std::string>{"ext_a", "ext_b"}));
  // The entry is still registered, which makes dereferencing the result of find() valid here.
  EXPECT_EQ(registry().instantiate(*registry().find("ext_empty")), nullptr);
}

// One row of the table below. An empty stored value means that the preference is not written for
// this row; an empty expected value means that there is no default model.
struct DefaultModelCase {
  const char *name;
  std::optional<glz::generic> stored;
  std::optional<AI::ModelRef> expected;
};

TEST_F(ToolRegistryTest, TheDefaultModelIsSplitAtItsFirstColon) {
  // The rows share one user file, so the row with nothing stored must stay first: after it, each
  // row overwrites the value of the one before.
  const DefaultModelCase cases[] = {
      {"nothing stored", std::nullopt, std::nullopt},
      {"the default none", glz::generic("none"), std::nullopt},
      {"two colons", glz::generic("a:b:c"), AI::ModelRef{"a", "b:c"}},
      {"not a text", glz::generic(5.0), std::nullopt},
      {"empty", glz::generic(""), std::nullopt},
  };
  for (const DefaultModelCase &c : cases) {
    if (c.stored)
      setAiPreference("defaultModel", *c.stored);
    EXPECT_EQ(AI::defaultModel(*config), c.expected) << c.name;
  }

  // The model name contains a colon itself. Stored as "ollama:llama3:8b" and split at the first
  // colon, it reads back as "ollama" and "llama3:8b"; a split at the last one would give
  // "ollama:llama3" and "8b".
  ASSERT_TRUE(AI::setDefaultModel(*config, {"ollama", "llama3:8b"}));
  EXPECT_EQ(AI::defaultModel(*config), (AI::ModelRef{"ollama", "llama3:8b"}));
  EXPECT_NE(testsupport::readFile(settingsPath()).find(R"("defaultModel": "ollama:llama3:8b")"), std::string::npos);
  ASSERT_TRUE(AI::preferenceValue(*config, "defaultModel"));
  EXPECT_EQ(AI::preferenceValue(*config, "missing"), std::nullopt);
}

} // namespace
