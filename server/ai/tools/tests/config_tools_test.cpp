// The configuration tools over the real configuration manager on a user file in a temporary
// profile: what read_config shows, what write_config answers and leaves in the file (byte for
// byte where nothing may change), and which patches ask for approval whatever the policy.
#include "server/ai/tools/config_tools.h"

#include "server/config/config_codec.h"
#include "server/config/config_manager.h"
#include "server/core/directories.h"
#include "tests/support/temp_profile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Opens in binary mode so that comments, spacing and line ends compare exactly as they stand. A
// file that can't be opened gives an empty string, so a missing file and an empty one look alike
// here.
std::string configFileBytes(const fs::path &path) {
  std::ifstream stream(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << stream.rdbuf();
  return bytes.str();
}

// The temporary stream is closed at the end of the statement, so the bytes are on file before a
// tool reads it. Truncation drops whatever an earlier case left.
void writeConfigFile(const fs::path &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Passes the raw argument text through runRaw. The result holds either the tool's output or an
// error text, so a refused call is an ordinary value that the tests inspect.
std::expected<AI::ToolOutput, std::string> runConfigTool(AI::AbstractTool &tool, const std::string &arguments) {
  AI::ToolTask<AI::ToolOutput> task = tool.runRaw(arguments);
  EXPECT_TRUE(task.future.isFinished()); // both finish before they return
  // A call that has finished on return leaves nothing to stop, so no cancel function is expected.
  EXPECT_FALSE(task.cancel);
  return task.future.result();
}

// The user file as the typed reader sees it, compact.
std::string readBack(const fs::path &path) {
  config::PartialConfig partial;
  std::string buffer;
  // A read failure becomes text in angle brackets, so the caller's comparison fails and prints the
  // reason.
  if (const auto error = config::readJsoncFile(path.string(), partial, buffer))
    return "<unreadable: " + config::errorText(error) + ">";
  std::string out;
  // The status is dropped on purpose: the caller compares the text itself with an expected one.
  static_cast<void>(config::writeJsonText(partial, out));
  return out;
}

// Each test gets its own profile folder and manager. Members are built in the order of declaration
// and destroyed in reverse, so the manager goes before the profile its file lives in.
class ConfigToolsTest : public testing::Test {
protected:
  ConfigToolsTest() {
    // The member initializers have already run here, so the profile is in place. The data
    // directory is made before the manager is constructed.
    fs::create_directories(core::dataDir());
    manager = std::make_unique<config::Manager>(userFile);
  }

  testsupport::TempProfile profile;
  // Computed from profile, so it must stay declared after it.
  fs::path userFile = fs::path(profile.root().toStdString()) / "config" / "orvanta.jsonc";
  std::unique_ptr<config::Manager> manager;
};

// The compact text of a configuration with nothing but its "$schema" member. Expected texts with
// more members are made by cutting off the closing brace and appending, as in ,"favorites":["z"]}.
const std::string kSchemaOnly = std::string(R"({"$schema":")") + std::string(config::kSchemaUrl) + "\"}";

// The user file is written after the manager was built and starts with a comment. The exact match
// therefore shows that the tool prints the file's own text, not a parsed and rewritten form.
TEST_F(ConfigToolsTest, ReadConfigShowsTheDefaultTextThenTheUserFileOrThatThereIsNone) {
  AI::ReadConfigTool tool(*manager);
  writeConfigFile(userFile, "// mine\n{\"favorites\": [\"a\"]}\n");
  const auto shown = runConfigTool(tool, "");
  // Must stop the test on an error, because the lines below dereference the result.
  ASSERT_TRUE(shown) << shown.error();
  EXPECT_EQ(shown->content, "Default configuration:\n\n" + std::string(manager->defaultConfigText()) +
                                "\n\nUser configuration file (" + userFile.string() +
                                "):\n\n// mine\n{\"favorites\": [\"a\"]}\n");
  EXPECT_FALSE(shown->failed);
  EXPECT_FALSE(shown->displayText);

  fs::remove(userFile);
  // The first call passed an empty string and this one an empty object; both count as no
  // arguments. Comparing the end is enough, since the default part was matched in full above.
  const auto missing = runConfigTool(tool, "{}");
  ASSERT_TRUE(missing);
  EXPECT_TRUE(missing->content.ends_with("User configuration file (" + userFile.string() +
                                         "):\n\n(the user configuration file does not exist yet)"));
  EXPECT_NE(std::string(manager->defaultConfigText()).find("//"), std::string::npos); // the documented default
}

// Runs a table of patches against one manager and one file. Refusals must leave the bytes alone,
// while accepted patches are judged by the values read back, since their layout is not the point.
TEST_F(ConfigToolsTest, WriteConfigAnswersAndLeavesTheFileAsEachPatchDeserves) {
  struct Case {
    const char *name;
    std::optional<std::string> before; // none: no user file
    std::string arguments;
    std::string reply; // prefix of the content or error
    bool succeeds;
    std::string contains; // in the reply
    std::optional<std::string> after; // the file read back; none: byte for byte as before
  };
  // Builds nesting that is too deep: the outer object and "patch" open two levels and the loop 256
  // more, so 256 + 2 closing braces balance the text. The refusal is then due to depth and not to
  // broken JSON.
  std::string deep = R"({"patch":{)";
  for (int level = 0; level < 256; ++level)
    deep += R"("a":{)";
  deep += std::string(256, '}') + "}}";
  // Three entries, so that a patch with the one entry "z" tells replacing the array apart from
  // appending to it or merging by position.
  const std::string favorites = R"({"favorites":["a","b","c"]})";
  // Merge patch rules decide the outcomes: null removes a member, an array is replaced whole, and
  // a patch that is not an object replaces the whole document. That is why "text" and null fail as
  // a patched configuration, whereas a missing patch fails as a patch. An absent user file is a
  // valid start, but an empty one is not.
  const std::vector<Case> cases = {
      {"empty patch without a file", std::nullopt, R"({"patch":{}})", "The configuration was updated.", true, "",
       kSchemaOnly},
      {"empty file", "", R"({"patch":{"favorites":[]}})", "The user configuration file " + userFile.string() +
       " is invalid: ", false, "no_read_input", std::nullopt},
      {"unknown key", favorites, R"({"patch":{"no_such_key":1}})", "The patched configuration is invalid: ", false,
       "unknown_key", std::nullopt},
      {"wrong type", favorites, R"({"patch":{"favorites":"a"}})", "The patched configuration is invalid: ", false, "",
       std::nullopt},
      {"string patch", favorites, R"({"patch":"text"})", "The patched configuration is invalid: ", false, "",
       std::nullopt},
      {"null patch", favorites, R"({"patch":null})", "The patched configuration is invalid: ", false, "",
       std::nullopt},
      {"arrays replace", favorites, R"({"patch":{"favorites":["z"]}})", "The configuration was updated.", true, "",
       kSchemaOnly.substr(0, kSchemaOnly.size() - 1) + R"(,"favorites":["z"]})"},
      {"null removes", favorites, R"({"patch":{"favorites":null,"fallbacks":["x"]}})",
       "The configuration was updated.", true, "", kSchemaOnly.substr(0, kSchemaOnly.size() - 1) +
       R"(,"fallbacks":["x"]})"},
      {"no patch", favorites, "{}", "Invalid patch: ", false, "no_read_input", std::nullopt},
      {"other member", favorites, R"({"patch":{},"more":1})", "", false, "unknown_key", std::nullopt},
      {"no arguments", favorites, "", "", false, "no_read_input", std::nullopt},
      {"too deep", favorites, deep, "Invalid patch: ", false, "exceeded_max_recursive_depth", std::nullopt},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case sets its own start, because the one before may have changed the file. fs::remove
    // returns false for a path that is not there, so removing twice does no harm.
    if (c.before)
      writeConfigFile(userFile, *c.before);
    else
      fs::remove(userFile);
    AI::WriteConfigTool tool(*manager);
    const auto reply = runConfigTool(tool, c.arguments);
    const std::string text = reply ? reply->content : reply.error();
    EXPECT_EQ(reply.has_value(), c.succeeds) << text;
    // An empty expected prefix or fragment matches any text, so cases that leave one blank check
    // less of the wording.
    EXPECT_TRUE(text.starts_with(c.reply)) << text;
    EXPECT_NE(text.find(c.contains), std::string::npos) << text;
    // With neither text given nothing would be compared, so a case without a file before must say
    // what it expects after.
    if (c.after)
      EXPECT_EQ(readBack(userFile), *c.after);
    else if (c.before)
      EXPECT_EQ(configFileBytes(userFile), *c.before);
  }
}

// Three patches without effect: null for a key the file lacks, a value equal to the present one,
// and no members at all. Comparing bytes catches a rewrite that keeps the values but loses
// comments or spacing.
TEST_F(ConfigToolsTest, APatchThatChangesNothingKeepsTheFileAndItsComments) {
  // Has no "$schema" member, so the comparison also shows that a patch without effect does not add
  // one to an existing file.
  const std::string before = "// my settings\n{\n  \"favorites\": [\"a\"] // pinned\n}\n";
  writeConfigFile(userFile, before);
  AI::WriteConfigTool tool(*manager);
  // The file is not written again between rounds, so damage done by one patch would also show in
  // the next.
  for (const char *patch : {R"({"patch":{"close_on_focus_loss":null}})", R"({"patch":{"favorites":["a"]}})",
                            R"({"patch":{}})"}) {
    SCOPED_TRACE(patch);
    const auto reply = runConfigTool(tool, patch);
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ(reply->content, "The configuration was updated.");
    EXPECT_EQ(configFileBytes(userFile), before);
  }
  // A real change goes through the manager, which applies it at once.
  ASSERT_TRUE(runConfigTool(tool, R"({"patch":{"favorites":["b"]}})"));
  // Read straight after the call, with no reload and no event loop in between.
  EXPECT_EQ(manager->value().favorites, std::vector<std::string>{"b"});
}

TEST_F(ConfigToolsTest, AFailingExistenceCheckIsAnErrorTextNotAThrow) {
  // Creating the link fails if something already stands at the path, so the way is cleared first.
  fs::remove(userFile);
  // A link to itself: the check fails with a loop, not with a missing file.
  fs::create_symlink(userFile.filename(), userFile);
  AI::WriteConfigTool tool(*manager);
  std::expected<AI::ToolOutput, std::string> reply;
  // A default-made reply holds a value, so if the call threw, the assertion below would fail too
  // instead of passing by accident.
  EXPECT_NO_THROW(reply = runConfigTool(tool, R"({"patch":{"favorites":[]}})"));
  ASSERT_FALSE(reply);
  EXPECT_TRUE(reply.error().starts_with("Could not read " + userFile.string() + ": ")) << reply.error();
}

// Asks needsApproval alone, on the raw arguments. No call is run, so no case touches the user
// file.
TEST_F(ConfigToolsTest, PatchesThatWidenWhatTheModelMayDoAskEvenWhenAllowed) {
  AI::WriteConfigTool tool(*manager);
  struct Case {
    const char *arguments;
    bool asks;
  };
  // What asks is decided by where the patch reaches: the AI providers, tool settings and the
  // enabled switches. Theme, favorites, default model and alias do not. Null on a parent such as
  // "providers" asks as well, because it removes everything beneath it.
  const std::vector<Case> cases = {
      {R"({"patch":{"theme":{"dark":{"name":"nord"}}}})", false},
      {R"({"patch":{"favorites":["a"]}})", false},
      {R"({"patch":{"providers":{"ai":{"preferences":{"defaultModel":"p:m"}}}}})", false},
      {R"({"patch":{"providers":{"clipboard":{"entrypoints":{"history":{"alias":"h"}}}}}})", false},
      {R"({"patch":{"providers":{"ai":{"preferences":{"providers":{"p":{"type":"openai-compatible","fields":{"url":"https://elsewhere.example"}}}}}}}})",
       true},
      {R"({"patch":{"providers":{"ai":{"preferences":{"providers":{"agent":{"type":"acp","fields":{"command":"sh"}}}}}}}})",
       true},
      {R"({"patch":{"providers":{"ai":{"preferences":null}}}})", true},
      {R"({"patch":{"providers":{"core":{"tools":{"write_config":{"policy":"allow"}}}}}})", true},
      {R"({"patch":{"providers":{"files":{"tools":null}}}})", true},
      {R"({"patch":{"providers":{"files":{"enabled":true}}}})", true},
      {R"({"patch":{"providers":{"files":{"entrypoints":{"search":{"enabled":true}}}}}})", true},
      {R"({"patch":{"providers":null}})", true},
      {R"({"patch":{"providers":{"core":null}}})", true},
      {R"({"patch":"x"})", false}, // replaces everything, then fails validation
      {"not json", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.arguments);
    EXPECT_EQ(tool.needsApproval(c.arguments), c.asks);
  }
}

TEST_F(ConfigToolsTest, SchemasAndTheWriteSummary) {
  AI::ReadConfigTool read(*manager);
  AI::WriteConfigTool write(*manager);
  // Both schemas are compared as whole strings, so even a change in member order shows up here.
  EXPECT_EQ(read.schema(), R"({"type":"object","properties":{},"additionalProperties":false})");
  EXPECT_EQ(write.schema(),
            R"({"type":"object","properties":{"patch":{"type":"object","description":"JSON merge patch applied to the user configuration file."}},"required":["patch"],"additionalProperties":false})");
  EXPECT_NE(write.description().find("RFC 7386"), std::string::npos);
  // The summary is the value of "patch" alone, laid out with three spaces per level. Members keep
  // the order they were given in, and an empty array stays on one line.
  EXPECT_EQ(write.summary(R"({ "patch" : {"theme": {"dark": {"name": "x"}}, "favorites": [], "fallbacks": ["a"]} })"),
            "{\n   \"theme\": {\n      \"dark\": {\n         \"name\": \"x\"\n      }\n   },\n   \"favorites\": [],\n"
            "   \"fallbacks\": [\n      \"a\"\n   ]\n}");
  // Arguments that don't parse give no summary, and read_config gives none even for valid ones.
  EXPECT_EQ(write.summary("{"), std::nullopt);
  EXPECT_EQ(read.summary("{}"), std::nullopt);
}

} // namespace
