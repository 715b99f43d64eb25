/*
 * Covers finding units by word, reading and writing compound units, converting between them, and
 * the contents of the unit table. A word goes through findUnits() or unitCandidates(), which may
 * give several readings in order of preference, while findUnit() takes the first. Conversion works
 * from the factors and offsets of the units found, and currencies draw theirs from a provider that
 * the test attaches by pointer. The last test checks the table itself, since a new row could
 * change what an existing word means.
 */
#include "server/calculator/engine/tests/fixed_rates.h"
#include "server/calculator/engine/unit_database.h"
#include "server/calculator/engine/unit_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace tallix;
using tallix::testing::FixedRates;

// Name, symbol and display name of every unit a word finds, in order.
std::vector<std::string> described(const std::vector<Unit> &units) {
  std::vector<std::string> out;
  // Factors and offsets are not part of this text, so tests that care about them compare them
  // separately.
  for (const Unit &unit : units)
    out.push_back(unit.name + "|" + unit.symbol + "|" + unit.displayName);
  return out;
}

// A word and what it must find, in the order found. The expected strings are full descriptions in
// one test and bare unit names in another.
struct LookupCase {
  const char *word;
  std::vector<std::string> expected;
};

// Aliases ignore case but prefixes do not: "mM" is milli and "Mm" mega, both on the alias m. A
// whole-word match is preferred to prefix plus unit, which makes "mb" a megabyte. A unit built
// from a prefix keeps the typed word as its name and gets its symbol and display name from the
// parts, so "um" is shown as µm, while "µm" matches a symbol in the table and has no display name.
// Plurals are reduced to the singular, also in the resulting name.
TEST(UnitDatabaseTest, FindUnitsByNameSymbolAliasPrefixAndPlural) {
  UnitDatabase units;
  DummyCurrencyProvider dummy;
  // The database keeps a plain pointer and does not own the provider, which must therefore live as
  // long as lookups and conversions use it.
  units.currencyProvider = &dummy;
  const std::vector<LookupCase> cases{
      {"m", {"meter|m|", "minute|min|"}},
      {"M", {"meter|m|", "minute|min|"}}, // aliases ignore case
      {"K", {"kelvin|K|"}},
      {"k", {"kelvin|K|"}},
      {"°C", {"celsius|°C|"}},
      {"°c", {}}, // symbols are case-sensitive, and no alias matches
      {"mM", {"mM|mm|millimeter"}},
      {"Mm", {"Mm|Mm|megameter"}},
      {"kim", {}}, // kibi matches "ki", but meter is no data unit
      {"kilometers", {"kilometer|km|kilometer"}},
      {"inches", {"inch|in|"}},
      {"mb", {"megabyte|MB|"}}, // an exact alias beats milli-byte
      {"Mb", {"megabyte|MB|"}},
      {"kilo", {"kilogram|kg|"}},
      {"mg", {"mg|mg|milligram"}},
      {"mkg", {}}, // the kilogram takes no prefix
      {"um", {"um|µm|micrometer"}},
      {"µm", {"micrometer|µm|"}},
      {"micron", {"micrometer|µm|"}},
      {"mK", {}},
      {"KiB", {"KiB|KiB|kibibyte"}},
      {"usd", {"usd|$|US Dollar"}},
      {"USD", {"usd|$|US Dollar"}},
      {"apples", {}},
      {"", {}},
  };
  for (const LookupCase &c : cases)
    EXPECT_EQ(described(units.findUnits(c.word)), c.expected) << c.word;

  EXPECT_EQ(units.findUnit("m")->name, "meter");
  EXPECT_EQ(units.findUnit("km")->factor, 1000);
  EXPECT_EQ(units.findUnit("ms")->factor, 0.001);
  // Data units count in bytes: 1,000,000 bits / 8 = 125,000.
  EXPECT_EQ(units.findUnit("Mbit")->factor, 125000);
  EXPECT_EQ(units.findUnit("KiB")->factor, 1024);
  // A unit that already has a prefix takes no second one.
  EXPECT_FALSE(units.findUnit("km")->prefixable);
}

TEST(UnitDatabaseTest, ProviderCodesAreTheLastResort) {
  UnitDatabase units;
  FixedRates rates({{"usd", 1.0}, {"xau", 0.0005}, {"zzz", 0.0}});
  units.currencyProvider = &rates;

  // A code only the provider knows, typed in capitals.
  const auto gold = units.findUnit("XAU");
  // The typed capitals are turned into a lower-case name, which is also how the provider lists its
  // codes. Symbol and display name are the code in capitals, because the provider supplies no
  // other text.
  ASSERT_TRUE(gold);
  EXPECT_EQ(described({*gold}), std::vector<std::string>{"xau|XAU|XAU"});
  EXPECT_EQ(gold->family, "currency");
  EXPECT_EQ(gold->decimals, 8);
  EXPECT_FALSE(gold->symbolFirst);
  // A rate counts units per base currency and a factor is its inverse: 1 / 0.0005 = 2000.
  EXPECT_EQ(units.unitFactor(*gold), 2000.0);

  // A table currency never comes from the provider step.
  rates.asked.clear();
  EXPECT_EQ(units.findUnit("usd")->displayName, "US Dollar");
  // Finding a currency in the table asks for no rate, so it works even where a later conversion
  // would fail.
  EXPECT_TRUE(rates.asked.empty());

  // Any rate makes a unit, also 0; converting with it fails like a missing rate.
  const auto zero = units.findUnit("zzz");
  ASSERT_TRUE(zero);
  EXPECT_EQ(units.convert(1, *zero, *units.findUnit("usd")).error(), "No conversion rate available for zzz.");

  EXPECT_TRUE(units.findUnits("qqq").empty());
  // Lookup accepts a null provider. Codes known only to the provider then stop being units.
  units.currencyProvider = nullptr;
  EXPECT_TRUE(units.findUnits("xau").empty());
}

std::vector<std::string> candidateSymbols(const UnitDatabase &units, std::string_view word) {
  std::vector<std::string> out;
  // Keeps the order of the candidates, since the tests compare the preferred reading first.
  for (const CompoundUnit &candidate : units.unitCandidates(word))
    out.push_back(unitSymbols(candidate));
  return out;
}

TEST(UnitDatabaseTest, CandidatesWithPowersAndCompoundAliases) {
  const UnitDatabase units;
  // The power applies to each reading of the word, so m² is a square meter or a square minute.
  // Compound aliases such as KPH ignore case. An unknown word under a power gives an empty list.
  EXPECT_EQ(candidateSymbols(units, "m²"), (std::vector<std::string>{"m²", "min²"}));
  EXPECT_EQ(candidateSymbols(units, "cm³"), std::vector<std::string>{"cm³"});
  EXPECT_EQ(candidateSymbols(units, "KPH"), std::vector<std::string>{"km/h"});
  EXPECT_EQ(candidateSymbols(units, "cc"), std::vector<std::string>{"cm³"});
  EXPECT_EQ(candidateSymbols(units, "sqft"), std::vector<std::string>{"ft²"});
  EXPECT_EQ(candidateSymbols(units, "fpm"), std::vector<std::string>{"ft/min"});
  EXPECT_TRUE(units.unitCandidates("apples²").empty());

  const auto mbps = units.unitCandidates("mbps");
  // Must hold before front() is used below, which is undefined on an empty vector.
  ASSERT_EQ(mbps.size(), 1u);
  EXPECT_EQ(unitWords(mbps.front()), "megabit per second");
  // A megabit per second is 1,000,000 / 8 = 125,000 bytes per second, so the m in "mbps" does not
  // mean milli.
  EXPECT_EQ(staticFactor(mbps.front()), 125000);
  EXPECT_EQ(unitWords(units.unitCandidates("kbps").front()), "kilobit per second");

  // Every alias expands.
  for (const CompoundAlias &alias : compoundAliases())
    EXPECT_TRUE(units.parseCompound(alias.expansion)) << alias.word;
  EXPECT_FALSE(units.parseCompound("m/apples"));
  // In a/b*c only b is in the denominator.
  const auto abc = units.parseCompound("m/s*kg");
  ASSERT_TRUE(abc);
  EXPECT_EQ(unitSymbols(*abc), "m·kg/s");
}

TEST(UnitDatabaseTest, ShortAndLongTexts) {
  const UnitDatabase units;
  // The cast is required: an int variable inside braces would be a narrowing conversion and not
  // compile. The word must exist, because the result of findUnit() is dereferenced unchecked.
  auto term = [&](const char *word, int power) { return UnitPower{*units.findUnit(word), std::int8_t(power)}; };
  struct TextCase {
    CompoundUnit units;
    const char *symbols;
    const char *words;
  };
  // Several units in the denominator share parentheses in the short text, while the long text
  // repeats "per". Powers 2 and 3 have their own signs and words, and others are written with "^".
  // With no numerator the short text starts at the slash.
  const std::vector<TextCase> cases{
      {{term("meter", 1), term("second", -1), term("kilogram", -1)}, "m/(s·kg)", "meter per second per kilogram"},
      {{term("second", -1)}, "/s", "per second"},
      {{term("meter", 4)}, "m^4", "meter^4"},
      {{term("foot", 2)}, "ft²", "square foot"},
      {{term("km", 1), term("hour", -1)}, "km/h", "kilometer per hour"},
      {{term("meter", 1), term("second", -2)}, "m/s²", "meter per square second"},
      {{term("kilogram", 1), term("meter", 1), term("second", -2)}, "kg·m/s²", "kilogram meter per square second"},
      {{term("nauticalmile", 3)}, "nmi³", "cubic nautical mile"},
      {{term("parsec", 1)}, "parsec", "parsec"}, // no symbol: the name serves
      {{}, "", ""},
  };
  for (const TextCase &c : cases) {
    EXPECT_EQ(unitSymbols(c.units), c.symbols) << c.words;
    EXPECT_EQ(unitWords(c.units), c.words) << c.symbols;
  }
}

TEST(UnitDatabaseTest, ConvertScalesOffsetsAndChecksFamilies) {
  UnitDatabase units;
  DummyCurrencyProvider dummy;
  units.currencyProvider = &dummy;
  auto unit = [&](const char *word) { return *units.findUnit(word); };

  // Compared to the last bit. Both offsets are relative to the kelvin, so the value goes up by
  // 273.15 and down by 255.3722222222222, and rounding leaves it just under 212. Doing the same
  // arithmetic in another order may change the last digit and fail here.
  EXPECT_EQ(units.convert(100, unit("celsius"), unit("fahrenheit")), 211.99999999999997);
  EXPECT_EQ(units.convert(212, unit("fahrenheit"), unit("celsius")), 100);
  EXPECT_EQ(units.convert(1, unit("mile"), unit("km")), 1.609344);
  EXPECT_EQ(units.convert(1, unit("meter"), unit("second")).error(),
            "No idea how to convert meter to second, as they are not of the same type.");
  EXPECT_EQ(units.convert(1, unit("usd"), unit("meter")).error(),
            "No idea how to convert usd to meter, as they are not of the same type.");

  // Equal names need no rate; anything else between currencies asks the source first.
  EXPECT_EQ(units.convert(5, unit("eur"), unit("eur")), 5);
  // Neither currency has a rate here. The message names usd because the source comes first.
  EXPECT_EQ(units.convert(10, unit("usd"), unit("eur")).error(), "No conversion rate available for usd.");
  units.currencyProvider = nullptr;
  // No provider at all is reported in its own words, apart from a provider that lacks the rate.
  EXPECT_EQ(units.convert(10, unit("usd"), unit("eur")).error(), "No currency provider is configured");
}

TEST(UnitDatabaseTest, CurrencyConversionsUseTheProvidersRates) {
  UnitDatabase units;
  FixedRates rates({{"usd", 1.0}, {"eur", 0.5}});
  units.currencyProvider = &rates;
  const Unit usd = *units.findUnit("usd");
  const Unit eur = *units.findUnit("eur");
  const Unit gbp = *units.findUnit("gbp");

  EXPECT_EQ(units.convert(10, usd, eur), 5);
  EXPECT_EQ(units.convert(10, eur, usd), 20);
  // A missing rate names the currency that lacks it.
  EXPECT_EQ(units.convert(10, gbp, usd).error(), "No conversion rate available for gbp.");
  EXPECT_EQ(units.convert(10, usd, gbp).error(), "No conversion rate available for gbp.");

  // Equal names cancel before any rate is asked for.
  rates.asked.clear();
  // A price per kilogram turned into one per pound shrinks by the pound's share of a kilogram,
  // 0.45359237. The dollar is on both sides and drops out, which the empty list of asked rates
  // confirms. With euros as the target the factor is also multiplied by 0.5.
  const CompoundUnit perKilogram{{usd, 1}, {*units.findUnit("kg"), -1}};
  const CompoundUnit perPound{{usd, 1}, {*units.findUnit("lb"), -1}};
  EXPECT_EQ(units.conversionFactor(perKilogram, perPound), 0.45359237);
  EXPECT_TRUE(rates.asked.empty());
  const CompoundUnit eurPerPound{{eur, 1}, {*units.findUnit("lb"), -1}};
  EXPECT_EQ(units.conversionFactor(perKilogram, eurPerPound), 0.45359237 * 0.5);
}

TEST(UnitDatabaseTest, RatesThatAreNotPositiveAndFiniteCountAsMissing) {
  UnitDatabase units;
  FixedRates rates({{"usd", 1.0}});
  units.currencyProvider = &rates;
  const Unit usd = *units.findUnit("usd");
  const Unit eur = *units.findUnit("eur");
  // The smallest denormal is positive and finite, yet its inverse overflows to infinity, so
  // checking the sign and finiteness of the rate alone would let a useless factor through.
  for (const double bad : {0.0, -0.5, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::denorm_min()}) {
    rates.rates["eur"] = bad;
    EXPECT_EQ(units.convert(10, usd, eur).error(), "No conversion rate available for eur.") << bad;
    // The factor on its own has to refuse the same rates as a conversion, because other code may
    // ask for it directly.
    EXPECT_EQ(units.unitFactor(eur).error(), "No conversion rate available for eur.") << bad;
  }
}

TEST(UnitDatabaseTest, FamiliesAndDimensions) {
  const UnitDatabase units;
  auto term = [&](const char *word, int power) { return UnitPower{*units.findUnit(word), std::int8_t(power)}; };
  // A dimension adds up the exponents of its terms, so kilometer per hour equals speed whatever
  // the scale of its units. A meter over a meter adds up to 1 - 1 = 0 and is dimensionless.
  EXPECT_EQ(dimensionOf({term("km", 1), term("hour", -1)}), familyTraits("speed").dimension);
  EXPECT_EQ(dimensionOf({term("kg", 1), term("meter", 1), term("second", -2)}), familyTraits("force").dimension);
  EXPECT_EQ(dimensionOf({term("meter", 3)}), familyTraits("volume").dimension);
  EXPECT_EQ(dimensionOf({term("meter", 1), term("meter", -1)}), Dimension{});
  EXPECT_EQ(familyTraits("currency").dimension, Dimension{.currency = 1});
  EXPECT_TRUE(familyTraits("currency").rateOnly);
  EXPECT_TRUE(familyTraits("currency").needsExchangeRate);
  EXPECT_FALSE(familyTraits("Length").rateOnly);
  EXPECT_EQ(familyTraits("Length").dimension, Dimension{}); // exact text only

  // Every factor is in one base, so km/h and knot convert by factors alone.
  const CompoundUnit kmh{term("km", 1), term("hour", -1)};
  // A knot is 1.852 km/h, so one km/h is 1 / 1.852 knots. The tolerance allows for rounding in the
  // division of factors.
  EXPECT_NEAR(*units.conversionFactor(kmh, {term("knot", 1)}), 1 / 1.852, 1e-15);
  EXPECT_TRUE(needsNoExchangeRate({}));
  EXPECT_FALSE(needsNoExchangeRate({term("usd", 1), term("hour", -1)}));
  // The dollar counts as 1 here, not as its rate, and the squared kilometer as 1000 * 1000. No
  // provider is attached, so a rate could not be asked for.
  EXPECT_EQ(staticFactor({term("usd", 1), term("km", 2)}), 1e6);
  EXPECT_FALSE(singleUnit({term("meter", 2)}));
  EXPECT_FALSE(singleUnit({term("meter", 1), term("second", -1)}));
}

// Guards the table against edits with side effects. The counts must be adjusted when rows are
// added or removed, and a word that begins to match a second row fails the uniqueness loop unless
// it is listed as shared.
TEST(UnitTableTest, RowsThatDecideWordsAndConversions) {
  const auto rows = unitTable();
  ASSERT_EQ(rows.size(), 253u);
  std::size_t currencies = 0;
  // The comparison adds 1 for a currency row and 0 for another.
  for (const Unit &row : rows)
    currencies += row.family == "currency";
  EXPECT_EQ(currencies, 152u);
  EXPECT_EQ(rows.size() - currencies, 101u);
  EXPECT_EQ(unitPrefixes().size(), 15u);
  EXPECT_EQ(compoundAliases().size(), 16u);

  // The five words with two meanings; the first row wins.
  const UnitDatabase units;
  const std::vector<LookupCase> twoMeanings{
      {"m", {"meter", "minute"}},       {"pt", {"point", "pint"}},   {"oz", {"ounce", "fluidounce"}},
      {"cup", {"cup", "cup"}},          {"pound", {"pound", "gbp"}},
  };
  for (const LookupCase &c : twoMeanings) {
    std::vector<std::string> names;
    for (const Unit &unit : units.findUnits(c.word))
      names.push_back(unit.name);
    EXPECT_EQ(names, c.expected) << c.word;
  }
  // Both rows are named cup, so the names above cannot tell their order. The family can: the
  // volume comes first.
  EXPECT_EQ(units.findUnits("cup")[0].family, "volume");
  EXPECT_EQ(units.findUnits("cup")[1].family, "currency");

  // No other name, alias or symbol names two rows.
  for (const Unit &row : rows) {
    std::vector<std::string> words{row.name};
    words.insert(words.end(), row.aliases.begin(), row.aliases.end());
    // Some rows have no symbol, such as the parsec, and an empty word finds nothing, so it would
    // fail the count of one.
    if (!row.symbol.empty())
      words.push_back(row.symbol);
    for (const std::string &word : words) {
      // These are the words from twoMeanings above; the two lists have to stay in step.
      const bool shared = word == "m" || word == "pt" || word == "oz" || word == "cup" || word == "pound";
      if (!shared) {
        // A count of 1 also catches a word from the table that the lookup fails to find.
        EXPECT_EQ(units.findUnits(word).size(), 1u) << row.name << ": " << word;
      }
    }
  }

  auto row = [&](const char *name) { return *units.findUnit(name); };
  // A month is a twelfth of the year below: 31,556,952 / 12 = 2,629,746 seconds.
  EXPECT_EQ(row("month").factor, 2629746);
  EXPECT_EQ(row("year").factor, 31556952);
  EXPECT_EQ(row("torr").factor, row("mmhg").factor);
  EXPECT_EQ(row("torr").factor, 133322.36842105264);
  EXPECT_EQ(row("celsius").offset, 273.15);
  EXPECT_EQ(row("fahrenheit").offset, 255.3722222222222);
  // The target is given as a unit name, and an empty text means that the unit stays as it is.
  // Pixel has none, so a converted rem is not converted again.
  EXPECT_EQ(row("rem").defaultTarget, "pixel");
  EXPECT_EQ(row("em").defaultTarget, "pixel");
  EXPECT_EQ(row("pixel").defaultTarget, "");
  // The space belongs to the symbol, which stands after the amount.
  EXPECT_EQ(row("czk").symbol, " Kč");
  EXPECT_FALSE(row("czk").symbolFirst);
  EXPECT_TRUE(row("eur").symbolFirst);
  EXPECT_EQ(row("jpy").decimals, 0);
  EXPECT_EQ(row("kwd").decimals, 3);
  EXPECT_EQ(row("btc").decimals, 8);
  EXPECT_FALSE(row("chf").symbolFirst); // no symbol
  EXPECT_EQ(row("\"").name, "inch");
  EXPECT_EQ(row("'").name, "foot");
  EXPECT_EQ(row("Å").name, "angstrom");
}

} // namespace
