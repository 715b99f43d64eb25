// The parser's recognisers for time: ISO date-times, clock times, relative days ("tomorrow",
// "3 days ago"), numeric and written dates, zone words with their UTC offsets, duration phrases
// ("1 hour 30 min") and "until" questions. Each looks a few tokens ahead; when its phrase is not
// there it leaves the position as it found it, apart from the few cases its header comment names.
// Values and their range errors come later, at evaluation (date_values.cpp).
#include "server/calculator/engine/parser.h"

#include "server/calculator/engine/date_tokens.h"
#include "server/calculator/engine/date_values.h"
#include "server/calculator/engine/integers.h"
#include "server/calculator/engine/zone_words.h"

#include <cmath>

namespace tallix {

namespace {

// An absent token matches nothing, so callers can pass a peek on without checking it first.
bool isSymbolToken(const std::optional<Token> &token, std::string_view symbol) {
  return token && token->kind == TokenKind::Symbol && token->text == symbol;
}

bool isWordToken(const std::optional<Token> &token) { return token && token->kind == TokenKind::Word; }

// The value of a number token (by value: tokens are peeked as temporaries).
std::optional<double> phraseNumber(const std::optional<Token> &token) {
  if (!token || token->kind != TokenKind::Number)
    return std::nullopt;
  return std::get<NumberLiteral>(token->payload).value;
}

// The value as a whole number within min..max.
std::optional<int> wholeInRange(double value, int min, int max) {
  // The whole-number and range tests come before the cast, so int(value) only ever sees a value
  // between min and max.
  if (!isInteger(value) || value < min || value > max)
    return std::nullopt;
  return int(value);
}

// For the values of peekIsoDateTimeShape. std::get throws when the value holds text, so only the
// number positions may be passed.
std::optional<int> wholeInRange(const TokenValue &value, int min, int max) {
  return wholeInRange(std::get<NumberLiteral>(value).value, min, max);
}

// Keywords of relative days are case-sensitive: "Today" is no keyword.
constexpr std::string_view neverZoneWords[] = {"tomorrow", "yesterday", "now", "time", "date", "ago"};

} // namespace

// The first match wins. makeCalendarNames lists a locale's own names before the English ones, so
// on a clash the locale's month is returned.
std::optional<std::uint8_t> Parser::monthNamed(std::string_view word) const {
  for (const CalendarName &name : calendarNames->months)
    if (equalsIgnoreCase(name.name, word))
      return name.number;
  return std::nullopt;
}

// Sunday has number 0, so a caller must test whether there is a result, not whether the number is
// non-zero.
std::optional<std::uint8_t> Parser::weekdayNamed(std::string_view word) const {
  for (const CalendarName &name : calendarNames->weekdays)
    if (equalsIgnoreCase(name.name, word))
      return name.number;
  return std::nullopt;
}

// Everything before the skip only peeks, so a wrong shape, separator or range leaves the position
// untouched. "2024-05-01T10:30:00+05:30" gives that date and time with the zone "UTC" and an
// offset of 5 * 3600 + 30 * 60 = 19800 seconds.
std::optional<DateTimeLiteral> Parser::parseIsoDateTime() {
  const auto shape = peekIsoDateTimeShape(tokens);
  if (!shape)
    return std::nullopt;
  const auto &v = *shape;
  auto symbol = [&](std::size_t i) { return std::get<std::string_view>(v[i]); };
  // The shape fixes only the kinds of the tokens, so the separators themselves are tested here.
  // Positions 1, 3, 7 and 9 hold text, which the std::get in `symbol` relies on.
  if (symbol(1) != "-" || symbol(3) != "-" || symbol(7) != ":" || symbol(9) != ":")
    return std::nullopt;
  const double yearValue = std::get<NumberLiteral>(v[0]).value;
  // The negated form also rejects NaN. 32767 is the largest year that the std::int16_t field can
  // hold.
  if (!(yearValue >= 1000 && yearValue <= 32767))
    return std::nullopt;
  const auto month = wholeInRange(v[2], 1, 12);
  const auto day = wholeInRange(v[4], 1, 31);
  const auto hour = wholeInRange(v[6], 0, 23);
  const auto minute = wholeInRange(v[8], 0, 59);
  // 60 admits a leap second, which parseTimeOfDay does not accept.
  const auto second = wholeInRange(v[10], 0, 60);
  if (!month || !day || !hour || !minute || !second)
    return std::nullopt;
  tokens.skip(11);

  std::int64_t offset = 0;
  if (const auto z = tokens.peek(0); isWordToken(z) && z->text == "Z") {
    tokens.next();
  } else if (const auto parsed = parseUtcOffset()) {
    offset = *parsed;
  } else {
    return std::nullopt; // a local time without its zone is ambiguous; the tokens stay read
  }

  CalendarDate date;
  date.year = std::int16_t(std::trunc(yearValue));
  date.month = std::uint8_t(*month);
  date.day = CalendarDate::Day{*day, false};
  return DateTimeLiteral{AbsoluteDate{date, TimeOfDay{*hour, *minute, *second}}, ZoneTarget{"UTC", offset}};
}

// Tries the forms in a fixed order: an optional leading time, then a relative day, a numeric date
// and a written date. A time after the date wins over one before it, so "9am tomorrow 10am" means
// 10am.
std::optional<DateValue> Parser::parseDatePhrase() {
  const auto before = parseTimeOfDay(false); // "9am tomorrow"
  if (auto relative = parseRelativeDate()) {
    const auto after = parseTimeOfDay(true);
    relative->time = after ? after : before;
    return DateValue{std::move(*relative)};
  }
  auto date = parseNumericDate();
  if (!date)
    date = parseTextualDate();
  if (date) {
    const auto after = parseTimeOfDay(true);
    return DateValue{AbsoluteDate{*date, after ? after : before}};
  }
  // A time with no date beside it keeps an empty CalendarDate, which leaves the choice of day to
  // evaluation.
  if (before)
    return DateValue{AbsoluteDate{CalendarDate{}, before}};
  return std::nullopt;
}

// `afterDate` loosens the rules. Behind a date a bare hour is enough ("tomorrow 9"), while
// elsewhere an hour needs minutes or am/pm, since otherwise the 9 of "9 + 1" would be taken for a
// clock time.
std::optional<TimeOfDay> Parser::parseTimeOfDay(bool afterDate) {
  const std::size_t begin = tokens.position;
  if (const auto at = tokens.peek(0); isWordToken(at) && at->text == "at")
    tokens.next();
  const std::size_t start = tokens.position;
  auto noTime = [&] {
    tokens.position = start;
    return std::nullopt;
  };

  const auto hourToken = tokens.peek(0);
  const std::optional<double> hourNumber = phraseNumber(hourToken);
  if (!hourNumber)
    return noTime();
  const auto hour = wholeInRange(*hourNumber, 0, 23);
  if (!hour)
    return noTime();
  TimeOfDay time{*hour, std::nullopt, std::nullopt};

  const auto separator = tokens.peek(1);
  const bool colon = isSymbolToken(separator, ":");
  const bool h = isWordToken(separator) && separator->text == "h";
  if (!colon && !h) {
    if (!afterDate) {
      const auto suffix = tokens.peek(1);
      if (!isWordToken(suffix) || !(suffix->textEqualsNoCase("am") || suffix->textEqualsNoCase("pm")))
        return noTime();
    }
    // Reads the hour only; an am or pm behind it is left for applyMeridiem.
    tokens.next();
  } else {
    if (h) {
      // "5h30" only when written together; "5 h" is five hours.
      if (separator->begin != hourToken->end)
        return noTime();
      // Without a date in front, the minutes must touch the "h" as well: "5h30" is a time, but "5h
      // 30" is not.
      if (!afterDate) {
        const auto minutes = tokens.peek(2);
        if (!phraseNumber(minutes) || minutes->begin != separator->end)
          return noTime();
      }
    }
    tokens.skip(2);
    const std::optional<double> minuteNumber = phraseNumber(tokens.peek(0));
    if (!minuteNumber)
      return noTime();
    const auto minute = wholeInRange(*minuteNumber, 0, 59);
    if (!minute)
      return noTime();
    tokens.next();
    time.minute = *minute;
    if (isSymbolToken(tokens.peek(0), ":")) {
      tokens.next();
      const std::optional<double> secondNumber = phraseNumber(tokens.peek(0));
      // Bad seconds reject the whole time, so "10:30:75" is not cut down to 10:30.
      const auto second = secondNumber ? wholeInRange(*secondNumber, 0, 59) : std::nullopt;
      if (!second)
        return noTime();
      tokens.next();
      time.second = *second;
    } else if (const auto unit = tokens.peek(0); isWordToken(unit) && unit->text == "min") {
      tokens.position = begin; // "2h 30min" is a duration
      return std::nullopt;
    }
  }
  // The next token is now the one behind the clock digits, where a suffix would stand: "9:30 pm"
  // becomes 21:30, and "13 pm" gives no time.
  const auto adjusted = applyMeridiem(tokens, time, start);
  if (!adjusted)
    tokens.position = start;
  return adjusted;
}

// The second field of the result is the direction, true for the future. Granularity separates
// words that mean a whole day ("today") from those that mean a moment ("now", "3 days ago").
std::optional<RelativeDate> Parser::parseRelativeDate() {
  // parseDurationPhrase only peeks and reports its length in tokens. For "3 days ago" that is 2,
  // so "ago" is looked up at offset 2 and three tokens are skipped. Without "ago" nothing has been
  // consumed and the word tests below start afresh.
  if (const auto phrase = parseDurationPhrase()) {
    const auto ago = tokens.peek(phrase->second);
    if (isWordToken(ago) && ago->textEqualsNoCase("ago")) {
      tokens.skip(phrase->second + 1);
      return RelativeDate{phrase->first, false, DateGranularity::Instant, std::nullopt};
    }
  }
  const auto word = tokens.peek(0);
  if (!isWordToken(word))
    return std::nullopt;
  const Duration oneDay{std::nullopt, std::nullopt, 86'400, std::nullopt};
  std::optional<RelativeDate> result;
  if (word->text == "yesterday")
    result = RelativeDate{oneDay, false, DateGranularity::Day, std::nullopt};
  else if (word->text == "tomorrow")
    result = RelativeDate{oneDay, true, DateGranularity::Day, std::nullopt};
  else if (word->text == "today" || word->text == "date")
    result = RelativeDate{Duration{}, false, DateGranularity::Day, std::nullopt};
  else if (word->text == "now" || word->text == "time")
    result = RelativeDate{Duration{}, false, DateGranularity::Instant, std::nullopt};
  if (result)
    tokens.next();
  return result;
}

// Looks at five tokens, three numbers with two separators between them, and consumes them only in
// acceptNumericDate once an order of year, month and day fits.
std::optional<CalendarDate> Parser::parseNumericDate() {
  std::optional<Token> parts[5];
  for (int i = 0; i < 5; ++i)
    parts[i] = tokens.peek(i);
  const std::optional<double> numbers[3] = {phraseNumber(parts[0]), phraseNumber(parts[2]), phraseNumber(parts[4])};
  if (!numbers[0] || !numbers[1] || !numbers[2])
    return std::nullopt;
  // A separator must touch the number before it, so a spaced "10 / 11 / 12" remains a division.
  for (int i : {1, 3}) {
    const bool separator = isSymbolToken(parts[i], "/") || isSymbolToken(parts[i], "-");
    if (!separator || parts[i]->begin != parts[i - 1]->end)
      return std::nullopt;
  }
  double value[3];
  for (int i = 0; i < 3; ++i) {
    value[i] = *numbers[i];
    const std::string_view text = parts[2 * i]->text;
    // "01/02/2024" is a date, "1/2/2024" a division.
    if (!(value[i] >= 0) || (value[i] <= 9 && !(text.size() >= 2 && text.front() == '0')))
      return std::nullopt;
  }
  const double a = value[0], b = value[1], c = value[2];
  auto within = [](double x, double min, double max) { return x >= min && x <= max; };
  double year = 0, month = 0, day = 0;
  // The first order that fits wins: year-month-day, then day-month-year, then month-day-year.
  // "10/11/12" is 12 November of year 10, "01/02/2024" is 1 February, and "12/25/2024" reaches the
  // last order because 25 is no month.
  if (within(a, 0, 2100) && within(b, 1, 12) && within(c, 1, 31)) {
    year = a, month = b, day = c;
  } else if (within(a, 1, 31) && within(b, 1, 12) && within(c, 0, 2100)) {
    day = a, month = b, year = c;
  } else if (within(a, 1, 12) && within(b, 1, 31) && within(c, 0, 2100)) {
    month = a, day = b, year = c;
  } else {
    return std::nullopt;
  }
  CalendarDate date;
  date.year = std::int16_t(year);
  date.month = std::uint8_t(month);
  date.day = CalendarDate::Day{int(day), false};
  return acceptNumericDate(tokens, date);
}

// Accepts month, weekday, day and year in varying order, as in "3 may 2024" or "may 3, 2024". `k`
// counts the tokens peeked so far and `window` is the limit for it.
std::optional<CalendarDate> Parser::parseTextualDate() {
  std::optional<std::uint8_t> month;
  std::optional<int> weekday;
  std::optional<int> day;
  std::optional<int> year;
  int window = 3;
  int k = 0;
  while (k < window) {
    const auto token = tokens.peek(k);
    if (!token)
      break;
    // Filler tokens raise both the window and k, so they do not use up one of the three meaningful
    // places. In "May 3rd, 2024" the "rd" and the comma widen the window from 3 to 5, which still
    // leaves room for the year.
    if (isSymbolToken(token, ",") || (isWordToken(token) && token->textEqualsNoCase("the"))) {
      ++window, ++k;
      continue;
    }
    if (token->kind == TokenKind::Word) {
      if (const auto m = monthNamed(token->text))
        month = *m;
      else if (const auto w = weekdayNamed(token->text))
        weekday = *w;
      else
        break;
      ++k;
      continue;
    }
    const std::optional<double> number = phraseNumber(token);
    if (!number)
      break;
    // In "5 march 9 am" the loop ends at the 9, so the date is 5 March and parseTimeOfDay can read
    // the 9 am that follows.
    if (const auto next = tokens.peek(k + 1);
        isWordToken(next) && (next->textEqualsNoCase("am") || next->textEqualsNoCase("pm")))
      break; // a clock time
    const double n = *number;
    // Only the first such number becomes the day, and none does once a weekday has been read.
    if (isInteger(n) && n >= 1 && n <= 31 && !day && !weekday) {
      day = int(n);
      ++k;
      if (const auto suffix = tokens.peek(k); isWordToken(suffix) && equalsAnyNoCase(suffix->text, {"st", "nd", "rd", "th"})) {
        ++window, ++k;
        if (const auto of = tokens.peek(k); isWordToken(of) && of->text == "of")
          ++window, ++k;
      }
      continue;
    }
    if (n >= 1000 && n <= 32767) {
      year = int(n);
      ++k;
      continue;
    }
    break;
  }
  if (!month)
    return std::nullopt;
  CalendarDate date;
  date.month = *month;
  if (year)
    date.year = std::int16_t(*year);
  // A day number takes precedence over a weekday. The flag in Day tells the two apart: true means
  // that the number is a weekday from 0 to 6.
  if (day)
    date.day = CalendarDate::Day{*day, false};
  else if (weekday)
    date.day = CalendarDate::Day{*weekday, true};
  else if (year)
    date.day = CalendarDate::Day{1, false}; // "march 2024"
  else
    return std::nullopt; // a month alone is no date
  // The loop only peeked, so this is the one place where tokens are consumed, and the failing
  // returns above leave the position alone.
  tokens.skip(k);
  return date;
}

// Only "gmt" and "utc" can carry an offset here; a zone found by name gets offset 0.
std::optional<ZoneTarget> Parser::parseZoneTarget() {
  const auto first = tokens.peek(0);
  if (!isWordToken(first))
    return std::nullopt;
  // Calendar names are refused before any zone lookup, so a month or weekday name is never taken
  // for a zone.
  if (isCalendarName(*calendarNames, first->text))
    return std::nullopt;
  for (const std::string_view word : neverZoneWords)
    if (first->text == word)
      return std::nullopt;
  if (first->textEqualsNoCase("gmt") || first->textEqualsNoCase("utc")) {
    tokens.next();
    // With no sign behind it the offset is 0. "utc+5:30" gives 19800, and the name keeps the
    // spelling of the input.
    const std::int64_t offset = parseUtcOffset().value_or(0);
    return ZoneTarget{std::string(first->text), offset};
  }
  // The longest span is tried first, so a name of several words is not cut short at a first word
  // that is a zone by itself.
  for (int n = 4; n >= 1; --n) {
    const auto span = tokens.peekWords(n);
    if (span && resolveTimeZone(*span)) {
      tokens.skip(n);
      return ZoneTarget{std::string(*span), 0};
    }
  }
  return std::nullopt;
}

// Gives the offset in seconds. A word, a number or the end of the input yields nothing, while a
// symbol other than a sign yields 0 and stays unread.
std::optional<std::int64_t> Parser::parseUtcOffset() {
  const auto sign = tokens.peek(0);
  if (!sign || sign->kind != TokenKind::Symbol)
    return std::nullopt;
  if (sign->text != "+" && sign->text != "-")
    return 0;
  tokens.next();
  const std::optional<double> hourNumber = phraseNumber(tokens.peek(0));
  const auto hours = hourNumber ? wholeInRange(*hourNumber, 0, 23) : std::nullopt;
  if (!hours)
    return 0;
  tokens.next();
  std::int64_t seconds = std::int64_t(*hours) * 3600;
  if (isSymbolToken(tokens.peek(0), ":"))
    tokens.next();
  // Minutes are optional, and a number outside 0 to 59 is not consumed as minutes.
  if (const std::optional<double> minuteNumber = phraseNumber(tokens.peek(0)))
    if (const auto minutes = wholeInRange(*minuteNumber, 0, 59)) {
      tokens.next();
      seconds += std::int64_t(*minutes) * 60;
    }
  // The sign covers hours and minutes together: "-3:30" is -(10800 + 1800) = -12600.
  return sign->text == "-" ? -seconds : seconds;
}

// Sums neighbouring pairs of number and duration unit without consuming them. The second part of
// the result is the number of tokens covered, which the caller must skip itself: "1 hour 30 min"
// gives 5400 seconds and 4.
std::optional<std::pair<Duration, int>> Parser::parseDurationPhrase() {
  Duration sum;
  int count = 0;
  bool any = false;
  for (;;) {
    const auto pair = peekNumberWord(tokens, count);
    if (!pair)
      break;
    const auto unit = units->findUnit(pair->word);
    // A pair with another kind of unit ends the phrase but keeps the pairs before it.
    if (!unit || unit->family != "duration")
      break;
    const auto duration = durationFromQuantity(pair->number.value, *unit);
    if (!duration)
      break;
    try {
      // When addDurations throws, the assignment does not happen, so `sum` still matches the pairs
      // already counted.
      sum = addDurations(sum, *duration, +1);
    } catch (const std::exception &) {
      break; // a sum that cannot be held ends the phrase; the recognisers throw nothing
    }
    any = true;
    count += 2;
  }
  if (!any)
    return std::nullopt;
  return std::pair{sum, count};
}

// Reads "until X", "time until X" and "days until X". Tokens are consumed only once "until" has
// been found and any word before it has proved to be "time" or a unit.
NodePtr Parser::parseUntil() {
  const auto first = tokens.peek(0);
  if (!isWordToken(first))
    return nullptr;
  std::optional<std::vector<UnitTerm>> unitList;
  if (first->textEqualsNoCase("until")) {
    tokens.next();
  } else {
    const auto second = tokens.peek(1);
    if (!isWordToken(second) || !second->textEqualsNoCase("until"))
      return nullptr;
    // "time" is tested before the unit lookup and leaves unitList empty, just as a bare "until"
    // does.
    if (!first->textEqualsNoCase("time")) {
      if (units->findUnits(first->text).empty())
        return nullptr;
      unitList = std::vector<UnitTerm>{UnitTerm{first->text, 1}};
    }
    tokens.skip(2);
  }
  // The target ends before a conversion, which then applies to the whole question.
  NodePtr target = parseExpression(1);
  return makeNode(UntilNode{std::move(unitList), std::move(target)});
}

// Only a relative date with a zone is wrapped in a conversion; an absolute date keeps its zone
// inside its own node.
NodePtr Parser::makeDateTimeNode(DateTimeLiteral literal) {
  if (std::holds_alternative<RelativeDate>(literal.date) && literal.zone) {
    // "now utc" is the current instant shown in UTC.
    ZoneTarget zone = *literal.zone;
    // `zone` had to be copied first, because the literal is moved away here. The inner node still
    // carries its own zone.
    ConversionNode conversion{makeNode(DateTimeNode{std::move(literal)}), std::nullopt, std::move(zone), std::nullopt};
    return makeNode(std::move(conversion));
  }
  return makeNode(DateTimeNode{std::move(literal)});
}

} // namespace tallix
