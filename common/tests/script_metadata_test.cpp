/*
 * Pins down how the text of a script becomes a ScriptMetadata record, from the smallest step to
 * the whole. Text is cut into trimmed lines, a key line is split into prefix, key and value, and
 * the value goes to a reader for its kind, such as a refresh time, an argument or terminal
 * options. Tables of cases feed parameterised fixtures for these steps, and the later parser tests
 * check what the steps do together, above all which error comes out. Errors are compared as text,
 * so rewording a message breaks tests here.
 */
#include "common/script_metadata.h"

#include "tests/support/fifo_watchdog.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

namespace {

// Gives an empty string on success, so comparing it with an expected message also fails when the
// parse succeeded by mistake. The error is read only when there is no value, as error() on a
// result that holds one is undefined.
std::string errorOf(const auto &result) { return result ? std::string() : result.error().toStdString(); }

// ---- metadata lines ----

struct LineCase {
  // Becomes the last part of the test's name through the lambda at the end of the suite.
  // GoogleTest accepts only letters, digits and underscores there, and a name may occur only once
  // in its suite.
  const char *name;
  // A view is enough here because the cases are built from string literals, which live as long as
  // the program.
  std::string_view line;
  // When false, the three expected parts below stay empty and are not compared.
  bool isMetadata;
  std::string_view prefix = {};
  std::string_view key = {};
  std::string_view value = {};
};

class MetadataLineTest : public testing::TestWithParam<LineCase> {};

TEST_P(MetadataLineTest, SplitsPrefixKeyAndValue) {
  const LineCase &c = GetParam();
  const auto parsed = parseMetadataLine(c.line);
  ASSERT_EQ(parsed.has_value(), c.isMetadata);
  // Reached without a value only when the case expects none, since the assertion above has already
  // stopped a mismatch.
  if (!parsed)
    return;
  EXPECT_EQ(parsed->prefix, c.prefix);
  EXPECT_EQ(parsed->key, c.key);
  EXPECT_EQ(parsed->value, c.value);
  // The parts are views into the line, not copies.
  EXPECT_GE(parsed->value.data(), c.line.data());
  // Together with the check above this holds for empty values too: for "@orvanta.title" the value
  // must be an empty view inside the line or at its end, not a default view with a null pointer.
  EXPECT_LE(parsed->value.data() + parsed->value.size(), c.line.data() + c.line.size());
}

// The first dot ends the prefix and the next white space ends the key, so "@orvanta.a.b value"
// gives "@orvanta", "a.b" and "value". White space before the value is skipped, but what follows
// the value's first character is kept: "\tinline\t" gives "inline\t". Cutting trailing blanks is
// therefore left to the steps around this function. The prefix must match exactly, directly
// followed by its dot, and only white space may stand before it.
INSTANTIATE_TEST_SUITE_P(
    Cases, MetadataLineTest,
    testing::Values(
        LineCase{"TrailingSpacesStayInValue", "  @raycast.title   My Script  ", true, "@raycast", "title", "My Script  "},
        LineCase{"KeyAloneGivesEmptyValue", "@orvanta.title", true, "@orvanta", "title", ""},
        LineCase{"KeyThenWhiteSpaceOnly", "@orvanta.title \t ", true, "@orvanta", "title", ""},
        LineCase{"TabsAndCrAreWhiteSpace", "\t\r@orvanta.mode\tinline\t", true, "@orvanta", "mode", "inline\t"},
        LineCase{"InnerWhiteSpaceKept", "@raycast.description a  b\tc", true, "@raycast", "description", "a  b\tc"},
        LineCase{"KeyMayHoldDots", "@orvanta.a.b value", true, "@orvanta", "a.b", "value"},
        LineCase{"PrefixCaseMatters", "@Raycast.title x", false},
        LineCase{"NothingBetweenWordAndDot", "@raycastx.title x", false},
        LineCase{"BlankBeforeDot", "@raycast .title x", false},
        LineCase{"OtherProduct", "@vscode.title x", false},
        LineCase{"NoDot", "@raycast title", false},
        LineCase{"TextBeforeAt", "note @raycast.title x", false},
        LineCase{"Empty", "", false},
        LineCase{"WhiteSpaceOnly", " \t\r\n", false}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- refresh times ----

constexpr std::int64_t kMaxSeconds = std::numeric_limits<std::int64_t>::max();

// One input for parseRefreshTime with either the seconds or the message it must give.
struct RefreshCase {
  const char *name;
  std::string_view text;
  std::int64_t seconds; // when error is empty
  // Empty means that the text must parse, so a case that expects a failure has to state its
  // message.
  std::string_view error = {};
};

class RefreshTimeTest : public testing::TestWithParam<RefreshCase> {};

TEST_P(RefreshTimeTest, ReadsSecondsOrNamesTheFault) {
  const RefreshCase &c = GetParam();
  const auto parsed = parseRefreshTime(c.text);
  if (c.error.empty()) {
    ASSERT_TRUE(parsed.has_value()) << errorOf(parsed);
    EXPECT_EQ(parsed->count(), c.seconds);
  } else {
    // If the text parsed after all, errorOf gives an empty string and the comparison fails, so no
    // separate check for failure is needed.
    EXPECT_EQ(errorOf(parsed), c.error);
  }
}

// Digits are read first, then blanks are dropped and the rest is the unit: "1.5m" reads 1 and
// leaves ".5m", which is why the fault is the unit and not the number. Unit faults quote only that
// rest, while format and number faults quote the whole input. The overflow cases sit on the edge:
// 106751991167300 days are 9223372036854720000 seconds, 55807 below the signed limit, so one more
// day of 86400 no longer fits. Likewise 153722867280912931 minutes pass the limit by 53 seconds.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefreshTimeTest,
    testing::Values(RefreshCase{"BareNumberIsSeconds", "30", 30}, RefreshCase{"Minutes", "5m", 300},
                    RefreshCase{"SpaceBeforeUnit", "1 h", 3600}, RefreshCase{"Days", "2d", 2 * 86400},
                    RefreshCase{"ZeroSeconds", "0s", 0}, RefreshCase{"SpacesAroundUnit", "10  m  ", 600},
                    RefreshCase{"TrailingSpacesOnly", "7 ", 7}, RefreshCase{"LeadingZeros", "007m", 420},
                    RefreshCase{"LargestCount", "9223372036854775807", kMaxSeconds},
                    RefreshCase{"LargestDays", "106751991167300d", 106751991167300LL * 86400},
                    RefreshCase{"Empty", "", 0, "Time string is empty"},
                    RefreshCase{"LeadingSpace", " 5m", 0, "Invalid time format:  5m"},
                    RefreshCase{"UnitFirst", "m5", 0, "Invalid time format: m5"},
                    RefreshCase{"Negative", "-1", 0, "Invalid time format: -1"},
                    RefreshCase{"Fraction", "1.5m", 0, "Unknown time unit: .5m"},
                    RefreshCase{"CapitalUnit", "5M", 0, "Unknown time unit: M"},
                    RefreshCase{"Milliseconds", "5ms", 0, "Unknown time unit: ms"},
                    RefreshCase{"LongUnit", "5 min", 0, "Unknown time unit: min"},
                    RefreshCase{"TabIsNotTrimmed", "5\tm", 0, "Unknown time unit: \tm"},
                    RefreshCase{"BeyondUnsigned64", "18446744073709551616", 0,
                                "Invalid number in time string: 18446744073709551616"},
                    // Numbers that fit the reader but not the signed result, alone or once multiplied.
                    RefreshCase{"LargestUnsigned64", "18446744073709551615", 0,
                                "Invalid number in time string: 18446744073709551615"},
                    RefreshCase{"JustPastSigned", "9223372036854775808s", 0,
                                "Invalid number in time string: 9223372036854775808s"},
                    RefreshCase{"DaysOverflow", "106751991167301d", 0,
                                "Invalid number in time string: 106751991167301d"},
                    RefreshCase{"MinutesOverflowWithSpace", "153722867280912931 m", 0,
                                "Invalid number in time string: 153722867280912931 m"}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- arguments ----

TEST(ScriptArgumentTest, TypeAloneGivesPlainArgument) {
  // Only "type" is given, so the checks below fix the defaults: both flags are false, and the
  // optional members are absent rather than empty.
  const auto argument = parseScriptArgument(R"({"type":"text"})");
  ASSERT_TRUE(argument.has_value()) << errorOf(argument);
  EXPECT_EQ(argument->type, ScriptArgumentType::text);
  EXPECT_FALSE(argument->placeholder.has_value());
  EXPECT_FALSE(argument->optional);
  EXPECT_FALSE(argument->percentEncoded);
  EXPECT_FALSE(argument->data.has_value());
}

// The JSON has blanks around its tokens and a line break between two members, so this also shows
// that white space there does no harm.
TEST(ScriptArgumentTest, ReadsEveryMember) {
  const auto argument = parseScriptArgument(R"( { "type" : "dropdown", "placeholder": "Pick one", "optional": true,
      "percentEncoded": true, "data": {"title": "Apples", "value": "apple"} } )");
  ASSERT_TRUE(argument.has_value()) << errorOf(argument);
  EXPECT_EQ(argument->type, ScriptArgumentType::dropdown);
  // Comparing an optional with a plain value is false when the optional is empty, so this checks
  // presence and content at once.
  EXPECT_EQ(argument->placeholder, "Pick one");
  EXPECT_TRUE(argument->optional);
  EXPECT_TRUE(argument->percentEncoded);
  // A lone object is the one choice.
  ASSERT_TRUE(argument->data.has_value());
  // Has to be an assertion that stops the test, since front() on an empty vector is undefined.
  ASSERT_EQ(argument->data->size(), 1u);
  EXPECT_EQ(argument->data->front().title, "Apples");
  EXPECT_EQ(argument->data->front().value, "apple");
}

// Dropdown scripts write their choices as an array, as these lines from real scripts do.
TEST(ScriptArgumentTest, DropdownChoicesAsAnArray) {
  // The two raw literals are joined into one JSON text, with the split falling between the first
  // and second choice.
  const auto argument = parseScriptArgument(
      R"({ "type": "dropdown", "placeholder": "Unit", "data": [{"title": "Celsius", "value": "c"}, )"
      R"({"title": "Fahrenheit", "value": "f"}, {"title": "Kelvin", "value": "k"}] })");
  ASSERT_TRUE(argument.has_value()) << errorOf(argument);
  ASSERT_TRUE(argument->data.has_value());
  // Guards the indexing below, which has no bounds check of its own.
  ASSERT_EQ(argument->data->size(), 3u);
  EXPECT_EQ((*argument->data)[0].title, "Celsius");
  EXPECT_EQ((*argument->data)[1].value, "f");
  EXPECT_EQ((*argument->data)[2].title, "Kelvin");
  EXPECT_EQ((*argument->data)[2].value, "k");

  // An empty array is data all the same: a dropdown with nothing to pick, not a missing field.
  const auto empty = parseScriptArgument(R"({"type":"dropdown","data":[]})");
  ASSERT_TRUE(empty.has_value()) << errorOf(empty);
  EXPECT_TRUE(empty->data.has_value() && empty->data->empty());
}

// A null counts as a missing member: the flags fall back to false, the others stay absent, and a
// null "secure" leaves the type as written. This does not extend to "type" or to a choice's title,
// where null is a JSON fault, as the error cases below show.
TEST(ScriptArgumentTest, NullsReadAsAbsent) {
  const auto argument = parseScriptArgument(
      R"({"type":"password","placeholder":null,"optional":null,"percentEncoded":null,"data":null,"secure":null})");
  ASSERT_TRUE(argument.has_value()) << errorOf(argument);
  EXPECT_EQ(argument->type, ScriptArgumentType::password);
  EXPECT_FALSE(argument->placeholder.has_value());
  EXPECT_FALSE(argument->optional);
  EXPECT_FALSE(argument->percentEncoded);
  EXPECT_FALSE(argument->data.has_value());
}

// A true "secure" turns the argument into a password whatever known type it names. The dropdown
// here has no data and still parses, so the type must be changed before the rule that a dropdown
// needs data is applied. A false "secure" changes nothing.
TEST(ScriptArgumentTest, SecureDecidesPasswordOnly) {
  const auto dropdown = parseScriptArgument(R"({"type":"dropdown","secure":true,"placeholder":"pin"})");
  ASSERT_TRUE(dropdown.has_value()) << errorOf(dropdown);
  EXPECT_EQ(dropdown->type, ScriptArgumentType::password);
  EXPECT_EQ(dropdown->placeholder, "pin");

  const auto text = parseScriptArgument(R"({"type":"text","secure":false})");
  ASSERT_TRUE(text.has_value()) << errorOf(text);
  EXPECT_EQ(text->type, ScriptArgumentType::text);
}

// One input that parseScriptArgument must refuse. It fails either by a rule of this parser, with a
// fixed message, or in the JSON reader, where only parts of the message are fixed.
struct ArgumentErrorCase {
  const char *name;
  std::string_view json;
  std::string_view error; // the whole text, or for JSON faults its start
  // The reader's fault code, with its hint where there is one. Setting it switches the test from
  // comparing the whole text to checking the start and searching for this part.
  std::string_view jsonFault = {};
};

class ScriptArgumentErrorTest : public testing::TestWithParam<ArgumentErrorCase> {};

TEST_P(ScriptArgumentErrorTest, NamesTheFault) {
  const ArgumentErrorCase &c = GetParam();
  const std::string error = errorOf(parseScriptArgument(c.json));
  if (c.jsonFault.empty()) {
    EXPECT_EQ(error, c.error);
  } else {
    // The message is printed on failure because a false starts_with alone would not show what the
    // parser said.
    EXPECT_TRUE(error.starts_with(c.error)) << error;
    EXPECT_NE(error.find(c.jsonFault), std::string::npos) << error;
  }
}

// The cases follow the order of the checks: JSON first, then the type, then "secure", then a
// dropdown's data. A missing type passes the JSON reader and fails as the unknown type "", whereas
// a null type is already refused by the reader. Unknown keys are faults at the top level as well
// as inside a lone choice or a list of choices. Anything but white space after the object is
// refused too, so two objects in a row do not pass as the first one.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptArgumentErrorTest,
    testing::Values(
        ArgumentErrorCase{"DropdownWithoutData", R"({"type":"dropdown"})", "Dropdown argument must have a 'data' field"},
        ArgumentErrorCase{"DropdownWithNullData", R"({"type":"dropdown","data":null,"secure":false})",
                          "Dropdown argument must have a 'data' field"},
        ArgumentErrorCase{"UnknownType", R"({"type":"number"})", R"(Unknown argument type: "number")"},
        // the type is checked before "secure" can make it a password
        ArgumentErrorCase{"UnknownTypeEvenWhenSecure", R"({"type":"Text","secure":true})",
                          R"(Unknown argument type: "Text")"},
        ArgumentErrorCase{"MissingType", R"({"placeholder":"x"})", R"(Unknown argument type: "")"},
        ArgumentErrorCase{"UnknownTopLevelKey", R"({"type":"text","title":"x"})", "Failed to parse JSON: ",
                          R"(unknown_key "title")"},
        ArgumentErrorCase{"UnknownDataKey", R"({"type":"dropdown","data":{"title":"a","label":"b"}})",
                          "Failed to parse JSON: ", R"(unknown_key "label")"},
        ArgumentErrorCase{"UnknownKeyInAChoice",
                          R"({"type":"dropdown","data":[{"title":"a","value":"a"},{"title":"b","id":"b"}]})",
                          "Failed to parse JSON: ", R"(unknown_key "id")"},
        ArgumentErrorCase{"TrailingCommaAfterAKey", R"({"type":"text", "optional":true, })", "Failed to parse JSON: ",
                          R"((trailing comma before "}"))"},
        ArgumentErrorCase{"TrailingCommaAfterAChoice", R"({"type":"dropdown","data":[{"title":"a","value":"a"},]})",
                          "Failed to parse JSON: ", R"((trailing comma before "]"))"},
        ArgumentErrorCase{"ChoiceOfAnotherType", R"({"type":"dropdown","data":["a","b"]})", "Failed to parse JSON: ",
                          "expected_brace"},
        ArgumentErrorCase{"DataAsText", R"({"type":"dropdown","data":"a"})", "Failed to parse JSON: ",
                          "expected_brace"},
        ArgumentErrorCase{"StringForFlag", R"({"type":"text","optional":"yes"})", "Failed to parse JSON: ",
                          "expected_true_or_false"},
        ArgumentErrorCase{"NullType", R"({"type":null})", "Failed to parse JSON: ", "expected_quote"},
        ArgumentErrorCase{"NullDataTitle", R"({"type":"dropdown","data":{"title":null}})", "Failed to parse JSON: ",
                          "expected_quote"},
        ArgumentErrorCase{"Array", R"([{"type":"text"}])", "Failed to parse JSON: ", "expected_brace"},
        ArgumentErrorCase{"CutShort", R"({"type":"text")", "Failed to parse JSON: ", "expected_comma"},
        ArgumentErrorCase{"TextAfterTheObject", R"({"type":"text"} x)", "Failed to parse JSON: ", "syntax_error"},
        ArgumentErrorCase{"SecondObject", R"({"type":"text"}{"type":"password"})", "Failed to parse JSON: ",
                          "syntax_error"},
        ArgumentErrorCase{"Empty", "", "Failed to parse JSON: ", "no_read_input"}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- terminal options ----

TEST(ScriptTerminalOptionsTest, EmptyObjectLeavesAllAbsent) {
  const auto options = parseScriptTerminalOptions("{}");
  ASSERT_TRUE(options.has_value()) << errorOf(options);
  // This tests presence, not values: hold is an optional flag, so even a hold of false would count
  // here and fail the check.
  EXPECT_FALSE(options->hold || options->title || options->appId || options->workingDirectory);
}

// Null reads as absent here as well, while a flag that is written as false must stay distinct from
// a missing one.
TEST(ScriptTerminalOptionsTest, ReadsMembersAndNulls) {
  const auto options =
      parseScriptTerminalOptions(R"({"hold":false,"title":"Build","appId":null,"workingDirectory":"C:\\work"})");
  ASSERT_TRUE(options.has_value()) << errorOf(options);
  EXPECT_EQ(options->hold, false); // present, and false
  EXPECT_EQ(options->title, "Build");
  EXPECT_FALSE(options->appId.has_value());
  // The raw JSON holds two backslashes, an escape for one, and this ordinary literal also stands
  // for one. Both sides are therefore C:\work.
  EXPECT_EQ(options->workingDirectory, "C:\\work");
}

TEST(ScriptTerminalOptionsTest, RefusesOtherKeysAndTypes) {
  // std::pair deduces plain character pointers from the literals, so texts of different lengths
  // give the same type and can share one list.
  for (const auto &[json, fault] : {std::pair{R"({"hold":true,"cwd":"/tmp"})", "unknown_key"},
                                    std::pair{R"({"hold":"yes"})", "expected_true_or_false"},
                                    std::pair{R"({"title":1})", "expected_quote"},
                                    std::pair{R"({"hold":true},)", "syntax_error"}}) {
    // The view of the result's error ends with this line, but errorOf returns its own string, so
    // the text can be used below.
    const std::string error = errorOf(parseScriptTerminalOptions(json));
    EXPECT_NE(error.find(fault), std::string::npos) << json << " -> " << error;
    // The caller adds its own "Failed to parse terminal: " in front.
    EXPECT_FALSE(error.starts_with("Failed")) << error;
  }
}

// ---- header text ----

struct HeaderCase {
  // Used as the test's name, under the same naming rules as in the tables above.
  const char *name;
  std::string_view input;
  // What must be kept, with a line feed after every line, including the last.
  std::string_view text;
};

class HeaderTextTest : public testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderTextTest, KeepsTrimmedNonEmptyLines) {
  // The stream gets its own copy of the text, since std::istringstream is built here from a string
  // and not from a view.
  std::istringstream input{std::string(GetParam().input)};
  EXPECT_EQ(readScriptHeaderText(input), GetParam().text);
}

// Whether a line is empty is decided before it is trimmed: "\n" disappears, but a line of four
// blanks is trimmed to nothing and still leaves its line feed. Only blanks are cut, so tabs stay,
// and a blank before a CR stays because the CR is then the last character. A last line without a
// line feed gets one: "a\nb" becomes "a\nb\n".
INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderTextTest,
    testing::Values(HeaderCase{"Empty", "", ""},
                    HeaderCase{"EmptyLinesDropped", "\n#!/bin/bash\n\n\n# @raycast.title x\n\n",
                               "#!/bin/bash\n# @raycast.title x\n"},
                    HeaderCase{"SpacesTrimmedAtBothEnds", "   # @raycast.title  My Script  \n",
                               "# @raycast.title  My Script\n"},
                    HeaderCase{"SpacesOnlyLineKeepsItsLineEnd", "a\n    \nb\n", "a\n\nb\n"},
                    HeaderCase{"TabsKept", "\t# x\t\n", "\t# x\t\n"},
                    HeaderCase{"LastLineWithoutLineFeed", "a\nb", "a\nb\n"},
                    // a stream's CR is ordinary text; only the file reader knows about CR LF
                    HeaderCase{"CrStaysInStream", "a \r\n\r\nb", "a \r\n\r\nb\n"},
                    HeaderCase{"EveryLineCounts", "print(1)\n# @orvanta.mode silent\n",
                               "print(1)\n# @orvanta.mode silent\n"}),
    [](const auto &info) { return std::string(info.param.name); });

// Gives a test real files to read. GoogleTest builds a new fixture for each test, so files written
// by one test are not there in the next.
class HeaderFileTest : public testing::Test {
protected:
  // Puts the bytes into a file in the test's folder and returns its full path. An existing file of
  // that name is replaced.
  std::filesystem::path write(const char *name, std::string_view bytes) {
    const std::filesystem::path path = std::filesystem::path(m_dir.path().toStdString()) / name;
    // Binary mode keeps CR LF as written on platforms that would translate line ends. The stream
    // is a temporary, so it is flushed and closed at the end of this statement, before a test
    // opens the path.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // Deletes the folder and what is in it when the fixture is destroyed.
  QTemporaryDir m_dir;
};

TEST_F(HeaderFileTest, CrLfReadsAsLineFeed) {
  // The second line is empty once its CR LF is a line feed, so it is dropped, while the line of
  // three blanks leaves an empty line. In "echo\r\r\n" only the second CR belongs to the line end,
  // so "echo\r" remains.
  const auto path = write("crlf.sh", "#!/bin/bash\r\n\r\n  # @raycast.title x  \r\n   \r\necho\r\r\nend");
  // A lone CR is kept, as is the last line's text; only CR LF pairs become LF.
  EXPECT_EQ(readScriptHeaderFile(path), "#!/bin/bash\n# @raycast.title x\n\necho\r\nend\n");
}

// Failure is not reported separately: a caller cannot tell a missing file or a folder from an
// empty file.
TEST_F(HeaderFileTest, UnreadableFileIsEmptyText) {
  EXPECT_EQ(readScriptHeaderFile(std::filesystem::path(m_dir.path().toStdString()) / "missing.sh"), "");
  EXPECT_EQ(readScriptHeaderFile(m_dir.path().toStdString()), ""); // a folder
}

// ---- the header parser ----

using MetadataCheck = std::function<void(const ScriptMetadata &)>;

// One header for parseScriptMetadata with the message it must give, or a check of the record.
struct ParseCase {
  const char *name;
  std::string_view header;
  std::string_view error;  // empty: the header must parse
  // Runs only after a successful parse. A check can hold several expectations, and an ASSERT
  // inside it leaves just the check, not the test that called it.
  MetadataCheck check = {}; // what the record must hold
};

class ParseScriptMetadataTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseScriptMetadataTest, GivesTheRecordOrTheFirstError) {
  const ParseCase &c = GetParam();
  const auto parsed = parseScriptMetadata(c.header);
  if (!c.error.empty()) {
    EXPECT_EQ(errorOf(parsed), c.error);
    // Leaves before the record is touched, as a failed result has none.
    return;
  }
  ASSERT_TRUE(parsed.has_value()) << errorOf(parsed);
  // Calling an empty std::function throws std::bad_function_call, so a case without a check has to
  // be skipped here.
  if (c.check)
    c.check(*parsed);
}

// Lists the types in the record's order, so one comparison with a vector covers the number of
// arguments, their kinds and their order.
std::vector<ScriptArgumentType> argumentTypes(const ScriptMetadata &metadata) {
  std::vector<ScriptArgumentType> types;
  for (const ScriptArgument &argument : metadata.arguments)
    types.push_back(argument.type);
  return types;
}

// Some rules are applied line by line and others only after the last line. A scope or value fault
// is reported even where the schema version is missing, so the version is judged at the end. So is
// the link between refreshTime and the mode: "refreshTime 10m" may stand before "mode inline", yet
// it is refused if the mode ends up as compact or is never given. The scope check comes before the
// value is read, which is why keywords that are not JSON still give the scope message.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseScriptMetadataTest,
    testing::Values(
        ParseCase{"RaycastMinimal", "# @raycast.schemaVersion 1\n# @raycast.title Hello\n", "",
                  [](const ScriptMetadata &m) {
                    EXPECT_EQ(m.title, "Hello");
                    // The mode used when no line names one, which is also why a refreshTime
                    // without a mode is refused.
                    EXPECT_EQ(m.mode, ScriptOutputMode::fullOutput);
                    EXPECT_TRUE(m.arguments.empty());
                    EXPECT_TRUE(m.exec.empty());
                    EXPECT_TRUE(m.shebang.empty());
                    EXPECT_FALSE(m.needsConfirmation);
                    // These members are optionals, so the line checks that none was set, not that
                    // their values are empty.
                    EXPECT_FALSE(m.refreshTime || m.icon || m.packageName || m.terminal);
                  }},
        ParseCase{"EmptyTitle", "# @raycast.schemaVersion 1\n# @raycast.title\n", "Title should not be empty"},
        ParseCase{"NoBlankBeforeAt", "#@raycast.schemaVersion 1\n//@raycast.title T\n", "",
                  [](const ScriptMetadata &m) { EXPECT_EQ(m.title, "T"); }},
        ParseCase{"TabBeforeAt", "#\t@raycast.schemaVersion 1\n--\t@raycast.title T\n", "",
                  [](const ScriptMetadata &m) { EXPECT_EQ(m.title, "T"); }},
        // only blanks are trimmed: a tab before the leader makes the line prose
        ParseCase{"TabBeforeLeader", "\t# @raycast.schemaVersion 1\n# @raycast.title T\n",
                  "Invalid schema version, expected 1"},
        ParseCase{"MixedScopes", "# @orvanta.title T\n# @raycast.author A\n",
                  "Mixing @orvanta and @raycast keys is not allowed"},
        ParseCase{"AuthorInRaycastScope", "; @raycast.schemaVersion 1\n; @raycast.title T\n; @raycast.author A\n", "",
                  [](const ScriptMetadata &m) { EXPECT_EQ(m.author, "A"); }},
        // the scope rule applies to keys nobody reads too
        ParseCase{"UnknownKeyOfOtherScope", "# @raycast.schemaVersion 1\n# @orvanta.colour red\n",
                  "Mixing @orvanta and @raycast keys is not allowed"},
        ParseCase{"KeywordsInRaycastScope", "# @raycast.keywords not even json\n",
                  "keywords field is only supported in @orvanta scope"},
        ParseCase{"ExecInRaycastScope", "# @raycast.exec [\"bash\"]\n", "exec field is only supported in @orvanta scope"},
        ParseCase{"TerminalInRaycastScope", "# @raycast.terminal {}\n",
                  "terminal field is only supported in @orvanta scope"},
        ParseCase{"ArgumentsInLineOrder",
                  "# @raycast.schemaVersion 1\n# @raycast.title T\n"
                  "# @raycast.argument2 {\"type\":\"password\"}\n# @raycast.argument1 {\"type\":\"text\"}\n"
                  "# @raycast.argument4 {\"type\":\"dropdown\"}\n# @raycast.argument1 {\"type\":\"text\",\"optional\":true}\n",
                  "",
                  [](const ScriptMetadata &m) {
                    // Four argument lines give three arguments. The number in the key neither
                    // sorts nor replaces: argument2 stays ahead of argument1, and the second
                    // argument1 is added at the end. The argument4 line adds nothing and raises no
                    // error, though the same dropdown without data fails under argument1.
                    EXPECT_EQ(argumentTypes(m), (std::vector{ScriptArgumentType::password, ScriptArgumentType::text,
                                                             ScriptArgumentType::text}));
                    ASSERT_EQ(m.arguments.size(), 3u);
                    // Only the second argument1 line sets "optional", so finding it at index 2
                    // proves that it was appended. The size assertion above keeps this index
                    // valid.
                    EXPECT_TRUE(m.arguments[2].optional);
                  }},
        ParseCase{"DropdownWithoutData", "# @raycast.argument1 {\"type\":\"dropdown\"}\n",
                  "Failed to parse argument1: Dropdown argument must have a 'data' field"},
        ParseCase{"SecureDropdownAndPlainText",
                  "# @raycast.schemaVersion 1\n# @raycast.title T\n"
                  "# @raycast.argument1 {\"type\":\"dropdown\",\"secure\":true}\n"
                  "# @raycast.argument2 {\"type\":\"text\",\"secure\":false}\n",
                  "",
                  [](const ScriptMetadata &m) {
                    // Each of these would come out differently if "secure" were ignored or merely
                    // tested for presence: the first would fail for want of data, and the second
                    // would become a password.
                    EXPECT_EQ(argumentTypes(m),
                              (std::vector{ScriptArgumentType::password, ScriptArgumentType::text}));
                  }},
        ParseCase{"ArgumentJsonFault", "# @raycast.argument3 {\"type\":\"text\",\"label\":\"x\"}\n",
                  "Failed to parse argument3: Failed to parse JSON: unknown_key \"label\""},
        ParseCase{"RefreshTimeWithCompact",
                  "# @raycast.schemaVersion 1\n# @raycast.title T\n# @raycast.mode compact\n# @raycast.refreshTime 10m\n",
                  "refreshTime is only allowed when output mode is inline"},
        ParseCase{"RefreshTimeWithoutMode", "# @raycast.schemaVersion 1\n# @raycast.title T\n# @raycast.refreshTime 1h\n",
                  "refreshTime is only allowed when output mode is inline"},
        ParseCase{"RefreshTimeWithInline",
                  "# @raycast.refreshTime 10m\n# @raycast.mode inline\n# @raycast.schemaVersion 1\n# @raycast.title T\n",
                  "", [](const ScriptMetadata &m) { EXPECT_EQ(m.refreshTime, std::chrono::seconds(600)); }},
        ParseCase{"RefreshTimeWithBlankUnit",
                  "# @raycast.mode inline\n# @raycast.schemaVersion 1\n# @raycast.title T\n# @raycast.refreshTime 10 s\n",
                  "", [](const ScriptMetadata &m) { EXPECT_EQ(m.refreshTime, std::chrono::seconds(10)); }},
        ParseCase{"RefreshTimeInMinutesWord", "# @raycast.mode inline\n# @raycast.refreshTime 5 min\n",
                  "Failed to parse refreshTime: Unknown time unit: min"},
        ParseCase{"RefreshTimeEmpty", "# @raycast.refreshTime\n", "Failed to parse refreshTime: Time string is empty"},
        ParseCase{"CapitalisedNeedsConfirmation", "# @raycast.needsConfirmation True\n",
                  "needsConfirmation needs to be either true or false"},
        ParseCase{"EmptyNeedsConfirmation", "# @raycast.needsConfirmation\n",
                  "needsConfirmation needs to be either true or false"},
        ParseCase{"SchemaVersionOnePointZero", "# @raycast.schemaVersion 1.0\n# @raycast.title T\n",
                  "Invalid schema version, expected 1"},
        ParseCase{"NoKeyLineAtAll", "#!/bin/bash\necho hi\n", "Invalid schema version, expected 1"},
        ParseCase{"Empty", "", "Invalid schema version, expected 1"},
        // a blank in the middle of the "#!" line is a word boundary, so two blanks make no empty word
        ParseCase{"ShebangWithTwoBlanksAndCr",
                  "#!/usr/bin/env  python3\r\n# @raycast.schemaVersion 1\r\n# @raycast.title T\r\n", "",
                  [](const ScriptMetadata &m) {
                    // The CR at the end of the line must not stick to the last word, or the
                    // program would be looked up as "python3\r".
                    EXPECT_EQ(m.shebang, (std::vector<std::string>{"/usr/bin/env", "python3"}));
                    EXPECT_EQ(m.title, "T");
                  }},
        ParseCase{"ShebangOnlyOnTheFirstLine", "\n#!/bin/sh\n# @raycast.schemaVersion 1\n# @raycast.title T\n", "",
                  [](const ScriptMetadata &m) { EXPECT_TRUE(m.shebang.empty()); }},
        ParseCase{"RepeatedTitle", "# @raycast.schemaVersion 1\n# @raycast.title First\n# @raycast.title Second\n",
                  "", [](const ScriptMetadata &m) { EXPECT_EQ(m.title, "Second"); }},
        ParseCase{"ModeIsCaseSensitive", "# @raycast.mode Inline\n", "Invalid mode: \"Inline\""},
        // the value keeps a trailing tab, which no mode word has
        ParseCase{"ModeWithTrailingTab", "# @raycast.mode inline\t\n", "Invalid mode: \"inline\t\""},
        // the first error wins, even over a missing schema version
        ParseCase{"FirstErrorWins", "# @raycast.mode loud\n# @raycast.needsConfirmation maybe\n",
                  "Invalid mode: \"loud\""},
        ParseCase{"KeyLinesAnywhere", "#!/bin/bash\necho start\n# @raycast.schemaVersion 1\nexit 0\n# @raycast.title Late\n",
                  "", [](const ScriptMetadata &m) { EXPECT_EQ(m.title, "Late"); }},
        ParseCase{"ProseAndForeignAnnotationsIgnored",
                  "# a comment\n# @param x\n#@raycast title\n// @Raycast.title Shout\n"
                  "# @raycast.schemaVersion 1\n# @raycast.title T\n",
                  "", [](const ScriptMetadata &m) { EXPECT_EQ(m.title, "T"); }}),
    [](const auto &info) { return std::string(info.param.name); });

// A plain TEST can share this name with the fixture above because the parameterised suite is
// registered with its prefix, as Cases/ParseScriptMetadataTest.
TEST(ParseScriptMetadataTest, ReadsEveryKeyOfTheOrvantaScope) {
  // The "#!" has to follow the opening parenthesis directly. A line break between them would make
  // it the second line, and the shebang would come out empty.
  const auto parsed = parseScriptMetadata(R"(#!/usr/bin/env bash
# @orvanta.schemaVersion 1
# @orvanta.title Deploy  site
# @orvanta.mode silent
# @orvanta.packageName Ops
# @orvanta.icon 🚀
# @orvanta.iconDark icons/dark.png
# @orvanta.currentDirectoryPath /srv/sites/été
# @orvanta.needsConfirmation true
# @orvanta.author Ana
# @orvanta.authorURL https://example.org/ana
# @orvanta.description Pushes the site
# @orvanta.keywords ["ship", "release"]
# @orvanta.exec ["/bin/bash", "-e"]
# @orvanta.terminal {"hold":true,"title":"Deploy"}
# @orvanta.a.b.c unknown keys may hold dots
# @orvanta.packageName
)");
  ASSERT_TRUE(parsed.has_value()) << errorOf(parsed);
  const ScriptMetadata &m = *parsed;
  EXPECT_EQ(m.shebang, (std::vector<std::string>{"/usr/bin/env", "bash"}));
  // The two blanks inside the title are kept, unlike those in the "#!" line, where blanks only
  // separate words.
  EXPECT_EQ(m.title, "Deploy  site");
  EXPECT_EQ(m.mode, ScriptOutputMode::silent);
  EXPECT_EQ(m.packageName, ""); // the later, empty line replaces "Ops"
  EXPECT_EQ(m.icon, "🚀");
  EXPECT_EQ(m.iconDark, "icons/dark.png");
  // A path built from a u8 literal is read as UTF-8 whatever the platform's narrow encoding is, so
  // the header's bytes must be taken as UTF-8 as well.
  EXPECT_EQ(m.currentDirectoryPath, std::filesystem::path(u8"/srv/sites/été"));
  EXPECT_TRUE(m.needsConfirmation);
  EXPECT_EQ(m.author, "Ana");
  EXPECT_EQ(m.authorURL, "https://example.org/ana");
  EXPECT_EQ(m.description, "Pushes the site");
  EXPECT_EQ(m.keywords, (std::vector<std::string>{"ship", "release"}));
  EXPECT_EQ(m.exec, (std::vector<std::string>{"/bin/bash", "-e"}));
  ASSERT_TRUE(m.terminal.has_value());
  // Fails for an absent flag as well as for a false one.
  EXPECT_EQ(m.terminal->hold, true);
  EXPECT_EQ(m.terminal->title, "Deploy");
  // Not named in the terminal object, so it stays absent instead of becoming an empty string.
  EXPECT_FALSE(m.terminal->appId.has_value());
}

TEST(ParseScriptMetadataTest, JsonValuesNameTheReadersFault) {
  // The key's name is followed directly by the reader's fault, without the extra "Failed to parse
  // JSON: " that argument lines carry. The exec cases show a wrong second element and a second
  // array after a complete one; neither is cut down to the valid part. None of the headers has a
  // schema version, so the value fault must come out first.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"# @orvanta.keywords \"ship\"\n", "Failed to parse keywords: expected_bracket"},
      {"# @orvanta.exec [\"bash\", 1]\n", "Failed to parse exec: expected_quote"},
      {"# @orvanta.exec [\"bash\"] [\"sh\"]\n", "Failed to parse exec: syntax_error"},
      {"# @orvanta.terminal {\"cwd\":\"/\"}\n", "Failed to parse terminal: unknown_key \"cwd\""},
  };
  for (const auto &[header, error] : cases)
    EXPECT_EQ(errorOf(parseScriptMetadata(header)), error) << header;
}

TEST_F(HeaderFileTest, ParsesAFileAsItsHeaderText) {
  // Empty lines before the "#!" line are dropped first, so it still gives the shebang; CR LF ends.
  const auto path = write("crlf.py", "\r\n\r\n#!/usr/bin/env python3\r\n  # @raycast.schemaVersion 1  \r\n"
                                     "# @raycast.title Hello  \r\nprint(1)\r\n");
  // The blanks before "#" and after "1" in the file must be gone by the time the version is
  // compared, since parseMetadataLine keeps trailing blanks in a value.
  const auto parsed = parseScriptMetadataFile(path);
  ASSERT_TRUE(parsed.has_value()) << errorOf(parsed);
  EXPECT_EQ(parsed->shebang, (std::vector<std::string>{"/usr/bin/env", "python3"}));
  EXPECT_EQ(parsed->title, "Hello");
}

// Every unreadable path must end in the message for a header without a schema version, the same as
// for empty text, and must do so without blocking.
TEST_F(HeaderFileTest, UnreadableFilesFailAsAnEmptyHeader) {
  const std::filesystem::path dir = m_dir.path().toStdString();
  // Opening a FIFO for reading normally waits until someone opens it for writing, so a reader that
  // does not guard against this would hang instead of failing.
  testsupport::FifoWatchdog fifo(dir / "fifo.sh");
  // Without this the loop would still pass if the FIFO could not be created, because a missing
  // file gives the same error.
  ASSERT_TRUE(fifo.made());
  // Over the size limit, though its header would be valid (sparse: it costs no disk).
  const auto huge = write("huge.sh", "# @raycast.schemaVersion 1\n# @raycast.title T\n");
  // One byte over the limit. The header itself is complete, so only the size can be the reason for
  // the failure below.
  std::filesystem::resize_file(huge, kMaxScriptFileSize + 1);

  for (const auto &path : {dir / "missing.sh", dir, dir / "fifo.sh", huge})
    EXPECT_EQ(errorOf(parseScriptMetadataFile(path)), "Invalid schema version, expected 1") << path;
  // Asked after the loop because a read that had to be freed from the FIFO could still give the
  // expected message.
  EXPECT_FALSE(fifo.fired()) << "blocked on the FIFO";

  // Now exactly at the limit, which is still accepted. This has to come after the loop, which
  // needs the oversized file.
  std::filesystem::resize_file(huge, kMaxScriptFileSize);
  // The rest of the file consists of zero bytes from the resizing, and they must not spoil the two
  // header lines in front.
  EXPECT_TRUE(parseScriptMetadataFile(huge).has_value());
}

// ---- output modes ----

TEST(OutputModeNameTest, NamesEveryModeAndDefaultsToFullOutput) {
  // The values are plain integers so that 7 and 255, which name no mode, can be tried too. They
  // must fall back to "fullOutput" and not give an empty name.
  const std::pair<int, std::string_view> cases[] = {{0, "fullOutput"}, {1, "compact"}, {2, "inline"}, {3, "silent"},
                                                    {4, "terminal"},   {7, "fullOutput"}, {255, "fullOutput"}};
  for (const auto &[value, name] : cases)
    EXPECT_EQ(outputModeName(static_cast<ScriptOutputMode>(value)), name) << value;
}

TEST(OutputModeNameTest, ReadsOnlyTheExactWords) {
  // The round trip also guards the fallback: a mode from 1 to 4 without a name of its own would be
  // called "fullOutput", read back as 0 and fail.
  for (int value = 0; value <= 4; ++value)
    EXPECT_EQ(outputModeFromName(outputModeName(ScriptOutputMode(value))), ScriptOutputMode(value));
  // Reading has no fallback, unlike naming: a word in other case or with an extra blank gives
  // nothing, which lets the header parser report an invalid mode instead of silently using the
  // default.
  for (std::string_view name : {"Inline", "full output", "fulloutput", "", "inline "})
    EXPECT_FALSE(outputModeFromName(name).has_value()) << name;
}

} // namespace
