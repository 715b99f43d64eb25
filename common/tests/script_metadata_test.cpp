#include "common/script_metadata.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <sstream>

namespace {

std::string errorOf(const auto &result) { return result ? std::string() : result.error().toStdString(); }

// ---- metadata lines ----

struct LineCase {
  const char *name;
  std::string_view line;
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
  if (!parsed)
    return;
  EXPECT_EQ(parsed->prefix, c.prefix);
  EXPECT_EQ(parsed->key, c.key);
  EXPECT_EQ(parsed->value, c.value);
  // The parts are views into the line, not copies.
  EXPECT_GE(parsed->value.data(), c.line.data());
  EXPECT_LE(parsed->value.data() + parsed->value.size(), c.line.data() + c.line.size());
}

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

struct RefreshCase {
  const char *name;
  std::string_view text;
  std::int64_t seconds; // when error is empty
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
    EXPECT_EQ(errorOf(parsed), c.error);
  }
}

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
  const auto argument = parseScriptArgument(R"({"type":"text"})");
  ASSERT_TRUE(argument.has_value()) << errorOf(argument);
  EXPECT_EQ(argument->type, ScriptArgumentType::text);
  EXPECT_FALSE(argument->placeholder.has_value());
  EXPECT_FALSE(argument->optional);
  EXPECT_FALSE(argument->percentEncoded);
  EXPECT_FALSE(argument->data.has_value());
}

TEST(ScriptArgumentTest, ReadsEveryMember) {
  const auto argument = parseScriptArgument(R"( { "type" : "dropdown", "placeholder": "Pick one", "optional": true,
      "percentEncoded": true, "data": {"title": "Apples", "value": "apple"} } )");
  ASSERT_TRUE(argument.has_value()) << errorOf(argument);
  EXPECT_EQ(argument->type, ScriptArgumentType::dropdown);
  EXPECT_EQ(argument->placeholder, "Pick one");
  EXPECT_TRUE(argument->optional);
  EXPECT_TRUE(argument->percentEncoded);
  ASSERT_TRUE(argument->data.has_value());
  EXPECT_EQ(argument->data->title, "Apples");
  EXPECT_EQ(argument->data->value, "apple");
}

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

TEST(ScriptArgumentTest, SecureDecidesPasswordOnly) {
  const auto dropdown = parseScriptArgument(R"({"type":"dropdown","secure":true,"placeholder":"pin"})");
  ASSERT_TRUE(dropdown.has_value()) << errorOf(dropdown);
  EXPECT_EQ(dropdown->type, ScriptArgumentType::password);
  EXPECT_EQ(dropdown->placeholder, "pin");

  const auto text = parseScriptArgument(R"({"type":"text","secure":false})");
  ASSERT_TRUE(text.has_value()) << errorOf(text);
  EXPECT_EQ(text->type, ScriptArgumentType::text);
}

struct ArgumentErrorCase {
  const char *name;
  std::string_view json;
  std::string_view error; // the whole text, or for JSON faults its start
  std::string_view jsonFault = {};
};

class ScriptArgumentErrorTest : public testing::TestWithParam<ArgumentErrorCase> {};

TEST_P(ScriptArgumentErrorTest, NamesTheFault) {
  const ArgumentErrorCase &c = GetParam();
  const std::string error = errorOf(parseScriptArgument(c.json));
  if (c.jsonFault.empty()) {
    EXPECT_EQ(error, c.error);
  } else {
    EXPECT_TRUE(error.starts_with(c.error)) << error;
    EXPECT_NE(error.find(c.jsonFault), std::string::npos) << error;
  }
}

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
                          "unknown_key"},
        ArgumentErrorCase{"UnknownDataKey", R"({"type":"dropdown","data":{"title":"a","label":"b"}})",
                          "Failed to parse JSON: ", "unknown_key"},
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
  EXPECT_FALSE(options->hold || options->title || options->appId || options->workingDirectory);
}

TEST(ScriptTerminalOptionsTest, ReadsMembersAndNulls) {
  const auto options =
      parseScriptTerminalOptions(R"({"hold":false,"title":"Build","appId":null,"workingDirectory":"C:\\work"})");
  ASSERT_TRUE(options.has_value()) << errorOf(options);
  EXPECT_EQ(options->hold, false); // present, and false
  EXPECT_EQ(options->title, "Build");
  EXPECT_FALSE(options->appId.has_value());
  EXPECT_EQ(options->workingDirectory, "C:\\work");
}

TEST(ScriptTerminalOptionsTest, RefusesOtherKeysAndTypes) {
  for (const auto &[json, fault] : {std::pair{R"({"hold":true,"cwd":"/tmp"})", "unknown_key"},
                                    std::pair{R"({"hold":"yes"})", "expected_true_or_false"},
                                    std::pair{R"({"title":1})", "expected_quote"},
                                    std::pair{R"({"hold":true},)", "syntax_error"}}) {
    const std::string error = errorOf(parseScriptTerminalOptions(json));
    EXPECT_NE(error.find(fault), std::string::npos) << json << " -> " << error;
    // The caller adds its own "Failed to parse terminal: " in front.
    EXPECT_FALSE(error.starts_with("Failed")) << error;
  }
}

// ---- header text ----

struct HeaderCase {
  const char *name;
  std::string_view input;
  std::string_view text;
};

class HeaderTextTest : public testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderTextTest, KeepsTrimmedNonEmptyLines) {
  std::istringstream input{std::string(GetParam().input)};
  EXPECT_EQ(readScriptHeaderText(input), GetParam().text);
}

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

class HeaderFileTest : public testing::Test {
protected:
  std::filesystem::path write(const char *name, std::string_view bytes) {
    const std::filesystem::path path = std::filesystem::path(m_dir.path().toStdString()) / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  QTemporaryDir m_dir;
};

TEST_F(HeaderFileTest, CrLfReadsAsLineFeed) {
  const auto path = write("crlf.sh", "#!/bin/bash\r\n\r\n  # @raycast.title x  \r\n   \r\necho\r\r\nend");
  // A lone CR is kept, as is the last line's text; only CR LF pairs become LF.
  EXPECT_EQ(readScriptHeaderFile(path), "#!/bin/bash\n# @raycast.title x\n\necho\r\nend\n");
}

TEST_F(HeaderFileTest, UnreadableFileIsEmptyText) {
  EXPECT_EQ(readScriptHeaderFile(std::filesystem::path(m_dir.path().toStdString()) / "missing.sh"), "");
  EXPECT_EQ(readScriptHeaderFile(m_dir.path().toStdString()), ""); // a folder
}

// ---- output modes ----

TEST(OutputModeNameTest, NamesEveryModeAndDefaultsToFullOutput) {
  const std::pair<int, std::string_view> cases[] = {{0, "fullOutput"}, {1, "compact"}, {2, "inline"}, {3, "silent"},
                                                    {4, "terminal"},   {7, "fullOutput"}, {255, "fullOutput"}};
  for (const auto &[value, name] : cases)
    EXPECT_EQ(outputModeName(static_cast<ScriptOutputMode>(value)), name) << value;
}

} // namespace
