/*
 * Parses short inputs and compares the resulting tree, written as compact text, with an expected
 * string. parsed runs a Parser over a tiny unit database and a stub for conversion functions, and
 * show then walks the tree recursively. A parse error is turned into text as well, so trees and
 * failures share the same tables.
 */
#include "server/calculator/engine/parser.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

namespace {

using namespace tallix;

// Knows usd, eur, km, h and "in" (inch) as unit words; nothing else.
class FewUnits : public UnitDatabase {
public:
  std::vector<CompoundUnit> unitCandidates(std::string_view text) const override {
    // The transparent comparator std::less<> lets the set be searched with a string_view, without
    // building a string first.
    static const std::set<std::string, std::less<>> known{"usd", "eur", "km", "h", "in", "$"};
    // An empty list means the word is no unit. That is why "5 in cm" fails: "in" is taken as the
    // inch, and cm is then an unknown token.
    if (!known.contains(text))
      return {};
    Unit unit;
    unit.name = std::string(text);
    return {CompoundUnit{{unit, 1}}};
  }
};

// The tree in a compact prefix form: (op lhs rhs), (neg x), (k x), numbers, (unit [terms] x),
// (to x [units] radix), 'text', (call name args...), (% x).
std::string show(const Node &node);

std::string showTerms(const std::vector<UnitTerm> &terms) {
  std::string out = "[";
  for (const UnitTerm &term : terms) {
    // Before the first term the text holds only the bracket, so a longer one means a space is due.
    if (out.size() > 1)
      out += " ";
    out += std::string(term.text);
    if (term.power != 1)
      out += "^" + std::to_string(term.power);
  }
  return out + "]";
}

// Children are dereferenced unchecked, so each operand and argument must be set. A node kind
// without a branch here shows as "?", which makes the comparison fail instead of passing
// unnoticed.
std::string show(const Node &node) {
  if (const auto *binary = std::get_if<BinaryNode>(&node))
    return "(" + binary->op + " " + show(*binary->lhs) + " " + show(*binary->rhs) + ")";
  if (const auto *unary = std::get_if<UnaryNode>(&node))
    return "(neg " + show(*unary->operand) + ")";
  if (const auto *suffix = std::get_if<SuffixNode>(&node))
    return "(k " + show(*suffix->operand) + ")";
  // The plain format gives the shortest digits that read back as the same double, so 1000.0 shows
  // as 1000 and pi as 3.141592653589793.
  if (const auto *number = std::get_if<NumberNode>(&node))
    return std::format("{}", number->value);
  if (const auto *unit = std::get_if<UnitNode>(&node))
    return "(unit " + showTerms(unit->units) + " " + show(*unit->operand) + ")";
  if (const auto *conversion = std::get_if<ConversionNode>(&node)) {
    std::string out = "(to " + show(*conversion->operand);
    // Units and radix word are printed independently because a target can carry both: "255 to
    // binary" gives [binary] and radix:binary.
    if (conversion->units)
      out += " " + showTerms(*conversion->units);
    if (conversion->radixWord)
      out += " radix:" + std::string(*conversion->radixWord);
    return out + ")";
  }
  if (const auto *text = std::get_if<TextNode>(&node))
    return "'" + text->text + "'";
  if (const auto *call = std::get_if<CallNode>(&node)) {
    std::string out = "(call " + std::string(call->name);
    for (const NodePtr &arg : call->args)
      out += " " + show(*arg);
    return out + ")";
  }
  if (const auto *percent = std::get_if<PercentNode>(&node))
    return "(% " + show(*percent->operand) + ")";
  return "?";
}

std::string parsed(std::string_view text, const char *locale = "en-US") {
  static const FewUnits units;
  Parser parser(text, std::string(locale), units, true);
  // Has to be set before parse runs. A target it accepts becomes a call around the operand, as in
  // (call upper 'abc'), and not a conversion node. The entry "unix time" shows that a name may
  // span two words.
  parser.isConversionFunction = [](std::string_view name) { return name == "upper" || name == "unix time"; };
  try {
    return show(*parser.parse());
  } catch (const std::runtime_error &error) {
    return std::string("error: ") + error.what();
  }
}

TEST(ParserTest, Calls) {
  // An unclosed list and a trailing separator are both accepted. Inside a list the comma
  // separates, so max(1,000) has the arguments 1 and 000, which reads as 0, whereas a space
  // between digits still joins them: "1 2" is 12.
  const struct {
    const char *text;
    const char *tree;
  } cases[] = {
      {"sqrt(16", "(call sqrt 16)"},
      {"sqrt (16)", "(call sqrt 16)"},
      {"f()", "(call f)"},
      {"f(1,)", "(call f 1)"},
      {"f(1 2", "(call f 12)"},
      {"f(1; 2)", "(call f 1 2)"},
      {"max(1,000)", "(call max 1 0)"},
      // Comma grouping is off inside each list and back on after it.
      {"max(min(1,2), 3)", "(call max (call min 1 2) 3)"},
      {"max(1,2) + 1,000", "(+ (call max 1 2) 1000)"},
      {"log10(100) + log2 (8)", "(+ (call log10 100) (call log2 8))"},
      {"f(1 +", "error: Expected EOF, looks like there is nothing we can parse!"},
      {"f(1 2 3)", "(call f 123)"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(parsed(c.text), c.tree) << c.text;
  // With a decimal comma only ";" separates arguments.
  EXPECT_EQ(parsed("max(1,5; 2)", "de-DE"), "(call max 1.5 2)");
}

// A conversion takes the whole expression before it, so "1 + 2 to hex" converts the sum. A unit
// without a number counts as 1 of it, as in "usd to eur".
TEST(ParserTest, ConversionTargets) {
  // A number straight after a unit is its power, so "5 km 3" is 5 km^3. The minus is applied after
  // the unit, which gives (neg (unit [km] 3)). The percent sign depends on what follows: before
  // "of" it makes a percentage that is multiplied, before a number it is the remainder operator.
  const struct {
    const char *text;
    const char *tree;
  } cases[] = {
      {"100 usd to eur", "(to (unit [usd] 100) [eur])"},
      {"100 usd in eur", "(to (unit [usd] 100) [eur])"},
      {"$100 to eur", "(to (unit [$] 100) [eur])"},
      {"usd to eur", "(to (unit [usd] 1) [eur])"},
      {"'abc' to upper", "(call upper 'abc')"},
      {"1 to unix time", "(call unix time 1)"},
      {"255 to binary", "(to 255 [binary] radix:binary)"},
      {"255 to oct", "(to 255 [oct])"},
      {"255 to HEX", "(to 255 [HEX])"},
      {"1 + 2 to hex", "(to (+ 1 2) [hex] radix:hex)"},
      {"5 km/h to km/h", "(to (/ (unit [km] 5) (unit [h] 1)) [km h^-1])"},
      {"10 km to km^2", "(to (unit [km] 10) [km^2])"},
      // "in" after a number is the inch before it is a conversion word.
      {"5 in", "(unit [in] 5)"},
      {"5 in cm", "error: Unknown token: cm"},
      {"5 km in h", "(to (unit [km] 5) [h])"},
      {"-3 km", "(neg (unit [km] 3))"},
      {"(2+3) km", "(unit [km] (+ 2 3))"},
      {"km2", "(unit [km^2] 1)"},
      {"5 km 3", "(unit [km^3] 5)"},
      {"2 pi", "(* 2 3.141592653589793)"},
      {"5 k", "(k 5)"},
      {"50% of 200", "(* (% 50) 200)"},
      {"10 % 3", "(% 10 3)"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(parsed(c.text), c.tree) << c.text;
}

} // namespace
