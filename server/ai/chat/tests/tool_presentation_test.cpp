// Tool calls as the chat shows them: names and icons from the registry before the kind table, the
// display record of a call, and the approval map while the agent waits for the user.
#include "server/ai/chat/tool_presentation.h"

#include "server/ai/agent.h"
#include "server/ai/tools/tool_registry.h"
#include "server/config/config_manager.h"
#include "server/core/directories.h"
#include "server/root/root_item_manager.h"
#include "tests/support/ai/fake_ai.h"
#include "tests/support/temp_profile.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

// Its id, display name and tool namespace are one string, and it loads no root items, so its tools
// are all it adds to the root item manager.
class ContributingProvider : public RootProvider {
public:
  ContributingProvider(QString toolNamespace, std::vector<AI::ToolContribution> tools)
      : m_namespace(std::move(toolNamespace)), m_tools(std::move(tools)) {}
  QString uniqueId() const override { return m_namespace; }
  QString displayName() const override { return m_namespace; }
  ImageURL icon() const override { return {}; }
  std::vector<std::shared_ptr<RootItem>> loadItems() override { return {}; }
  QString toolNamespace() const override { return m_namespace; }
  std::vector<AI::ToolContribution> tools() const override { return m_tools; }

private:
  QString m_namespace;
  std::vector<AI::ToolContribution> m_tools;
};

// The tool the factory makes is called "inner" whatever the id, so a lookup that finds
// "files_read" rests on the provider's namespace and the contribution's id, not on the tool's own
// name.
AI::ToolContribution registeredTool(std::string id, QString title, BuiltinIcon icon) {
  AI::ToolContribution made;
  made.id = std::move(id);
  made.title = std::move(title);
  made.icon = ImageURL(icon);
  made.factory = [] { return std::make_unique<testsupport::FakeTool>("inner"); };
  return made;
}

// The members are destroyed in reverse order: the registry goes before the root items and the
// configuration it was built on, and the temporary profile goes last. Keep that order when adding
// one.
struct RegistryWorld {
  RegistryWorld() {
    // Members are initialised before this body runs, so the temporary profile is already in place
    // when the data directory is asked for.
    std::filesystem::create_directories(core::dataDir());
    config = std::make_unique<config::Manager>(std::filesystem::path(profile.root().toStdString()) / "settings.json");
    rootItems = std::make_unique<RootItemManager>(*config, nullptr);
    // Keys are "<namespace>_<tool id>": "switch_mode" is a registered tool named like a kind.
    rootItems->addProvider(std::make_unique<ContributingProvider>(
        QStringLiteral("switch"),
        std::vector{registeredTool("mode", QStringLiteral("Switch Power Mode"), BuiltinIcon::Bolt)}));
    rootItems->addProvider(std::make_unique<ContributingProvider>(
        QStringLiteral("files"),
        std::vector{registeredTool("read", QStringLiteral("Read File"), BuiltinIcon::Cog)}));
    registry = std::make_unique<AI::ToolRegistry>(*config, *rootItems);
  }

  testsupport::TempProfile profile;
  std::unique_ptr<config::Manager> config;
  std::unique_ptr<RootItemManager> rootItems;
  std::unique_ptr<AI::ToolRegistry> registry;
};

// Leaves summary, result and durationMs unset, so a test that uses the record as it is also covers
// the absent case. The fixed id 5 and arguments are what the tests compare with.
AI::ToolCallRecord record(std::string name, AI::ToolCallStatus status = AI::ToolCallStatus::Running) {
  AI::ToolCallRecord made;
  made.id = 5;
  made.name = std::move(name);
  made.arguments = R"({"q":1})";
  made.status = status;
  return made;
}

// Reads the icon's name back out of the URL text that the display record carries. The URL holds
// the fill as well, so comparing whole URLs would mix the two.
QString iconName(const QString &urlText) { return ImageURL::fromUrlString(urlText).name(); }

TEST(ToolPresentation, NamesAndIconsComeFromTheRegistryThenTheKindTable) {
  RegistryWorld w;
  // Checked first because without this entry "files_read" would be shown under its raw name, and
  // the failures below would not point at the registration.
  ASSERT_NE(w.registry->find("files_read"), nullptr);
  struct Case {
    std::string name;
    QString label;
    QString icon;
  };
  // "switch_mode" is both a registered key and a kind, and the registry's title wins over "Switch
  // Mode". "read" is no registered key, since that tool is "files_read", so it falls to the kind
  // table. "load_tools" has a label of its own but no kind, hence the wrench, and "browse" is in
  // neither place and keeps its name as it came.
  const std::vector<Case> cases{
      {"files_read", "Read File", ImageURL(BuiltinIcon::Cog).name()},
      {"switch_mode", "Switch Power Mode", ImageURL(BuiltinIcon::Bolt).name()},
      {"read", "Read", "eye"},
      {"execute", "Run Command", "terminal"},
      {"fetch", "Fetch", "globe-01"},
      {"other", "Tool", "wrench-screwdriver"},
      {"load_tools", "Load Tools", "wrench-screwdriver"},
      {"browse", "browse", "wrench-screwdriver"},
  };
  for (const Case &c : cases) {
    const ChatConversationModel::ToolCall call = toolCallDisplay(record(c.name), w.registry.get());
    EXPECT_EQ(call.name, c.label) << c.name;
    EXPECT_EQ(iconName(call.iconSource), c.icon) << c.name;
  }
  // With a null registry the kind table still answers. The tint is read back from the URL, which
  // shows that it survives the trip through text.
  const ImageURL kindIcon = ImageURL::fromUrlString(toolCallDisplay(record("execute"), nullptr).iconSource);
  ASSERT_TRUE(kindIcon.fill().has_value());
  // Null when the fill holds something other than a theme colour role, so it is asserted before it
  // is read.
  const auto *role = std::get_if<ThemeColorRole>(&*kindIcon.fill());
  ASSERT_NE(role, nullptr);
  EXPECT_EQ(*role, ThemeColorRole::TextMuted) << "the secondary text tint";
}

// An agent's title that begins with its kind's name says it once: "Read" and "notes.txt", not
// "Read" and "Read notes.txt".
TEST(ToolPresentation, ASummaryDoesNotRepeatTheName) {
  // The summary is compared with the label shown, not with the kind: "execute" is shown as "Run
  // Command", so "ls -la" stays whole. An empty `shown` means that the summary is dropped
  // altogether, as for "Read" on a read.
  const struct {
    const char *kind;
    const char *summary;
    std::optional<QString> shown;
  } cases[] = {
      {"read", "Read notes.txt", QStringLiteral("notes.txt")},
      {"read", "read  notes.txt", QStringLiteral("notes.txt")},
      {"read", "Read", std::nullopt},
      {"read", "Reading a.txt", QStringLiteral("Reading a.txt")},
      {"fetch", "Fetch https://example.org", QStringLiteral("https://example.org")},
      {"execute", "ls -la", QStringLiteral("ls -la")},
  };
  for (const auto &c : cases) {
    AI::ToolCallRecord call = record(c.kind);
    call.summary = c.summary;
    EXPECT_EQ(toolCallDisplay(call, nullptr).summary, c.shown) << c.summary;
  }
}

// Covers a record with everything set first, then the fallbacks when parts of the result, or the
// whole result, are absent.
TEST(ToolPresentation, TheRecordCarriesStatusOutputAndTimings) {
  AI::ToolCallRecord done = record("read", AI::ToolCallStatus::Succeeded);
  done.summary = "Reading a.txt";
  done.durationMs = 42;
  // Both texts are set and differ, so the check on the output tells which one is preferred.
  done.result = AI::ToolOutput{.content = "raw", .displayText = "shown", .statusText = "1 file", .failed = false};
  const ChatConversationModel::ToolCall call = toolCallDisplay(done, nullptr);
  EXPECT_EQ(call.id, 5u);
  EXPECT_EQ(call.arguments, R"({"q":1})") << "indenting is the conversation model's";
  EXPECT_EQ(call.summary, QStringLiteral("Reading a.txt"));
  EXPECT_EQ(call.status, "succeeded");
  EXPECT_EQ(call.output, QStringLiteral("shown"));
  EXPECT_EQ(call.statusText, QStringLiteral("1 file"));
  EXPECT_EQ(call.durationMs, 42);
  EXPECT_FALSE(call.expanded);

  // Replaces the whole result, which also clears displayText and statusText: the output falls back
  // to the content and the status text becomes absent, not empty.
  done.result = AI::ToolOutput{.content = "raw only"};
  EXPECT_EQ(toolCallDisplay(done, nullptr).output, QStringLiteral("raw only"));
  EXPECT_EQ(toolCallDisplay(done, nullptr).statusText, std::nullopt);
  EXPECT_EQ(toolCallDisplay(record("read"), nullptr).output, std::nullopt);
  EXPECT_EQ(toolCallDisplay(record("read", AI::ToolCallStatus::AwaitingApproval), nullptr).status, "awaiting_approval");
  // A status without a name gives an empty text. QString compares null and empty as equal, so this
  // does not tell the two apart.
  EXPECT_EQ(toolCallDisplay(record("read", AI::ToolCallStatus(9)), nullptr).status, QString());
}

TEST(ToolPresentation, TheApprovalMapShowsThePendingCallUntilItIsAnswered) {
  EXPECT_FALSE(toolApprovalMap(nullptr, nullptr).isValid());

  // One round has arguments that parse as JSON and one has a plain command line. Each round builds
  // its own model and agent, so no pending call carries over.
  for (const std::string &arguments : {std::string(R"({"path":"a.txt"})"), std::string("rm -rf build")}) {
    // Declared before the agent, which is built on its factory, and so destroyed after it.
    testsupport::ScriptedModel model;
    model.steps = {testsupport::callTools({AI::ToolCallPart{"c1", "guarded", arguments}}),
                   testsupport::answerWith({"ok"})};
    AI::Agent agent(model.factory(), [] { return std::string(); });
    auto tool = std::make_unique<testsupport::FakeTool>("guarded");
    // Asks for approval whatever the arguments are, which holds the turn at the pending call that
    // the map is read from.
    tool->approvalFor = [](const std::string &) { return true; };
    ASSERT_TRUE(agent.addTool(std::move(tool)));
    // An agent that waits for nothing gives the same invalid value as no agent.
    EXPECT_FALSE(toolApprovalMap(&agent, nullptr).isValid());

    AI::Agent::Options options;
    options.toolNames = {"guarded"};
    ASSERT_TRUE(agent.send(AI::ChatMessage::fromText(AI::ChatRole::User, "go"), options));
    ASSERT_TRUE(testsupport::waitUntil([&] { return agent.pendingApproval().has_value(); }));

    // toMap() on an invalid value gives an empty map, so a missing approval shows up as failures
    // in the checks below and not as a crash.
    const QVariantMap map = toolApprovalMap(&agent, nullptr).toMap();
    EXPECT_EQ(map.value("id").value<quint64>(), *agent.pendingApproval());
    EXPECT_EQ(map.value("name").toString(), "guarded");
    EXPECT_EQ(iconName(map.value("iconSource").toString()), "wrench-screwdriver");
    // The summary does not begin with the shown name "guarded", so it passes through unshortened.
    EXPECT_EQ(map.value("summary").toString(), QString::fromStdString("summary of " + arguments));
    if (arguments.starts_with('{'))
      EXPECT_EQ(map.value("arguments").toString(), "{\n    \"path\": \"a.txt\"\n}");
    else
      EXPECT_EQ(map.value("arguments").toString(), "rm -rf build") << "not JSON: shown as it came";

    ASSERT_TRUE(agent.resolveApproval(*agent.pendingApproval(), false, false));
    // Read straight after the answer, with no wait: the pending approval has to be cleared within
    // resolveApproval itself.
    EXPECT_FALSE(toolApprovalMap(&agent, nullptr).isValid());
    agent.cancel();
  }
}

} // namespace
