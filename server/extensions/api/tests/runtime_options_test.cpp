// What a run of an extension command tells the extension manager when it loads: the launch
// options as the exact "opts" JSON, and the preference values (declarations merged, application
// pickers completed, the required check).
#include "server/extensions/api/extension_command_runtime.h"
#include "tests/support/extensions/test_extension_command.h"

#include "server/apps/app_service.h"
#include "server/core/directories.h"
#include "server/core/service_registry.h"
#include "server/core/text_utils.h"
#include "tests/support/root/fake_app_database.h"
#include "tests/support/temp_profile.h"

#include <glaze/glaze.hpp>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using testsupport::TestExtensionCommand;

// glz::read_json returns an error that tests true, so EXPECT_FALSE means the text was read. The
// check is not fatal: a bad literal is reported with its text and the test goes on with whatever
// was parsed.
PreferenceValues values(const std::string &json) {
  PreferenceValues parsed;
  EXPECT_FALSE(glz::read_json(parsed, json)) << json;
  return parsed;
}

// Goes through glz::generic and returns text, so callers compare key order as well as values.
std::string written(const PreferenceValues &object) {
  std::string text;
  EXPECT_FALSE(glz::write_json(glz::generic(object), text));
  return text;
}

// Wraps the options in the parameter record of the manager's load call, which is where the outer
// "opts" key of the expected texts comes from.
std::string optsJson(const manager::LoadOptions &options) {
  std::string text;
  EXPECT_FALSE(manager::write(manager::Manager_load_Params{options}, text));
  return text;
}

// Without `data` the preference carries a default-constructed Data, which the picker test uses for
// a plain text field.
Preference declared(const QString &name, const QString &title, bool required, Preference::Data data = {}) {
  Preference preference;
  preference.name = name;
  preference.title = title;
  preference.required = required;
  preference.data = std::move(data);
  return preference;
}

class RuntimeOptions : public testing::Test {
protected:
  testsupport::TempProfile profile;
  // Must stay below `profile`: members are initialised in declaration order, and this one calls
  // profile.root().
  fs::path folder = fs::path(profile.root().toStdString()) / "extensions" / "sample";
};

TEST_F(RuntimeOptions, TheOptionsOfEachKindOfLaunch) {
  auto view = std::make_shared<TestExtensionCommand>(folder, "view", "", CommandMode::View);
  auto noView = std::make_shared<TestExtensionCommand>(folder, "quiet", "", CommandMode::NoView);
  // Only this command gets the origin, so `is_raycast` is expected to be true in the one case that
  // launches it and false in the others.
  noView->extensionOrigin = ExtensionOrigin::RaycastStore;
  // The expected paths come from the same functions the program uses, so the texts hold on
  // whichever machine runs the test. They are pasted into the JSON as they are, which relies on
  // pathText giving nothing that JSON would escape.
  const std::string data = core::pathText(core::dataDir()).toStdString();
  const std::string entry = core::pathText(view->entrypoint()).toStdString();
  const std::string quietEntry = core::pathText(noView->entrypoint()).toStdString();
  // Builds the front part that the cases share. It ends in a comma and leaves both objects open,
  // so a case must go on with "arguments" and close with two braces.
  const auto head = [&](const std::string &mode, const std::string &env, const std::string &entrypoint, bool raycast,
                        const std::string &command) {
    return R"({"opts":{"mode":")" + mode + R"(","env":")" + env + R"(","orvanta_path":")" + data +
           R"(","entrypoint":")" + entrypoint + R"(","is_raycast":)" + (raycast ? "true" : "false") +
           R"(,"command_name":")" + command +
           R"(","extension_id":"sample","extension_name":"sample-extension","owner_or_author_name":"someone",)";
  };
  const std::string noCapabilities =
      R"("capabilities":{"browserExtension":false,"windowManagement":false,"wallpaper":false,"fileSearch":false})";

  // `inputs` holds bare pointers taken from `view` and `noView`, so those two must outlive the
  // table.
  struct Case {
    const char *name;
    ExtensionCommandRuntime::LoadInputs inputs;
    std::string json;
  };
  // A plain launch is "User", a headless one "Background", and the one with a context, fallback
  // text and cwd "CommandLine". Tool arguments replace the command's own mode: `view` is declared
  // View but is expected as "Tool". Arguments q=first, n=2, q=second become {"n":"2","q":"first"}.
  // An absent launch context is written as null, whereas an absent fallbackText or cwd is left out
  // altogether.
  const Case cases[] = {
      {"launcher, no arguments", {.command = view.get()},
       head("View", "Production", entry, false, "view") +
           R"("arguments":{},"preferences":{},"launch_context":null,"launch_type":"User",)" + noCapabilities + "}}"},
      {"a name given twice keeps its first value",
       {.command = view.get(), .props = {.arguments = {{"q", "first"}, {"n", "2"}, {"q", "second"}}}},
       head("View", "Production", entry, false, "view") +
           R"("arguments":{"n":"2","q":"first"},"preferences":{},"launch_context":null,"launch_type":"User",)" +
           noCapabilities + "}}"},
      {"headless without a view", {.command = noView.get(), .headless = true},
       head("NoView", "Production", quietEntry, true, "quiet") +
           R"("arguments":{},"preferences":{},"launch_context":null,"launch_type":"Background",)" + noCapabilities +
           "}}"},
      {"a tool, whatever the mode",
       {.command = view.get(), .toolArguments = std::string(R"({"city":"Oslo"})"), .headless = true},
       head("Tool", "Production", entry, false, "view") +
           R"("arguments":{"city":"Oslo"},"preferences":{},"launch_context":null,"launch_type":"Background",)" +
           noCapabilities + "}}"},
      {"command line with fallback text, context, preferences and capabilities",
       {.command = view.get(),
        .props = {.launchContext = glz::generic(values(R"({"from":"cli"})")),
                  .fallbackText = QStringLiteral("typed"),
                  .cwd = QStringLiteral("/home/me")},
        .preferences = values(R"({"token":"x"})"),
        .developmentSession = true,
        .capabilities = {.browserExtension = true, .windowManagement = true}},
       head("View", "Development", entry, false, "view") +
           R"("arguments":{},"preferences":{"token":"x"},"launch_context":{"from":"cli"},"launch_type":"CommandLine",)"
           R"("capabilities":{"browserExtension":true,"windowManagement":true,"wallpaper":false,"fileSearch":false},)"
           R"("fallbackText":"typed","cwd":"/home/me"}})"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(optsJson(ExtensionCommandRuntime::buildLoadOptions(c.inputs)), c.json);
  }
}

TEST_F(RuntimeOptions, TheCommandsDeclarationsOverrideOrFollowTheExtensions) {
  // The extension declares token and unit, the command unit and extra. The command's unit takes
  // over the slot at index 1, with its own title and required flag, and extra is appended, which
  // makes three entries and not four.
  const std::vector<Preference> merged = ExtensionCommandRuntime::mergePreferenceDeclarations(
      {declared("token", "Token", true), declared("unit", "Unit", false)},
      {declared("unit", "Units", true), declared("extra", "Extra", false)});
  // Fatal, because the lines below index up to merged[2].
  ASSERT_EQ(merged.size(), 3u);
  EXPECT_EQ(merged[0].name, "token");
  EXPECT_EQ(merged[1].title, "Units");
  EXPECT_TRUE(merged[1].required);
  EXPECT_EQ(merged[2].name, "extra");
}

TEST_F(RuntimeOptions, ApplicationPickersReadAsApplications) {
  ServiceRegistry registry;
  // AppService receives a function that makes its database, not the database itself, so the single
  // known application is set up inside that function.
  registry.setAppService(std::make_unique<AppService>([]() -> std::unique_ptr<AbstractAppDatabase> {
    auto database = std::make_unique<testsupport::FakeAppDatabase>();
    database->applications = {testsupport::app("win32:editor", "Editor")};
    return database;
  }));
  // One picker for a single application, one for several, and a field without picker data that
  // must pass through untouched.
  const std::vector<Preference> declarations{
      declared("one", "One", false, Preference::AppPickerData{.multiple = false}),
      declared("many", "Many", false, Preference::AppPickerData{.multiple = true}),
      declared("text", "Text", false)};
  // Called on the spot to build the expected object once. Icon and path are read back from the
  // service, so the expectation doesn't depend on how they are worked out.
  const auto app = [&] {
    const ApplicationPtr editor = registry.appService()->findById("win32:editor");
    return R"({"id":"win32:editor","name":"Editor","icon":")" + editor->icon().toString().toStdString() +
           R"(","path":")" + core::pathText(editor->path()).toStdString() + R"("})";
  }();
  struct Case {
    const char *stored;
    std::string completed;
  };
  // For a single picker an unknown id or a non-string such as 5 becomes null. For a multiple
  // picker such items are dropped, so ["win32:editor","gone",3] keeps one application, and a bare
  // string in place of a list gives []. Declared keys that were not stored are not added, and a
  // text value stays text even when it equals an application id.
  const Case cases[] = {
      {R"({"one":"win32:editor","many":["win32:editor","gone",3],"text":"kept"})",
       R"({"one":)" + app + R"(,"many":[)" + app + R"(],"text":"kept"})"},
      {R"({"one":"gone","many":"win32:editor"})", R"({"one":null,"many":[]})"},
      {R"({"one":5})", R"({"one":null})"},
      {R"({"text":"win32:editor"})", R"({"text":"win32:editor"})"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(written(ExtensionCommandRuntime::completeAppPickerValues(declarations, values(c.stored), &registry)),
              c.completed);
  }
}

TEST_F(RuntimeOptions, ARequiredPreferenceIsMissingWhenEmpty) {
  const std::vector<Preference> declarations{declared("optional", "Optional", false),
                                             declared("token", "API Token", true)};
  // `missing` is the title shown to the user, "API Token", not the name "token"; nullopt means
  // nothing is missing.
  struct Case {
    const char *stored;
    std::optional<QString> missing;
  };
  // An absent key, "", [] and null count as missing, while false, 0 and {} count as given values.
  // "optional" is absent from all the rows and is never reported, because it isn't required.
  const Case cases[] = {
      {R"({})", "API Token"},           {R"({"token":""})", "API Token"},   {R"({"token":[]})", "API Token"},
      {R"({"token":null})", "API Token"}, {R"({"token":false})", std::nullopt}, {R"({"token":0})", std::nullopt},
      {R"({"token":{}})", std::nullopt}, {R"({"token":"x"})", std::nullopt},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(ExtensionCommandRuntime::findMissingRequiredPreference(declarations, values(c.stored)), c.missing);
  }
}

} // namespace
