/*
 * Builds the expression tree by precedence climbing: parse() enters parseExpression(), which takes
 * an operand from parsePrimary() and then folds in the operators, percents and conversions that
 * follow. parsePrimary() calls back into parseExpression() for signed operands, groups, call
 * arguments and implied products. The methods share one cursor, tokens.position; a tentative
 * reading peeks, or saves the position and puts it back. Three more members steer them: m_depth
 * bounds the recursion, inArgumentList decides whether a comma may join digits, and strict decides
 * whether an unknown token throws or is skipped.
 */
#include "server/calculator/engine/parser.h"

#include "server/calculator/engine/builtins.h"
#include "server/calculator/engine/date_tokens.h"
#include "server/calculator/engine/engine_locale.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <format>
#include <limits>
#include <stdexcept>

namespace tallix {

namespace {

struct OperatorRow {
  std::string_view spelling;
  OperatorInfo info;
};

// Searched in this order; the canonical name is what a BinaryNode stores.
const std::array<OperatorRow, 24> &operatorTable() {
  // Precedences run from 1 (comparisons) to 5 (powers). parseExpression() and parsePrimary() pass
  // 3, 4 and 5 as literals, so renumbering a level here means changing those calls too. The array
  // size must match the rows: a spare row would have an empty spelling and match an empty text.
  static const std::array<OperatorRow, 24> table{{
      {"==", {"==", 1, false}},   {"!=", {"!=", 1, false}},   {">", {">", 1, false}},
      {">=", {">=", 1, false}},   {"<", {"<", 1, false}},     {"<=", {"<=", 1, false}},
      {">>", {">>", 2, false}},   {"<<", {"<<", 2, false}},   {"|", {"|", 2, false}},
      {"&", {"&", 2, false}},     {"+", {"+", 3, false}},     {"add", {"+", 3, false}},
      {"plus", {"+", 3, false}},  {"-", {"-", 3, false}},     {"minus", {"-", 3, false}},
      {"*", {"*", 4, false}},     {"mul", {"*", 4, false}},   {"/", {"/", 4, false}},
      {"div", {"/", 4, false}},   {"%", {"%", 4, false}},     {"mod", {"%", 4, false}},
      {"modulo", {"%", 4, false}}, {"^", {"^", 5, true}},     {"**", {"^", 5, true}},
  }};
  return table;
}

// "pow" and "power" spell "^" too; kept apart so the table above stays one row per spelling.
constexpr std::string_view powerWords[] = {"pow", "power"};

// Spaces that may group digits: no-break, figure, thin and narrow no-break space.
constexpr std::string_view groupingSpaces[] = {"\u00A0", "\u2007", "\u2009", "\u202F"};

// Takes the optional straight from peek(), so running out of tokens simply compares as false.
bool isSymbol(const std::optional<Token> &token, std::string_view symbol) {
  return token && token->kind == TokenKind::Symbol && token->text == symbol;
}

bool isWord(const std::optional<Token> &token, std::string_view word) {
  return token && token->kind == TokenKind::Word && token->text == word;
}

bool isSuffixK(const std::optional<Token> &token) {
  return token && token->kind == TokenKind::Word && equalsIgnoreCase(token->text, "k");
}

bool isDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Reads the whole text as a plain decimal number in the classic form, or nothing.
std::optional<double> readPlainNumber(std::string_view text) {
  double value = 0.0;
  // from_chars ignores the locale and takes no leading "+" or space, so the point must already be
  // "." here.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Checked before the error code because an out-of-range number still reports where its text
  // ended. "12abc" stops early and is refused.
  if (end != text.data() + text.size())
    return std::nullopt;
  if (error == std::errc::result_out_of_range) {
    // Beyond the range of a double: a negative exponent underflows, anything else overflows.
    const std::size_t e = text.find_first_of("eE");
    // "1e-400" becomes 0 and "1e400" infinity; from_chars leaves value untouched in both cases, so
    // it can't be returned.
    return e != std::string_view::npos && e + 1 < text.size() && text[e + 1] == '-'
               ? 0.0
               : std::numeric_limits<double>::infinity();
  }
  if (error != std::errc())
    return std::nullopt;
  return value;
}

} // namespace

BinaryNode::BinaryNode(std::string op_, NodePtr lhs_, NodePtr rhs_)
    : op(std::move(op_)), lhs(std::move(lhs_)), rhs(std::move(rhs_)) {}

BinaryNode::~BinaryNode() {
  // A moved-from node has a null lhs, so the loop below doesn't run for it. rhs is left to
  // ordinary recursive destruction.
  NodePtr next = std::move(lhs);
  while (next) {
    auto *binary = std::get_if<BinaryNode>(next.get());
    if (!binary)
      break;
    // Detach the deeper chain before the node goes, so no destructor recurses into it.
    NodePtr deeper = std::move(binary->lhs);
    // The assignment destroys the node just emptied; its own destructor finds a null lhs and
    // returns at once, so the stack stays flat however long the chain is.
    next = std::move(deeper);
  }
}

void throwTooDeeplyNested() { throw std::runtime_error("Expression is too deeply nested"); }

std::optional<double> lookupConstant(std::string_view word) {
  if (equalsIgnoreCase(word, "pi"))
    return 3.141592653589793;
  if (equalsIgnoreCase(word, "e"))
    return 2.718281828459045;
  if (equalsIgnoreCase(word, "phi"))
    return 1.618033988749895;
  return std::nullopt;
}

// Compares whole token texts, so the order of ">" and ">=" in the table doesn't matter.
std::optional<OperatorInfo> lookupOperator(std::string_view spelling) {
  for (const OperatorRow &row : operatorTable())
    if (row.spelling == spelling)
      return row.info;
  for (const std::string_view word : powerWords)
    if (word == spelling)
      return OperatorInfo{"^", 5, true};
  return std::nullopt;
}

bool isConversionFunctionName(std::string_view name) {
  return std::ranges::contains(detail::builtins().conversionFunctions(), name);
}

Parser::DepthGuard::DepthGuard(int &depth_) : depth(depth_) {
  if (++depth > maxNestingDepth) {
    // A constructor that throws never gets its destructor run, so the count is taken back here.
    // With a limit of 500 the 501st nested guard throws and leaves depth at 500.
    --depth;
    throwTooDeeplyNested();
  }
}

Parser::DepthGuard::~DepthGuard() { --depth; }

Parser::Parser(std::string_view text, const std::optional<std::string> &localeName, const UnitDatabase &units_,
               bool strict_, const UserLocaleName &userLocaleName)
    : Parser(text, makeEvaluationLocale(localeName, userLocaleName), units_, strict_) {}

// Members initialise in the order the header declares them: numpunct points at a facet kept alive
// by the locale member, and tokens needs numpunct, so those three must stay in that order. units
// is kept as a pointer, so the database must outlive the parser.
Parser::Parser(std::string_view text, const EvaluationLocale &locale_, const UnitDatabase &units_, bool strict_)
    : locale(locale_.locale), numpunct(&std::use_facet<std::numpunct<char>>(locale)), tokens(text, *numpunct),
      calendarNames(locale_.calendarNames), units(&units_), strict(strict_) {}

// Level 0 admits every operator and conversions. An unmatched ")" or an argument separator ends
// the expression, and what follows it stays unread.
NodePtr Parser::parse() { return parseExpression(0); }

bool Parser::isConversionWord(const Token &token) const {
  if (token.kind == TokenKind::Word)
    return token.text == "to" || token.text == "in";
  return token.kind == TokenKind::Symbol && token.text == "->";
}

// Where the comma is the decimal point, only ";" separates arguments.
bool Parser::isArgumentSeparator(std::string_view text) const {
  return text == ";" || (text == "," && numpunct->decimal_point() != ',');
}

// Decides by the token after "%": the cursor jumps past the sign, reads one token and returns to
// where it was, so nothing is consumed.
bool Parser::isPostfixPercent(const Token &percent) {
  const std::size_t saved = tokens.position;
  tokens.position = percent.end;
  const auto after = tokens.next();
  tokens.position = saved;
  if (!after)
    return true;
  switch (after->kind) {
  case TokenKind::Symbol:
    if (after->text == "+" || after->text == "-") {
      // "10%+5" is a percentage, "10 % -3" a remainder.
      const std::string_view text = tokens.text;
      // The space before the sign settles it. The begin test also keeps the index from going below
      // zero.
      return percent.begin != 0 && !std::isspace(static_cast<unsigned char>(text[percent.begin - 1]));
    }
    // "10 % (3)" is a remainder; before other symbols, as in "10% * 2" or "(10%)", the sign is a
    // percentage.
    return after->text != "(";
  case TokenKind::Number:
    return false;
  case TokenKind::Text:
    return true;
  case TokenKind::Word:
    // "10% of 50" is a percentage, "10 % pi" a remainder.
    return !lookupConstant(after->text);
  }
  return true;
}

bool Parser::isKnownUnitWord(std::string_view word) const { return !units->unitCandidates(word).empty(); }

// Folds in only operators whose precedence is at least minPrecedence and leaves the first weaker
// one to the caller. That is what makes "2+3*4" group as 2+(3*4).
NodePtr Parser::parseExpression(int minPrecedence) {
  DepthGuard guard(m_depth);
  NodePtr lhs = parsePrimary();
  // Percent and conversion wrap the left side in place; each wrap nests the tree one deeper.
  int wraps = 0;
  auto wrapped = [&] {
    // The loop deepens the tree without recursing, so DepthGuard doesn't see these wraps. They
    // count on top of the current depth because such nodes, unlike a left chain of BinaryNodes,
    // are freed recursively.
    if (++wraps + m_depth > maxNestingDepth)
      throwTooDeeplyNested();
  };
  while (const auto token = tokens.peek(0)) {
    // token is this pass's own copy, so t stays valid after tokens.next() moves the cursor, which
    // parseConversion() relies on.
    const Token &t = *token;
    if (isConversionWord(t)) {
      // A conversion applies to the whole expression before it.
      if (minPrecedence > 0)
        break;
      tokens.next();
      wrapped();
      lhs = parseConversion(std::move(lhs), t);
      continue;
    }
    // Without "of", the sign wraps the innermost operand: "200 + 10%" adds a PercentNode over 10,
    // not over the sum.
    if (t.kind == TokenKind::Symbol && t.text == "%" && isPostfixPercent(t)) {
      const bool of = isWord(tokens.peek(1), "of");
      if (of && minPrecedence > 3)
        break; // the caller applies "of"
      tokens.next();
      wrapped();
      lhs = makeNode(PercentNode{std::move(lhs)});
      if (of) {
        tokens.next();
        // Level 4 lets the right side take in products but not sums: "20% of 50*2+1" multiplies
        // the percentage by 50*2, and the 1 is added afterwards.
        lhs = makeNode(BinaryNode("*", std::move(lhs), parseExpression(4)));
      }
      continue;
    }
    // A Text token is never an operator, whatever its characters spell.
    if (t.kind != TokenKind::Text) {
      if (const auto op = lookupOperator(t.text)) {
        if (op->precedence < minPrecedence)
          break;
        tokens.next();
        // One level higher makes equal operators group to the left: "10-4-3" is (10-4)-3 = 3. The
        // same level groups them to the right: "2^3^2" is 2^(3^2) = 512.
        NodePtr rhs = parseExpression(op->rightAssociative ? op->precedence : op->precedence + 1);
        lhs = makeNode(BinaryNode(std::string(op->canonical), std::move(lhs), std::move(rhs)));
        continue;
      }
    }
    const bool constant = t.kind == TokenKind::Word && lookupConstant(t.text);
    const bool group = t.kind == TokenKind::Symbol && t.text == "(";
    // An implied product binds like "*". In "6/2(3)" the divisor is parsed at level 5 and leaves
    // "(" alone, so the outer loop builds (6/2)*3 = 9.
    if (minPrecedence <= 4 && (constant || group)) {
      // Implied product: "2 pi", "3(4+5)".
      lhs = makeNode(BinaryNode("*", std::move(lhs), parseExpression(5)));
      continue;
    }
    // A group or constant gets here only above level 4, where a caller multiplies by it. ")" and
    // separators belong to the group or call around this expression.
    if (group || constant || (t.kind == TokenKind::Symbol && (t.text == ")" || isArgumentSeparator(t.text))))
      break;
    if (strict)
      throw std::runtime_error(std::format("Unknown token: {}", t.text));
    // Non-strict mode drops the unknown token and carries on with the same left side.
    tokens.next();
  }
  return lhs;
}

// The caller has already consumed the conversion word. A duration is tried first, then a function
// name, then zone, unit and radix targets.
NodePtr Parser::parseConversion(NodePtr lhs, const Token &word) {
  if (word.text == "in") {
    // "now in 3 hours", "today in 2 weeks".
    if (const auto phrase = parseDurationPhrase()) {
      tokens.skip(phrase->second);
      return makeNode(BinaryNode("+", std::move(lhs), makeNode(DurationNode{phrase->first})));
    }
  }
  // Longest name first, so a one-word name can't cut a longer one short. "'abc' to upper" becomes
  // the call upper('abc').
  for (int n = 3; n >= 1; --n) {
    const auto span = tokens.peekWords(n);
    if (span && isConversionFunction && isConversionFunction(*span)) {
      tokens.skip(n);
      CallNode call{*span, {}};
      call.args.push_back(std::move(lhs));
      return makeNode(std::move(call));
    }
  }
  // Read the target as a zone, as units and as a radix word from the same start; keep every
  // reading and go on after the furthest.
  const std::size_t start = tokens.position;
  std::size_t furthest = start;
  auto zone = parseZoneTarget();
  // Taking the maximum keeps a reading that fails or stops sooner from pulling the cursor back
  // over words another reading used.
  furthest = std::max(furthest, tokens.position);
  tokens.position = start;
  auto unitTerms = parseCompoundUnit();
  furthest = std::max(furthest, tokens.position);
  tokens.position = start;
  const auto radixWord = matchRadixName(tokens, furthest);
  tokens.position = furthest;
  // When none of the readings matched, the node still holds the operand, with all three targets
  // empty.
  return makeNode(ConversionNode{std::move(lhs), std::move(unitTerms), std::move(zone), radixWord});
}

// The order of attempts matters: dates, zones and durations come before the plain number, which
// would take their first digits and leave the rest to be read as arithmetic.
NodePtr Parser::parsePrimary() {
  DepthGuard guard(m_depth);
  // A loop rather than recursion, so that non-strict mode can skip any number of tokens.
  for (;;) {
    const auto first = tokens.peek(0);
    if (!first)
      throw std::runtime_error("Expected EOF, looks like there is nothing we can parse!");
    if (first->kind == TokenKind::Text) {
      tokens.next();
      return makeNode(TextNode{std::get<std::string>(first->payload)});
    }
    if (NodePtr until = parseUntil())
      return until;

    // A unit may stand before its value, or alone: with no value after it, wrapLeading() supplies
    // 1, so "km" reads as 1 km. wrapLeading() moves the unit out, so it may run only once per
    // pass.
    auto leading = parseUnitTerm(true);
    auto wrapLeading = [&](NodePtr node) {
      if (!leading)
        return node;
      return makeNode(UnitNode{std::move(*leading), node ? std::move(node) : makeNode(NumberNode{1.0})});
    };

    if (const auto next = tokens.peek(0); next && next->kind == TokenKind::Word) {
      if (const auto constant = lookupConstant(next->text)) {
        tokens.next();
        NodePtr node = makeNode(NumberNode{*constant});
        const auto after = tokens.peek(0);
        // What can follow a finished operand leaves the constant as it is. Anything else
        // multiplies it, and level 4 takes the further factors along: "pi 2*3" is pi*(2*3).
        const bool standsAlone = !after || (after->kind != TokenKind::Text && lookupOperator(after->text)) ||
                                 isSymbol(after, ")") ||
                                 (after->kind == TokenKind::Symbol && isArgumentSeparator(after->text)) ||
                                 isConversionWord(*after);
        if (!standsAlone)
          node = makeNode(BinaryNode("*", std::move(node), parseExpression(4)));
        return wrapLeading(std::move(node));
      }
    }

    if (auto iso = parseIsoDateTime())
      return makeNode(DateTimeNode{std::move(*iso)});
    // A zone before a date ("utc 9am"); its words stay read when no date follows, except before
    // "(": places named like functions ("tan", "log") must not swallow a call's name.
    if (const std::size_t beforeZone = tokens.position; auto zone = parseZoneTarget()) {
      if (auto phrase = parseDatePhrase())
        return makeDateTimeNode(DateTimeLiteral{std::move(*phrase), std::move(zone)});
      if (isSymbol(tokens.peek(0), "("))
        tokens.position = beforeZone;
    }
    if (auto phrase = parseDatePhrase())
      return makeDateTimeNode(DateTimeLiteral{std::move(*phrase), parseZoneTarget()});
    // Two pairs or more ("1 hour 30 min"); a single pair is a quantity, read below.
    if (const auto phrase = parseDurationPhrase(); phrase && phrase->second >= 4) {
      tokens.skip(phrase->second);
      return makeNode(DurationNode{phrase->first});
    }

    // After a leading unit a sign is a binary operator, so it is left to the expression loop: "km
    // - 3" subtracts.
    if (!leading) {
      bool negate = false;
      bool signed_ = false;
      for (auto sign = tokens.peek(0); isSymbol(sign, "+") || isSymbol(sign, "-"); sign = tokens.peek(0)) {
        // Each "-" flips the flag, so "- -5" gives plain 5 without a UnaryNode.
        negate ^= sign->text == "-";
        signed_ = true;
        tokens.next();
      }
      if (signed_) {
        // Level 5 lets a power bind tighter than the sign: "-2^2" is -(2^2) = -4, while "-2*3" is
        // (-2)*3.
        NodePtr operand = parseExpression(5);
        if (negate)
          return makeNode(UnaryNode{"-", std::move(operand)});
        return operand;
      }
    }

    NodePtr node;
    if (isSymbol(tokens.peek(0), "(")) {
      tokens.next();
      node = parseExpression(0);
      if (!isSymbol(tokens.peek(0), ")"))
        throw std::runtime_error("Expected ) to close the group");
      tokens.next();
      if (isSuffixK(tokens.peek(0))) {
        tokens.next();
        node = makeNode(SuffixNode{std::move(node), "k"});
      }
      const auto next = tokens.peek(0);
      // An operator word after a group is left to the expression loop ("(2+3) mod 4").
      if (next && next->kind != TokenKind::Symbol && !isConversionWord(*next) &&
          !(next->kind == TokenKind::Word && lookupOperator(next->text))) {
        // A known unit attaches to the group, as in "(2+3) cm". Otherwise the group is multiplied
        // by what follows, products included: "(2+3) 4*5" is 5*(4*5).
        if (auto groupUnits = parseUnitTerm(true))
          node = makeNode(UnitNode{std::move(*groupUnits), std::move(node)});
        else
          node = makeNode(BinaryNode("*", std::move(node), parseExpression(4)));
      }
    } else if (const auto number = parseNumberLiteral()) {
      node = makeNode(NumberNode{*number});
    } else if (const auto word = tokens.peek(0); word && word->kind == TokenKind::Word && isSymbol(tokens.peek(1), "(")) {
      node = parseCall(word->text);
    }

    // Tested before the trailing unit, so a "k" after a value is the suffix and isn't looked up as
    // a unit.
    if (node && isSuffixK(tokens.peek(0))) {
      tokens.next();
      node = makeNode(SuffixNode{std::move(node), "k"});
    }
    if (auto trailing = parseUnitTerm(true))
      node = makeNode(UnitNode{std::move(*trailing), node ? std::move(node) : makeNode(NumberNode{1.0})});
    if (node || leading)
      return wrapLeading(std::move(node));

    if (strict) {
      const auto next = tokens.peek(0);
      throw std::runtime_error(std::format("Unknown token: \"{}\"", next ? next->text : std::string_view("unknown")));
    }
    // Non-strict mode drops one token and tries again from the top; the parse fails once no token
    // is left to start an operand.
    tokens.next();
    if (!tokens.peek(0))
      throw std::runtime_error("Expected EOF, looks like there is nothing we can parse!");
  }
}

// The caller has only peeked at the name and "(". The name isn't checked here, so an unknown
// function still yields a CallNode.
NodePtr Parser::parseCall(std::string_view name) {
  tokens.skip(2); // the name and "("
  // Saved rather than cleared at the end, so that after the inner call in "max(min(1,2),3,4)" the
  // outer commas still separate arguments.
  const bool outerArgumentList = inArgumentList;
  inArgumentList = true;
  CallNode call{name, {}};
  for (;;) {
    // Reached right after "(" or a separator. An empty list and a trailing separator are both
    // accepted, but running out of text here is an error, unlike after an argument.
    const auto next = tokens.peek(0);
    if (!next)
      throw std::runtime_error("Expected ) to close the argument list");
    if (isSymbol(next, ")")) {
      tokens.next();
      break;
    }
    call.args.push_back(parseExpression(0));
    const auto after = tokens.peek(0);
    if (!after)
      break; // "sqrt(16" reads as "sqrt(16)"
    if (isSymbol(after, ")")) {
      tokens.next();
      break;
    }
    if (after->kind != TokenKind::Symbol || !isArgumentSeparator(after->text))
      throw std::runtime_error("Expected , to add another argument");
    tokens.next();
  }
  inArgumentList = outerArgumentList;
  return makeNode(std::move(call));
}

std::optional<std::vector<UnitTerm>> Parser::parseUnitTerm(bool knownOnly) {
  const std::size_t start = tokens.position;
  const auto token = tokens.peek(0);
  if (!token)
    return std::nullopt;
  const bool isWordToken = token->kind == TokenKind::Word;
  // Calendar names and constants such as "e" keep their own meaning even where a unit shares the
  // spelling.
  const bool rejected = isWordToken && (isCalendarName(*calendarNames, token->text) || lookupConstant(token->text));
  // With knownOnly false, as for a conversion target, any word is accepted, known or not; a symbol
  // must still name a unit.
  if (knownOnly || !isWordToken) {
    if (rejected || !isKnownUnitWord(token->text))
      return std::nullopt;
  }
  tokens.next();
  UnitTerm term{token->text, 1};
  // Reads "m2" and "m3" as powers. Other numbers stay unread, and so does the 2 in "m 2k", where
  // it begins a value of its own.
  if (const auto power = tokens.peek(0); power && power->kind == TokenKind::Number && !isSuffixK(tokens.peek(1))) {
    const double value = std::get<NumberLiteral>(power->payload).value;
    if (value >= 2 && value <= 3) {
      term.power = int(value);
      tokens.next();
    }
  }
  if (isSymbol(tokens.peek(0), "(")) {
    // "min(3, 4)" stays a call.
    tokens.position = start;
    return std::nullopt;
  }
  return std::vector<UnitTerm>{term};
}

std::optional<int> Parser::parseExponent() {
  if (!isSymbol(tokens.peek(0), "^"))
    return std::nullopt;
  // Looks at both tokens before consuming either, so a "^" without a usable exponent stays for the
  // expression loop.
  const auto number = tokens.peek(1);
  if (!number || number->kind != TokenKind::Number)
    return std::nullopt;
  const double value = std::get<NumberLiteral>(number->payload).value;
  // Powers beyond any unit's use would not fit the int.
  if (!std::isfinite(value) || std::trunc(value) != value || std::fabs(value) > 1e6)
    return std::nullopt;
  tokens.skip(2);
  return int(value);
}

// "m/s^2" yields m with power 1 and s with power -2. The first word may be unknown; the later ones
// must be known units.
std::optional<std::vector<UnitTerm>> Parser::parseCompoundUnit() {
  auto terms = parseUnitTerm(false);
  if (!terms)
    return std::nullopt;
  // A power already read from "m2" isn't replaced by a "^" after it.
  if (terms->front().power == 1)
    if (const auto exponent = parseExponent())
      terms->front().power = *exponent;
  for (;;) {
    const auto op = tokens.peek(0);
    if (!isSymbol(op, "/") && !isSymbol(op, "*"))
      break;
    // Checked before the operator is consumed, so in "to km / 2" the slash is left as a division.
    const auto word = tokens.peek(1);
    if (!word || word->kind != TokenKind::Word || !isKnownUnitWord(word->text))
      break;
    tokens.skip(2);
    const int power = parseExponent().value_or(1);
    // "/" affects only the term right after it: in "kg/m*s" the s keeps power 1.
    terms->push_back({word->text, op->text == "/" ? -power : power});
  }
  return terms;
}

std::optional<double> Parser::parseNumberLiteral() {
  const auto first = tokens.peek(0);
  if (!first || first->kind != TokenKind::Number)
    return std::nullopt;
  tokens.next();
  // Not a plain decimal number (radix prefix, "_", a decimal comma): the tokenizer's value.
  if (!readPlainNumber(first->text))
    return std::get<NumberLiteral>(first->payload).value;

  const char point = numpunct->decimal_point();
  auto isPlainDecimal = [point](const std::optional<Token> &token) { return isPlainDecimalToken(token, point); };

  std::string joined(first->text);
  std::string_view last = first->text;
  for (;;) {
    const auto next = tokens.peek(0);
    // Only a piece made purely of digits can be continued across a space: "1 000 000" joins into
    // 1000000, but a piece with a point or an exponent ends the grouping.
    if (isDigits(last)) {
      if (isPlainDecimal(next)) {
        joined += next->text;
        last = next->text;
        tokens.next();
        continue;
      }
      if (next && next->kind == TokenKind::Word &&
          std::find(std::begin(groupingSpaces), std::end(groupingSpaces), next->text) != std::end(groupingSpaces)) {
        const auto afterSpace = tokens.peek(1);
        if (isPlainDecimal(afterSpace)) {
          joined += afterSpace->text;
          last = afterSpace->text;
          tokens.skip(2);
          continue;
        }
      }
    }
    // Outside argument lists "1,234,567" is one number; inside, the comma separates, so
    // "max(1,234)" has two arguments. A comma with no number after it is consumed and ends the
    // literal.
    if (isSymbol(next, ",") && !inArgumentList) {
      tokens.next();
      if (const auto digits = tokens.peek(0); digits && digits->kind == TokenKind::Number) {
        joined += digits->text;
        last = digits->text;
        tokens.next();
        continue;
      }
    }
    break;
  }
  // readPlainNumber() understands only ".", so the locale's point is swapped in the joined text
  // before the conversion.
  if (point != '.')
    std::replace(joined.begin(), joined.end(), point, '.');
  return readPlainNumber(joined);
}

} // namespace tallix
