/*
 * Turns unit words into units and computes the factors that convert values between them. A word
 * enters at unitCandidates, which peels off a power sign, tries the compound aliases and then asks
 * findUnits; that one tries table rows, prefixes, plural stems and the currency provider, in that
 * order. The units found carry factors relative to one shared base, so convert and
 * conversionFactor only combine what unitFactor returns. The rows and the provider pointer are the
 * only state, and a currency has no factor until that pointer is set. Free functions add the
 * dimension arithmetic and the display texts.
 */
#include "server/calculator/engine/unit_database.h"

#include "server/calculator/engine/unit_table.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <format>
#include <map>

namespace tallix {

namespace {

bool startsWithIgnoreCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equalsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

// Names and aliases ignore case, but a symbol must match exactly: "kn" is the knot, while "kN"
// matches no row and goes on to the prefix rule as kilonewton. The empty check keeps a row without
// a symbol, such as parsec, from matching an empty text.
bool matchesExactly(const Unit &unit, std::string_view text) {
  if (equalsIgnoreCase(unit.name, text))
    return true;
  if (!unit.symbol.empty() && unit.symbol == text)
    return true;
  for (const std::string &alias : unit.aliases)
    if (equalsIgnoreCase(alias, text))
      return true;
  return false;
}

// How many bytes the prefix takes at the start of the text: its name ignoring case, else its
// symbol, else one of its alternative symbols exactly. Zero when none matches.
std::size_t prefixLength(const UnitPrefix &prefix, std::string_view text) {
  // The full name has to be tried first. For "millimeter" the symbol "m" would also fit, but it
  // would leave "illimeter", which finds no unit.
  if (startsWithIgnoreCase(text, prefix.name))
    return prefix.name.size();
  if (prefix.caseSensitiveSymbol ? text.starts_with(prefix.symbol) : startsWithIgnoreCase(text, prefix.symbol))
    return prefix.symbol.size();
  for (const std::string_view alternative : prefix.altSymbols)
    if (!alternative.empty() && text.starts_with(alternative))
      return alternative.size();
  return 0;
}

// The size checks keep a stem from being empty. "inches" gives "inche" and then "inch"; the first
// finds nothing, so the second decides.
std::vector<std::string_view> pluralStems(std::string_view text) {
  std::vector<std::string_view> stems;
  if (text.size() >= 2 && (text.back() == 's' || text.back() == 'S'))
    stems.push_back(text.substr(0, text.size() - 1));
  if (text.size() > 2 && equalsIgnoreCase(text.substr(text.size() - 2), "es"))
    stems.push_back(text.substr(0, text.size() - 2));
  return stems;
}

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char &c : out)
    c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string raised(std::string_view text) {
  std::string out(text);
  for (char &c : out)
    c = char(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Both helpers return a reference into the unit, so the result must not outlive it.
const std::string &wordOf(const Unit &unit) { return unit.displayName.empty() ? unit.name : unit.displayName; }
const std::string &symbolOf(const Unit &unit) { return unit.symbol.empty() ? unit.name : unit.symbol; }

// The sign is dropped here and in shortTerm; unitWords and unitSymbols express it by where they
// place the term.
std::string longTerm(const UnitPower &term) {
  const int power = std::abs(int(term.power));
  const std::string &word = wordOf(term.unit);
  if (power == 1)
    return word;
  if (power == 2)
    return "square " + word;
  if (power == 3)
    return "cubic " + word;
  return std::format("{}^{}", word, power);
}

std::string shortTerm(const UnitPower &term) {
  const int power = std::abs(int(term.power));
  const std::string &symbol = symbolOf(term.unit);
  if (power == 1)
    return symbol;
  if (power == 2)
    return symbol + "\u00B2";
  if (power == 3)
    return symbol + "\u00B3";
  return std::format("{}^{}", symbol, power);
}

std::string joined(const std::vector<std::string> &parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0)
      out += separator;
    out += parts[i];
  }
  return out;
}

} // namespace

// The casts are needed because tolower is undefined for negative values other than EOF, which
// UTF-8 bytes become where char is signed.
bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

UnitDatabase::UnitDatabase() {
  const auto rows = unitTable();
  units.assign(rows.begin(), rows.end());
}

// Matches keep table order, which findUnit relies on: "m" yields meter and then minute.
std::vector<Unit> UnitDatabase::exactMatches(std::string_view text) const {
  // Count first, then copy into a list of exactly that size.
  std::size_t count = 0;
  for (const Unit &unit : units)
    count += matchesExactly(unit, text);
  std::vector<Unit> matches;
  if (count == 0)
    return matches;
  matches.reserve(count);
  for (const Unit &unit : units)
    if (matchesExactly(unit, text))
      matches.push_back(unit);
  return matches;
}

std::vector<Unit> UnitDatabase::prefixedUnits(std::string_view text) const {
  std::vector<Unit> made;
  for (const UnitPrefix &prefix : unitPrefixes()) {
    const std::size_t length = prefixLength(prefix, text);
    if (length == 0 || text.size() <= length)
      continue;
    for (const Unit &unit : exactMatches(text.substr(length))) {
      // A prefix scales the factor only, and the new unit gets no offset, so a unit whose zero is
      // shifted can't take one. Binary prefixes such as "kibi" apply to data units alone.
      if (!unit.prefixable || unit.offset != 0.0 || (prefix.dataOnly && unit.family != "data"))
        continue;
      Unit prefixed;
      // The name is the text as typed, so "km" and "kilometer" are different names for equal
      // factors. They don't cancel by name in conversionFactor, but 1000 times 1/1000 still gives
      // 1.
      prefixed.name = std::string(text);
      prefixed.symbol = std::string(prefix.symbol) + symbolOf(unit);
      prefixed.displayName = std::string(prefix.name) + wordOf(unit);
      prefixed.factor = unit.factor * prefix.factor;
      prefixed.family = unit.family;
      prefixed.system = unit.system;
      made.push_back(std::move(prefixed));
    }
  }
  return made;
}

// Each stage runs only when the one before found nothing. "ms" therefore becomes millisecond
// through the prefix rule and is never read as the plural of "m".
std::vector<Unit> UnitDatabase::findUnits(std::string_view text) const {
  if (auto exact = exactMatches(text); !exact.empty())
    return exact;
  if (auto prefixed = prefixedUnits(text); !prefixed.empty())
    return prefixed;
  for (const std::string_view stem : pluralStems(text)) {
    if (auto exact = exactMatches(stem); !exact.empty())
      return exact;
    if (auto prefixed = prefixedUnits(stem); !prefixed.empty())
      return prefixed;
  }
  if (auto currency = currencyUnit(text))
    return {std::move(*currency)};
  return {};
}

std::optional<Unit> UnitDatabase::findUnit(std::string_view text) const {
  auto found = findUnits(text);
  if (found.empty())
    return std::nullopt;
  return std::move(found.front());
}

std::optional<Unit> UnitDatabase::currencyUnit(std::string_view text) const {
  if (!currencyProvider || text.empty())
    return std::nullopt;
  // The lowercase code serves as the name, so "ABC" and "abc" give units that compare equal and
  // unitFactor later asks the provider with the same key.
  const std::string code = lowered(text);
  if (!currencyProvider->rate(code))
    return std::nullopt;
  Unit unit;
  unit.name = code;
  unit.symbol = raised(code);
  unit.displayName = unit.symbol;
  unit.family = "currency";
  unit.system = "currency";
  unit.decimals = 8;
  return unit;
}

// Each separator sets the sign of just the piece after it: "km/h" gives km with power 1 and h with
// power -1, and in "kg/m*s" the s is positive again. An ambiguous piece takes its first match from
// findUnit, so the "m" in "m/s" is meter.
std::optional<CompoundUnit> UnitDatabase::parseCompound(std::string_view expansion) const {
  CompoundUnit result;
  int sign = 1;
  std::size_t start = 0;
  for (;;) {
    const std::size_t cut = expansion.find_first_of("/*", start);
    std::string_view piece = expansion.substr(start, cut == std::string_view::npos ? std::string_view::npos : cut - start);
    int exponent = 1;
    if (const std::size_t caret = piece.find('^'); caret != std::string_view::npos) {
      exponent = caret + 1 < piece.size() ? piece[caret + 1] - '0' : 0;
      piece = piece.substr(0, caret);
    }
    auto unit = findUnit(piece);
    if (!unit)
      return std::nullopt;
    result.push_back({std::move(*unit), std::int8_t(sign * exponent)});
    if (cut == std::string_view::npos)
      break;
    sign = expansion[cut] == '/' ? -1 : 1;
    start = cut + 1;
  }
  return result;
}

std::vector<CompoundUnit> UnitDatabase::unitCandidates(std::string_view text) const {
  for (const auto &[suffix, factor] : {std::pair{std::string_view("\u00B2"), 2}, std::pair{std::string_view("\u00B3"), 3}}) {
    if (!text.ends_with(suffix))
      continue;
    // The call goes through the virtual method, so an override also supplies the meanings of the
    // bare word. Every term is scaled: "mph²" becomes mi with power 2 and h with power -2.
    auto candidates = unitCandidates(text.substr(0, text.size() - suffix.size()));
    for (CompoundUnit &candidate : candidates)
      for (UnitPower &term : candidate)
        term.power = std::int8_t(term.power * factor);
    return candidates;
  }
  // Aliases come before findUnits because a plural stem could claim the word: "gbps" without its
  // last letter is the currency "gbp". If an expansion fails to parse, the word is still looked up
  // as a plain unit.
  for (const CompoundAlias &alias : compoundAliases()) {
    if (!equalsIgnoreCase(alias.word, text))
      continue;
    if (auto expanded = parseCompound(alias.expansion))
      return {std::move(*expanded)};
    break;
  }
  std::vector<CompoundUnit> candidates;
  for (Unit &unit : findUnits(text))
    candidates.push_back(toCompound(unit));
  return candidates;
}

std::expected<double, std::string> UnitDatabase::unitFactor(const Unit &unit) const {
  if (!familyTraits(unit.family).needsExchangeRate)
    return unit.factor;
  if (!currencyProvider)
    return std::unexpected(std::string("No currency provider is configured"));
  const std::optional<double> rate = currencyProvider->rate(unit.name);
  // A rate that is not a positive finite number is as good as none: 1/0 from a zero price, or a
  // negative one, would turn conversions into inf, 0 or a sign flip.
  if (!rate || !std::isfinite(*rate) || *rate <= 0.0 || !std::isfinite(1.0 / *rate))
    return std::unexpected(std::format("{}{}.", kNoConversionRate, unit.name));
  // The provider's rate counts units of the currency per one of its base, so the factor is the
  // inverse. With rates of 0.8 for eur and 1 for usd, eur has factor 1.25 and 10 eur convert to
  // 12.5 usd.
  return 1.0 / *rate;
}

std::expected<double, std::string> UnitDatabase::convert(double value, const Unit &from, const Unit &to) const {
  // Checked before any factor is fetched, so a currency converts to itself even without a provider
  // or rate.
  if (from.name == to.name)
    return value;
  if (from.family != to.family)
    return std::unexpected(
        std::format("No idea how to convert {} to {}, as they are not of the same type.", from.name, to.name));
  const auto fromFactor = unitFactor(from);
  if (!fromFactor)
    return fromFactor;
  const auto toFactor = unitFactor(to);
  if (!toFactor)
    return toFactor;
  // Offsets are in base units, so they are applied between the two factors. 20 celsius to
  // fahrenheit: (20 + 273.15 - 255.372) / 0.5556 = 68.
  return (*fromFactor * value + from.offset - to.offset) / *toFactor;
}

std::expected<double, std::string> UnitDatabase::conversionFactor(const CompoundUnit &from,
                                                                  const CompoundUnit &to) const {
  struct Entry {
    int power = 0;
    const Unit *unit = nullptr;
  };
  // Powers are netted per unit name, those of the target counting negative. For usd/kg to usd/lb,
  // usd nets to 0 and is skipped, kilogram to -1 and pound to 1, giving 453.59237 / 1000 =
  // 0.45359237. Dimensions aren't compared and offsets play no part here, so the caller has to
  // pass units of matching dimension.
  std::map<std::string, Entry> entries;
  for (const UnitPower &term : from) {
    Entry &entry = entries[term.unit.name];
    entry.power += term.power;
    entry.unit = &term.unit;
  }
  for (const UnitPower &term : to) {
    Entry &entry = entries[term.unit.name];
    entry.power -= term.power;
    entry.unit = &term.unit;
  }
  double product = 1.0;
  for (const auto &[name, entry] : entries) {
    if (entry.power == 0)
      continue;
    const auto factor = unitFactor(*entry.unit);
    if (!factor)
      return factor;
    product *= std::pow(*factor, entry.power);
  }
  return product;
}

FamilyTraits familyTraits(std::string_view family) {
  FamilyTraits traits;
  // d refers into traits, so assigning to it fills the result.
  Dimension &d = traits.dimension;
  if (family == "length") {
    d.length = 1;
  } else if (family == "mass") {
    d.mass = 1;
  } else if (family == "duration") {
    d.time = 1;
  } else if (family == "data") {
    d.data = 1;
  } else if (family == "temperature") {
    d.temperature = 1;
  } else if (family == "area") {
    d.length = 2;
  } else if (family == "volume") {
    d.length = 3;
  } else if (family == "speed") {
    d.length = 1;
    d.time = -1;
  } else if (family == "force") {
    d = {.length = 1, .mass = 1, .time = -2};
  } else if (family == "pressure") {
    d = {.length = -1, .mass = 1, .time = -2};
  } else if (family == "energy") {
    d = {.length = 2, .mass = 1, .time = -2};
  } else if (family == "power") {
    d = {.length = 2, .mass = 1, .time = -3};
  } else if (family == "frequency") {
    d.time = -1;
  } else if (family == "currency") {
    d.currency = 1;
    traits.rateOnly = true;
    traits.needsExchangeRate = true;
  }
  return traits;
}

// For km/h this gives length 1 and time -1, equal to the dimension of the "speed" family, which is
// how a compound unit can be matched with knot.
Dimension dimensionOf(const CompoundUnit &units) {
  Dimension sum;
  auto add = [](std::int8_t &total, std::int8_t power, std::int8_t exponent) {
    total = std::int8_t(total + power * exponent);
  };
  for (const UnitPower &term : units) {
    const Dimension d = familyTraits(term.unit.family).dimension;
    add(sum.length, term.power, d.length);
    add(sum.mass, term.power, d.mass);
    add(sum.time, term.power, d.time);
    add(sum.currency, term.power, d.currency);
    add(sum.data, term.power, d.data);
    add(sum.temperature, term.power, d.temperature);
  }
  return sum;
}

// km/h gives 1000 / 3600 = 0.2778. A currency's stored factor is not its rate, so the product is
// complete only when needsNoExchangeRate holds.
double staticFactor(const CompoundUnit &units) {
  double product = 1.0;
  for (const UnitPower &term : units)
    product *= std::pow(term.unit.factor, term.power);
  return product;
}

bool needsNoExchangeRate(const CompoundUnit &units) {
  for (const UnitPower &term : units)
    if (familyTraits(term.unit.family).needsExchangeRate)
      return false;
  return true;
}

std::optional<Unit> singleUnit(const CompoundUnit &units) {
  if (units.size() == 1 && units.front().power == 1)
    return units.front().unit;
  return std::nullopt;
}

CompoundUnit toCompound(const Unit &unit) { return CompoundUnit{UnitPower{unit, 1}}; }

std::string unitWords(const CompoundUnit &units) {
  std::vector<std::string> parts;
  for (const UnitPower &term : units)
    if (term.power >= 0)
      parts.push_back(longTerm(term));
  for (const UnitPower &term : units)
    if (term.power <= 0)
      parts.push_back("per " + longTerm(term));
  return joined(parts, " ");
}

std::string unitSymbols(const CompoundUnit &units) {
  std::vector<std::string> numerator;
  std::vector<std::string> denominator;
  for (const UnitPower &term : units) {
    if (term.power > 0)
      numerator.push_back(shortTerm(term));
    else if (term.power < 0)
      denominator.push_back(shortTerm(term));
  }
  // Without a numerator this is empty, and the result starts with the slash, as in "/s". Several
  // denominators need the parentheses below so that all of them read as divided.
  const std::string top = joined(numerator, "\u00B7");
  if (denominator.empty())
    return top;
  if (denominator.size() == 1)
    return std::format("{}/{}", top, denominator.front());
  return std::format("{}/({})", top, joined(denominator, "\u00B7"));
}

} // namespace tallix
