// Typed preferences. Built-in code keeps its settings in a plain record whose member defaults are
// the preferences' defaults, and declares the record's fields once, in its schema:
//
//   struct FilePreferences {
//     FileSearchBackend searchBackend = FileSearchBackend::Auto;
//     QString everythingInstance;
//     static PreferenceSchema<FilePreferences> preferenceSchema() {
//       return {{&FilePreferences::searchBackend, "searchBackend", {.title = ..., .options = ...}},
//               {&FilePreferences::everythingInstance, "everythingInstance", {.title = ...}}};
//     }
//   };
//
// The schema builds the record's declarations (`preferences`) and reads a values object back into
// the record (`parse`). Nothing writes a record back: values change as JSON, elsewhere.
//
// A member's type picks its builder and its reader:
//   QString         makeStringPreference      a JSON string
//   bool            makeCheckboxPreference    true or false, or a string holding a number
//   an enumeration  makeEnumPreference        a string naming one of its values (PreferenceEnumNames)
//   QStringList     makeStringListPreference  an array of strings
//   a record        makeCustomPreference      the record's own JSON form (PreferenceCustomCodec)
//
// A value that cannot be read never aborts reading: the field keeps its value, the warning
// "Ignoring preference" names the field and the reader's error (never the value), and the other
// fields are still read. A missing key or a null, or a bool's string that holds no number, is
// skipped without a word.
#pragma once

#include "server/commands/preference.h"

#include <QString>
#include <QStringList>

#include <concepts>
#include <cstddef>
#include <expected>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

// The stored names of an enumeration's values, which are also its dropdown values:
//   template <> struct PreferenceEnumNames<FileSearchBackend> {
//     static constexpr std::pair<std::string_view, FileSearchBackend> names[] = {
//         {"auto", FileSearchBackend::Auto}, {"windows-search", ...}, {"everything", ...}};
//   };
template <class E> struct PreferenceEnumNames;

template <class E>
concept PreferenceEnum = std::is_enum_v<E> && requires {
  { PreferenceEnumNames<E>::names[0].first } -> std::convertible_to<std::string_view>;
  { PreferenceEnumNames<E>::names[0].second } -> std::convertible_to<E>;
};

// The JSON form of a record edited by a custom settings page. Specialise it with two functions,
// defined in one translation unit with the helpers of preference_json.h:
//   static std::optional<glz::generic> write(const T &value);                    // jsonFormOf
//   static std::expected<void, std::string> read(const std::string &json, T &value); // readJsonForm
template <class T> struct PreferenceCustomCodec;

template <class T>
concept PreferenceCustom = std::default_initializable<T> && requires(const T &value, T &target, const std::string &json) {
  { PreferenceCustomCodec<T>::write(value) } -> std::same_as<std::optional<glz::generic>>;
  { PreferenceCustomCodec<T>::read(json, target) } -> std::same_as<std::expected<void, std::string>>;
};

template <class M>
concept PreferenceMember = std::same_as<M, QString> || std::same_as<M, bool> || std::same_as<M, QStringList> ||
                           PreferenceEnum<M> || PreferenceCustom<M>;

// The stored name of `value`; empty for a value that has none.
template <PreferenceEnum E> QString preferenceEnumName(E value) {
  for (const auto &[name, candidate] : PreferenceEnumNames<E>::names)
    if (candidate == value)
      return QString::fromUtf8(name.data(), qsizetype(name.size()));
  return {};
}

// Exact, case-sensitive.
template <PreferenceEnum E> std::optional<E> preferenceEnumFromName(std::string_view name) {
  for (const auto &[candidate, value] : PreferenceEnumNames<E>::names)
    if (candidate == name)
      return value;
  return std::nullopt;
}

// A dropdown of the declaration's sections, else of its options, else empty; the default is the name of
// the current value.
template <PreferenceEnum E> Preference makeEnumPreference(const QString &name, E value, const PreferenceFieldOptions &fieldOptions) {
  return preferences::detail::makeEnumPreference(name, preferenceEnumName(value), fieldOptions);
}

// Edited by the declaration's component; without one (or without the custom widget) it warns and is
// built all the same. The default is the value's JSON form, or none when that cannot be made.
template <PreferenceCustom M>
Preference makeCustomPreference(const QString &name, const M &value, const PreferenceFieldOptions &fieldOptions) {
  return preferences::detail::makeCustomPreference(name, PreferenceCustomCodec<M>::write(value), fieldOptions);
}

namespace preferences::detail {

enum class ReadStatus { Read, Skipped, Failed };
struct ReadResult {
  ReadStatus status = ReadStatus::Skipped;
  std::string error; // when Failed
};

// Each reads one stored value that is neither missing nor null (preference_reading.cpp).
ReadResult readText(const glz::generic &value, QString &out);
ReadResult readBool(const glz::generic &value, bool &out);
ReadResult readTextList(const glz::generic &value, QStringList &out);
ReadResult readEnumName(const glz::generic &value, std::string &out);
ReadResult unknownEnumName();
// The value as JSON text; none when it cannot be written.
std::optional<std::string> writeJson(const glz::generic &value);
// The stored value under `name`; null when the key is missing or holds null.
const glz::generic *storedValue(const PreferenceValues &values, const QString &name);
void warnIgnored(const QString &name, const std::string &error);

template <PreferenceMember M> void readMember(const QString &name, const glz::generic &value, M &member) {
  M parsed{};
  ReadResult result;
  if constexpr (std::same_as<M, QString>) {
    result = readText(value, parsed);
  } else if constexpr (std::same_as<M, bool>) {
    result = readBool(value, parsed);
  } else if constexpr (std::same_as<M, QStringList>) {
    result = readTextList(value, parsed);
  } else if constexpr (PreferenceEnum<M>) {
    std::string text;
    result = readEnumName(value, text);
    if (result.status == ReadStatus::Read) {
      if (const std::optional<M> named = preferenceEnumFromName<M>(text))
        parsed = *named;
      else
        result = unknownEnumName();
    }
  } else {
    const std::optional<std::string> json = writeJson(value);
    if (!json)
      return;
    if (const std::expected<void, std::string> read = PreferenceCustomCodec<M>::read(*json, parsed))
      result.status = ReadStatus::Read;
    else
      result = {ReadStatus::Failed, read.error()};
  }
  // The member is only written once the whole value has been read.
  if (result.status == ReadStatus::Read)
    member = std::move(parsed);
  else if (result.status == ReadStatus::Failed)
    warnIgnored(name, result.error);
}

} // namespace preferences::detail

// One field of a settings record: the member it is bound to, the member's name, and its declaration.
template <class T> class PreferenceField {
public:
  template <PreferenceMember M>
  PreferenceField(M T::*member, QString memberName, PreferenceFieldOptions fieldOptions = {})
      : m_memberName(std::move(memberName)), m_options(std::move(fieldOptions)) {
    m_build = [member](const QString &name, const T &record, const PreferenceFieldOptions &fieldOptions) {
      const M &value = record.*member;
      if constexpr (std::same_as<M, QString>)
        return makeStringPreference(name, value, fieldOptions);
      else if constexpr (std::same_as<M, bool>)
        return makeCheckboxPreference(name, value, fieldOptions);
      else if constexpr (std::same_as<M, QStringList>)
        return makeStringListPreference(name, value, fieldOptions);
      else if constexpr (PreferenceEnum<M>)
        return makeEnumPreference(name, value, fieldOptions);
      else
        return makeCustomPreference(name, value, fieldOptions);
    };
    m_read = [member](const QString &name, const glz::generic &value, T &record) {
      preferences::detail::readMember(name, value, record.*member);
    };
  }

  // The key of the value: the declaration's override, else the member's name.
  QString name() const { return m_options.name.isEmpty() ? m_memberName : m_options.name; }
  const PreferenceFieldOptions &fieldOptions() const { return m_options; }

  Preference build(const T &record) const { return m_build(name(), record, m_options); }
  // Reads the stored value of this field, if any, into `record`.
  void read(const PreferenceValues &values, T &record) const {
    const QString key = name();
    if (const glz::generic *value = preferences::detail::storedValue(values, key))
      m_read(key, *value, record);
  }

private:
  QString m_memberName;
  PreferenceFieldOptions m_options;
  std::function<Preference(const QString &, const T &, const PreferenceFieldOptions &)> m_build;
  std::function<void(const QString &, const glz::generic &, T &)> m_read;
};

// The ordered fields of a settings record.
template <class T> class PreferenceSchema {
public:
  PreferenceSchema() = default;
  PreferenceSchema(std::initializer_list<PreferenceField<T>> fields) : m_fields(fields) {}
  explicit PreferenceSchema(std::vector<PreferenceField<T>> fields) : m_fields(std::move(fields)) {}

  const std::vector<PreferenceField<T>> &fields() const { return m_fields; }

  // The declarations in field order, defaults taken from `defaults`; a field whose visibility
  // callable answers false is left out.
  std::vector<Preference> preferences(const T &defaults) const {
    std::vector<Preference> result;
    result.reserve(m_fields.size());
    for (const PreferenceField<T> &field : m_fields) {
      if (field.fieldOptions().visible && !field.fieldOptions().visible())
        continue;
      result.push_back(field.build(defaults));
    }
    return result;
  }

  // `defaults` with every field that has a readable value in `values` overwritten. Hidden fields
  // are read too: hiding a field from the form does not drop its stored value.
  T parse(const PreferenceValues &values, const T &defaults) const {
    T record = defaults;
    for (const PreferenceField<T> &field : m_fields)
      field.read(values, record);
    return record;
  }

private:
  std::vector<PreferenceField<T>> m_fields;
};

// A settings record: default-constructible (its defaults are the preferences' defaults), copyable,
// and declaring its fields in a static preferenceSchema().
template <class T>
concept PreferenceRecord = std::default_initializable<T> && std::copy_constructible<T> && requires {
  { T::preferenceSchema() } -> std::convertible_to<PreferenceSchema<T>>;
};

// The declarations of a default record.
template <PreferenceRecord T> std::vector<Preference> declaredPreferences() {
  return T::preferenceSchema().preferences(T{});
}

// `values` read over `defaults`.
template <PreferenceRecord T> T parsePreferences(const PreferenceValues &values, const T &defaults = T{}) {
  return T::preferenceSchema().parse(values, defaults);
}

// The record of commands and extensions without preferences of their own.
struct NoPreferences {
  static PreferenceSchema<NoPreferences> preferenceSchema() { return {}; }
};
