// The engine backend as the launcher sees it: the answer texts and badges for numbers, money,
// lengths, texts, booleans and dates, the errors, the zone labels, the weekday-free date format,
// and the provider that start() installs. The engine's clock, the system zone and the default
// QLocale are fixed, so "today" and "your time" are the same on every machine.
#include "server/calculator/tallix_calculator_backend.h"
#include "server/calculator/tallix_currency_provider.h"
#include "server/calculator/engine/date_values.h"
#include "server/calculator/engine/zone_words.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QTime>
#include <QPointer>

#include <map>

namespace {

using Result = AbstractCalculatorBackend::CalculatorResult;

const std::chrono::time_zone *zone(std::string_view name) { return std::chrono::locate_zone(name); }

// Whole days since the epoch become seconds, then the time of day is added: 14:05 adds 14 * 3600 +
// 5 * 60 = 50,700.
std::int64_t utcSeconds(int year, int month, int day, int hour = 0, int minute = 0) {
  return tallix::daysFromCivil(year, month, day) * 86'400 + hour * 3600 + minute * 60;
}

// 2025-01-15T12:00:00Z, a Wednesday in winter (no daylight saving north of the equator).
const std::int64_t noon = utcSeconds(2025, 1, 15, 12);

// A fixed table in place of the web: one dollar buys half a euro, so 10 usd become 5 eur. Any
// other code has no rate, which is what the missing-rate test relies on.
class Rates final : public tallix::AbstractCurrencyProvider {
public:
  std::optional<double> rate(std::string_view code) override {
    // The transparent comparison lets a string_view be looked up without making a string.
    static const std::map<std::string, double, std::less<>> rates{{"usd", 1}, {"eur", 0.5}};
    const auto found = rates.find(code);
    return found == rates.end() ? std::nullopt : std::optional(found->second);
  }
  void refresh() override {}
};

// The default locale, the engine's system zone and its clock belong to the whole process, so the
// destructor puts them back and no later test inherits them.
class CalculatorBackendTest : public ::testing::Test {
protected:
  CalculatorBackendTest() {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    tallix::setSystemZone(zone("Etc/UTC"));
    // The engine's clock counts in ticks, hence the factor on the seconds.
    tallix::setClockNow(noon * tallix::ticksPerSecond);
    backend.engine().userLocaleName = [] { return std::string("en-US"); };
    // Takes the place of the provider without rates that the constructor installed; otherwise
    // every money question here would fail.
    backend.engine().setCurrencyProvider(std::make_unique<Rates>());
  }
  ~CalculatorBackendTest() override {
    tallix::setSystemZone(nullptr);
    tallix::setClockNow(std::nullopt);
    QLocale::setDefault(QLocale::c());
  }

  // Returns a value, so it cannot use ASSERT. After a failure it hands back an empty result, and
  // the caller's comparisons fail instead of reading an answer that is not there.
  Result computed(const QString &question) const {
    const auto result = backend.compute(question);
    EXPECT_TRUE(result) << question.toStdString() << ": " << (result ? "" : result.error().message.toStdString());
    return result.value_or(Result{});
  }
  QString error(const QString &question) const {
    const auto result = backend.compute(question);
    EXPECT_FALSE(result) << question.toStdString() << " gave " << (result ? result->answer.toStdString() : "");
    return result ? QString() : result.error().message;
  }

  // The expected time is written by the same default locale as the answer, so the tests do not
  // depend on how the locale data spells a short time.
  static QString shortTime(int hour, int minute) { return QLocale().toString(QTime(hour, minute), QLocale::ShortFormat); }

  TallixCalculatorBackend backend;
};

TEST_F(CalculatorBackendTest, NumbersKeepTheQuestionAndASixDigitForm) {
  const Result sum = computed("1 + 2");
  EXPECT_EQ(sum, (Result{CalculatorResultType::Arithmetic, "1 + 2", std::nullopt, "3", "3", std::nullopt}));
  // Six significant digits are kept, so 1234.5678 loses its last two decimals, and 10^21 is too
  // long for them and takes an exponent.
  EXPECT_EQ(computed("1234.5678").unformattedAnswer, "1234.57");
  EXPECT_EQ(computed("10^21").unformattedAnswer, "1e+21");
  EXPECT_EQ(computed("1 == 1").answer, "true");
  EXPECT_EQ(computed("1 == 2").answer, "false");
}

TEST_F(CalculatorBackendTest, UnitsShowTheirSymbolOnTheirSideAndTheirWordsAsBadges) {
  const Result money = computed("10 usd to eur");
  EXPECT_EQ(money.type, CalculatorResultType::Conversion);
  EXPECT_EQ(money.answer, "€5");
  // 1.234 * 0.5 is 0.617, shown with two decimals.
  EXPECT_EQ(computed("1.234 usd to eur").answer, "€0.62");
  EXPECT_EQ(money.unformattedAnswer, "5");
  EXPECT_EQ(money.questionUnit, "US Dollar");
  EXPECT_EQ(money.answerUnit, "Euro");

  const Result length = computed("1 km to m");
  EXPECT_EQ(length.type, CalculatorResultType::Conversion);
  EXPECT_EQ(length.answer, "1,000 m");
  EXPECT_EQ(length.questionUnit, "kilometer");
  EXPECT_EQ(length.answerUnit, "meter");

  // No conversion: the unit's words still badge the answer.
  const Result plain = computed("3 m + 2 m");
  EXPECT_EQ(plain.type, CalculatorResultType::Arithmetic);
  EXPECT_EQ(plain.answer, "5 m");
  EXPECT_EQ(plain.questionUnit, std::nullopt);
  EXPECT_EQ(plain.answerUnit, "meter");
}

TEST_F(CalculatorBackendTest, TextsAndFailures) {
  // A text is an answer only when the question converts to one. typeof also yields a text, so it
  // fails in the same way.
  EXPECT_EQ(error("'hello'"), "Cannot display string without explicit conversion");
  EXPECT_EQ(error("typeof(1)"), "Cannot display string without explicit conversion");
  const Result upper = computed("'hello' to upper");
  EXPECT_EQ(upper.type, CalculatorResultType::Conversion);
  EXPECT_EQ(upper.answer, "HELLO");
  // "upper" is a conversion target but not a unit, so there are no words for a badge.
  EXPECT_EQ(upper.questionUnit, std::nullopt);
  EXPECT_EQ(upper.answerUnit, std::nullopt);
  // Every engine message, whatever it says, is just "Error".
  for (const char *question : {"1 +* 2", "sqrt(-1)", "10 usd to xyz", "SQRT(4)", "1 km + 1 kg"})
    EXPECT_EQ(error(question), "Error") << question;
}

// A conversion that needs a rate the provider does not hold is told apart from any other failure:
// the launcher says the rates are missing instead of showing nothing.
TEST_F(CalculatorBackendTest, AMissingExchangeRateIsToldApart) {
  // The engine knows chf and franc as currencies, but the fixture's table has no rate for them.
  // xyz is no currency at all, so rates would not help it, and the flag stays false.
  const struct {
    const char *question;
    bool needsRates;
  } cases[] = {
      {"10 usd to chf", true}, {"10 chf in eur", true}, {"5 franc + 1 usd", true},
      {"10 usd to xyz", false}, {"1 +* 2", false}, {"1 km + 1 kg", false},
  };
  for (const auto &c : cases) {
    const auto result = backend.compute(QString::fromUtf8(c.question));
    // ASSERT rather than EXPECT: error() must not be read from a result that holds a value.
    ASSERT_FALSE(result) << c.question;
    EXPECT_EQ(result.error().needsExchangeRates, c.needsRates) << c.question;
    EXPECT_EQ(result.error().message, "Error") << c.question;
  }
  // Before its provider has any rate, as offline before the first fetch.
  TallixCalculatorBackend fresh;
  // This backend was never started, so it still has the provider without rates, and the very
  // question that gives €5 in the fixture fails.
  const auto offline = fresh.compute(QStringLiteral("10 usd to eur"));
  ASSERT_FALSE(offline);
  EXPECT_TRUE(offline.error().needsExchangeRates);
}

// With the clock on January 15, 2025, a time on that day is shown without its date, and a midnight
// without its time. Midnight today is both, and the date wins. Any other moment shows both parts.
TEST_F(CalculatorBackendTest, DatesLeaveOutWhatIsRedundant) {
  const auto at = [](std::int64_t seconds) { return QStringLiteral("epoch(%1)").arg(seconds); };
  const Result today = computed(at(utcSeconds(2025, 1, 15, 14, 5)));
  EXPECT_EQ(today.answer, shortTime(14, 5));
  EXPECT_EQ(today.answerUnit, "Etc/UTC (GMT+0 \u2014 your time)");
  EXPECT_EQ(computed(at(utcSeconds(2025, 3, 1))).answer, "March 1, 2025");
  EXPECT_EQ(computed(at(utcSeconds(2025, 1, 15))).answer, "January 15, 2025"); // midnight today: the date
  EXPECT_EQ(computed(at(utcSeconds(2025, 3, 1, 9, 30))).answer, "March 1, 2025 " + shortTime(9, 30));
  // Past year 9999 the locale form of the engine is used.
  EXPECT_FALSE(computed(at(utcSeconds(12000, 1, 1, 9, 30))).answer.isEmpty());
}

TEST_F(CalculatorBackendTest, WeekdayNamesAreRemovedFromDateFormats) {
  // The weekday may stand first, last or between other parts, with a Latin or an Arabic comma. A
  // "dddd" inside quotes is literal text and stays, also when the literal holds doubled quotes,
  // and a format without a weekday comes back unchanged.
  const std::pair<QString, QString> rows[] = {
      {"dddd, MMMM d, yyyy", "MMMM d, yyyy"},
      {"dddd d MMMM yyyy", "d MMMM yyyy"},
      {"d MMMM yyyy, dddd", "d MMMM yyyy"},
      {"yyyy. MMMM d., ddd", "yyyy. MMMM d."},
      {"'le' dddd d MMMM", "'le' d MMMM"},
      {"dddd 'dddd, ''x''' d", "'dddd, ''x''' d"},
      {QString::fromUtf8("dddd\u060C d MMMM"), "d MMMM"},
      {"dd.MM.yyyy", "dd.MM.yyyy"},
      {"dddd'x'", "'x'"},
  };
  for (const auto &[format, expected] : rows)
    EXPECT_EQ(removeWeekdayFromFormat(format), expected) << format.toStdString();
}

TEST_F(CalculatorBackendTest, ZoneLabelsShowTheOffsetNow) {
  // In January the offset is three and a half hours behind, and the one sign stands for hours and
  // minutes together.
  EXPECT_EQ(zoneLabel(zone("America/St_Johns"), 0), "America/St_Johns (GMT-3:30)");
  EXPECT_EQ(zoneLabel(zone("Asia/Kathmandu"), 0), "Asia/Kathmandu (GMT+5:45)");
  // The extra offset is in seconds and counts in both the label and the offset. With it the zone
  // is no longer the user's, so the "your time" mark is absent although Etc/UTC is the system zone
  // here.
  EXPECT_EQ(zoneLabel(zone("Etc/UTC"), 3 * 3600), "Etc/UTC+3 (GMT+3)");
  EXPECT_EQ(zoneLabel(zone("Etc/UTC"), 0), "Etc/UTC (GMT+0 \u2014 your time)");
  // With another system zone, null resolves to that one and Etc/UTC loses its mark.
  tallix::setSystemZone(zone("Asia/Kolkata"));
  EXPECT_EQ(zoneLabel(nullptr, 0), "Asia/Kolkata (GMT+5:30 \u2014 your time)");
  EXPECT_EQ(zoneLabel(zone("Etc/UTC"), 0), "Etc/UTC (GMT+0)");
}

TEST_F(CalculatorBackendTest, StartInstallsOneFreshProviderEachTime) {
  EXPECT_EQ(backend.provider(), nullptr);
  ASSERT_TRUE(backend.start());
  // A QPointer turns null when its object is destroyed, which is how the test sees that the second
  // start() deleted this provider.
  QPointer<TallixOrvantaCurrencyProvider> first = backend.provider();
  ASSERT_TRUE(first);
  EXPECT_EQ(backend.engine().currencyProvider.get(), first.data());
  ASSERT_TRUE(backend.start());
  EXPECT_TRUE(first.isNull()); // the engine deleted the earlier one
  EXPECT_EQ(backend.engine().currencyProvider.get(), backend.provider());
  // The engine refers to the provider in two places, the owner and its units. Both have to follow
  // a new start(), or the units would point at the deleted one.
  EXPECT_EQ(backend.engine().units.currencyProvider, backend.provider());
}

TEST_F(CalculatorBackendTest, TheHourlyRefreshRunsUnlessTurnedOff) {
  // The timer runs from construction on; the fixture has not called start().
  EXPECT_TRUE(backend.refreshTimer().isActive());
  EXPECT_EQ(backend.refreshTimer().interval(), 3'600'000);
  // The variable only has to be set: an empty value turns the refresh off as well. It is removed
  // before the check, so the constructor must have read it.
  qputenv("ORVANTA_DISABLE_AUTO_RATE_REFRESH", "");
  TallixCalculatorBackend quiet;
  qunsetenv("ORVANTA_DISABLE_AUTO_RATE_REFRESH");
  EXPECT_FALSE(quiet.refreshTimer().isActive());
}

} // namespace
