// Where a user's settings file stops reading, as the person reads it: the line and column, the
// member whose value is wrong and what it wanted, from the codec's own errors on real files.
#include "server/config/config_read_error.h"

#include "server/config/config_codec.h"
#include "tests/support/temp_profile.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

namespace {

// What the file reader says about `text`, told with its place.
std::string described(const std::string &text) {
  // The settings go through a real file because readJsoncFile takes a path, so each case covers
  // the reading from disk as well as the parse.
  testsupport::TempProfile profile;
  const std::filesystem::path file = std::filesystem::path(profile.root().toStdString()) / "settings.json";
  testsupport::writeFile(file, text);
  config::PartialConfig partial;
  // Handed to the read empty and needed again afterwards: the error holds a code and an offset,
  // and only the text that was read can turn that offset into a line and a column.
  std::string buffer;
  const glz::error_ctx error = config::readJsoncFile(file.string(), partial, buffer);
  // An error_ctx tests true when it holds an error. The "(reads)" below equals none of the
  // expected sentences, so a case that unexpectedly parses fails its comparison.
  if (!error)
    return "(reads)";
  return config::locateReadError(error, buffer).describe();
}

TEST(ConfigReadErrorTest, NamesThePlaceTheMemberAndWhatItWanted) {
  const struct {
    const char *name;
    std::string text;
    std::string described;
  } cases[] = {
      {"a comma too many", "{\n  \"favorites\": [\"a:b\"],\n}\n",
       "line 3, column 1: a key in double quotes was expected (a comma too many, or a key without "
       "quotes?)"},
      {"a text where a number goes", "{\n  \"launcher_window\": {\n    \"opacity\": \"half\"\n  }\n}",
       "line 3, column 16: \"launcher_window.opacity\" should be a number"},
      {"a text where true or false goes", R"({"close_on_focus_loss": "yes"})",
       "line 1, column 25: \"close_on_focus_loss\" should be true or false"},
      {"a number in a list of texts", R"({"favorites": ["a:b", 3]})",
       "line 1, column 23: \"favorites[1]\" should be a text in double quotes"},
      {"a name outside the accepted ones", R"({"providers": {"ai": {"tools": {"ask": {"policy": "often"}}}}})",
       "line 1, column 51: \"providers.ai.tools.ask.policy\" should be one of the names it accepts"},
      {"commented braces and keys do not count",
       "// {\"pixmap_cache_mb\": 1,\n{ /* \"x\": { */ \"pixmap_cache_mb\": true }",
       "line 2, column 35: \"pixmap_cache_mb\" should be a number"},
      {"a missing colon", R"({"keybinding" "vim"})", "line 1, column 15: a colon was expected after the key"},
      {"characters, not bytes, count the column", "{\"language\": \"d\u00e9\", \"pixmap_cache_mb\": \"x\"}",
       "line 1, column 39: \"pixmap_cache_mb\" should be a number"},
      {"a file that ends before its closing brace", "{\"keybinding\": \"vim\"",
       "line 1, column 21: a comma was expected between two members (or a closing brace is "
       "missing)"},
      {"an empty file has no place", "", "the file is empty"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(described(c.text), c.described);
  }
}

// A "/" that starts no comment is a fault like any other: it is placed, wherever it stands
// against the reader's own stop, and the walk to it ends.
TEST(ConfigReadErrorTest, PlacesALoneSlash) {
  // The fault that comes first in the text wins. The wrong "pixmap_cache_mb" value at column 21 is
  // reported although a lone slash follows it, and a list at the top is refused at column 1 before
  // its slash counts. A slash inside quotes is skipped, so the last case points at the value's
  // opening quote, column 42.
  const struct {
    const char *name;
    std::string text;
    std::string described;
  } cases[] = {
      {"as a value", R"({"a":/})", "line 1, column 6: a \"/\" outside a text starts no comment (a comment begins with // or /*)"},
      {"after a number", R"({"a":1 /2})", "line 1, column 8: a \"/\" outside a text starts no comment (a comment begins with // or /*)"},
      {"in a list", R"([1,/,2])", "line 1, column 1: the text should begin with { and end with }"},
      {"before the text", R"(/{"a":1})", "line 1, column 1: a \"/\" outside a text starts no comment (a comment begins with // or /*)"},
      {"before a later fault", R"({"a":1, "b": / , "c": x})", "line 1, column 14: a \"/\" outside a text starts no comment (a comment begins with // or /*)"},
      {"after an earlier fault", R"({"pixmap_cache_mb": true, "b": /})",
       "line 1, column 21: \"pixmap_cache_mb\" should be a number"},
      {"a slash in a text is no fault", R"({"keybinding": "a/b", "pixmap_cache_mb": "/"})",
       "line 1, column 42: \"pixmap_cache_mb\" should be a number"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(described(c.text), c.described);
  }
}

// Any text, any code and any offset: the walk always ends, and the place it names lies within
// the text.
TEST(ConfigReadErrorTest, EndsOnAnyBytes) {
  // The seed is fixed and mt19937 yields the same sequence everywhere, so a failing round comes
  // back on the next run.
  std::mt19937 random(188);
  // Mostly characters that steer the walk: comment marks, quotes, brackets, backslash and newline.
  // The last two bytes form one UTF-8 character but are drawn singly, so broken sequences occur
  // too.
  const std::string alphabet = "/*{}[]\",: \n\\ab1-\xC3\xA9";
  const glz::error_code codes[] = {glz::error_code::expected_quote, glz::error_code::parse_number_failure,
                                   glz::error_code::expected_comma, glz::error_code::unexpected_end,
                                   glz::error_code::syntax_error};
  for (int round = 0; round < 20000; ++round) {
    // Between 0 and 63 bytes, so the empty text is drawn as well. Odd rounds then fill it with
    // arbitrary bytes, even rounds from the alphabet.
    std::string text(random() % 64, '\0');
    for (char &c : text)
      c = round % 2 ? static_cast<char>(random()) : alphabet[random() % alphabet.size()];
    glz::error_ctx error;
    error.ec = codes[random() % std::size(codes)];
    // Reaches up to three past the end: a text of 5 bytes gets offsets 0 to 8, so the walk has to
    // stop at the end of the text by itself.
    error.count = random() % (text.size() + 4);
    const config::ReadErrorPlace place = config::locateReadError(error, text);
    ASSERT_GE(place.line, 1u) << text;
    ASSERT_LE(place.line, static_cast<std::size_t>(std::ranges::count(text, '\n')) + 1) << text;
  }
}

} // namespace
