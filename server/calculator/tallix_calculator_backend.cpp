#include "server/calculator/tallix_calculator_backend.h"

#include "server/calculator/tallix_currency_provider.h"
#include "server/calculator/engine/date_text.h"
#include "server/calculator/engine/date_values.h"
#include "server/calculator/engine/unit_database.h"
#include "server/calculator/engine/zone_database.h"
#include "server/calculator/engine/zone_words.h"
#include "server/core/user_locale.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include <utility>
#include <variant>

namespace {

constexpr int kRefreshIntervalMs = 3'600'000;

bool isSeparator(QChar c) { return c.isSpace() || c == u',' || c == u';' || c == QChar(0x060C); }

// Today in the engine's clock and the system's zone, so that "today" agrees with the engine's.
QDate today() {
  const std::int64_t now = tallix::floorDiv(tallix::clockNow(), tallix::ticksPerSecond);
  const std::int64_t local = now + tallix::zoneOffsetAt(tallix::systemZone(), now);
  return QDate(1970, 1, 1).addDays(tallix::floorDiv(local, 86'400));
}

// A date of today shows its time, one at midnight its date, any other both.
QString dateTimeText(const tallix::DateTime &value) {
  const std::string iso = tallix::formatDateTime(value, {false, tallix::DateStyle::Iso});
  const QString text = QString::fromStdString(iso);
  const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
  const QTime time = QTime::fromString(text.mid(11), QStringLiteral("HH:mm:ss"));
  if (!date.isValid() || !time.isValid())
    return QString::fromStdString(tallix::formatDateTime(value, {true, tallix::DateStyle::Locale}));
  const QLocale locale;
  const bool midnight = time == QTime(0, 0);
  QString out;
  if (date != today() || midnight)
    out = locale.toString(date, removeWeekdayFromFormat(locale.dateFormat(QLocale::LongFormat)));
  if (!midnight) {
    if (!out.isEmpty())
      out += QLatin1Char(' ');
    out += locale.toString(time, QLocale::ShortFormat);
  }
  return out;
}

QString fromUtf8(const std::string &text) { return QString::fromStdString(text); }

tallix::EvaluationOptions engineOptions() {
  tallix::EvaluationOptions options;
  options.strict = true;
  options.convertCurrencyToLocal = true;
  options.localizeDateTimes = true;
  options.applyDefaultTargets = true;
  return options;
}

} // namespace

QString removeWeekdayFromFormat(const QString &format) {
  QString out;
  bool skipping = false;
  for (qsizetype i = 0; i < format.size();) {
    const QChar c = format[i];
    if (c == u'\'') {
      skipping = false;
      // The literal up to its closing quote; a doubled quote inside is an escaped one.
      qsizetype end = i + 1;
      while (end < format.size()) {
        if (format[end] == u'\'') {
          if (end + 1 < format.size() && format[end + 1] == u'\'') {
            end += 2;
            continue;
          }
          break;
        }
        ++end;
      }
      const qsizetype stop = std::min(end + 1, format.size());
      out += format.mid(i, stop - i);
      i = stop;
      continue;
    }
    if (c == u'd') {
      skipping = false;
      qsizetype run = i;
      while (run < format.size() && format[run] == u'd')
        ++run;
      const qsizetype count = run - i;
      if (count <= 2) {
        out += format.mid(i, count);
      } else if (run < format.size() && isSeparator(format[run])) {
        skipping = true; // drop the separators after the weekday
      } else {
        while (!out.isEmpty() && isSeparator(out.back()))
          out.chop(1);
      }
      i = run;
      continue;
    }
    if (skipping && isSeparator(c)) {
      ++i;
      continue;
    }
    skipping = false;
    out += c;
    ++i;
  }
  return out;
}

QString zoneLabel(const std::chrono::time_zone *zone, std::int64_t extraOffset) {
  QString label = fromUtf8(tallix::formatZoneLabel(zone, extraOffset));
  const std::int64_t now = tallix::floorDiv(tallix::clockNow(), tallix::ticksPerSecond);
  const std::int64_t offset = tallix::zoneOffsetAt(zone ? zone : tallix::systemZone(), now) + extraOffset;
  const std::int64_t size = offset < 0 ? -offset : offset;
  label += QStringLiteral(" (GMT") + (offset < 0 ? QLatin1Char('-') : QLatin1Char('+')) + QString::number(size / 3600);
  if (size % 3600 / 60 != 0)
    label += QLatin1Char(':') + QString::number(size % 3600 / 60);
  if (tallix::isLocalOffset(zone, extraOffset))
    label += QStringLiteral(" \u2014 your time");
  label += QLatin1Char(')');
  return label;
}

TallixCalculatorBackend::TallixCalculatorBackend() {
  m_engine.userLocaleName = core::userDefaultLocaleName;
  if (!qEnvironmentVariableIsSet("ORVANTA_DISABLE_AUTO_RATE_REFRESH")) {
    m_refreshTimer.setInterval(kRefreshIntervalMs);
    // Whatever provider the engine holds when it fires; the one it starts with ignores it.
    QObject::connect(&m_refreshTimer, &QTimer::timeout, this, [this] { m_engine.currencyProvider->refresh(); });
    m_refreshTimer.start();
  }
}

bool TallixCalculatorBackend::start() {
  // A restart finds the engine alone before it changes the provider.
  waitForPreparation();
  auto provider = std::make_unique<TallixOrvantaCurrencyProvider>();
  m_provider = provider.get();
  m_engine.setCurrencyProvider(std::move(provider));
  return true;
}

void TallixCalculatorBackend::prepare() {
  if (std::exchange(m_prepared, true))
    return;
  tallix::zoneDatabase().startInBackground();
  m_preparation = std::jthread([engine = &m_engine] {
    engine->prepareLocale(engineOptions());
    // The evaluation's own code also runs cold once per process; a number holds no word, so this
    // never asks the rates provider, which only the GUI thread may use.
    engine->compute("1 + 1", engineOptions());
    // The first date or zone answer would also pay for reading the system's zone and for the
    // place names' first lookup (cold pages, each a fraction of a millisecond); done here
    // instead, once the load above has finished.
    if (const auto *zone = tallix::systemZone())
      tallix::zoneOffsetAt(zone, tallix::floorDiv(tallix::clockNow(), tallix::ticksPerSecond));
    tallix::resolveTimeZone("london");
    // And the first date shown: the chrono formatting and the user's locale run cold too (about
    // a millisecond); the text is made like an answer's, from reentrant parts only.
    static_cast<void>(dateTimeText(tallix::DateTime{.instant = tallix::clockNow()}));
  });
}

QFuture<AbstractCalculatorBackend::RefreshResult> TallixCalculatorBackend::refreshExchangeRates() {
  if (!m_provider) {
    m_engine.currencyProvider->refresh();
    return QtFuture::makeReadyValueFuture(RefreshResult{});
  }
  return m_provider->refreshRates();
}

AbstractCalculatorBackend::ComputeResult TallixCalculatorBackend::compute(const QString &question,
                                                                          const ComputeOptions &) const {
  const auto answer = m_engine.compute(question.toStdString(), engineOptions());
  // The engine's own texts are for the engine's tests, not for the launcher; a missing rate is
  // told apart, as the launcher says so instead of showing nothing.
  if (!answer)
    return std::unexpected(CalculatorError{QStringLiteral("Error"), answer.error().starts_with(tallix::kNoConversionRate)});
  if (std::holds_alternative<std::string>(answer->value) && !answer->conversion)
    return std::unexpected(CalculatorError{QStringLiteral("Cannot display string without explicit conversion")});

  CalculatorResult result;
  result.type = answer->conversion ? CalculatorResultType::Conversion : CalculatorResultType::Arithmetic;
  if (answer->conversion) {
    if (const auto *units = std::get_if<tallix::UnitConversionNote>(&answer->conversion->detail)) {
      if (units->from && units->from->units)
        result.questionUnit = fromUtf8(tallix::unitWords(*units->from->units));
      if (units->to.units)
        result.answerUnit = fromUtf8(tallix::unitWords(*units->to.units));
    } else if (const auto *zones = std::get_if<tallix::ZoneConversionNote>(&answer->conversion->detail)) {
      if (zones->from)
        result.questionUnit = zoneLabel(zones->from->zone, zones->from->extraOffset);
      result.answerUnit = zoneLabel(zones->toZone, zones->toExtraOffset);
    }
  }
  result.question = question;

  if (const auto *number = std::get_if<tallix::NumberAnswer>(&answer->value)) {
    result.unformattedAnswer = QString::number(number->value, 'g', 6);
    result.answer = fromUtf8(number->text);
    if (number->unit && number->unit->units) {
      const QString symbol = fromUtf8(tallix::unitSymbols(*number->unit->units));
      const auto unit = tallix::singleUnit(*number->unit->units);
      result.answer = unit && unit->symbolFirst ? symbol + result.answer : result.answer + u' ' + symbol;
      if (!result.answerUnit)
        result.answerUnit = fromUtf8(tallix::unitWords(*number->unit->units));
    }
  } else if (const auto *dateTime = std::get_if<tallix::DateTime>(&answer->value)) {
    result.answer = dateTimeText(*dateTime);
    if (!result.answerUnit)
      result.answerUnit = zoneLabel(dateTime->zone, dateTime->extraOffset);
  } else if (const auto *truth = std::get_if<bool>(&answer->value)) {
    result.answer = *truth ? QStringLiteral("true") : QStringLiteral("false");
  } else if (const auto *duration = std::get_if<tallix::Duration>(&answer->value)) {
    result.answer = fromUtf8(tallix::formatDuration(*duration));
  } else {
    result.answer = fromUtf8(std::get<std::string>(answer->value));
  }
  return result;
}
