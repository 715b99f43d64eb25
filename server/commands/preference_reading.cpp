// The schema's readers of stored preference values. Every stored value is written as JSON text
// and read back as the member's type, so a value is accepted exactly when glaze's reader of that
// type accepts it (a number where a string is expected is an error, for instance). All of the
// schema's glaze instantiations live here.
#include "server/commands/preference_schema.h"

#include "server/commands/commands_logging.h"
#include "server/commands/preference_json.h"

#include <QDebug>

#include <vector>

namespace preferences::detail {

namespace {

QString utf8Text(const std::string &text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// Writes `value` as JSON text and reads the text into `out`.
template <class V> ReadResult readAs(const glz::generic &value, V &out) {
  const std::optional<std::string> json = writeJson(value);
  if (!json)
    return {ReadStatus::Skipped, {}};
  if (const glz::error_ctx error = glz::read<kReadOptions>(out, *json))
    return {ReadStatus::Failed, describeReadError(error)};
  return {ReadStatus::Read, {}};
}

} // namespace

std::optional<std::string> writeJson(const glz::generic &value) {
  std::string text;
  if (glz::write_json(value, text))
    return std::nullopt;
  return text;
}

const glz::generic *storedValue(const PreferenceValues &values, const QString &name) {
  const auto found = values.find(name.toStdString());
  if (found == values.end() || found->second.is_null())
    return nullptr;
  return &found->second;
}

ReadResult readText(const glz::generic &value, QString &out) {
  std::string text;
  ReadResult result = readAs(value, text);
  if (result.status == ReadStatus::Read)
    out = utf8Text(text);
  return result;
}

ReadResult readBool(const glz::generic &value, bool &out) {
  // Forms and older files store switches as "0" and "1". Qt's conversion is locale-independent
  // and reads "nan" and "inf" too; anything but zero, not-a-number included, is on.
  if (const std::string *text = value.get_if<std::string>()) {
    bool ok = false;
    const double number = utf8Text(*text).toDouble(&ok);
    if (!ok)
      return {ReadStatus::Skipped, {}};
    out = number != 0.0;
    return {ReadStatus::Read, {}};
  }
  return readAs(value, out);
}

ReadResult readTextList(const glz::generic &value, QStringList &out) {
  std::vector<std::string> texts;
  ReadResult result = readAs(value, texts);
  if (result.status == ReadStatus::Read) {
    out.clear();
    out.reserve(qsizetype(texts.size()));
    for (const std::string &text : texts)
      out.append(utf8Text(text));
  }
  return result;
}

ReadResult readEnumName(const glz::generic &value, std::string &out) { return readAs(value, out); }

// What glaze reports for a string that names no value of an enumeration it reads.
ReadResult unknownEnumName() { return {ReadStatus::Failed, glz::format_error(glz::error_code::unexpected_enum) + " at 0"}; }

void warnIgnored(const QString &name, const std::string &error) {
  qCWarning(lcPreferences) << "Ignoring preference" << name << ":" << utf8Text(error);
}

} // namespace preferences::detail
