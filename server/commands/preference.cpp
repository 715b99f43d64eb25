#include "server/commands/preference.h"

#include "server/commands/commands_logging.h"

#include <algorithm>
#include <string>
#include <type_traits>
#include <utility>

namespace {

glz::generic jsonString(const QString &text) { return glz::generic(text.toStdString()); }

glz::generic jsonStringArray(const QStringList &texts) {
  glz::generic::array_t array;
  array.reserve(std::size_t(texts.size()));
  for (const QString &text : texts)
    array.emplace_back(jsonString(text));
  return glz::generic(std::move(array));
}

// Texts replace the blank ones only when given; required is copied, read-only only switched on.
void applySpec(Preference &preference, const PreferenceFieldSpec &spec) {
  if (!spec.title.isEmpty())
    preference.title = spec.title;
  if (!spec.description.isEmpty())
    preference.description = spec.description;
  if (!spec.placeholder.isEmpty())
    preference.placeholder = spec.placeholder;
  preference.required = spec.required;
  if (spec.readOnly)
    preference.readOnly = true;
}

Preference blank(const QString &name) {
  Preference preference;
  preference.name = name;
  return preference;
}

// Sections when the declaration computes them, else its options, else an empty dropdown.
Preference::DropdownData dropdownFromSpec(const PreferenceFieldSpec &spec) {
  Preference::DropdownData data;
  if (spec.sections)
    data.sections = spec.sections();
  else if (spec.options)
    data.options = spec.options();
  return data;
}

} // namespace

void Preference::setDefaultValue(const QString &text) { defaultValue = jsonString(text); }

void Preference::setDefaultValue(const glz::generic &value) { defaultValue = value; }

QString Preference::formTypeName() const {
  return std::visit(
      [](const auto &kind) -> QString {
        using Kind = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<Kind, std::monostate>)
          return QStringLiteral("text");
        else if constexpr (std::is_same_v<Kind, TextData>)
          return kind.multiline ? QStringLiteral("longtext") : QStringLiteral("text");
        else if constexpr (std::is_same_v<Kind, PasswordData>)
          return QStringLiteral("password");
        else if constexpr (std::is_same_v<Kind, CheckboxData>)
          return QStringLiteral("checkbox");
        else if constexpr (std::is_same_v<Kind, DropdownData>)
          return QStringLiteral("dropdown");
        else if constexpr (std::is_same_v<Kind, FilePickerData>)
          return QStringLiteral("filepicker");
        else if constexpr (std::is_same_v<Kind, DirectoryPickerData>)
          return QStringLiteral("directorypicker");
        else if constexpr (std::is_same_v<Kind, AppPickerData>)
          return QStringLiteral("apppicker");
        else if constexpr (std::is_same_v<Kind, ShortcutData>)
          return QStringLiteral("shortcut");
        else {
          static_assert(std::is_same_v<Kind, CustomData>);
          return QStringLiteral("custom");
        }
      },
      data);
}

Preference makeStringPreference(const QString &name, const QString &value, const PreferenceFieldSpec &spec) {
  Preference preference = blank(name);
  switch (spec.widget) {
  case PreferenceWidget::LongText:
    preference.data = Preference::TextData{.multiline = true};
    break;
  case PreferenceWidget::Password:
    preference.data = Preference::PasswordData{};
    break;
  case PreferenceWidget::Shortcut:
    preference.data = Preference::ShortcutData{};
    break;
  case PreferenceWidget::App:
    preference.data = Preference::AppPickerData{.multiple = false};
    break;
  default:
    if (spec.sections || spec.options)
      preference.data = dropdownFromSpec(spec);
    else
      preference.data = Preference::TextData{.multiline = false};
    break;
  }
  // Even an empty text is a default: the form then starts empty rather than unset.
  preference.setDefaultValue(value);
  applySpec(preference, spec);
  return preference;
}

Preference makeCheckboxPreference(const QString &name, bool value, const PreferenceFieldSpec &spec) {
  Preference preference = blank(name);
  Preference::CheckboxData checkbox;
  if (!spec.checkboxLabel.isEmpty())
    checkbox.label = spec.checkboxLabel;
  preference.data = std::move(checkbox);
  preference.defaultValue = glz::generic(value);
  applySpec(preference, spec);
  return preference;
}

Preference makeStringListPreference(const QString &name, const QStringList &value, const PreferenceFieldSpec &spec) {
  Preference preference;
  switch (spec.widget) {
  case PreferenceWidget::Directories:
    preference = makeDirectoryListPreference(name, spec.lockedPaths);
    break;
  case PreferenceWidget::Apps:
    preference = blank(name);
    preference.data = Preference::AppPickerData{.multiple = true};
    break;
  default:
    preference = blank(name);
    preference.data = Preference::FilePickerData{.multiple = true, .lockedPaths = {}};
    break;
  }
  preference.defaultValue = jsonStringArray(value);
  applySpec(preference, spec);
  return preference;
}

Preference makeDropdownPreference(const QString &name, std::vector<Preference::DropdownData::Option> options) {
  Preference preference = blank(name);
  preference.data = Preference::DropdownData{.options = std::move(options), .sections = {}};
  return preference;
}

Preference makeSectionedDropdownPreference(const QString &name,
                                           std::vector<Preference::DropdownData::Section> sections) {
  Preference preference = blank(name);
  preference.data = Preference::DropdownData{.options = {}, .sections = std::move(sections)};
  return preference;
}

Preference makeDirectoryListPreference(const QString &name, const QStringList &lockedPaths) {
  Preference preference = blank(name);
  preference.data = Preference::DirectoryPickerData{.multiple = true, .lockedPaths = lockedPaths};
  return preference;
}

void sortOptionsByTitle(std::vector<Preference::DropdownData::Option> &options) {
  std::ranges::stable_sort(options, [](const Preference::DropdownData::Option &a,
                                       const Preference::DropdownData::Option &b) {
    return QString::localeAwareCompare(a.title, b.title) < 0;
  });
}

namespace preferences::detail {

Preference makeEnumPreference(const QString &name, const QString &valueName, const PreferenceFieldSpec &spec) {
  Preference preference = blank(name);
  preference.data = dropdownFromSpec(spec);
  preference.setDefaultValue(valueName);
  applySpec(preference, spec);
  return preference;
}

Preference makeCustomPreference(const QString &name, std::optional<glz::generic> defaultValue,
                                const PreferenceFieldSpec &spec) {
  if (spec.widget != PreferenceWidget::Custom || spec.component.isEmpty())
    qCWarning(lcPreferences) << "Preference" << name << "needs a custom component to be edited";
  Preference preference = blank(name);
  preference.data = Preference::CustomData{.component = spec.component};
  preference.defaultValue = std::move(defaultValue);
  applySpec(preference, spec);
  return preference;
}

} // namespace preferences::detail
