#include "server/core/text_utils.h"

#include <QCoreApplication>
#include <QMimeDatabase>
#include <QMimeType>
#include <QObject>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <random>

namespace fs = std::filesystem;

namespace core {

std::string pathToUtf8(const fs::path &path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

fs::path pathFromUtf8(std::string_view text) { return fs::path(std::u8string(text.begin(), text.end())); }

namespace {

// HOME, else USERPROFILE, read on every call; a variable that is set but empty still counts.
std::string homeDirectory() {
  for (const char *name : {"HOME", "USERPROFILE"}) {
    if (qEnvironmentVariableIsSet(name))
      return qEnvironmentVariable(name).toStdString();
  }
  return {};
}

bool isSeparator(char c) {
  return c == '/' || c == static_cast<char>(fs::path::preferred_separator);
}

// Truncates toward zero and clamps; a text that did not read as a number arrives here as 0.
int truncateClamped(double value, int low, int high) {
  if (!(value > low)) // also catches NaN
    return low;
  if (value >= high)
    return high;
  return static_cast<int>(value);
}

// Alpha is written as a fraction: 0.5 gives 127; without the fourth group the colour is opaque.
int alphaOf(const QRegularExpressionMatch &match) {
  const QString alpha = match.captured(4);
  if (alpha.isEmpty())
    return 255;
  return truncateClamped(alpha.toDouble() * 255, 0, 255);
}

// Integer channels are taken as written; one too long for an int is as out of range as 300.
int integerChannel(const QString &text) {
  bool ok = false;
  const int value = text.toInt(&ok);
  return ok ? value : -1;
}

// p% of 255: 100% must give 255, which p * 2.55 in doubles does not (it gives 254.99...).
int percentChannel(const QString &text) { return truncateClamped(text.toDouble() * 255 / 100, 0, 255); }

// Replaces every match with `replacement` taken literally (QString::replace would read "\1" in it).
QString replaceAll(const QString &text, const QRegularExpression &pattern, const QString &replacement) {
  QString result;
  qsizetype copied = 0;
  for (auto it = pattern.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    result += QStringView(text).sliced(copied, match.capturedStart() - copied);
    result += replacement;
    copied = match.capturedEnd();
  }
  result += QStringView(text).sliced(copied);
  return result;
}

} // namespace

QColor parseColor(const QString &text) {
  const QString trimmed = text.trimmed();

  if (const QColor named = QColor::fromString(trimmed); named.isValid())
    return named;
  if (const QColor hex = QColor::fromString(QString(u'#' + trimmed)); hex.isValid())
    return hex;

  static const QRegularExpression rgbInteger(
      QStringLiteral(R"(rgba?\s*\(\s*(\d+)\s*,\s*(\d+)\s*,\s*(\d+)\s*(?:,\s*([\d.]+)\s*)?\))"),
      QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression rgbPercent(
      QStringLiteral(R"(rgba?\s*\(\s*([\d.]+)%\s*,\s*([\d.]+)%\s*,\s*([\d.]+)%\s*(?:,\s*([\d.]+)\s*)?\))"),
      QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression hsl(
      QStringLiteral(R"(hsla?\s*\(\s*([\d.]+)\s*,\s*([\d.]+)%\s*,\s*([\d.]+)%\s*(?:,\s*([\d.]+)\s*)?\))"),
      QRegularExpression::CaseInsensitiveOption);

  if (const auto match = rgbInteger.match(trimmed); match.hasMatch()) {
    // No clamping here: rgb(300, 0, 0) is a mistake the caller should see as an invalid colour.
    return QColor(integerChannel(match.captured(1)), integerChannel(match.captured(2)),
                  integerChannel(match.captured(3)), alphaOf(match));
  }
  if (const auto match = rgbPercent.match(trimmed); match.hasMatch()) {
    return QColor(percentChannel(match.captured(1)), percentChannel(match.captured(2)),
                  percentChannel(match.captured(3)), alphaOf(match));
  }
  if (const auto match = hsl.match(trimmed); match.hasMatch()) {
    // fmod keeps a huge hue from overflowing the int; the regex admits no sign, so hue >= 0.
    const int hue = static_cast<int>(std::fmod(std::trunc(match.captured(1).toDouble()), 360.0));
    const int saturation = truncateClamped(match.captured(2).toDouble(), 0, 100);
    const int lightness = truncateClamped(match.captured(3).toDouble(), 0, 100);
    return QColor::fromHsl(hue, saturation * 255 / 100, lightness * 255 / 100, alphaOf(match));
  }
  return QColor();
}

fs::path compressPath(const fs::path &path) {
  std::string home = homeDirectory();
  if (home.empty()) // no known home: nothing to fold, rather than a "~" before every path
    return path;
  // "/home/ann/" folds like "/home/ann"; a root home ("/") keeps its separator through the rest.
  while (!home.empty() && isSeparator(home.back()))
    home.pop_back();

  const std::string text = pathToUtf8(path);
  if (text.empty() || !text.starts_with(home))
    return path;
  const std::string_view rest = std::string_view(text).substr(home.size());
  // Only whole components fold: the home "/home/ann" is no prefix of "/home/anna".
  if (!rest.empty() && !isSeparator(rest.front()))
    return path;
  return pathFromUtf8("~" + std::string(rest));
}

fs::path expandPath(const fs::path &path) {
  const std::string text = pathToUtf8(path);
  if (text == "~")
    return pathFromUtf8(homeDirectory());
  if (text.starts_with("~/"))
    return pathFromUtf8(homeDirectory() + text.substr(1));
  return path;
}

QString formatCount(int count) {
  // Single precision, as the counts have always been shown; ceil makes 1001 read "1.1K", never "1K".
  const auto roundUpToTenths = [](float value) { return std::ceil(value * 10.0f) / 10.0f; };
  if (count <= 1000)
    return QString::number(count);
  if (count <= 1000000)
    return QStringLiteral("%1K").arg(roundUpToTenths(static_cast<float>(count) / 1000.0f), 0, 'g', 6);
  return QStringLiteral("%1M").arg(roundUpToTenths(static_cast<float>(count) / 1000000.0f), 0, 'g', 6);
}

QString formatSize(std::uint64_t bytes) {
  if (bytes == 0)
    return QCoreApplication::translate("utils", "0 bytes");

  static const std::array<const char *, 6> units = {QT_TRANSLATE_NOOP("utils", "bytes"), "KB", "MB", "GB", "TB",
                                                     "PB"};
  // The power is floor(log1024(bytes)) computed in integers, so 2^50 - 1 stays below a PB.
  int power = 0;
  std::uint64_t scale = 1;
  while (power < 5 && bytes / scale >= 1024) {
    scale *= 1024;
    ++power;
  }
  if (power == 0)
    return QString::number(bytes) + u' ' + QCoreApplication::translate("utils", units[0]);

  const double value = static_cast<double>(bytes) / static_cast<double>(scale);
  const int decimals = value >= 100 ? 0 : value >= 10 ? 1 : 2;
  return QString::number(value, 'f', decimals) + u' ' + QLatin1StringView(units[power]);
}

std::string generateId(std::string_view prefix, std::size_t length) {
  static constexpr std::string_view digits = "0123456789abcdef";
  // One generator for the process; the lock makes a call from a worker thread harmless.
  static std::mutex mutex;
  static std::mt19937 generator{std::random_device{}()};

  std::string id;
  id.reserve(prefix.size() + 1 + length);
  id.append(prefix);
  id.push_back('-');
  const std::lock_guard lock(mutex);
  for (std::size_t i = 0; i < length; ++i)
    id.push_back(digits[generator() % 16]);
  return id;
}

QString pathText(const fs::path &path) { return QString::fromStdU16String(path.u16string()); }

std::string lastPathComponent(const fs::path &path) {
  // The last name after the root; a trailing separator only adds empty elements, which are skipped.
  fs::path last;
  for (const fs::path &element : path.relative_path()) {
    if (!element.empty())
      last = element;
  }
  return pathToUtf8(last);
}

QString relativeTimeString(const QDateTime &time, const QDateTime &now) {
  const qint64 seconds = time.secsTo(now);
  if (seconds < 0)
    return QObject::tr("in the future");
  const qint64 days = seconds / 86400;
  if (days >= 365)
    return QObject::tr("%n year(s) ago", nullptr, static_cast<int>(seconds / 31536000));
  if (days >= 30)
    return QObject::tr("%n month(s) ago", nullptr, static_cast<int>(seconds / 2592000));
  if (days >= 1)
    return QObject::tr("%n day(s) ago", nullptr, static_cast<int>(days));
  if (seconds >= 3600)
    return QObject::tr("%n hour(s) ago", nullptr, static_cast<int>(seconds / 3600));
  if (seconds >= 60)
    return QObject::tr("%n minute(s) ago", nullptr, static_cast<int>(seconds / 60));
  return QObject::tr("just now");
}

QString shortRelativeTimeString(const QDateTime &time, const QDateTime &now) {
  const qint64 signedSeconds = time.secsTo(now);
  const qint64 seconds = signedSeconds < 0 ? -signedSeconds : signedSeconds;
  if (seconds < 60)
    return QObject::tr("now");
  const qint64 days = seconds / 86400;
  QString span;
  if (days >= 365)
    span = QObject::tr("%1y").arg(seconds / 31536000);
  else if (days >= 30)
    span = QObject::tr("%1mo").arg(seconds / 2592000);
  else if (days >= 7)
    span = QObject::tr("%1w").arg(days / 7);
  else if (days >= 1)
    span = QObject::tr("%1d").arg(days);
  else if (seconds >= 3600)
    span = QObject::tr("%1h").arg(seconds / 3600);
  else
    span = QObject::tr("%1m").arg(seconds / 60);
  return signedSeconds < 0 ? QObject::tr("in %1").arg(span) : span;
}

bool isTextMime(const QMimeType &type) { return type.inherits(QStringLiteral("text/plain")); }

bool isTextMimeType(const QString &type) {
  // Clipboard target names of X11 that the MIME database does not know.
  static const std::array<QLatin1StringView, 4> textTargets = {
      QLatin1StringView("UTF8_STRING"), QLatin1StringView("STRING"), QLatin1StringView("TEXT"),
      QLatin1StringView("COMPOUND_TEXT")};
  for (QLatin1StringView target : textTargets) {
    if (type == target)
      return true;
  }
  const QMimeType mime = QMimeDatabase().mimeTypeForName(mimeTypeWithoutParameters(type));
  return mime.isValid() && isTextMime(mime);
}

QString mimeTypeWithoutParameters(const QString &type) {
  const qsizetype semicolon = type.indexOf(u';');
  return semicolon < 0 ? type : type.first(semicolon);
}

QString slugify(const QString &text, const QString &separator) {
  if (text.isEmpty())
    return {};
  // Decomposed, "é" is "e" plus a combining mark, and the mark goes with the other non-ASCII text.
  QString slug = text.toLower().normalized(QString::NormalizationForm_D);

  // Groups around the separator so that a separator of several characters repeats as a whole.
  const QString sep = QRegularExpression::escape(separator);
  slug = replaceAll(slug, QRegularExpression(QStringLiteral(R"([\s_]+)")), separator);
  slug.remove(QRegularExpression(QStringLiteral("[^a-z0-9%1]+").arg(sep)));
  slug.remove(QRegularExpression(QStringLiteral("^(?:%1)+|(?:%1)+$").arg(sep)));
  return replaceAll(slug, QRegularExpression(QStringLiteral("(?:%1){2,}").arg(sep)), separator);
}

fs::path stripPathComponents(const fs::path &path, int count) {
  // Iteration yields the root name, the root directory, each name and "" for a trailing separator;
  // appending "" puts that separator back.
  fs::path result;
  int index = 0;
  for (const fs::path &element : path) {
    if (index++ < count)
      continue;
    result /= element;
  }
  return result;
}

std::string_view utf8Prefix(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes)
    return text;
  std::size_t end = maxBytes;
  // A continuation byte at the cut belongs to the character that would straddle it.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
    --end;
  return text.substr(0, end);
}

namespace {

qsizetype longestBacktickRun(const QString &text) {
  qsizetype longest = 0;
  qsizetype run = 0;
  for (const QChar c : text) {
    run = c == u'`' ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

} // namespace

QString markdownEscaped(const QString &text) {
  static const QString punctuation = QStringLiteral("!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~");
  QString out;
  out.reserve(text.size() * 2);
  for (const QChar c : text) {
    if (punctuation.contains(c))
      out += u'\\';
    out += c;
  }
  return out;
}

QString markdownCodeSpan(const QString &text) {
  const QString ticks(longestBacktickRun(text) + 1, u'`');
  // The padding blanks are stripped again when the text starts or ends with a backtick.
  if (text.contains(u'`'))
    return ticks + u' ' + text + u' ' + ticks;
  return ticks + text + ticks;
}

QString markdownFence(const QString &text) { return QString(std::max<qsizetype>(3, longestBacktickRun(text) + 1), u'`'); }

QString shellSingleQuoted(const QString &text) {
  QString quoted = text;
  quoted.replace(QStringLiteral("'"), QStringLiteral("'\\''"));
  return u'\'' + quoted + u'\'';
}

} // namespace core
