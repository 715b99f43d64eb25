// The theme file format: metadata, colour values, warnings, errors and reference loops.
#include "server/themes/theme_file.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

using R = ThemeColorRole;

// The smallest [meta] table these tests parse. It ends in a newline, so a test can append more
// meta keys or a new table header, while text put before it lands at the top level of the
// document.
const std::string kMeta = "[meta]\nname = 'T'\ndescription = 'd'\nvariant = 'dark'\n";

Result<ThemeFile::ParseResult> parse(const std::string &text, const char *path = "/themes/test.toml") {
  return ThemeFile::fromString(text, path);
}

// Gives a marker text when the file parses, so an unexpected success shows as a failed comparison
// with "<parsed>" instead of asking a good result for its error.
std::string errorOf(const std::string &text) {
  const auto result = parse(text);
  return result ? std::string("<parsed>") : result.error().toStdString();
}

// Looks at what the file itself set, before references are followed or a parent is asked; null
// means the role has no entry. The pointer leads into the theme's own colour map, so the theme has
// to outlive it.
const ThemeFile::ColorEntry *entry(const ThemeFile &theme, ThemeColorRole role) {
  const auto it = theme.colors().find(role);
  return it == theme.colors().end() ? nullptr : &it->second;
}

// The id is the file name without its extension, and with no inherits key the parent follows from
// the variant: light gives orvanta-light.
TEST(ThemeParser, MinimalFileTakesItsIdAndDefaultParent) {
  const auto result = ThemeFile::fromString("[meta]\nname = 'Deep'\ndescription = 'Deep blue'\nvariant = 'light'\n",
                                            "/home/u/themes/deep.toml");
  ASSERT_TRUE(result) << result.error().toStdString();
  const ThemeFile &theme = result->theme;
  EXPECT_EQ(theme.id(), "deep");
  EXPECT_EQ(theme.name(), "Deep");
  EXPECT_EQ(theme.description(), "Deep blue");
  EXPECT_TRUE(theme.isLight());
  EXPECT_EQ(theme.inherits(), "orvanta-light");
  EXPECT_EQ(theme.path(), std::filesystem::path("/home/u/themes/deep.toml"));
  EXPECT_FALSE(theme.icon());
  // The parent's colours are not copied in; colors() has entries just for what the file sets.
  EXPECT_TRUE(theme.colors().empty());
  EXPECT_TRUE(result->warnings.empty());
}

// Each case is appended to an open [meta] table that has a name and a description but no variant,
// so it must bring its own variant.
TEST(ThemeParser, MetadataVariants) {
  struct Case {
    std::string meta;
    bool dark;
    const char *inherits;
  };
  const Case cases[] = {
      {"variant = 'Light'", true, "orvanta-dark"}, // only the exact "light" is light
      {"variant = 'dark'", true, "orvanta-dark"},
      {"variant = 'whatever'", true, "orvanta-dark"},
      {"variant = 'light'\ninherits = 'nord'", false, "nord"},
      {"variant = 'dark'\ninherits = 42", true, "orvanta-dark"}, // not a text: as if absent
      {"variant = 'dark'\nauthor = 'me'", true, "orvanta-dark"}, // other meta keys: no warning
  };
  for (const Case &c : cases) {
    const auto result = parse("[meta]\nname = 'n'\ndescription = ''\n" + c.meta + "\n");
    ASSERT_TRUE(result) << c.meta;
    EXPECT_EQ(result->theme.isDark(), c.dark) << c.meta;
    EXPECT_EQ(result->theme.inherits(), c.inherits) << c.meta;
    EXPECT_TRUE(result->warnings.empty()) << c.meta;
  }
}

// A relative icon is joined to the folder of the theme file, an absolute one is kept as it is, and
// a value that is not a string counts as no icon rather than as an error.
TEST(ThemeParser, IdAndIcon) {
  auto result = ThemeFile::fromString(kMeta + "icon = 'icons/a.png'\n", "/th/my.theme.toml");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->theme.id(), "my.theme");
  EXPECT_EQ(result->theme.icon(), std::filesystem::path("/th/icons/a.png"));

  result = ThemeFile::fromString(kMeta + "icon = '/abs/a.png'\n", "/th/x.toml");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->theme.icon(), std::filesystem::path("/abs/a.png"));

  result = ThemeFile::fromString(kMeta + "icon = 7\n", "/th/x.toml");
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->theme.icon());

  result = ThemeFile::fromString(kMeta, "/th/noextension");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->theme.id(), "noextension");
}

// These faults refuse the whole file, where a bad colour only adds a warning. The third case lacks
// both name and description, and the error names the first of them.
TEST(ThemeParser, FileLevelErrors) {
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"name = 'x'\n", "a [meta] table is required"},
      {"meta = 'x'\n", "a [meta] table is required"},
      {"[meta]\nvariant = 'dark'\n", "meta.name must be a string"},
      {"[meta]\nname = 1\ndescription = ''\nvariant = 'dark'\n", "meta.name must be a string"},
      {"[meta]\nname = 'n'\nvariant = 'dark'\n", "meta.description must be a string"},
      {"[meta]\nname = 'n'\ndescription = ''\n", "meta.variant must be a string (\"light\" | \"dark\")"},
      {"[meta]\nname = 'n'\ndescription = ''\nvariant = true\n",
       "meta.variant must be a string (\"light\" | \"dark\")"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(errorOf(c.text), c.error) << c.text;

  // A syntax error says first where it is: the unclosed header ends at the end of the first line.
  const std::string syntax = errorOf("[meta\nname = 'n'\n");
  // "[meta" takes columns 1 to 5, so the fault is at column 6, just past it. Only the prefix is
  // compared, because the rest is the TOML parser's own wording; the next check just asks that
  // some of it is there.
  EXPECT_TRUE(syntax.starts_with("Parsing error: line 1, column 6: ")) << syntax;
  EXPECT_GT(syntax.size(), std::string("Parsing error: line 1, column 6: ").size());
  const std::string later = errorOf("[meta]\nname = 'n'\ndescription = \nvariant = 'dark'\n");
  // "description = " is 14 characters long, so column 15 is where the value should have begun.
  EXPECT_TRUE(later.starts_with("Parsing error: line 3, column 15: ")) << later;
}

// A string may be a hex colour, a colour name or the path of a role; a table needs a string under
// name and may add modifiers. A value that cannot be read leaves its role without an entry and
// adds a warning, and the rest of the file still loads.
TEST(ThemeParser, ColourValues) {
  const auto result = parse(kMeta + R"(
[colors.core]
background = "b8944e"
foreground = "colors.core.nothing"
border = "red"
secondary_background = 12
accent = { opacity = 0.5 }
accent_foreground = { name = 3 }
[colors.accents]
red = { name = "colors.accents.blue", opacity = 0.5 }
green = { name = "#ff0000", opacity = 0.5 }
blue = { name = "#808080", lighter = 20 }
cyan = { name = "colors.core.border", lighter = 20 }
purple = { name = "not-a-colour", opacity = 0.5 }
yellow = "colors.core.background"
)");
  ASSERT_TRUE(result);
  const ThemeFile &theme = result->theme;

  ASSERT_TRUE(entry(theme, R::CoreBackground));
  EXPECT_EQ(std::get<QColor>(*entry(theme, R::CoreBackground)), QColor("#b8944e"));
  EXPECT_EQ(std::get<QColor>(*entry(theme, R::CoreBorder)), QColor(Qt::red));
  EXPECT_FALSE(entry(theme, R::CoreForeground));
  EXPECT_FALSE(entry(theme, R::CoreSecondaryBackground));
  EXPECT_FALSE(entry(theme, R::CoreAccent));
  EXPECT_FALSE(entry(theme, R::CoreAccentForeground));
  EXPECT_FALSE(entry(theme, R::AccentPurple));

  // A reference is stored unresolved, as a role and its modifiers, so red can name blue although
  // blue stands further down in the file.
  const ThemeFile::ColorRef redRef{.role = R::AccentBlue, .opacity = 0.5};
  EXPECT_EQ(std::get<ThemeFile::ColorRef>(*entry(theme, R::AccentRed)), redRef);
  QColor halfRed(Qt::red);
  // QColor compares its stored 16-bit alpha, so the expected colour is made with setAlphaF too.
  // Half of 65535 is stored as 32768, while "#80ff0000" would give 32896 and not be equal.
  halfRed.setAlphaF(0.5f);
  EXPECT_EQ(std::get<QColor>(*entry(theme, R::AccentGreen)), halfRed);
  // On a literal the number is Qt's factor itself: 20 darkens.
  EXPECT_EQ(std::get<QColor>(*entry(theme, R::AccentBlue)), QColor("#808080").lighter(20));
  // Here the 20 is kept as written and no colour is computed while reading, whereas blue above
  // already went through lighter(20), which cuts its brightness to a fifth.
  const ThemeFile::ColorRef cyanRef{.role = R::CoreBorder, .lighter = 20};
  EXPECT_EQ(std::get<ThemeFile::ColorRef>(*entry(theme, R::AccentCyan)), cyanRef);
  EXPECT_EQ(std::get<ThemeFile::ColorRef>(*entry(theme, R::AccentYellow)),
            ThemeFile::ColorRef{.role = R::CoreBackground});

  // Sorted by key, not by place in the file: purple is written near the end but comes first,
  // because "colors.accents" sorts before "colors.core". A name that is not a string gives the
  // same text as a missing one.
  const std::vector<std::string> expected{
      "colors.accents.purple is not a valid color: not-a-colour is not a valid color name or reference",
      "colors.core.accent is not a valid color: Color value expressed as a map should have a name key",
      "colors.core.accent_foreground is not a valid color: Color value expressed as a map should have a name key",
      "colors.core.foreground is not a valid color: colors.core.nothing is not a valid color name or reference",
      "colors.core.secondary_background is not a valid color: Not a valid color",
  };
  EXPECT_EQ(result->warnings, expected);
}

// A modifier of an unusable type or range is dropped without a warning, and the reference itself
// stays.
TEST(ThemeParser, ModifierTypes) {
  struct Case {
    const char *modifiers;
    ThemeFile::ColorRef expected;
  };
  // A whole 20.0 is taken as 20 but 20.5 is dropped, true counts as 1, and a negative number is
  // kept unclamped. 3000000000 is above 2147483647, the largest 32-bit signed integer, and
  // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly.
  const Case cases[] = {
      {"opacity = 1", {.role = R::CoreBorder, .opacity = 1.0}},
      {"opacity = 'half'", {.role = R::CoreBorder}},
      {"opacity = 9007199254740993", {.role = R::CoreBorder}}, // beyond 2^53
      {"lighter = 20.0", {.role = R::CoreBorder, .lighter = 20}},
      {"lighter = 20.5", {.role = R::CoreBorder}},
      {"lighter = true", {.role = R::CoreBorder, .lighter = 1}},
      {"darker = 3000000000", {.role = R::CoreBorder}},
      {"darker = -5", {.role = R::CoreBorder, .darker = -5}},
      {"darker = '5'", {.role = R::CoreBorder}},
  };
  for (const Case &c : cases) {
    const auto result =
        parse(kMeta + "[colors.input]\nborder = { name = 'colors.core.border', " + c.modifiers + " }\n");
    ASSERT_TRUE(result) << c.modifiers;
    EXPECT_TRUE(result->warnings.empty()) << c.modifiers;
    const auto *stored = entry(result->theme, R::InputBorder);
    ASSERT_TRUE(stored) << c.modifiers;
    EXPECT_EQ(std::get<ThemeFile::ColorRef>(*stored), c.expected) << c.modifiers;
  }
}

// The version key stands before kMeta because a key after a table header would belong to that
// table. Dotted keys, inline tables and headers are walked alike into one path from the root.
TEST(ThemeParser, KeyWalking) {
  const auto result = parse("version = 2\n" + kMeta + R"(
[colors]
meta = "ignored at any depth"
list.item.selection.background = "#010101"
[colors.core]
foo = "#ffffff"
[colors.text]
selection = { background = "#020202", nope = "#030303" }
[colors.popover]
background = "#040404"
)");
  ASSERT_TRUE(result);
  const ThemeFile &theme = result->theme;
  EXPECT_EQ(std::get<QColor>(*entry(theme, R::TextSelectionBackground)), QColor("#020202"));
  EXPECT_EQ(std::get<QColor>(*entry(theme, R::ListItemSelectionBackground)), QColor("#010101"));
  const std::vector<std::string> expected{
      "colors.core.foo",
      "colors.popover.background", // the popover roles have no name
      "colors.text.selection.nope",
      "version",
  };
  // The sizes are asserted first because the loop below indexes warnings by the length of
  // expected.
  ASSERT_EQ(result->warnings.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(result->warnings[i], "unused config key " + expected[i]);
}

// A file of many bad keys keeps the texts of the first few, in key order, and counts them all.
TEST(ThemeParser, ManyWarningsAreCountedAndTheFirstKept) {
  std::string text;
  // Counting from 1000 gives every key four digits, so the order by text is also the order by
  // number.
  for (int i = 0; i < 500; ++i)
    text += "k" + std::to_string(1000 + i) + " = 1\n";
  const auto result = parse(text + kMeta + "[colors.core]\nbackground = 'nocolour'\n");
  ASSERT_TRUE(result) << result.error().toStdString();
  EXPECT_EQ(result->warningCount, 501u);
  ASSERT_EQ(result->warnings.size(), ThemeFile::ParseResult::kKeptWarnings);
  // The colour stands last in the file but "colors" sorts before "k1000", so its warning is the
  // first kept. With k1000 to k1014 after it, 16 texts are kept out of 501 warnings.
  EXPECT_EQ(result->warnings.front(), "colors.core.background is not a valid color: nocolour is not a valid color name or reference");
  EXPECT_EQ(result->warnings[1], "unused config key k1000");
  EXPECT_EQ(result->warnings.back(), "unused config key k1014");

  EXPECT_EQ(parse("k = 1\n" + kMeta)->warningCount, 1u);
  EXPECT_EQ(parse(kMeta)->warningCount, 0u);
}

// A loop fails the whole file instead of adding a warning. The message names a role on the loop,
// without the "colors." prefix.
TEST(ThemeParser, ReferenceLoopsFailTheFile) {
  const std::string mutual = errorOf(kMeta + "[colors.core]\nbackground = 'colors.core.border'\n"
                                             "border = 'colors.core.background'\n");
  // Either end of the loop may be the one reported, so both texts are accepted.
  EXPECT_TRUE(mutual == "Detected circular binding for key core.background" ||
              mutual == "Detected circular binding for key core.border")
      << mutual;
  EXPECT_EQ(errorOf(kMeta + "[colors.core]\nbackground = { name = 'colors.core.background', opacity = 0.5 }\n"),
            "Detected circular binding for key core.background");
  const std::string chain =
      errorOf(kMeta + "[colors.text]\ndefault = 'colors.text.muted'\nmuted = 'colors.text.danger'\n"
                      "danger = 'colors.text.default'\n");
  EXPECT_TRUE(chain.starts_with("Detected circular binding for key text.")) << chain;
  // A chain that ends in a literal or an unset role is fine.
  EXPECT_TRUE(parse(kMeta + "[colors.text]\ndefault = 'colors.text.muted'\nmuted = 'colors.core.foreground'\n"));
}

TEST(ThemeParser, FromFile) {
  QTemporaryDir dir;
  const std::filesystem::path path = dir.filePath(QStringLiteral("nord.toml")).toStdString();
  // This has to run before the file is written, since it checks the error for a file that is not
  // there.
  EXPECT_EQ(ThemeFile::fromFile(path).error().toStdString(), "Failed to open " + path.string());
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is read back.
  std::ofstream(path) << kMeta << "[colors.core]\nbackground = '#2e3440'\n";
  const auto result = ThemeFile::fromFile(path);
  ASSERT_TRUE(result) << result.error().toStdString();
  EXPECT_EQ(result->theme.id(), "nord");
  EXPECT_EQ(result->theme.color(R::CoreBackground), QColor("#2e3440"));
}

// The annotated template that the command-line client prints must read cleanly.
std::string templateText() {
  // A file that does not open gives an empty text here, and the test below then fails for want of
  // a [meta] table.
  std::ifstream file(ORVANTA_THEME_TEMPLATE, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

TEST(ThemeParser, AnnotatedTemplateReadsWithoutWarnings) {
  const auto result = ThemeFile::fromString(templateText(), "/themes/template.toml");
  ASSERT_TRUE(result) << result.error().toStdString();
  // The message is only evaluated when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(result->warnings.empty()) << result->warnings.front();
  EXPECT_EQ(result->theme.name(), "Orvanta Dark");
  EXPECT_EQ(result->theme.icon(), std::filesystem::path("/themes/icons/theme-name.png"));
  EXPECT_EQ(result->theme.colors().size(), 46u);
  EXPECT_EQ(result->theme.color(R::TextDefault), QColor("#e7e5e4"));
  // The alpha comes first in the eight-digit form: bb is 187 of 255, about 73 per cent opaque.
  EXPECT_EQ(result->theme.color(R::ButtonPrimaryHoverBackground), QColor("#bb1c1d23"));
}

} // namespace
