#include "server/config/config_codec.h"
#include "server/core/file_io.h"

#include <glaze/json/generic.hpp>
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

using namespace config;

namespace {

std::string schemaMember() { return "\"$schema\":\"" + std::string(kSchemaUrl) + "\""; }

std::string written(const PartialConfig &partial) {
  std::string out;
  EXPECT_FALSE(writeJsonText(partial, out));
  return out;
}

std::string written(const ConfigValue &value) {
  std::string out;
  EXPECT_FALSE(writeConfigJson(value, out));
  return out;
}

// What a user file's text reads as, through a real file.
struct FileRead {
  glz::error_ctx error;
  PartialConfig partial;
};

class CodecFiles : public ::testing::Test {
protected:
  FileRead readFile(const std::string &text) {
    const std::string path = (m_dir.path() + "/settings.json").toStdString();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    FileRead result;
    std::string buffer;
    result.error = readJsoncFile(path, result.partial, buffer);
    return result;
  }
  QTemporaryDir m_dir;
};

enum class Reader { File, Strict, Whole };

struct ErrorCase {
  const char *what;
  Reader reader;
  std::string text;
  const char *error;
};

} // namespace

// Each malformed input stops reading with the name of its error code.
TEST_F(CodecFiles, MalformedInputsReportTheirErrorNames) {
  const std::string deep = "{\"providers\":{\"p\":{\"preferences\":{\"x\":" + std::string(300, '[') +
                           std::string(300, ']') + "}}}}";
  const std::vector<ErrorCase> cases = {
      {"byte order mark", Reader::File, "\xEF\xBB\xBF{}", "expected_brace"},
      {"only comments", Reader::File, "// nothing here\n/* at all */", "expected_brace"},
      {"comma before a closing brace", Reader::File, "{\"tray\":{\"enabled\":true},}", "expected_quote"},
      {"comma before the end of imports", Reader::File, "{\"imports\":[\"a.json\",]}", "expected_quote"},
      {"comma in a free-form array", Reader::File, "{\"providers\":{\"p\":{\"preferences\":{\"x\":[1,]}}}}",
       "parse_number_failure"},
      {"fraction in an integer", Reader::File, "{\"pixmap_cache_mb\":1.5}", "parse_number_failure"},
      {"integral fraction in an integer", Reader::File, "{\"pixmap_cache_mb\":10.0}", "parse_number_failure"},
      {"leading zero", Reader::File, "{\"pixmap_cache_mb\":08}", "parse_number_failure"},
      {"integer out of range", Reader::File, "{\"pixmap_cache_mb\":3000000000}", "parse_number_failure"},
      {"float out of range", Reader::File, "{\"launcher_window\":{\"opacity\":1e39}}", "parse_number_failure"},
      {"string for a float", Reader::File, "{\"font\":{\"normal\":{\"size\":\"big\"}}}", "parse_number_failure"},
      {"negative interval", Reader::File, "{\"launcher_window\":{\"clock\":{\"interval\":-5}}}", "parse_number_failure"},
      {"null schema", Reader::File, "{\"$schema\":null}", "expected_quote"},
      {"number for a text", Reader::File, "{\"keybinding\":3}", "expected_quote"},
      {"unknown policy", Reader::File, "{\"providers\":{\"p\":{\"tools\":{\"t\":{\"policy\":\"never\"}}}}}",
       "unexpected_enum"},
      {"policy in another case", Reader::File, "{\"providers\":{\"p\":{\"tools\":{\"t\":{\"policy\":\"Ask\"}}}}}",
       "unexpected_enum"},
      {"numeric policy", Reader::File, "{\"providers\":{\"p\":{\"tools\":{\"t\":{\"policy\":1}}}}}",
       "expected_quote"},
      {"text for a bool", Reader::File, "{\"providers\":{\"p\":{\"enabled\":\"false\"}}}", "expected_true_or_false"},
      {"array for preferences", Reader::File, "{\"providers\":{\"p\":{\"preferences\":[]}}}", "expected_brace"},
      {"null entrypoint entry", Reader::File, "{\"providers\":{\"p\":{\"entrypoints\":{\"e\":null}}}}",
       "expected_brace"},
      {"null font.normal", Reader::File, "{\"font\":{\"normal\":null}}", "expected_brace"},
      {"null clock flag", Reader::File, "{\"launcher_window\":{\"clock\":{\"enabled\":null}}}",
       "expected_true_or_false"},
      {"null margin", Reader::File, "{\"header\":{\"margins\":{\"left\":null}}}", "parse_number_failure"},
      {"array for a section", Reader::File, "{\"tray\":[]}", "expected_brace"},
      {"object for a list", Reader::File, "{\"favorites\":{}}", "expected_bracket"},
      {"missing comma", Reader::File, "{\"keybinding\":\"a\" \"language\":\"b\"}", "expected_comma"},
      {"missing colon", Reader::File, "{\"keybinding\" \"a\"}", "expected_colon"},
      {"slash at the end", Reader::File, "{\"keybinding\":\"a\" /", "unexpected_end"},
      {"slash without a comment", Reader::File, "{ /x }", "expected_end_comment"},
      {"end inside a string", Reader::File, "{\"keybinding\":\"ab", "unexpected_end"},
      {"misspelt null", Reader::File, "{\"search_files_in_root\":nul}", "syntax_error"},
      {"misspelt skipped literal", Reader::File, "{\"unknown\":tru}", "syntax_error"},
      {"raw control character", Reader::File, "{\"keybinding\":\"a\x01\"}", "syntax_error"},
      {"bad escape", Reader::File, "{\"keybinding\":\"\\q\"}", "invalid_escape"},
      {"lone surrogate", Reader::File, "{\"keybinding\":\"\\ud800\"}", "unicode_escape_conversion_failure"},
      {"short unicode escape", Reader::File, "{\"keybinding\":\"\\u12\"}", "unicode_escape_conversion_failure"},
      {"deep preferences", Reader::File, deep, "exceeded_max_recursive_depth nested deeper than 64 levels"},
      {"deep under an unknown key", Reader::File, "{\"x\":" + std::string(100000, '[') + std::string(100000, ']') + "}",
       "exceeded_max_recursive_depth nested deeper than 64 levels"},
      {"only NUL bytes", Reader::File, std::string(64, '\0'), "syntax_error NUL byte"},
      {"NUL byte after the object", Reader::File, std::string("{}\0", 3), "syntax_error NUL byte"},
      {"empty file", Reader::File, "", "no_read_input"},
      {"empty text", Reader::Strict, "", "no_read_input"},
      {"comment in strict text", Reader::Strict, "// c\n{}", "expected_brace"},
      {"unknown key in strict text", Reader::Strict, "{\"x\":[{\"a\":1}],\"keybinding\":\"a\"}", "unknown_key"},
      {"screen in strict text", Reader::Strict, "{\"launcher_window\":{\"screen\":\"DP-1\"}}", "unknown_key"},
      {"unknown provider key in strict text", Reader::Strict, "{\"providers\":{\"p\":{\"x\":[]}}}", "unknown_key"},
      {"escaped known key in strict text", Reader::Strict, "{\"keybindin\\u0067\":\"a\"}", "unknown_key"},
      {"null for a plain bool", Reader::Whole, "{\"search_files_in_root\":nul,\"tray\":{}}", "expected_true_or_false"},
      {"word for a bool", Reader::Whole, "{\"search_files_in_root\":yes,\"tray\":{}}", "expected_true_or_false"},
      // glaze takes a bool's word whole: one cut short by the end of the text is a truncated text.
      {"misspelt null at the very end", Reader::Whole, "{\"search_files_in_root\":nul}", "unexpected_end"},
      {"empty whole text", Reader::Whole, "", "no_read_input"},
  };
  for (const ErrorCase &c : cases) {
    SCOPED_TRACE(c.what);
    glz::error_ctx error;
    if (c.reader == Reader::File) {
      error = readFile(c.text).error;
    } else if (c.reader == Reader::Strict) {
      PartialConfig partial;
      error = readJsonText(partial, c.text);
    } else {
      ConfigValue value;
      error = readConfigJson(value, c.text);
    }
    EXPECT_EQ(errorText(error), c.error);
  }
}

// Nesting is counted over the first value only, outside strings and comments, and a file at the
// limit reads.
TEST_F(CodecFiles, NestingIsBoundedWhereItIsReal) {
  // `levels` objects and lists in all, the outermost object included.
  const auto nested = [](std::size_t levels, const std::string &inner = "1") {
    return "{\"unknown\":" + std::string(levels - 1, '[') + inner + std::string(levels - 1, ']') + "}";
  };
  EXPECT_FALSE(readFile(nested(kMaxNestingDepth)).error);
  const FileRead tooDeep = readFile(nested(kMaxNestingDepth + 1));
  EXPECT_EQ(errorText(tooDeep.error), "exceeded_max_recursive_depth nested deeper than 64 levels");
  EXPECT_EQ(tooDeep.error.count, std::string("{\"unknown\":").size() + kMaxNestingDepth - 1);

  const std::string brackets(200, '[');
  const struct {
    const char *what;
    std::string text;
  } shallow[] = {
      {"in a string", "{\"unknown\":\"" + brackets + "\\\"" + brackets + "\",\"keybinding\":\"vim\"}"},
      {"in a line comment", "{// " + brackets + "\n\"keybinding\":\"vim\"}"},
      {"in a block comment", "{/* " + brackets + " */\"keybinding\":\"vim\"}"},
      {"after the object", "{\"keybinding\":\"vim\"}\n" + brackets},
  };
  for (const auto &c : shallow) {
    SCOPED_TRACE(c.what);
    const FileRead read = readFile(c.text);
    EXPECT_FALSE(read.error) << errorText(read.error);
    EXPECT_EQ(read.partial.keybinding, "vim");
  }
}

TEST_F(CodecFiles, FileErrorsStopBeforeAnyText) {
  PartialConfig partial;
  std::string buffer;
  const auto missing = readJsoncFile((m_dir.path() + "/missing.json").toStdString(), partial, buffer);
  EXPECT_EQ(errorText(missing), "file_open_failure");
  EXPECT_EQ(missing.count, 0u);
  // A folder, a device or an oversized file is never opened for reading; the error says why.
  const auto folder = readJsoncFile(m_dir.path().toStdString(), partial, buffer);
  EXPECT_EQ(errorText(folder), "file_open_failure not a regular file");
  EXPECT_EQ(errorText(readJsoncFile("/dev/zero", partial, buffer)), "file_open_failure not a regular file");
  const std::string huge = (m_dir.path() + "/huge.json").toStdString();
  std::ofstream(huge) << "{}";
  std::filesystem::resize_file(huge, core::kMaxProfileFileSize + 1); // sparse
  EXPECT_EQ(errorText(readJsoncFile(huge, partial, buffer)), "file_open_failure larger than 4 MiB");
  EXPECT_TRUE(buffer.empty());
}

TEST_F(CodecFiles, FilesTakeCommentsAndSkipUnknownKeys) {
  const FileRead read = readFile(R"(// leading comment
{
  "unknown": [ { "a": 1 /* inside */ }, // trailing
               { "b": [true, false, null, "x", 1.5e3] } ],
  "keybinding" /* between key and colon */ : "vim",
  "launcher_window": { "screen": "DP-1", "material": "blur" }
}
this is not JSON and is never looked at)");
  ASSERT_FALSE(read.error) << errorText(read.error);
  EXPECT_EQ(read.partial.keybinding, "vim");
  ASSERT_TRUE(read.partial.launcher_window);
  EXPECT_EQ(read.partial.launcher_window->material, "blur");
  // A file without "$schema" keeps the address, so the next write puts it in.
  EXPECT_EQ(read.partial.schema, kSchemaUrl);
}

TEST(Codec, ReadingOverlaysTheTextOnTheValue) {
  PartialConfig partial;
  const std::string text = R"({"keybinding":"a","tray":{"enabled":false},"keybinding":"b","tray":null,)"
                           R"("font":{"rendering":null},"launcher_window":{"opacity":1,)"
                           R"("clock":{"format":"hh:mm:ss"}},"header":{"margins":{"left":20}},)"
                           R"("pixmap_cache_mb":5e2,"fallbacks":["caf\u00e9"]})";
  ASSERT_FALSE(readJsonText(partial, text));
  EXPECT_EQ(partial.keybinding, "b");
  EXPECT_FALSE(partial.tray) << "null empties an optional member read earlier";
  ASSERT_TRUE(partial.font);
  EXPECT_FALSE(partial.font->rendering);
  EXPECT_EQ(partial.launcher_window->opacity, 1.0f);
  const ClockConfig &clock = *partial.launcher_window->clock;
  EXPECT_TRUE(clock.enabled);
  EXPECT_EQ(clock.interval, 60u);
  EXPECT_EQ(clock.format, "hh:mm:ss");
  const Margins &margins = *partial.header->margins;
  EXPECT_EQ((std::array{margins.left, margins.top, margins.right, margins.bottom}), (std::array{20, 0, 0, 0}));
  EXPECT_EQ(partial.pixmap_cache_mb, 500);
  EXPECT_EQ(partial.fallbacks->at(0), "caf\xC3\xA9");
  EXPECT_NE(written(partial).find("\"caf\xC3\xA9\""), std::string::npos) << "non-ASCII is written as it is";
}

TEST(Codec, FailedReadKeepsWhatWasReadBefore) {
  PartialConfig partial;
  EXPECT_EQ(errorText(readJsonText(partial, "{\"tray\":{\"enabled\":false},}")), "expected_quote");
  ASSERT_TRUE(partial.tray);
  EXPECT_EQ(partial.tray->enabled, false);
}

TEST(Codec, ProviderEntriesAndPreferencesMergeWhenReadAgain) {
  PartialConfig partial;
  ASSERT_FALSE(readJsonText(partial, R"({"providers":{"p":{"enabled":false,"preferences":{"a":1,"o":{"x":1,"y":2}},)"
                                     R"("entrypoints":{"e":{"alias":"q","enabled":true}}}}})"));
  ASSERT_FALSE(readJsonText(partial, R"({"providers":{"p":{"preferences":{"b":null,"o":{"y":3,"z":4},"a":2},)"
                                     R"("entrypoints":{"e":{"enabled":null},"f":{"shortcut":"control+k"}}}}})"));
  const Partial<ProviderConfig> &provider = partial.providers->at("p");
  EXPECT_EQ(provider.enabled, false);
  std::string preferences;
  ASSERT_FALSE(glz::write_json(*provider.preferences, preferences));
  EXPECT_EQ(preferences, R"({"a":2,"o":{"x":1,"y":3,"z":4},"b":null})");
  const EntrypointConfig &e = provider.entrypoints->at("e");
  EXPECT_EQ(e.alias, "q");
  EXPECT_FALSE(e.enabled) << "null leaves the member absent";
  EXPECT_EQ(provider.entrypoints->at("f").shortcut, "control+k");
}

TEST(Codec, PartialWriterWritesOnlyEngagedMembersInPartialOrder) {
  PartialConfig empty;
  EXPECT_EQ(written(empty), "{" + schemaMember() + "}");
  PartialConfig blankSchema;
  blankSchema.schema.clear();
  EXPECT_EQ(written(blankSchema), R"({"$schema":""})");

  PartialConfig partial;
  partial.providers.emplace();
  partial.fallbacks.emplace();
  partial.search_files_in_root = true;
  partial.pixmap_cache_mb = -3;
  partial.language = "fr";
  partial.tray.emplace();
  partial.font.emplace().rendering = "native";
  auto &window = partial.launcher_window.emplace();
  window.opacity = 0.5f;
  window.rounding = 4;
  window.clock.emplace().format = "HH";
  window.layer_shell.emplace().enabled = false;
  partial.header.emplace().margins.emplace().top = 2;
  EXPECT_EQ(written(partial), "{" + schemaMember() +
                                  R"(,"language":"fr","pixmap_cache_mb":-3,"search_files_in_root":true,"tray":{},)"
                                  R"("font":{"rendering":"native"},"launcher_window":{"rounding":4,)"
                                  R"("opacity":0.5,"layer_shell":{"enabled":false},)"
                                  R"("clock":{"enabled":true,"interval":60,"format":"HH"}},)"
                                  R"("header":{"margins":{"left":0,"top":2,"right":0,"bottom":0}},)"
                                  R"("fallbacks":[],"providers":{}})");
}

TEST(Codec, WholeWriterWritesEveryMemberInRecordOrder) {
  ConfigValue value;
  value.pixmap_cache_mb = 7;
  const std::string text = written(value);
  EXPECT_EQ(text.find("{" + schemaMember() + ",\"imports\":[],\"search_files_in_root\":false,"), 0u);
  EXPECT_LT(text.find("\"pixmap_cache_mb\""), text.find("\"input_server\""));
  EXPECT_EQ(text.find("\"language\""), std::string::npos) << "an unset optional member is left out";
  EXPECT_NE(text.find(R"("launcher_window":{"client_side_decorations":)"), std::string::npos);
  EXPECT_NE(text.find(R"("layer_shell":{"keyboard_interactivity":"exclusive","layer":"top","enabled":true})"),
            std::string::npos);
  EXPECT_NE(text.find(R"("header":{"height":60,"margins":{"left":15,"top":5,"right":15,"bottom":5}})"),
            std::string::npos);
  EXPECT_NE(text.find(R"("global_shortcuts":{"toggle":"alt+space","inhibit_apps":[]})"), std::string::npos);
  EXPECT_TRUE(text.ends_with(R"(,"keybinds":{},"favorites":[],"fallbacks":[],"providers":{}})"));

  // Read back, the text gives the same value.
  ConfigValue back;
  back.pixmap_cache_mb = 1;
  ASSERT_FALSE(readConfigJson(back, text));
  EXPECT_EQ(written(back), text);
}

TEST(Codec, ValuesAreWrittenInTheSystemsForm) {
  PartialConfig partial;
  partial.keybinding = "q\"b\\s\b\f\n\r\t";
  auto &window = partial.launcher_window.emplace();
  window.opacity = std::numeric_limits<float>::quiet_NaN();
  auto &font = partial.font.emplace();
  font.normal.size = 10.5f;
  auto &providers = partial.providers.emplace();
  auto &tools = providers["beta"].tools.emplace();
  tools["one"].policy = ToolPolicy::Ask;
  tools["two"].policy = static_cast<ToolPolicy>(7);
  auto &preferences = providers["Alpha"].preferences.emplace();
  preferences["z"] = 1.0;
  preferences["a"] = "x";
  EXPECT_EQ(written(partial), "{" + schemaMember() +
                                  R"(,"keybinding":"q\"b\\s\b\f\n\r\t","font":{"normal":{"size":10.5}},)"
                                  R"("launcher_window":{"opacity":null},"providers":{"Alpha":{"preferences":)"
                                  R"({"z":1,"a":"x"}},"beta":{"tools":{"one":{"policy":"ask"},"two":{"policy":7}}}}})");
}

TEST(Codec, MergedTextLetsTheSecondValueWin) {
  PartialConfig first;
  first.schema = "first";
  first.favorites = {"a", "b"};
  first.keybinds = {{"x", "control+x"}, {"y", "control+y"}};
  first.launcher_window.emplace().material = "blur";
  first.launcher_window->clock = ClockConfig{false, 5, "HH"};
  PartialConfig second;
  second.favorites = {"c"};
  second.keybinds = {{"y", "alt+y"}, {"z", "alt+z"}};
  second.launcher_window.emplace().opacity = 0.8f;
  second.launcher_window->clock.emplace();

  std::string text;
  ASSERT_FALSE(writeMergedJson(first, second, text));
  PartialConfig merged;
  ASSERT_FALSE(readJsonText(merged, text));
  EXPECT_EQ(merged.schema, kSchemaUrl);
  EXPECT_EQ(merged.favorites, std::vector<std::string>{"c"});
  EXPECT_EQ(merged.keybinds, (std::map<std::string, std::string>{{"x", "control+x"}, {"y", "alt+y"}, {"z", "alt+z"}}));
  EXPECT_EQ(merged.launcher_window->material, "blur");
  EXPECT_EQ(merged.launcher_window->opacity, 0.8f);
  // A whole record takes the second's plain members, even at their defaults, and keeps an unset format.
  EXPECT_TRUE(merged.launcher_window->clock->enabled);
  EXPECT_EQ(merged.launcher_window->clock->interval, 60u);
  EXPECT_EQ(merged.launcher_window->clock->format, "HH");

  // An engaged empty map changes nothing; an engaged empty list empties.
  PartialConfig clearing;
  clearing.keybinds.emplace();
  clearing.favorites.emplace();
  ASSERT_FALSE(writeMergedJson(merged, clearing, text));
  ASSERT_FALSE(readJsonText(merged, text));
  EXPECT_EQ(merged.keybinds->size(), 3u);
  EXPECT_TRUE(merged.favorites->empty());
}

TEST(Codec, PartialOverWholeValueGivesTheLayeredValue) {
  ConfigValue base;
  base.favorites = {"clipboard:history"};
  base.providers["p"].entrypoints["e"].alias = "a";
  PartialConfig overlay;
  overlay.tray.emplace().enabled = false;
  overlay.providers.emplace()["p"].entrypoints.emplace()["e"].enabled = false;

  std::string text;
  ASSERT_FALSE(writeMergedJson(base, overlay, text));
  ConfigValue merged;
  ASSERT_FALSE(readConfigJson(merged, text)) << text;
  EXPECT_FALSE(merged.tray.enabled);
  EXPECT_EQ(merged.favorites, base.favorites);
  EXPECT_EQ(merged.providers["p"].entrypoints["e"].alias, "a");
  EXPECT_EQ(merged.providers["p"].entrypoints["e"].enabled, false);

  PartialConfig nothing;
  ASSERT_FALSE(writeMergedJson(ConfigValue{}, nothing, text));
  ASSERT_FALSE(readConfigJson(merged = {}, text));
  EXPECT_EQ(written(merged), written(ConfigValue{}));
}

TEST(Codec, WholeReaderTakesDefaultsForUnnamedMembersAndClampsAZeroClock) {
  ConfigValue value;
  ASSERT_FALSE(readConfigJsonc(value, "// default\n{\"launcher_window\":{\"screen\":\"auto\",\"clock\":{\"interval\":0}}}"));
  EXPECT_EQ(value.launcher_window.screen, "auto");
  EXPECT_EQ(value.launcher_window.clock.interval, 1u) << "0 would leave the status-bar clock without a period";
  EXPECT_EQ(value.launcher_window.size.width, 770);
  ASSERT_FALSE(readConfigJson(value, "{\"launcher_window\":{\"clock\":{\"interval\":4294967295}}}"));
  EXPECT_EQ(value.launcher_window.clock.interval, 4294967295u);
}

TEST(Codec, PrettyFormIndentsByThreeBlanks) {
  EXPECT_EQ(prettyJson(R"({"a":[],"b":{},"c":[1,2],"d":{"e":"f"}})"),
            "{\n   \"a\": [],\n   \"b\": {},\n   \"c\": [\n      1,\n      2\n   ],\n   \"d\": {\n      \"e\": \"f\"\n   }\n}");
}

TEST(Codec, WriteConfigArgsKeepThePatchAsRawText) {
  WriteConfigArgs args;
  ASSERT_FALSE(readWriteConfigArgs(args, R"({"patch": {"tray": {"enabled": false}, "x": [1, null]}})"));
  EXPECT_EQ(args.patch, R"({"tray": {"enabled": false}, "x": [1, null]})");
  WriteConfigArgs other;
  EXPECT_EQ(errorText(readWriteConfigArgs(other, R"({"patch": 1, "extra": 2})")), "unknown_key");
  WriteConfigArgs missing;
  ASSERT_FALSE(readWriteConfigArgs(missing, "{}"));
  EXPECT_TRUE(missing.patch.empty());
}
