// The tokens of coloured script output, against the current theme's colours.
#include "server/scripts/ansi_output_tokenizer.h"

#include "server/themes/theme_service.h"

#include <gtest/gtest.h>

namespace {

// A token as the tests write it: the style as its reset flag and colour names.
struct Expected {
  QString text;
  bool isUrl = false;
  bool styled = false;
  bool reset = false;
  std::optional<ColorLike> foreground = std::nullopt;
  std::optional<ColorLike> background = std::nullopt;
};

Expected plain(const char16_t *text) { return {QString::fromUtf16(text)}; }
Expected link(const char16_t *text) { return {QString::fromUtf16(text), true}; }
Expected styled(const char16_t *text, std::optional<ColorLike> foreground, bool reset = false,
                std::optional<ColorLike> background = std::nullopt) {
  return {QString::fromUtf16(text), false, true, reset, foreground, background};
}

struct TokenCase {
  const char *name;
  const char16_t *output;
  std::vector<Expected> tokens;
};

class AnsiOutputTokenizerTest : public testing::TestWithParam<TokenCase> {};

std::string describe(const std::optional<QColor> &color) {
  return color ? color->name(QColor::HexArgb).toStdString() : "none";
}

TEST_P(AnsiOutputTokenizerTest, CutsTheOutputIntoTokens) {
  const auto theme = ThemeService::instance()->theme();
  ASSERT_TRUE(theme);
  const auto colour = [&theme](const std::optional<ColorLike> &color) -> std::optional<QColor> {
    if (!color)
      return std::nullopt;
    return theme->colorValue(*color);
  };

  const QString output = QString::fromUtf16(GetParam().output);
  AnsiOutputTokenizer tokenizer(output);
  for (const Expected &expected : GetParam().tokens) {
    SCOPED_TRACE(expected.text.toStdString());
    const auto token = tokenizer.next();
    ASSERT_TRUE(token.has_value());
    EXPECT_EQ(token->text, expected.text);
    EXPECT_EQ(token->isUrl, expected.isUrl);
    ASSERT_EQ(token->style.has_value(), expected.styled);
    if (!token->style)
      continue;
    EXPECT_EQ(token->style->reset, expected.reset);
    EXPECT_FALSE(token->style->underline || token->style->italic);
    EXPECT_EQ(describe(token->style->foreground), describe(colour(expected.foreground)));
    EXPECT_EQ(describe(token->style->background), describe(colour(expected.background)));
  }
  EXPECT_FALSE(tokenizer.next().has_value());
  EXPECT_FALSE(tokenizer.next().has_value());
}

const ColorLike kRed = ThemeColorRole::AccentRed;
const ColorLike kBlack = QColor(Qt::black);

INSTANTIATE_TEST_SUITE_P(
    Cases, AnsiOutputTokenizerTest,
    testing::Values(
        TokenCase{"Empty", u"", {}},
        TokenCase{"PlainText", u"hello\nworld ", {plain(u"hello\nworld ")}},
        TokenCase{"RedThenReset", u"\x1b[31mred\x1b[0mplain", {styled(u"red", kRed), styled(u"plain", {}, true)}},
        TokenCase{"TextBeforeAnEscape", u"before\x1b[32mgreen",
                  {plain(u"before"), styled(u"green", ThemeColorRole::AccentGreen)}},
        TokenCase{"ResetAndRedAtOnce", u"\x1b[0;31mx", {styled(u"x", kRed, true)}},
        TokenCase{"ParametersWrapAtAByte", u"\x1b[286mx", {styled(u"x", kBlack)}},
        // the extended form's 0 resets; its 38, 2 and 255 mean nothing here
        TokenCase{"TrueColourFormResets", u"\x1b[38;2;255;0;0mx", {styled(u"x", {}, true)}},
        TokenCase{"BrightAndBackground", u"\x1b[91;44mx\x1b[1;37;100my",
                  {styled(u"x", kRed, false, ThemeColorRole::AccentBlue), styled(u"y", ThemeColorRole::TextDefault)}},
        TokenCase{"LaterColourWins", u"\x1b[31;36mx", {styled(u"x", ThemeColorRole::AccentCyan)}},
        TokenCase{"StrayEscapeDropsUpToTheBracket", u"a\x1bXYZ[31mb", {plain(u"a"), styled(u"b", kRed)}},
        // "2K" erases a line: its parameters feed the style of the next "m"
        TokenCase{"NonSgrSequenceDropsUpToTheM", u"\x1b[2Kabc;33mx", {styled(u"x", ThemeColorRole::AccentYellow)}},
        TokenCase{"StyleFollowedAtOnceByAnotherSequence", u"\x1b[31m\x1b[32mx",
                  {styled(u"", kRed), styled(u"x", ThemeColorRole::AccentGreen)}},
        TokenCase{"LinkKeepsAFullStop", u"see https://x.org/a?b=1. next",
                  {plain(u"see "), link(u"https://x.org/a?b=1."), plain(u" next")}},
        TokenCase{"LinkInParentheses", u"(http://x.org/p)", {plain(u"("), link(u"http://x.org/p"), plain(u")")}},
        TokenCase{"LinkEndsTheOutput", u"at https://x.org", {plain(u"at "), link(u"https://x.org")}},
        TokenCase{"LinkStartsTheOutput", u"https://x.org", {plain(u""), link(u"https://x.org")}},
        TokenCase{"SchemeCaseMatters", u"HTTPS://x.org", {plain(u"HTTPS://x.org")}},
        TokenCase{"StyledTextBeforeALink", u"\x1b[31mgo https://x.org now",
                  {styled(u"go ", kRed), link(u"https://x.org"), plain(u" now")}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(AnsiColorTest, CodesMapToBlackAndTheThemesAccents) {
  const std::pair<int, ThemeColorRole> roles[] = {
      {31, ThemeColorRole::AccentRed},  {32, ThemeColorRole::AccentGreen},   {33, ThemeColorRole::AccentYellow},
      {34, ThemeColorRole::AccentBlue}, {35, ThemeColorRole::AccentMagenta}, {36, ThemeColorRole::AccentCyan},
      {37, ThemeColorRole::TextDefault}};
  for (const auto &[code, role] : roles) {
    const ColorLike color = ansiColor(code);
    ASSERT_TRUE(std::holds_alternative<ThemeColorRole>(color)) << code;
    EXPECT_EQ(std::get<ThemeColorRole>(color), role) << code;
  }
  const ColorLike black = ansiColor(30);
  ASSERT_TRUE(std::holds_alternative<QColor>(black));
  EXPECT_EQ(std::get<QColor>(black), QColor(Qt::black));
}

} // namespace
