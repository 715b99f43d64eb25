// Where a user's settings file stops reading, as the person reads it: the line and column, the
// member whose value is wrong and what it wanted, from the codec's own errors on real files.
#include "server/config/config_read_error.h"

#include "server/config/config_codec.h"
#include "tests/support/temp_profile.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// What the file reader says about `text`, told with its place.
std::string described(const std::string &text) {
  testsupport::TempProfile profile;
  const std::filesystem::path file = std::filesystem::path(profile.root().toStdString()) / "settings.json";
  testsupport::writeFile(file, text);
  config::PartialConfig partial;
  std::string buffer;
  const glz::error_ctx error = config::readJsoncFile(file.string(), partial, buffer);
  if (!error)
    return "(reads)";
  return config::locateReadError(error, buffer).describe(config::errorText(error));
}

TEST(ConfigReadErrorTest, NamesThePlaceTheMemberAndWhatItWanted) {
  const struct {
    const char *name;
    std::string text;
    std::string described;
  } cases[] = {
      {"a comma too many", "{\n  \"favorites\": [\"a:b\"],\n}\n",
       "line 3, column 1: expected_quote: a key in double quotes was expected (a comma too many, or a key without "
       "quotes?)"},
      {"a text where a number goes", "{\n  \"launcher_window\": {\n    \"opacity\": \"half\"\n  }\n}",
       "line 3, column 16: \"launcher_window.opacity\" should be a number (parse_number_failure)"},
      {"a text where true or false goes", R"({"close_on_focus_loss": "yes"})",
       "line 1, column 25: \"close_on_focus_loss\" should be true or false (expected_true_or_false)"},
      {"a number in a list of texts", R"({"favorites": ["a:b", 3]})",
       "line 1, column 23: \"favorites[1]\" should be a text in double quotes (expected_quote)"},
      {"a name outside the accepted ones", R"({"providers": {"ai": {"tools": {"ask": {"policy": "often"}}}}})",
       "line 1, column 51: \"providers.ai.tools.ask.policy\" should be one of the names it accepts (unexpected_enum)"},
      {"commented braces and keys do not count",
       "// {\"pixmap_cache_mb\": 1,\n{ /* \"x\": { */ \"pixmap_cache_mb\": true }",
       "line 2, column 35: \"pixmap_cache_mb\" should be a number (parse_number_failure)"},
      {"a missing colon", R"({"keybinding" "vim"})", "line 1, column 15: expected_colon: a colon was expected after the key"},
      {"characters, not bytes, count the column", "{\"language\": \"d\u00e9\", \"pixmap_cache_mb\": \"x\"}",
       "line 1, column 39: \"pixmap_cache_mb\" should be a number (parse_number_failure)"},
      {"a file that ends before its closing brace", "{\"keybinding\": \"vim\"",
       "line 1, column 21: expected_comma: a comma was expected between two members (or a closing brace is "
       "missing)"},
      {"an empty file has no place", "", "no_read_input"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(described(c.text), c.described);
  }
}

} // namespace
