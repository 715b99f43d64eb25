// Colour roles, their derivation rules, reference modifiers and the built-in themes.
#include "server/themes/theme_file.h"

#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using R = ThemeColorRole;

// Makes a new object on each call, so a test that changes its parent cannot affect another. The
// child shares ownership, which keeps the parent alive after the caller's pointer is gone.
std::shared_ptr<ThemeFile> darkParent() { return std::make_shared<ThemeFile>(makeDarkTheme()); }

// A theme read from `text` whose parent is the dark built-in; each with an id of its own.
ThemeFile darkChild(std::string_view text) {
  // Shared by the whole test program, so the names run child1, child2 and so on across tests. The
  // path just names the theme; the text comes from the argument.
  static int count = 0;
  auto parsed = ThemeFile::fromString(text, "/themes/child" + std::to_string(++count) + ".toml");
  // An ASSERT needs a function that returns void, so a parse error is recorded here and the
  // function goes on with an empty theme.
  EXPECT_TRUE(parsed.has_value()) << (parsed ? "" : parsed.error().toStdString());
  ThemeFile theme = parsed ? parsed->theme : ThemeFile();
  theme.setParent(darkParent());
  return theme;
}

// Compares the colour as #aarrggbb: alpha is included, and channels are rounded to 8 bits, where
// comparing QColor objects would also tell finer differences and colour models apart.
std::string hex(const QColor &color) { return color.name(QColor::HexArgb).toStdString(); }

TEST(ColorRoleNames, EveryNamedRoleRoundTripsAndPopoverRolesHaveNone) {
  int named = 0;
  // The cast relies on the roles being numbered from 0 without gaps up to the count.
  for (int i = 0; i < kThemeColorRoleCount; ++i) {
    const auto role = static_cast<ThemeColorRole>(i);
    const auto name = colorRoleName(role);
    if (!name)
      continue;
    ++named;
    EXPECT_EQ(colorRoleFromName(*name), role) << *name;
  }
  // Giving a new role a name means raising this number.
  EXPECT_EQ(named, 54);
  EXPECT_FALSE(colorRoleName(R::PopoverBackground));
  EXPECT_FALSE(colorRoleName(R::PopoverBorder));
  EXPECT_EQ(colorRoleFromName("core.background"), R::CoreBackground);
  // Names match exactly: case matters, a group alone is no role, and the "colors." prefix used by
  // references in theme files is not part of the name.
  EXPECT_FALSE(colorRoleFromName("Core.background"));
  EXPECT_FALSE(colorRoleFromName("core"));
  EXPECT_FALSE(colorRoleFromName("colors.core.background"));
}

TEST(BuiltinThemes, MetadataAndEveryRoleResolves) {
  for (const ThemeFile &theme : {makeDarkTheme(), makeLightTheme()}) {
    EXPECT_FALSE(theme.parent());
    EXPECT_FALSE(theme.path());
    EXPECT_FALSE(theme.icon());
    EXPECT_TRUE(theme.inherits().isEmpty());
    // A built-in sets 19 roles itself; the others come from rules. The loop below asks for every
    // role, the unnamed popover ones included, so a rule without a usable source would show up.
    EXPECT_EQ(theme.colors().size(), 19u);
    for (int i = 0; i < kThemeColorRoleCount; ++i)
      EXPECT_TRUE(theme.color(static_cast<ThemeColorRole>(i)).isValid()) << theme.id().toStdString() << " role " << i;
  }
  const ThemeFile dark = makeDarkTheme();
  EXPECT_EQ(dark.id(), "orvanta-dark");
  EXPECT_EQ(dark.name(), "Orvanta Inkwell");
  EXPECT_TRUE(dark.isDark());
  const ThemeFile light = makeLightTheme();
  EXPECT_EQ(light.id(), "orvanta-light");
  EXPECT_EQ(light.name(), "Orvanta Sandstone");
  EXPECT_TRUE(light.isLight());
}

TEST(BuiltinThemes, DerivedRoles) {
  const ThemeFile dark = makeDarkTheme();
  const ThemeFile light = makeLightTheme();
  QColor muted("#e7e5e4");
  // Set through the same float call with the same value as the expected result needs, because
  // QColor compares channels exactly.
  muted.setAlphaF(0.7f);
  EXPECT_EQ(dark.color(R::TextMuted), muted);
  QColor darkOuter(Qt::black);
  darkOuter.setAlphaF(0.5f);
  EXPECT_EQ(dark.color(R::MainWindowOuterBorder), darkOuter);
  QColor lightOuter(Qt::black);
  lightOuter.setAlphaF(0.15f);
  EXPECT_EQ(light.color(R::MainWindowOuterBorder), lightOuter);

  // Qt's factors are percentages, so 110 is a step of 10%. The border moves away from the base
  // colour in opposite directions: lighter in the dark theme, darker in the light one.
  EXPECT_EQ(dark.color(R::MainWindowBorder), QColor("#373842").lighter(110));
  EXPECT_EQ(light.color(R::MainWindowBorder), QColor("#82807a").darker(110));
  EXPECT_EQ(dark.color(R::ListItemHoverBackground), QColor("#272831").darker(110));
  // The factor is the share of the second colour. For red, 202 and 250 at 0.25 give 202 + 48 *
  // 0.25 = 214.
  EXPECT_EQ(light.color(R::ListItemHoverBackground), mixColors(QColor("#cac0aa"), QColor("#faf8f4"), 0.25));
  EXPECT_EQ(dark.color(R::InputBorderFocus), mixColors(QColor("#373842"), QColor("#e7e5e4"), 0.4));
  EXPECT_EQ(dark.color(R::ButtonPrimaryFocusOutline), dark.color(R::InputBorderFocus));
  EXPECT_EQ(dark.color(R::PopoverBorder), dark.color(R::MainWindowBorder));
  EXPECT_EQ(dark.color(R::TooltipBackground), QColor("#0f1014"));
  // The hover text keeps the button's text colour (not its background, which would hide it).
  EXPECT_EQ(dark.color(R::ButtonPrimaryHoverForeground), dark.color(R::ButtonPrimaryForeground));
  EXPECT_EQ(dark.color(R::ButtonPrimaryHoverForeground), QColor("#e7e5e4"));
}

TEST(ThemeInheritance, OnlyBaseRolesComeFromTheParent) {
  // The child sets one role. Base roles it leaves out are taken from the parent, while derived
  // ones are worked out again by the child's own rules.
  const ThemeFile theme = darkChild("[meta]\nname='c'\ndescription=''\nvariant='dark'\n"
                                    "[colors.core]\nbackground='#101010'\n");
  EXPECT_EQ(theme.color(R::CoreBackground), QColor("#101010"));
  EXPECT_EQ(hex(theme.color(R::CoreAccent)), "#ff2f6fed");                  // the parent's blue, not its accent
  EXPECT_EQ(hex(theme.color(R::ListItemSelectionBackground)), "#ff15161b"); // rule on the inherited base role
  EXPECT_EQ(theme.color(R::CoreForeground), QColor("#e7e5e4"));
}

TEST(ThemeInheritance, UnsetBaseRoleWithoutParentIsInvalid) {
  auto parsed = ThemeFile::fromString("[meta]\nname='c'\ndescription=''\nvariant='dark'\n", "/t/c.toml");
  ASSERT_TRUE(parsed);
  EXPECT_FALSE(parsed->theme.color(R::CoreBackground).isValid());
  // A rule whose source has no colour passes that on instead of making one up. The accent's
  // foreground below is a fixed white and needs no source.
  EXPECT_FALSE(parsed->theme.color(R::TextMuted).isValid());
  EXPECT_EQ(parsed->theme.color(R::CoreAccentForeground), QColor("#FFFFFF"));
}

TEST(ColorReferences, Modifiers) {
  struct Case {
    const char *value;
    std::string expected;
  };
  const QColor red("#B9543B");
  // Opacity blends towards the theme's background and is clamped to 0..1. At 0.5, red #b9543b over
  // #0f1014 gives (185+15)/2 = 100, (84+16)/2 = 50 and (59+20)/2 = 39.5, rounded to 40, hence
  // #643228. A lighter value is added to 100 for Qt, so -100 and below leave no positive factor
  // and the colour stays as it is.
  const Case cases[] = {
      {"{ name = 'colors.accents.red', opacity = 0.5 }", "#ff643228"},
      {"{ name = 'colors.accents.red', opacity = 2 }", hex(red)},
      {"{ name = 'colors.accents.red', opacity = -1 }", "#ff0f1014"},
      {"{ name = 'colors.text.muted', opacity = 1 }", "#ffe7e5e4"}, // opaque: blended, not alpha
      {"{ name = 'colors.accents.red', lighter = -100 }", hex(red)},
      {"{ name = 'colors.accents.red', lighter = -250 }", hex(red)},
      {"{ name = 'colors.accents.red', lighter = 20 }", hex(red.lighter(120))},
      {"{ name = 'colors.accents.red', darker = 20 }", hex(red.darker(120))},
      {"{ name = 'colors.accents.red', darker = 20, lighter = 20 }", hex(red.darker(120).lighter(120))},
      {"'colors.accents.red'", hex(red)},
  };
  for (const Case &c : cases) {
    // The value is pasted in unquoted, so a case can be an inline table or a string with its own
    // quotes. The dotted key under [colors] means the same as border under [colors.input].
    const ThemeFile theme = darkChild(std::string("[meta]\nname='c'\ndescription=''\nvariant='dark'\n[colors]\n"
                                                  "input.border = ") +
                                      c.value + "\n");
    EXPECT_EQ(hex(theme.color(R::InputBorder)), c.expected) << c.value;
  }
}

TEST(ColorLikeValues, EachForm) {
  const ThemeFile dark = makeDarkTheme();
  const ThemeFile light = makeLightTheme();
  // The light colour comes first and the dark one second, so the dark theme picks #eeeeee.
  const LightDarkColor pair{QStringLiteral("#111111"), QStringLiteral("#eeeeee")};
  EXPECT_EQ(dark.colorValue(pair), QColor("#eeeeee"));
  EXPECT_EQ(light.colorValue(pair), QColor("#111111"));
  EXPECT_EQ(dark.colorValue(QColor(1, 2, 3)), QColor(1, 2, 3));
  EXPECT_EQ(dark.colorValue(QStringLiteral("rgb(10, 20, 30)")), QColor(10, 20, 30));
  EXPECT_EQ(dark.colorValue(R::AccentRed), QColor("#B9543B"));
  EXPECT_EQ(light.colorValue(R::AccentRed), QColor("#b9543b"));
  // Unreadable text is no colour at all (a tint of it changes nothing), not a transparent one.
  EXPECT_FALSE(dark.colorValue(QStringLiteral("no such colour")).isValid());
  // The dark theme needs the second value; the readable light one is not used in its place.
  EXPECT_FALSE(dark.colorValue(LightDarkColor{QStringLiteral("#111111"), QStringLiteral("nope")}).isValid());
}

TEST(MixColors, ClampsAndMixesAlpha) {
  const QColor black(0, 0, 0, 0);
  const QColor white(255, 255, 255, 255);
  EXPECT_EQ(mixColors(black, white, 0.0), black);
  EXPECT_EQ(mixColors(black, white, 5.0), white);
  EXPECT_EQ(mixColors(black, white, -1.0), black);
  const QColor half = mixColors(black, white, 0.5);
  // Colour channels are mixed without weighting by alpha. Weighted, the fully transparent black
  // would add nothing and red would be 1.0 instead of 0.5.
  EXPECT_NEAR(half.redF(), 0.5, 0.01);
  EXPECT_NEAR(half.alphaF(), 0.5, 0.01);
}

// Loops that the parser cannot see end in no colour and a warning, never in endless recursion.
TEST(ResolutionLoops, ThroughRuleAndThroughParents) {
  testsupport::LogCapture log;
  // core.foreground -> text.default, whose rule reads core.foreground back.
  const ThemeFile theme = darkChild("[meta]\nname='c'\ndescription=''\nvariant='dark'\n"
                                    "[colors.core]\nforeground='colors.text.default'\n");
  EXPECT_FALSE(theme.color(R::CoreForeground).isValid());
  // The muted text depends on the same loop, so it has no colour either.
  EXPECT_FALSE(theme.color(R::TextMuted).isValid());
  EXPECT_EQ(theme.color(R::CoreBackground), QColor("#0f1014")); // the rest still resolves
  EXPECT_FALSE(log.texts(QtWarningMsg).empty());

  auto a = std::make_shared<ThemeFile>(*ThemeFile::fromString("[meta]\nname='a'\ndescription=''\nvariant='dark'\n",
                                                              "/t/a.toml")
                                            .transform([](auto r) { return r.theme; }));
  // A copy, so both themes carry the same content and id; the loop made next runs purely through
  // the parent links.
  auto b = std::make_shared<ThemeFile>(*a);
  a->setParent(b);
  b->setParent(a);
  // Neither theme sets a background, so the lookup goes from a to b and back to a, where it has to
  // stop.
  EXPECT_FALSE(a->color(R::CoreBackground).isValid());
  EXPECT_FALSE(b->color(R::ListItemHoverBackground).isValid());
  // Each theme owns the other through its parent pointer. Without cutting the links the reference
  // counts would not reach zero and both would leak.
  a->setParent(nullptr);
  b->setParent(nullptr);
}

} // namespace
