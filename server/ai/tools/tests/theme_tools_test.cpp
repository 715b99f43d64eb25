// The theme tools over a theme service of their own, whose database reads the "themes" folder of
// a temporary profile, and the real configuration manager: the theme id rule, refusals that leave
// no file behind, a saved file byte for byte that set_theme then finds, and the listing.
#include "server/ai/tools/theme_tools.h"

#include "server/ai/tools/config_tools.h"

#include "server/config/config_manager.h"
#include "server/core/directories.h"
#include "server/themes/theme_service.h"
#include "tests/support/temp_profile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as they are, which the comparisons with a saved theme depend on. A
// file that can't be opened reads as empty.
std::string themeFileBytes(const fs::path &path) {
  std::ifstream stream(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << stream.rdbuf();
  return bytes.str();
}

// Expects the future to be finished on return: the tools run here do their work inside runRaw, so
// no waiting is needed.
std::expected<AI::ToolOutput, std::string> runThemeTool(AI::AbstractTool &tool, const std::string &arguments) {
  AI::ToolTask<AI::ToolOutput> task = tool.runRaw(arguments);
  EXPECT_TRUE(task.future.isFinished());
  return task.future.result();
}

// Builds the JSON arguments for write_theme. It escapes quotes, backslashes and newlines, which is
// enough for the themes here; a tab or other control character would make invalid JSON. The id
// goes in unescaped, so it must hold no quotes or backslashes.
std::string themeArguments(const std::string &id, const std::string &content) {
  std::string escaped;
  for (char c : content) {
    if (c == '"' || c == '\\')
      escaped += '\\';
    if (c == '\n')
      escaped += "\\n";
    else
      escaped += c;
  }
  return R"({"id":")" + id + R"(","content":")" + escaped + "\"}";
}

// The leading comment would be lost if the theme were parsed and written out again, so comparing
// bytes would notice. The text ends inside [colors.core], so a line appended to it becomes a key
// of that table.
const std::string kNightTheme = "# my own\n[meta]\nname = \"Night\"\ndescription = \"Mine\"\nvariant = \"dark\"\n"
                                "inherits = \"orvanta-dark\"\n\n[colors.core]\naccent = \"#ff0000\"\n";

// Keeps the configuration file and the themes folder inside one temporary profile. The profile is
// declared first and so destroyed last, after the manager and the theme service that use its
// folders.
class ThemeToolsTest : public testing::Test {
protected:
  ThemeToolsTest() {
    // The folder has to exist even when no theme is saved, because listing a missing directory
    // throws.
    fs::create_directories(AI::userThemesDir());
    config = std::make_unique<config::Manager>(fs::path(profile.root().toStdString()) / "orvanta.jsonc");
    // The database is given the user folder alone; the tests still find orvanta-dark, which is not
    // a file there.
    themes = std::make_unique<ThemeService>(
        std::make_shared<ThemeDatabase>(std::vector<fs::path>{AI::userThemesDir()}));
  }

  // Lists every entry, so a leftover temporary file would show as well. Directory order is not
  // defined, so a test expecting two or more names would have to sort them first.
  std::vector<fs::path> filesInThemes() const {
    std::vector<fs::path> files;
    for (const auto &entry : fs::directory_iterator(AI::userThemesDir()))
      files.push_back(entry.path().filename());
    return files;
  }

  testsupport::TempProfile profile;
  std::unique_ptr<config::Manager> config;
  std::unique_ptr<ThemeService> themes;
};

TEST_F(ThemeToolsTest, ThemeIdsFollowTheRule) {
  struct Case {
    std::string id;
    bool valid;
  };
  // The longest valid id has 64 characters and 65 is one too many. A dash may end an id but not
  // begin it.
  const std::vector<Case> cases = {{"a", true},           {std::string(64, 'b'), true}, {"trailing-", true},
                                   {"x-1", true},         {std::string(65, 'b'), false}, {"-lead", false},
                                   {"Upper", false},      {"Bad_Id", false},           {"", false},
                                   {"dot.ted", false},    {"../up", false}};
  AI::WriteThemeTool tool(*themes);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(AI::isValidThemeId(c.id), c.valid);
    // Valid ids are not run through the tool, because a saved theme would break the check for an
    // empty folder at the end.
    if (c.valid)
      continue;
    // The content is a theme that would be accepted, so the id alone causes the refusal. It
    // matters because the id becomes the file name: night is saved as night.toml.
    const auto reply = runThemeTool(tool, themeArguments(c.id, kNightTheme));
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), "Invalid theme id \"" + c.id + "\": use lowercase letters, digits and dashes only.");
  }
  EXPECT_TRUE(filesInThemes().empty());
}

TEST_F(ThemeToolsTest, RefusedThemesLeaveNoFileBehind) {
  struct Case {
    const char *name;
    std::string id;
    std::string content;
    std::string error; // prefix
  };
  // Each case breaks one thing. The appended "bogus" key is still valid TOML, which shows that
  // warnings refuse a theme as well and are listed one per line. The last theme parses, but names
  // a parent that is not installed.
  const std::vector<Case> cases = {
      {"built-in id", "orvanta-dark", kNightTheme,
       "\"orvanta-dark\" is the id of a theme that is not a user theme. Choose another id."},
      {"bad toml", "night", "[meta\nname = 1", "Invalid theme: "},
      {"no meta", "night", "x = 1\n", "Invalid theme: a [meta] table is required"},
      {"warnings", "night", kNightTheme + "bogus = \"#00ff00\"\n", "Invalid theme:\n- "},
      {"unknown parent", "night",
       "[meta]\nname = \"N\"\ndescription = \"\"\nvariant = \"dark\"\ninherits = \"nowhere\"\n",
       "meta.inherits refers to \"nowhere\", which is not an installed theme."},
  };
  AI::WriteThemeTool tool(*themes);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const auto reply = runThemeTool(tool, themeArguments(c.id, c.content));
    ASSERT_FALSE(reply);
    EXPECT_TRUE(reply.error().starts_with(c.error)) << reply.error();
  }
  // Checked once after all the cases, since a file left by any of them would still be there.
  EXPECT_TRUE(filesInThemes().empty());
}

TEST_F(ThemeToolsTest, ASavedThemeIsTheContentByteForByteAndSetThemeFindsItAtOnce) {
  AI::WriteThemeTool write(*themes);
  const std::string arguments = themeArguments("night", kNightTheme);
  EXPECT_FALSE(write.needsApproval(arguments)); // a new theme
  const auto saved = runThemeTool(write, arguments);
  ASSERT_TRUE(saved) << saved.error();
  const fs::path file = AI::userThemesDir() / "night.toml";
  EXPECT_EQ(saved->content, "Saved theme night to " + file.string() + ". Call core_set_theme to use it.");
  EXPECT_EQ(themeFileBytes(file), kNightTheme);
  // Just one entry, so nothing temporary is left beside the saved theme.
  EXPECT_EQ(filesInThemes(), std::vector<fs::path>{"night.toml"});

  // No scan() is called after the save, so the write itself must have made the new theme known to
  // the service.
  AI::SetThemeTool set(*config, *themes);
  // Replaces the system's color scheme, so the answer does not depend on the desktop the test runs
  // on.
  config::setColorSchemeSource([] { return Qt::ColorScheme::Unknown; });
  const auto selected = runThemeTool(set, R"({"id":"night"})");
  // Reset before the assertions: a failing ASSERT returns at once and would leave the replacement
  // in place for later tests.
  config::setColorSchemeSource({});
  ASSERT_TRUE(selected) << selected.error();
  EXPECT_EQ(selected->content, "Theme night is now used for the dark color scheme.");
  EXPECT_EQ(config->value().theme.dark.name, "night");

  // Replacing it asks first; a theme inheriting its own id is fine.
  EXPECT_TRUE(write.needsApproval(arguments));
  // An id that breaks the rule is refused when the call runs, so there is nothing to approve.
  EXPECT_FALSE(write.needsApproval(themeArguments("Bad_Id", kNightTheme)));
  std::string self = kNightTheme;
  // The 12 characters of "orvanta-dark" become "night", so the theme now names itself as its
  // parent. That id is installed by now, and the write is accepted.
  self.replace(self.find("orvanta-dark"), 12, "night");
  EXPECT_TRUE(runThemeTool(write, themeArguments("night", self)));
  EXPECT_EQ(themeFileBytes(file), self);
}

TEST_F(ThemeToolsTest, AWriteThatCannotBeMovedIntoPlaceLeavesNoTemporaryFile) {
  // A folder that is not empty stands where the file should go, so no file can be moved onto it.
  fs::create_directories(AI::userThemesDir() / "night.toml" / "inside");
  AI::WriteThemeTool tool(*themes);
  const auto reply = runThemeTool(tool, themeArguments("night", kNightTheme));
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), "Could not write " + (AI::userThemesDir() / "night.toml").string() + ": Not a regular file.");
  // Named by its full path, since the folder holds night.toml in any case and is not empty.
  EXPECT_FALSE(fs::exists(AI::userThemesDir() / "night.toml.tmp"));
}

TEST_F(ThemeToolsTest, SetThemeRefusesAnUnknownId) {
  AI::SetThemeTool tool(*config, *themes);
  for (const auto &[arguments, error] : std::vector<std::pair<const char *, std::string>>{
           {R"({"id":"nowhere"})", R"(There is no installed theme with id "nowhere".)"},
           // Not an id that is empty: an id that is missing.
           {"{}", R"(Missing required argument "id".)"}}) {
    const auto reply = runThemeTool(tool, arguments);
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), error);
  }
  // An unknown member together with a missing id: the call must fail, whichever of the two is
  // reported.
  EXPECT_FALSE(runThemeTool(tool, R"({"name":"x"})"));
  EXPECT_EQ(tool.summary(R"({"id":"nord"})"), "nord");
  EXPECT_EQ(tool.summary("["), std::nullopt);
}

TEST_F(ThemeToolsTest, ReadThemesListsThemesTheTemplateAndUserSources) {
  AI::WriteThemeTool write(*themes);
  ASSERT_TRUE(runThemeTool(write, themeArguments("night", kNightTheme)));
  // Reads the folder again before the listing is made.
  themes->database()->scan();

  // The light scheme is reported, yet the active theme below is orvanta-dark: the two are separate
  // facts, and nothing in this test selects a theme.
  config::setColorSchemeSource([] { return Qt::ColorScheme::Light; });
  AI::ReadThemesTool read(*config, *themes);
  const auto listing = runThemeTool(read, "");
  config::setColorSchemeSource({});
  ASSERT_TRUE(listing) << listing.error();
  const std::string &text = listing->content;
  // The configured names come from the manager, so a new default theme does not break the test.
  EXPECT_TRUE(text.starts_with("The system uses the light color scheme. Active theme: orvanta-dark. Configured themes: " +
                               config->value().theme.light.name + " (light), " + config->value().theme.dark.name +
                               " (dark).\n\nInstalled themes:\n"))
      << text;
  // A parent and the user mark appear only where they apply; the light theme below has neither.
  EXPECT_NE(text.find("- night \"Night\": dark, inherits orvanta-dark, user theme\n"), std::string::npos) << text;
  EXPECT_NE(text.find("- orvanta-light \"Orvanta Sandstone\": light\n"), std::string::npos) << text;
  EXPECT_LT(text.find("- night "), text.find("- orvanta-dark "));
  EXPECT_NE(text.find("\nUser themes are stored in " + AI::userThemesDir().string() +
                      " and can be changed with core_write_theme."),
            std::string::npos);
  EXPECT_NE(text.find("Theme file template:\n\n" + themeFileTemplate()), std::string::npos);
  // An empty template would let the search above succeed on its heading alone.
  EXPECT_FALSE(themeFileTemplate().empty());
  // The theme's text already ends in a newline, and the listing adds one more after it.
  EXPECT_TRUE(text.ends_with("\nSource of user theme night:\n\n" + kNightTheme + "\n"));
}

// The tools that take no arguments answer a call without any, or with the empty object, and refuse
// anything else instead of ignoring it, as their schema says.
TEST_F(ThemeToolsTest, ToolsWithoutArgumentsRefuseAnyThatAreGiven) {
  AI::ReadThemesTool themesTool(*config, *themes);
  AI::ReadConfigTool configTool(*config);
  for (AI::AbstractTool *tool : std::initializer_list<AI::AbstractTool *>{&themesTool, &configTool}) {
    // Text of blanks alone counts as no arguments. An unknown member, an array and broken JSON are
    // all refused.
    for (const auto &[arguments, read] : std::vector<std::pair<const char *, bool>>{
             {"", true}, {"  \n", true}, {"{}", true}, {R"({"x":1})", false}, {"[]", false}, {"{", false}}) {
      SCOPED_TRACE(arguments);
      const auto reply = runThemeTool(*tool, arguments);
      // A wrongly accepted call would print the whole listing, so the message is cut to 40
      // characters.
      EXPECT_EQ(reply.has_value(), read) << (reply ? reply->content.substr(0, 40) : reply.error());
    }
  }
}

} // namespace
