// The expression tree and the parser that builds it from the token stream: recursive descent
// with precedence climbing over a forgiving language (operator words, implied products, percent
// or modulo by context, digit-group joins, units after numbers, "to"/"in" conversions). It never
// backtracks over a whole expression, only over small look-ahead windows.
//
// Right-nested input ("2^2^2^...", "((((...", "- - - ...") recurses; past maxNestingDepth the
// parse stops with "Expression is too deeply nested" rather than overflowing the stack. Left
// chains ("1+1+1+...") are built in a loop and may be any length.
#pragma once

#include "server/calculator/engine/calendar_words.h"
#include "server/calculator/engine/engine_locale.h"
#include "server/calculator/engine/tokenizer.h"
#include "server/calculator/engine/unit_database.h"
#include "server/calculator/engine/value_records.h"

#include <cstdint>
#include <functional>
#include <locale>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tallix {

struct Node;
using NodePtr = std::unique_ptr<Node>;

struct UnitTerm {
  std::string_view text{};
  int power = 1; // never 0; negative after "/"

  bool operator==(const UnitTerm &) const = default;
};

struct ZoneTarget {
  std::string text{};
  std::int64_t offsetSeconds = 0;
};

struct TimeOfDay {
  std::optional<int> hour{};
  std::optional<int> minute{};
  std::optional<int> second{};
};

struct CalendarDate {
  struct Day {
    int value = 1;
    bool isWeekday = false;
  };
  std::optional<Day> day{};
  std::optional<std::uint8_t> month;
  std::optional<std::int16_t> year;
};

struct AbsoluteDate {
  CalendarDate date{};
  std::optional<TimeOfDay> time{};
};

enum class DateGranularity { Instant = 0, Day = 2 };

struct RelativeDate {
  Duration offset{};
  bool forward = false;
  DateGranularity granularity = DateGranularity::Instant;
  std::optional<TimeOfDay> time{};
};

using DateValue = std::variant<AbsoluteDate, RelativeDate>;

struct DateTimeLiteral {
  DateValue date{};
  std::optional<ZoneTarget> zone{}; // where the written clock time is meant
};

struct BinaryNode {
  BinaryNode(std::string op, NodePtr lhs, NodePtr rhs);
  BinaryNode(BinaryNode &&) noexcept = default;
  BinaryNode &operator=(BinaryNode &&) noexcept = default;
  // Unlinks a long left chain in a loop; the default would recurse once per term.
  ~BinaryNode();

  std::string op{}; // canonical name
  NodePtr lhs{};
  NodePtr rhs{};
};

struct UnaryNode {
  std::string_view op{}; // "-"
  NodePtr operand{};
};

struct SuffixNode {
  NodePtr operand{};
  std::string_view suffix{}; // "k"
};

struct NumberNode {
  double value = 0.0;
};

struct DateTimeNode {
  DateTimeLiteral literal{};
};

struct UnitNode {
  std::vector<UnitTerm> units{};
  NodePtr operand{};
};

struct ConversionNode {
  NodePtr operand{};
  std::optional<std::vector<UnitTerm>> units{};
  std::optional<ZoneTarget> zone{};
  std::optional<std::string_view> radixWord{};
};

struct TextNode {
  std::string text{};
};

struct DurationNode {
  Duration duration{};
};

struct CallNode {
  std::string_view name{};
  std::vector<NodePtr> args{};
};

struct PercentNode {
  NodePtr operand{};
};

struct UntilNode {
  std::optional<std::vector<UnitTerm>> units{};
  NodePtr target{};
};

struct Node : std::variant<BinaryNode, UnaryNode, SuffixNode, NumberNode, DateTimeNode, UnitNode, ConversionNode,
                           TextNode, DurationNode, CallNode, PercentNode, UntilNode> {
  using variant::variant;
};

template <typename Kind> NodePtr makeNode(Kind kind) { return std::make_unique<Node>(std::move(kind)); }

// Counted per parse and per primary, so about half as many parentheses or powers.
inline constexpr int maxNestingDepth = 500;

// "Expression is too deeply nested"; the evaluator shares it.
[[noreturn]] void throwTooDeeplyNested();

// pi, e and phi, ignoring ASCII case.
std::optional<double> lookupConstant(std::string_view word);

struct OperatorInfo {
  std::string_view canonical{};
  int precedence = 0;
  bool rightAssociative = false;
};

// The operator a token's text spells (exactly, case and all).
std::optional<OperatorInfo> lookupOperator(std::string_view spelling);

// Names of the functions that "to"/"in" may name ("'abc' to upper").
bool isConversionFunctionName(std::string_view name);

class Parser {
public:
  Parser(std::string_view text, const std::optional<std::string> &localeName, const UnitDatabase &units, bool strict,
         const UserLocaleName &userLocaleName = {});
  // With locales made beforehand; the parser keeps its own references to them.
  Parser(std::string_view text, const EvaluationLocale &locale, const UnitDatabase &units, bool strict);
  Parser(const Parser &) = delete;
  Parser &operator=(const Parser &) = delete;

  NodePtr parse();
  NodePtr parseExpression(int minPrecedence);
  NodePtr parsePrimary();
  std::optional<std::vector<UnitTerm>> parseUnitTerm(bool knownOnly);
  std::optional<std::vector<UnitTerm>> parseCompoundUnit();
  std::optional<int> parseExponent();
  std::optional<double> parseNumberLiteral();
  bool isArgumentSeparator(std::string_view text) const;
  bool isPostfixPercent(const Token &percent);

  // Date, time, zone and duration phrases (date_phrases.cpp). Each returns nothing, and
  // consumes nothing unless its comment says so, when its phrase is not next.

  // 2024-03-01T10:00:00Z or +05:30. Without "Z" or an offset the eleven tokens stay consumed.
  std::optional<DateTimeLiteral> parseIsoDateTime();
  std::optional<DateValue> parseDatePhrase();
  // A leading "at" stays consumed when no time follows it.
  std::optional<TimeOfDay> parseTimeOfDay(bool afterDate);
  std::optional<RelativeDate> parseRelativeDate();
  std::optional<CalendarDate> parseNumericDate();
  std::optional<CalendarDate> parseTextualDate();
  std::optional<ZoneTarget> parseZoneTarget();
  // A "+" or "-" stays consumed even when no valid hour follows.
  std::optional<std::int64_t> parseUtcOffset();
  // Peeks only: the summed duration and how many tokens the caller is to consume.
  std::optional<std::pair<Duration, int>> parseDurationPhrase();
  NodePtr parseUntil();
  NodePtr makeDateTimeNode(DateTimeLiteral literal);

  std::locale locale;
  const std::numpunct<char> *numpunct = nullptr;
  Tokenizer tokens;
  std::shared_ptr<const CalendarNames> calendarNames; // never null
  const UnitDatabase *units = nullptr;
  bool strict = true;
  bool inArgumentList = false;
  // Which words "to"/"in" treat as conversion functions; tests stand in their own.
  std::function<bool(std::string_view)> isConversionFunction = isConversionFunctionName;

private:
  struct DepthGuard {
    explicit DepthGuard(int &depth);
    ~DepthGuard();
    int &depth;
  };

  NodePtr parseConversion(NodePtr lhs, const Token &word);
  NodePtr parseCall(std::string_view name);
  NodePtr wrapSuffixAndUnit(NodePtr node);
  bool isKnownUnitWord(std::string_view word) const;
  bool isConversionWord(const Token &token) const;

  std::optional<std::uint8_t> monthNamed(std::string_view word) const;
  std::optional<std::uint8_t> weekdayNamed(std::string_view word) const;

  int m_depth = 0;
};

} // namespace tallix
