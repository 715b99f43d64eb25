// Dates, times and durations through Engine::compute: phrases as a person types them, the
// operators on dates and spans, conversions to zones and units, and "until". The clock and the
// system's zone are fixed, so "today" and "your zone" are the same on every machine.
#include "server/calculator/engine/date_text.h"
#include "server/calculator/engine/date_values.h"
#include "server/calculator/engine/engine.h"
#include "server/calculator/engine/parser.h"
#include "server/calculator/engine/tests/test_values.h"
#include "server/calculator/engine/zone_words.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace tallix;

using tallix::testing::noon;
using tallix::testing::utcTicks;
using tallix::testing::zone;

// Runs queries through a real Engine and compares one line of text per query, so a table row
// covers parsing, evaluation and formatting together. The clock and the system's zone are
// process-wide settings, fixed in the constructor and cleared in the destructor, while the query's
// own now and zone travel separately in EvaluationOptions. Some tests call Parser directly, to
// look at a tree or a zone target before anything is evaluated.
class DateComputeTest : public ::testing::Test {
protected:
  DateComputeTest() {
    setSystemZone(zone("Etc/UTC"));
    setClockNow(noon);
  }
  // Clears both process-wide settings, so that no later test in the same process inherits the
  // fixed clock or zone.
  ~DateComputeTest() override {
    setSystemZone(nullptr);
    setClockNow(std::nullopt);
  }

  // The instant passed here, not the fixture's clock, is what a phrase such as "until 10:00" is
  // measured from, so a test moves now by passing another one. The zone is the one in which clock
  // times without a zone are read.
  static EvaluationOptions options(std::int64_t now = noon, const char *zoneName = "Etc/UTC") {
    EvaluationOptions o;
    o.localeName = "en-US";
    o.nowTicks = now;
    o.timeZone = zone(zoneName);
    o.convertCurrencyToLocal = false;
    return o;
  }

  // A missing zone becomes "-", so a note without a source zone still gives text that can be
  // compared.
  static std::string label(const std::optional<ZoneRef> &ref) {
    return ref ? formatZoneLabel(ref->zone, ref->extraOffset) : "-";
  }

  // A date as its local date and time and its zone label; a duration as its text; a number with
  // its unit; notes in brackets; or "error: " and the message.
  std::string shown(std::string_view query, const EvaluationOptions &o = options()) const {
    // A failed query is turned into text as well, which lets error cases sit in the same tables as
    // results.
    const auto answer = engine.compute(query, o);
    if (!answer)
      return "error: " + answer.error();
    std::string out;
    // The value is a variant, so exactly one branch applies. Kinds without a branch of their own,
    // such as the result of "today == today", come out as "other".
    if (const auto *date = std::get_if<DateTime>(&answer->value))
      out = formatDateTime(*date, {}) + " " + formatZoneLabel(date->zone, date->extraOffset);
    else if (const auto *duration = std::get_if<Duration>(&answer->value))
      out = "duration " + formatDuration(*duration);
    else if (const auto *number = std::get_if<NumberAnswer>(&answer->value))
      out = number->text + (number->unit ? " " + number->unit->text : "");
    else
      out = "other";
    // The note is appended after the value, so a row without brackets also asserts that no such
    // conversion was reported.
    if (answer->conversion) {
      // The source unit is optional: "3 days in hours" has one and gives [days -> hours], while "1
      // day 12 hours in hours" mixes two units and gives [- -> hours].
      if (const auto *units = std::get_if<UnitConversionNote>(&answer->conversion->detail))
        out += " [" + (units->from ? units->from->text : "-") + " -> " + units->to.text + "]";
      else if (const auto *zones = std::get_if<ZoneConversionNote>(&answer->conversion->detail))
        out += " [from " + label(zones->from) + "]";
    }
    return out;
  }

  struct Case {
    const char *query;
    const char *expected;
  };
  // The rows share one assertion line, so the query is streamed into the message to tell which row
  // failed. EXPECT rather than ASSERT lets the remaining rows run.
  void expectAll(std::initializer_list<Case> cases, const EvaluationOptions &o = options()) const {
    for (const Case &c : cases)
      EXPECT_EQ(shown(c.query, o), c.expected) << c.query;
  }

  // GoogleTest builds a new fixture for each test, so an engine serves the queries of one test
  // only.
  Engine engine;
};

TEST_F(DateComputeTest, Phrases) {
  // With slashes and two-digit parts the day comes first, so 01/02/2024 is February 1; 02/13/2024
  // falls back to month first because 13 is no month. A bare number becomes an hour only beside a
  // date: "at 5" stays 5, "tomorrow at 5" is 05:00. Spans counted from now keep its time of day: 1
  // week 2 days before May 1 at 12:00 is April 22 at 12:00.
  expectAll({
      {"2024-03-01T10:00:00Z", "2024-03-01 10:00:00 Etc/UTC"},
      {"2024-03-01T10:00:00+05:30", "2024-03-01 10:00:00 Etc/UTC+5:30"}, // the root keeps the offset
      {"2024-03-01T10:00:00", "error: Unknown token: \"unknown\""}, // no zone: no literal
      {"2024-13-01T10:00:00Z", "error: Unknown token: 10"}, // month 13: no literal
      {"01/02/2024", "2024-02-01 00:00:00 Etc/UTC"},
      {"02/13/2024", "2024-02-13 00:00:00 Etc/UTC"},
      {"2024-02-13", "2024-02-13 00:00:00 Etc/UTC"},
      {"05/03/2024", "2024-03-05 00:00:00 Etc/UTC"},
      {"1/2/2024", "0.000247"}, // a division
      {"5pm", "2024-05-01 17:00:00 Etc/UTC"},
      {"17:30", "2024-05-01 17:30:00 Etc/UTC"},
      {"5:30pm", "2024-05-01 17:30:00 Etc/UTC"},
      {"5h30", "2024-05-01 05:30:00 Etc/UTC"},
      {"at 9am", "2024-05-01 09:00:00 Etc/UTC"},
      {"9am tomorrow", "2024-05-02 09:00:00 Etc/UTC"},
      {"5", "5"},
      {"at 5", "5"},
      {"tomorrow at 5", "2024-05-02 05:00:00 Etc/UTC"},
      {"2h 30min", "duration 2 hr 30 min"},
      {"march", "error: Unknown token: \"march\""},
      {"march 2024", "2024-03-01 00:00:00 Etc/UTC"},
      {"monday", "error: Unknown token: \"monday\""},
      {"march 5", "2024-03-05 00:00:00 Etc/UTC"},
      {"5th of march 2023", "2023-03-05 00:00:00 Etc/UTC"},
      {"the 1st of may", "2024-05-01 00:00:00 Etc/UTC"},
      {"march 5th, 2024 at 10:15", "2024-03-05 10:15:00 Etc/UTC"},
      {"Today", "error: Unknown token: \"Today\""}, // the keywords are case-sensitive
      {"3 days AGO", "2024-04-28 12:00:00 Etc/UTC"},
      {"1 week 2 days ago", "2024-04-22 12:00:00 Etc/UTC"},
      {"now in 2 hours", "2024-05-01 14:00:00 Etc/UTC"},
      {"1 hour 30 min", "duration 1 hr 30 min"},
      {"days until 2025-01-01T00:00:00Z", "244.5 days [- -> days]"},
  });
}

// A weekday with a month and no day is the first such weekday of that month.
TEST_F(DateComputeTest, WeekdayOfAMonth) {
  // March 1, 2024 is a Friday, so "friday" gives the 1st itself and "monday" moves on three days
  // to the 4th. The first row has no year and takes 2024 from now; the comma makes no difference.
  expectAll({
      {"monday, march", "2024-03-04 00:00:00 Etc/UTC"},
      {"friday march 2024", "2024-03-01 00:00:00 Etc/UTC"},
      {"sunday june 2025", "2025-06-01 00:00:00 Etc/UTC"},
  });
}

TEST_F(DateComputeTest, ZoneWordsAndOffsets) {
  // Stops at the parsed zone target, so only the offset written after the zone word is visible,
  // before any zone rules apply. No target gives nullopt, which differs from a target with offset
  // 0.
  const auto offsetOf = [](std::string_view text) -> std::optional<std::int64_t> {
    UnitDatabase units;
    Parser parser(text, std::string("en-US"), units, true);
    const auto target = parser.parseZoneTarget();
    if (!target)
      return std::nullopt;
    return target->offsetSeconds;
  };
  // Hours and minutes are combined into seconds, 5 * 3600 + 30 * 60 = 19'800, and the sign covers
  // the whole offset.
  EXPECT_EQ(offsetOf("utc+5:30"), 19'800);
  EXPECT_EQ(offsetOf("gmt-3"), -10'800);
  EXPECT_EQ(offsetOf("utc"), 0);
  EXPECT_EQ(offsetOf("UTC+05"), 18'000);
  // Zero although Tokyo is nine hours ahead of UTC: the zone's own offset is not part of
  // offsetSeconds, and nothing extra was written.
  EXPECT_EQ(offsetOf("tokyo"), 0);
  // Month names and date keywords must not be taken for places, or "march 5" could no longer be
  // read as a date.
  EXPECT_EQ(offsetOf("march"), std::nullopt);
  EXPECT_EQ(offsetOf("tomorrow"), std::nullopt);

  // After a clock time the zone says where that time is meant; after "now" it converts, hence the
  // note and 12:00 - 2 = 10:00. In May "pst" follows daylight time, seven hours behind UTC, so
  // 17:00 there is midnight of the next day in UTC.
  expectAll({
      {"9am utc+3", "2024-05-01 09:00:00 Etc/UTC+3"},
      {"now utc-2", "2024-05-01 10:00:00 Etc/UTC-2 [from Etc/UTC-2]"},
      {"utc 9am", "2024-05-01 09:00:00 Etc/UTC"},
      {"5pm pst", "2024-05-02 00:00:00 Etc/UTC"},
  });
  // The clock time is meant in the zone.
  for (const auto &[query, instant] : {std::pair{"9am utc+3", "2024-05-01T06:00:00Z"},
                                       std::pair{"2024-03-01T10:00:00+05:30", "2024-03-01T04:30:00Z"}}) {
    // The displayed text repeats the written time, so it cannot prove that the offset was applied.
    // The instant can: 09:00 at +3 is 06:00 UTC, and 10:00 at +5:30 is 04:30 UTC.
    const auto answer = engine.compute(query, options());
    // Stops here on an error, since reading the value below requires a successful answer.
    ASSERT_TRUE(answer) << query;
    EXPECT_EQ(formatIsoUtc(std::get<DateTime>(answer->value)), instant) << query;
  }
}

// Places named like functions ("tan", "log") are zones, but not in front of a call.
TEST_F(DateComputeTest, ZoneWordsLeaveCallsAlone) {
  UnitDatabase units;
  // Both spellings are tried because a space before the parenthesis must not turn the function
  // name into a zone.
  for (std::string_view text : {"tan(1)", "log (100)"}) {
    Parser parser(text, std::string("en-US"), units, true);
    const NodePtr root = parser.parse();
    // Null if the root is another kind of node, for example a zone or a product, so the check must
    // come before args is read.
    const auto *call = std::get_if<CallNode>(root.get());
    ASSERT_TRUE(call) << text;
    EXPECT_EQ(call->args.size(), 1u);
  }
  // That zone is two hours ahead of UTC in May, so 17:00 there is 15:00 UTC.
  expectAll({{"log 5pm", "2024-05-01 15:00:00 Etc/UTC"}}); // Log is a place; the time is meant there
}

// The leading "days" has to end up inside the until node. Read as an ordinary unit next to a
// value, it would leave a different root node.
TEST_F(DateComputeTest, UntilIsAPhraseWithItsUnits) {
  UnitDatabase units;
  Parser parser("days until 2025-01-01T00:00:00Z", std::string("en-US"), units, true);
  const NodePtr root = parser.parse();
  const auto *until = std::get_if<UntilNode>(root.get());
  ASSERT_TRUE(until);
  // The list of units is optional, and front() on an empty vector is undefined, so presence and
  // size are asserted before the first unit is read.
  ASSERT_TRUE(until->units);
  ASSERT_EQ(until->units->size(), 1u);
  EXPECT_EQ(until->units->front().text, "days");
  EXPECT_TRUE(std::holds_alternative<DateTimeNode>(*until->target));
}

TEST_F(DateComputeTest, OperatorsOnDatesAndDurations) {
  // The difference of two dates has no sign: "today - tomorrow" and "tomorrow - today" are both 1
  // day. A difference of spans keeps it, so 1 h - 90 min is -30 min. Adding a month clamps to the
  // month's end, January 31 to February 29 in 2024. Fractions of years become months, 18 + 1 = 19
  // for "1.5 years + 1 month", and dividing carries into smaller units, 90 min / 4 = 22 min 30
  // sec.
  expectAll({
      {"-(today)", "2024-05-01 00:00:00 Etc/UTC"},
      {"(today) k", "2024-05-01 00:00:00 Etc/UTC"},
      {"today - tomorrow", "duration 1 day"},
      {"tomorrow - today", "duration 1 day"},
      {"today + 5", "error: Cannot add Number to DateTime"},
      {"today + 5 days", "2024-05-06 00:00:00 Etc/UTC"},
      {"5 days + today", "2024-05-06 00:00:00 Etc/UTC"},
      {"today - 1 month", "2024-04-01 00:00:00 Etc/UTC"},
      {"2024-01-31 + 1 month", "2024-02-29 00:00:00 Etc/UTC"},
      {"today + (1 hour 30 min)", "2024-05-01 01:30:00 Etc/UTC"},
      {"2 hours * 3", "duration 6 hr"},
      {"3 * 2 hours", "duration 6 hr"},
      {"2 hours / 0", "error: Division by zero"},
      {"(1 hour 30 min) * 2", "duration 3 hr"},
      {"2 * (1 hour 30 min)", "duration 3 hr"},
      {"(1 hour 30 min) / 4", "duration 22 min 30 sec"},
      {"(1 hour 30 min) / 0", "error: Division by zero"},
      {"1 h + 30 min", "duration 1 hr 30 min"},
      {"1 h - 90 min", "duration -30 min"},
      {"5 min + 3", "duration 8 min"}, // a plain number adds as a number of minutes
      {"1.5 years + 1 month", "duration 1 yr 7 months"},
      {"90 min", "duration 1 hr 30 min"},
      {"90 min to h", "1.5 h [min -> h]"},
      {"1 day 12 hours in hours", "36 hours [- -> hours]"},
      {"1 day 12 hours in km/h", "error: Cannot convert a Duration to km/h"},
      {"3 days in hours", "72 hours [days -> hours]"},
      {"today to km", "error: Cannot convert a DateTime to km"},
      {"today + (1 == 1)", "error: Cannot add Boolean to DateTime"},
      {"today == today", "other"},
  });
}

TEST_F(DateComputeTest, ZoneConversionsNoteTheirFirstZone) {
  // In a chain the note keeps the zone the user began with: to Tokyo and on to Paris still says
  // Etc/UTC. The instant stays the same throughout, so 12:00 UTC is 21:00 in Tokyo and 14:00 in
  // Paris.
  expectAll({
      {"12:00 utc to tokyo", "2024-05-01 21:00:00 Asia/Tokyo [from Etc/UTC]"},
      {"12:00 utc to tokyo to paris", "2024-05-01 14:00:00 Europe/Paris [from Etc/UTC]"},
      {"12:00 utc+5:30 in utc", "2024-05-01 06:30:00 Etc/UTC [from Etc/UTC+5:30]"},
      {"now to new york", "2024-05-01 08:00:00 America/New_York [from Etc/UTC]"},
  });
  // Not converted by the user: shown in the options' zone.
  expectAll({{"12:00 utc", "2024-05-01 21:00:00 Asia/Tokyo"}}, options(noon, "Asia/Tokyo"));
  // With localizeDateTimes off, the same query keeps the zone it was written in and no longer
  // moves to Tokyo time.
  auto kept = options(noon, "Asia/Tokyo");
  kept.localizeDateTimes = false;
  expectAll({{"12:00 utc", "2024-05-01 12:00:00 Etc/UTC"}}, kept);
}

TEST_F(DateComputeTest, Until) {
  // One hour before the fixture's clock, so these rows also prove that now comes from the options.
  const std::int64_t eleven = utcTicks(2024, 5, 1, 11);
  const std::int64_t boxingDay = utcTicks(2024, 12, 26, 12);
  // A time already past today means tomorrow's: from 11:00 to the next 10:00 is 23 hours. 12:00 is
  // still ahead and stays on the same day.
  expectAll({{"until 10:00", "duration 23 hr"}, {"time until 12:00", "duration 1 hr"}}, options(eleven));
  // December 25 has just passed, so without a year it moves to 2025; 2020-01-01 names its year and
  // cannot move. Eleven months lead to November 26 at 12:00, leaving 28.5 days. Converted
  // afterwards, each month counts as 30.436875 days: 11 * 30.436875 + 28.5 = 363.305625. Units
  // written in front of "until" measure the elapsed time directly instead.
  expectAll(
      {
          {"until dec 25", "duration 11 months 4 weeks 12 hr"},
          {"until dec 25 in days", "363.305625 days [- -> days]"}, // months count as mean months
          {"until 2020-01-01", "error: Using until to compute past dates is disallowed, use normal arithmetic"},
          {"until 5", "error: Cannot compute `until Number`"},
          {"hours until 2024-12-27T00:00:00Z", "12 hours [- -> hours]"},
      },
      options(boxingDay));
}

// Months and years are 32-bit; sums and products that leave that range are errors, not
// wrapped numbers.
TEST_F(DateComputeTest, SpansBeyondTheirWidthAreRangeErrors) {
  // Two billion months fit in 32 bits, whose maximum is 2'147'483'647, but four billion do not.
  // "today + 2000000000 months" has a valid span and fails only when the date is formed. The last
  // row is the contrast: February 30 is no range error but runs two days past the 28th.
  expectAll({
      {"2000000000 months + 2000000000 months", "error: Date is out of the representable range"},
      {"-2000000000 months - 2000000000 months", "error: Date is out of the representable range"},
      {"(1 month 1 day) * 3000000000", "error: Date is out of the representable range"},
      {"(1 hour 1 sec) * 1e300", "error: Date is out of the representable range"},
      {"today + 2000000000 months", "error: Date is out of the representable range"},
      {"1600-01-01", "error: Date is out of the representable range"},
      {"2025-02-30", "2025-03-02 00:00:00 Etc/UTC"},
  });
}

} // namespace
