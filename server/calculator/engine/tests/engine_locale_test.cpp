/*
 * Checks the order in which a requested locale name, the user's own locale and the classic locale
 * are tried, and the punctuation that results. Most cases format 1234.5 with the chosen locale, so
 * one short string shows the decimal and the grouping mark together. The user's locale is passed
 * as a callable: a stub, or the function that reads the name set on the shared simulated desktop.
 */
#include "server/calculator/engine/engine_locale.h"
#include "server/calculator/engine/tokenizer.h"
#include "server/core/user_locale.h"
#include "win32/simulated_desktop.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace tallix;

std::string shown(const std::locale &locale) {
  return formatNumber(1234.5, Radix::Decimal, std::nullopt, makeNumberFormat(locale));
}

// The name is copied into the callable, but asked stays a bare pointer, so the counter must
// outlive every call.
UserLocaleName user(std::string name, int *asked = nullptr) {
  return [name, asked] {
    if (asked)
      ++*asked;
    return name;
  };
}

TEST(EngineLocaleTest, NamedLocalesGiveTheirPunctuation) {
  const struct {
    const char *name;
    const char *expected;
  } cases[] = {
      {"de-DE", "1.234,5"},
      {"de_DE.UTF-8", "1.234,5"},
      {"fr-FR", "1 234,5"}, // the no-break space becomes a plain one
      {"en-US", "1,234.5"},
      {"C", "1,234.5"}, // no grouping in the classic locale: groups of three all the same
  };
  for (const auto &c : cases) {
    const auto locale = tryMakeLocale(c.name);
    ASSERT_TRUE(locale) << c.name;
    EXPECT_EQ(shown(*locale), c.expected) << c.name;
  }
  EXPECT_EQ(makeNumberFormat(std::locale::classic()), NumberFormat{});
}

TEST(EngineLocaleTest, CommaLocaleAcceptsACommaInNumbers) {
  // use_facet returns a reference that is valid only while a locale holds the facet, so the locale
  // is a named variable and not a temporary.
  const std::locale german = makeEngineLocale("de-DE", {});
  Tokenizer tokenizer("1,5", std::use_facet<std::numpunct<char>>(german));
  const auto token = tokenizer.next();
  ASSERT_TRUE(token);
  EXPECT_EQ(std::get<NumberLiteral>(token->payload).value, 1.5);
  // No second token may follow: the comma belongs to the number and does not split it into 1 and
  // 5.
  EXPECT_FALSE(tokenizer.next());
}

TEST(EngineLocaleTest, FallsBackToTheUsersLocaleThenClassic) {
  EXPECT_FALSE(tryMakeLocale("xx-YY"));
  EXPECT_FALSE(tryMakeLocale(""));

  int asked = 0;
  EXPECT_EQ(shown(makeEngineLocale("de-DE", user("fr-FR", &asked))), "1.234,5");
  EXPECT_EQ(asked, 0); // the user's locale is asked for only when needed
  EXPECT_EQ(shown(makeEngineLocale("xx-YY", user("de-DE", &asked))), "1.234,5");
  EXPECT_EQ(shown(makeEngineLocale(std::nullopt, user("fr-FR"))), "1 234,5");
  EXPECT_EQ(shown(makeEngineLocale("", user("de-DE"))), "1.234,5");
  EXPECT_EQ(shown(makeEngineLocale("xx-YY", user("zz-QQ"))), "1,234.5");
  EXPECT_EQ(shown(makeEngineLocale("xx-YY", user(""))), "1,234.5");
  EXPECT_EQ(shown(makeEngineLocale(std::nullopt, {})), "1,234.5");
  EXPECT_EQ(makeEngineLocale("xx-YY", user("zz-QQ")), std::locale::classic());
}

// The server hands the engine the locale name that Windows reports for the user.
TEST(EngineLocaleTest, UsersLocaleComesFromTheSession) {
  auto &desktop = win32sim::SimulatedDesktop::instance();
  desktop.setUserLocaleName("de-DE");
  EXPECT_EQ(shown(makeEngineLocale("xx-YY", core::userDefaultLocaleName)), "1.234,5");
  desktop.setUserLocaleName("zz-QQ");
  EXPECT_EQ(shown(makeEngineLocale("xx-YY", core::userDefaultLocaleName)), "1,234.5");
  // Brings back en-US, which the last check relies on, and keeps zz-QQ from reaching later tests.
  desktop.reset();
  EXPECT_EQ(shown(makeEngineLocale(std::nullopt, core::userDefaultLocaleName)), "1,234.5"); // en-US
}

} // namespace
