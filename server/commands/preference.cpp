/*
 * Turns a settings field's name, current value and options into a Preference, and names the form
 * editor that fits its kind. The builders that take field options choose the alternative held in
 * data, store the default as JSON and apply the options last. The plain dropdown and
 * directory-list builders take no options and leave texts and default unset. Builders share no
 * state and return a new declaration by value.
 */
#include "server/commands/preference.h"

#include "server/commands/commands_logging.h"

#include <algorithm>
#include <string>
#include <type_traits>
#include <utility>

namespace {

// toStdString converts to UTF-8, the encoding JSON text uses.
glz::generic jsonString(const QString &text) { return glz::generic(text.toStdString()); }

// An empty list becomes an empty JSON array, not null, so the preference still has a default.
glz::generic jsonStringArray(const QStringList &texts) {
  glz::generic::array_t array;
  array.reserve(std::size_t(texts.size()));
  for (const QString &text : texts)
    array.emplace_back(jsonString(text));
  return glz::generic(std::move(array));
}

// Texts replace the blank ones only when given; required is copied, read-only only switched on.
void applyFieldOptions(Preference &preference, const PreferenceFieldOptions &fieldOptions) {
  if (!fieldOptions.title.isEmpty())
    preference.title = fieldOptions.title;
  if (!fieldOptions.description.isEmpty())
    preference.description = fieldOptions.description;
  if (!fieldOptions.placeholder.isEmpty())
    preference.placeholder = fieldOptions.placeholder;
  // Both structs start with required set to true, so a field that says nothing about it stays
  // required.
  preference.required = fieldOptions.required;
  if (fieldOptions.readOnly)
    preference.readOnly = true;
}

Preference blank(const QString &name) {
  Preference preference;
  preference.name = name;
  return preference;
}

// Sections when the declaration computes them, else its options, else an empty dropdown.
Preference::DropdownData dropdownFromOptions(const PreferenceFieldOptions &fieldOptions) {
  Preference::DropdownData data;
  // The callable runs here, and its result is kept as plain data that does not follow later
  // changes. When sections is set, options is not called at all.
  if (fieldOptions.sections)
    data.sections = fieldOptions.sections();
  else if (fieldOptions.options)
    data.options = fieldOptions.options();
  return data;
}

} // namespace

// The text is wrapped, not parsed: "1" becomes the JSON string "1", not the number 1.
void Preference::setDefaultValue(const QString &text) { defaultValue = jsonString(text); }

// Takes any JSON value as it is. Even a JSON null counts as a default here, because the optional
// then holds a value.
void Preference::setDefaultValue(const glz::generic &value) { defaultValue = value; }

QString Preference::formTypeName() const {
  return std::visit(
      [](const auto &kind) -> QString {
        using Kind = std::decay_t<decltype(kind)>;
        // A declaration without a kind gets the same name as single-line text, so the form cannot
        // tell the two apart by this name.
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
          // A kind added to Data without a branch of its own ends up here and stops the build,
          // rather than being edited as a custom one.
          static_assert(std::is_same_v<Kind, CustomData>);
          return QStringLiteral("custom");
        }
      },
      data);
}

Preference makeStringPreference(const QString &name, const QString &value, const PreferenceFieldOptions &fieldOptions) {
  Preference preference = blank(name);
  // The widget is looked at before the option callables: a LongText field that also has options
  // stays a long text, and its callables are not run.
  switch (fieldOptions.widget) {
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
    // Reached for Auto and for widgets that do not suit a text, such as Directories. The test asks
    // whether a callable is set, not what it returns, so a callable that yields no items still
    // gives a dropdown, an empty one.
    if (fieldOptions.sections || fieldOptions.options)
      preference.data = dropdownFromOptions(fieldOptions);
    else
      preference.data = Preference::TextData{.multiline = false};
    break;
  }
  // Even an empty text is a default: the form then starts empty rather than unset.
  preference.setDefaultValue(value);
  applyFieldOptions(preference, fieldOptions);
  return preference;
}

Preference makeCheckboxPreference(const QString &name, bool value, const PreferenceFieldOptions &fieldOptions) {
  Preference preference = blank(name);
  Preference::CheckboxData checkbox;
  // Without a label the optional stays unset, which differs from holding an empty text.
  if (!fieldOptions.checkboxLabel.isEmpty())
    checkbox.label = fieldOptions.checkboxLabel;
  preference.data = std::move(checkbox);
  // false is a default like any other, so a checkbox built here is never without one.
  preference.defaultValue = glz::generic(value);
  applyFieldOptions(preference, fieldOptions);
  return preference;
}

Preference makeStringListPreference(const QString &name, const QStringList &value, const PreferenceFieldOptions &fieldOptions) {
  Preference preference;
  // Each branch assigns the whole declaration, so the default and the options have to follow the
  // switch; set earlier, they would be overwritten.
  switch (fieldOptions.widget) {
  case PreferenceWidget::Directories:
    // The locked paths go only into the picker's data. They are not added to the default, which
    // comes from value alone.
    preference = makeDirectoryListPreference(name, fieldOptions.lockedPaths);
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
  applyFieldOptions(preference, fieldOptions);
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

// Also the starting point for makeStringListPreference, which adds the default and the field
// options to the result.
Preference makeDirectoryListPreference(const QString &name, const QStringList &lockedPaths) {
  Preference preference = blank(name);
  preference.data = Preference::DirectoryPickerData{.multiple = true, .lockedPaths = lockedPaths};
  return preference;
}

void sortOptionsByTitle(std::vector<Preference::DropdownData::Option> &options) {
  // Sorts in place. Options whose titles compare equal keep the order they came in.
  std::ranges::stable_sort(options, [](const Preference::DropdownData::Option &a,
                                       const Preference::DropdownData::Option &b) {
    return QString::localeAwareCompare(a.title, b.title) < 0;
  });
}

namespace preferences::detail {

// The widget is not consulted: an enumeration is a dropdown whatever it asks for. valueName is not
// checked against the items, so an option's value must be spelled exactly like the stored name to
// match the default. An empty valueName gives the default "", not a missing one.
Preference makeEnumPreference(const QString &name, const QString &valueName, const PreferenceFieldOptions &fieldOptions) {
  Preference preference = blank(name);
  preference.data = dropdownFromOptions(fieldOptions);
  preference.setDefaultValue(valueName);
  applyFieldOptions(preference, fieldOptions);
  return preference;
}

Preference makeCustomPreference(const QString &name, std::optional<glz::generic> defaultValue,
                                const PreferenceFieldOptions &fieldOptions) {
  // Either condition alone is enough for the warning, for example the Custom widget with an empty
  // component. Building goes on regardless, so the field still appears among the declarations.
  if (fieldOptions.widget != PreferenceWidget::Custom || fieldOptions.component.isEmpty())
    qCWarning(lcPreferences) << "Preference" << name << "needs a custom component to be edited";
  Preference preference = blank(name);
  preference.data = Preference::CustomData{.component = fieldOptions.component};
  // None is passed on as none, so a declaration built here can lack a default even though it went
  // through the field options.
  preference.defaultValue = std::move(defaultValue);
  applyFieldOptions(preference, fieldOptions);
  return preference;
}

} // namespace preferences::detail
