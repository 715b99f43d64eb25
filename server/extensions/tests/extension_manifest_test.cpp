// Reading "package.json" into an ExtensionManifest: the reader's JSON rules, the conversion of
// commands, preferences, arguments and tools, and the interval grammar.
#include "server/extensions/extension_manifest.h"

#include "tests/support/log_capture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <variant>

namespace {

// Writes package.json texts into folders below a temporary root and loads them from there. The
// folder's name matters, because the loader takes the manifest's id, and from it the origin, from
// that name.
class ManifestFiles : public testing::Test {
protected:
  // A bundle folder named `id` holding `text` as its package.json.
  std::filesystem::path bundle(const std::string &text, const std::string &id = "bundle") {
    const std::filesystem::path folder = std::filesystem::path(m_root.path().toStdString()) / id;
    std::filesystem::create_directories(folder);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the loader opens it. Binary mode keeps the bytes as given, and truncation lets one
    // test write the same bundle again and again.
    std::ofstream(folder / "package.json", std::ios::binary | std::ios::trunc) << text;
    return folder;
  }

  // For texts that are expected to load. A failure is recorded with the text and the reader's
  // message, and an empty manifest is returned, so the caller's size assertions stop the test
  // before it indexes into anything.
  ExtensionManifest load(const std::string &text, const std::string &id = "bundle") {
    auto manifest = loadExtensionManifest(bundle(text, id));
    EXPECT_TRUE(manifest) << text << "\n" << (manifest ? "" : manifest.error().message.toStdString());
    return manifest ? *manifest : ExtensionManifest{};
  }

  QTemporaryDir m_root;
};

bool anyContains(const std::vector<std::string> &lines, const std::string &part) {
  return std::ranges::any_of(lines, [&](const std::string &line) { return line.find(part) != std::string::npos; });
}

TEST_F(ManifestFiles, ReaderAcceptsOrRefusesTheWholeFile) {
  // The rows mark where the reader is strict and where it is lenient. It stops at the object's
  // closing brace, so text after it does no harm. A null icon is refused at the top level but
  // accepted in commands and tools. Tool input is matched by its brackets and not parsed: {oops}
  // passes, while in the last row the input takes the first closing brace and the tool's own is
  // then missing.
  const struct {
    const char *name;
    std::string text;
    bool loads;
  } cases[] = {
      {"empty object", "{}", true},
      {"byte-order mark", "\xEF\xBB\xBF{}", false},
      {"comment line", "// c\n{}", false},
      {"trailing comma", R"({"name":"a",})", false},
      {"empty file", "", false},
      {"text after the object", "{\"name\":\"a\"} and more", true},
      {"disabledByDefault as a string", R"({"commands":[{"name":"a","mode":"view","disabledByDefault":"true"}]})",
       false},
      {"disabledByDefault as a boolean", R"({"commands":[{"name":"a","mode":"view","disabledByDefault":true}]})",
       true},
      {"top-level icon null", R"({"icon":null})", false},
      {"command icon null", R"({"commands":[{"name":"a","mode":"view","icon":null}]})", true},
      {"tool icon null", R"({"tools":[{"name":"t","icon":null}]})", true},
      {"interval as a number", R"({"commands":[{"name":"a","mode":"no-view","interval":60}]})", false},
      {"interval null", R"({"commands":[{"name":"a","mode":"no-view","interval":null}]})", true},
      {"unknown keys of any shape", R"({"scripts":{"build":"x"},"version":"1.0.0","x":[1,{"y":[]}]})", true},
      {"dependency version as a number", R"({"dependencies":{"@raycast/api":1}})", false},
      {"dropdown value as a number", R"({"preferences":[{"name":"p","type":"dropdown","data":[{"value":3}]}]})",
       false},
      {"malformed but balanced tool input", R"({"tools":[{"name":"t","input":{"type": "object", "properties": {oops}}}]})",
       true},
      {"unbalanced tool input", R"({"tools":[{"name":"t","input":{"type": "object"}]})", false},
  };
  for (const auto &row : cases) {
    // Every row overwrites the same folder, so the rows must run one after another and none may
    // rely on an earlier one.
    const std::filesystem::path folder = bundle(row.text);
    const auto manifest = loadExtensionManifest(folder);
    EXPECT_EQ(bool(manifest), row.loads) << row.name;
    if (!manifest) {
      const QString expected = QStringLiteral("Failed to parse %1: ").arg(QString::fromStdString((folder / "package.json").string()));
      EXPECT_TRUE(manifest.error().message.startsWith(expected)) << row.name << ": " << manifest.error().message.toStdString();
      // The prefix names the file; something longer than the prefix means that a cause follows it.
      EXPECT_GT(manifest.error().message.size(), expected.size()) << row.name << ": the reader says why";
    }
  }
}

// A folder without package.json gives the same kind of error as a malformed file, so callers have
// one failure to handle.
TEST_F(ManifestFiles, AMissingPackageFileIsAReadFailure) {
  const std::filesystem::path folder = std::filesystem::path(m_root.path().toStdString()) / "empty";
  std::filesystem::create_directories(folder);
  const auto manifest = loadExtensionManifest(folder);
  ASSERT_FALSE(manifest);
  EXPECT_TRUE(manifest.error().message.startsWith("Failed to parse " + QString::fromStdString((folder / "package.json").string())));
}

TEST_F(ManifestFiles, AnEmptyObjectGivesTheFolderNameAndNothingElse) {
  const ExtensionManifest manifest = load("{}", "my-ext");
  // The id is the folder's name; the manifest's own "name" is absent here and stays empty, with no
  // fallback from one to the other.
  EXPECT_EQ(manifest.id, "my-ext");
  EXPECT_TRUE(manifest.name.isEmpty());
  EXPECT_TRUE(manifest.title.isEmpty());
  EXPECT_TRUE(manifest.icon.isEmpty());
  EXPECT_TRUE(manifest.commands.empty());
  EXPECT_TRUE(manifest.preferences.empty());
  EXPECT_TRUE(manifest.tools.empty());
  EXPECT_FALSE(manifest.usesRaycastApi);
  EXPECT_EQ(manifest.origin, ExtensionOrigin::Local);
}

// A key given twice is read again over the first: texts are replaced, arrays are read into the
// elements already there, maps gain members.
TEST_F(ManifestFiles, KeysGivenTwiceAreReadOverTheEarlierValue) {
  const ExtensionManifest manifest = load(R"({
    "title": "first", "title": "second",
    "commands": [{"name": "a", "mode": "view", "title": "A"}, {"name": "x", "mode": "view"}],
    "commands": [{"name": "b"}],
    "dependencies": {"@raycast/api": "1"}, "dependencies": {"other": "2"}
  })");
  EXPECT_EQ(manifest.title, "second");
  // The second array has one element, so the list shrinks from two to one. Element 0 is read over:
  // its name becomes "b", while title "A" and mode "view" stay because the second text does not
  // mention them.
  ASSERT_EQ(manifest.commands.size(), 1u);
  EXPECT_EQ(manifest.commands[0].name, "b");
  EXPECT_EQ(manifest.commands[0].title, "A");
  EXPECT_EQ(manifest.commands[0].mode, CommandMode::View);
  // The second "dependencies" object adds "other" without clearing the first, so "@raycast/api" is
  // still found.
  EXPECT_TRUE(manifest.usesRaycastApi);
}

TEST_F(ManifestFiles, OriginComesFromTheExactFolderPrefix) {
  // The prefix includes the dot after the store's name and its case counts: "store.raycastfoo" and
  // "Store.Raycast.foo" are both local extensions.
  const struct {
    const char *id;
    ExtensionOrigin origin;
  } cases[] = {
      {"store.raycast.foo", ExtensionOrigin::RaycastStore},
      {"store.orvanta.foo", ExtensionOrigin::OrvantaStore},
      {"Store.Raycast.foo", ExtensionOrigin::Local},
      {"store.raycastfoo", ExtensionOrigin::Local},
      {"foo", ExtensionOrigin::Local},
  };
  for (const auto &row : cases) {
    const ExtensionManifest manifest = load(R"({"commands":[{"name":"c","mode":"view"}]})", row.id);
    EXPECT_EQ(manifest.origin, row.origin) << row.id;
    ASSERT_EQ(manifest.commands.size(), 1u);
    // Commands carry the origin themselves, so it must be set on them along with the manifest's
    // own.
    EXPECT_EQ(manifest.commands[0].origin, row.origin) << row.id;
  }
}

TEST_F(ManifestFiles, CommandsKeepOnlyExactModesAndRunTheirOwnScript) {
  const ExtensionManifest manifest = load(R"({
    "name": "ext", "author": "me", "dependencies": {"@raycast/api": "^1.0.0", "other": "2"},
    "commands": [
      {"name": "search", "title": "Search", "mode": "view", "keywords": ["find", "look"], "icon": "s.png",
       "interval": "10m"},
      {"name": "bar", "mode": "menu-bar"},
      {"name": "none"},
      {"name": "upper", "mode": "View"},
      {"name": "sync", "mode": "no-view", "interval": "10m", "disabledByDefault": true},
      {"name": "slow", "mode": "no-view", "interval": "1.5h"}
    ]})");
  EXPECT_TRUE(manifest.usesRaycastApi);
  // Of six commands three remain. "bar" has a mode that is not supported, "none" has no mode, and
  // "upper" fails because "View" is not "view"; the rest of the manifest loads all the same.
  ASSERT_EQ(manifest.commands.size(), 3u);

  const auto &search = manifest.commands[0];
  EXPECT_EQ(search.name, "search");
  EXPECT_EQ(search.mode, CommandMode::View);
  EXPECT_EQ(search.keywords, QStringList({"find", "look"}));
  EXPECT_EQ(search.icon, QString("s.png"));
  EXPECT_FALSE(search.interval) << "an interval on a view command is ignored";
  // A command's script lies directly in the bundle folder and is named after the command, which is
  // why names have to be plain path elements.
  EXPECT_EQ(search.entrypoint, manifest.path / "search.js");

  const auto &sync = manifest.commands[1];
  EXPECT_EQ(sync.mode, CommandMode::NoView);
  // 10 minutes times 60 seconds; intervals are held in seconds.
  EXPECT_EQ(sync.interval, 600);
  EXPECT_TRUE(sync.disabledByDefault);

  const auto &slow = manifest.commands[2];
  EXPECT_FALSE(slow.interval) << "a bad interval keeps the command without one";
}

TEST_F(ManifestFiles, OnlyBadIntervalsOfNoViewCommandsAreLogged) {
  // Has to exist before the load, since it collects what is logged from then on.
  testsupport::LogCapture log;
  load(R"({"commands": [{"name": "v", "mode": "view", "interval": "1.5h"},
                        {"name": "slow", "mode": "no-view", "interval": "1.5h"}]})");
  const auto warnings = log.texts(QtWarningMsg);
  // Both commands have the same bad interval, yet one line is logged: the view command's interval
  // is ignored without a word.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "Failed to parse interval for command slow - invalid interval format: 1.5h");
}

TEST_F(ManifestFiles, PreferencesTakeTheirKindFromTheExactType) {
  testsupport::LogCapture log;
  // One preference for each case: a default of a plain type, a label, options with and without a
  // value, a dropdown without data, a file picker, a type that is not known, and a null default.
  // All seven are kept, so the indexes below follow this order.
  const ExtensionManifest manifest = load(R"({"preferences": [
    {"name": "t", "type": "textfield", "title": "T", "required": true, "default": "x"},
    {"name": "c", "type": "checkbox", "label": "Enable", "default": true},
    {"name": "d", "type": "dropdown", "data": [{"title": "One", "value": "1"}, {"title": "Two"}]},
    {"name": "e", "type": "dropdown"},
    {"name": "f", "type": "file", "multiple": true},
    {"name": "a", "type": "textarea", "description": "D", "default": [1, {"k": null}]},
    {"name": "n", "type": "password", "default": null}
  ]})");
  ASSERT_EQ(manifest.preferences.size(), 7u);
  const auto &text = manifest.preferences[0];
  EXPECT_TRUE(std::holds_alternative<Preference::TextData>(text.data));
  EXPECT_TRUE(text.required);
  ASSERT_TRUE(text.defaultValue);
  // The default is kept as a JSON value and not converted to text, because its type differs
  // between kinds: a string here, a boolean for the checkbox.
  EXPECT_EQ(text.defaultValue->get<std::string>(), "x");

  const auto *checkbox = std::get_if<Preference::CheckboxData>(&manifest.preferences[1].data);
  ASSERT_TRUE(checkbox);
  EXPECT_EQ(checkbox->label, QString("Enable"));
  EXPECT_FALSE(manifest.preferences[1].required) << "required defaults to false in a manifest";

  const auto *dropdown = std::get_if<Preference::DropdownData>(&manifest.preferences[2].data);
  ASSERT_TRUE(dropdown);
  ASSERT_EQ(dropdown->options.size(), 2u);
  EXPECT_EQ(dropdown->options[1].title, "Two");
  // An option without a value is kept with an empty one; the title does not stand in for it.
  EXPECT_EQ(dropdown->options[1].value, "");
  const auto *noData = std::get_if<Preference::DropdownData>(&manifest.preferences[3].data);
  // A dropdown without "data" is still a dropdown, with no options to choose from.
  ASSERT_TRUE(noData);
  EXPECT_TRUE(noData->options.empty());

  const auto *file = std::get_if<Preference::FilePickerData>(&manifest.preferences[4].data);
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->multiple);

  const auto &unknown = manifest.preferences[5];
  EXPECT_TRUE(std::holds_alternative<std::monostate>(unknown.data)) << "kept without a kind";
  EXPECT_EQ(unknown.description, "D");
  ASSERT_TRUE(unknown.defaultValue);
  // The default is stored whatever its shape, even for a preference whose type is not known.
  EXPECT_TRUE(unknown.defaultValue->is_array());
  EXPECT_FALSE(manifest.preferences[6].defaultValue) << "a null default is absent";

  // Comparing the whole list shows that "textarea" is the single type complained about; "password"
  // is known.
  EXPECT_EQ(log.texts(QtWarningMsg), std::vector<std::string>{"Unknown extension preference type textarea"});
}

TEST_F(ManifestFiles, ArgumentsAreTextUnlessPasswordOrDropdown) {
  const ExtensionManifest manifest = load(R"({"commands": [{"name": "c", "mode": "view", "arguments": [
    {"name": "q", "placeholder": "Query", "required": true},
    {"name": "p", "type": "password"},
    {"name": "d", "type": "dropdown"},
    {"name": "e", "type": "dropdown", "data": [{"title": "A", "value": "a"}]},
    {"name": "u", "type": "Dropdown"}
  ]}]})");
  ASSERT_EQ(manifest.commands.size(), 1u);
  const auto &arguments = manifest.commands[0].arguments;
  ASSERT_EQ(arguments.size(), 5u);
  // This argument names no type at all, and text is the default.
  EXPECT_EQ(arguments[0].type, CommandArgument::Type::Text);
  EXPECT_EQ(arguments[0].placeholder, "Query");
  EXPECT_TRUE(arguments[0].required);
  EXPECT_FALSE(arguments[0].data) << "a text argument has no option list";
  EXPECT_EQ(arguments[1].type, CommandArgument::Type::Password);
  // An empty list and no list are different things: a dropdown without "data" has an empty one, a
  // text argument has none.
  ASSERT_TRUE(arguments[2].data);
  EXPECT_TRUE(arguments[2].data->empty());
  ASSERT_TRUE(arguments[3].data);
  ASSERT_EQ(arguments[3].data->size(), 1u);
  EXPECT_EQ((*arguments[3].data)[0].value, "a");
  // "Dropdown" with a capital is not the exact word, so the argument becomes plain text instead of
  // being dropped.
  EXPECT_EQ(arguments[4].type, CommandArgument::Type::Text);
}

TEST_F(ManifestFiles, ToolsCompactTheirInputAndSkipMentionSearch) {
  const ExtensionManifest manifest = load(R"({"tools": [
    {"name": "lookup", "title": "Look up", "instructions": "Be brief", "confirmation": true,
     "input": {
        "type" : "object",
        "properties" : { "q" : { "description" : "a  query \" with {braces}" } }
     }},
    {"name": "mention", "functionalities": ["AI mention search", "other"]},
    {"name": "lower", "functionalities": ["ai mention search"]},
    {"name": "raw", "input": {"type": "object", "properties": {oops}}}
  ]})");
  // "mention" is left out because one of its functionalities is exactly "AI mention search"; the
  // second entry does not save it. The lower-case spelling does not match, so "lower" moves up to
  // index 1.
  ASSERT_EQ(manifest.tools.size(), 3u);
  const auto &lookup = manifest.tools[0];
  EXPECT_EQ(lookup.name, "lookup");
  EXPECT_EQ(lookup.instructions, QString("Be brief"));
  EXPECT_TRUE(lookup.confirmation);
  // White space goes outside strings and stays inside them: "a  query" keeps both spaces. The
  // escaped quote does not end the string, so the spaces and braces after it are still text.
  EXPECT_EQ(lookup.inputSchema,
            QString(R"({"type":"object","properties":{"q":{"description":"a  query \" with {braces}"}}})"));
  EXPECT_EQ(lookup.entrypoint, manifest.path / "tools" / "lookup.js");
  EXPECT_EQ(manifest.tools[1].name, "lower");
  // The input is compacted without being validated, so {oops} arrives unchanged.
  EXPECT_EQ(manifest.tools[2].inputSchema, QString(R"({"type":"object","properties":{oops}})"));
}

// Names become script and icon paths: one that is not a plain element would leave the bundle.
TEST_F(ManifestFiles, UnsafeNamesDropTheCommandOrToolAndClearTheIcon) {
  testsupport::LogCapture log;
  // Inside the raw string each double backslash is one JSON escape, so the first name reads
  // ..\..\x. Backslashes and colons are refused on every platform, not just where they have a
  // meaning in paths.
  const ExtensionManifest manifest = load(R"({"icon": "../../secret.png", "commands": [
    {"name": "..\\..\\x", "mode": "view"},
    {"name": "../x", "mode": "view"},
    {"name": "a:b", "mode": "view"},
    {"name": "..", "mode": "view"},
    {"name": "", "mode": "view"},
    {"name": "ok", "mode": "view", "icon": "..\\up.png"}
  ], "tools": [{"name": "../../t"}, {"name": "fine", "icon": "/etc/passwd"}]})");
  EXPECT_TRUE(manifest.icon.isEmpty());
  ASSERT_EQ(manifest.commands.size(), 1u);
  EXPECT_EQ(manifest.commands[0].name, "ok");
  // A bad icon costs the command its icon and not its place; a bad name costs the whole entry.
  EXPECT_FALSE(manifest.commands[0].icon);
  ASSERT_EQ(manifest.tools.size(), 1u);
  EXPECT_EQ(manifest.tools[0].name, "fine");
  EXPECT_FALSE(manifest.tools[0].icon);
  const auto warnings = log.texts(QtWarningMsg);
  // One warning for each refusal: the top-level icon, five commands, the icon of "ok", one tool
  // and the icon of "fine" make nine.
  EXPECT_EQ(warnings.size(), 9u);
  EXPECT_TRUE(anyContains(warnings, R"(Dropping command ..\..\x of bundle)"));
  EXPECT_TRUE(anyContains(warnings, "Dropping tool ../../t of bundle"));
}

TEST(ManifestIntervals, TextGivesSecondsOrTheExactError) {
  // Seconds may use the full 64-bit range, while minutes, hours and days are bounded by 32 bits.
  // Days count as hours there: 89478485 times 24 is 2147483640 and fits, 89478486 times 24 is
  // 2147483664 and does not. A minimum of 5 seconds is checked on the converted value, so "-1h" is
  // reported as -3600s and "0m" as 0s.
  const struct {
    QString text;
    std::int64_t seconds;
    // Empty means that the text parses and gives the seconds above. Messages quote the text
    // untrimmed, hence the two spaces in the row for " 5m".
    QString error;
  } cases[] = {
      {"10m", 600, {}},
      {"1d", 86400, {}},
      {"5s", 5, {}},
      {"2h", 7200, {}},
      {"4s", 0, "interval must be at least 5s, got 4s"},
      {"0m", 0, "interval must be at least 5s, got 0s"},
      {"-1h", 0, "interval must be at least 5s, got -3600s"},
      {"", 0, "interval is empty"},
      {"m", 0, "invalid interval format: m"},
      {"5", 0, "invalid interval format: 5"},
      {"1.5h", 0, "invalid interval format: 1.5h"},
      {"+5m", 0, "invalid interval format: +5m"},
      {" 5m", 0, "invalid interval format:  5m"},
      {"5 m", 0, "invalid interval format: 5 m"},
      {"-m", 0, "invalid interval format: -m"},
      {"5M", 0, "unknown interval unit: M"},
      {"10", 0, "unknown interval unit: 0"},
      {"5x", 0, "unknown interval unit: x"},
      {"5é", 0, "invalid interval format: 5é"},
      {"99999999999m", 0, "invalid interval format: 99999999999m"},
      {"99999999999999999999s", 0, "invalid interval format: 99999999999999999999s"},
      {"2147483647m", 2147483647LL * 60, {}},
      {"2147483648h", 0, "invalid interval format: 2147483648h"},
      {"89478485d", 89478485LL * 86400, {}},
      {"89478486d", 0, "invalid interval format: 89478486d"},
      {"-89478486d", 0, "invalid interval format: -89478486d"},
      {"9223372036854775807s", 9223372036854775807LL, {}},
  };
  for (const auto &row : cases) {
    // The last character is the unit, and at least one digit must come before it: "5" alone has a
    // bad format, while "10" is read as 1 with the unit "0". Units are lower-case, so "5M" is
    // unknown.
    const auto parsed = parseInterval(row.text);
    if (row.error.isEmpty()) {
      ASSERT_TRUE(parsed) << row.text.toStdString() << ": " << parsed.error().toStdString();
      EXPECT_EQ(*parsed, row.seconds) << row.text.toStdString();
    } else {
      // The value is streamed when the assertion fails, which is exactly when there is one to
      // dereference.
      ASSERT_FALSE(parsed) << row.text.toStdString() << " gave " << *parsed;
      EXPECT_EQ(parsed.error(), row.error) << row.text.toStdString();
    }
  }
}

} // namespace
