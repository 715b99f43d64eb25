// A preference is one user-editable setting that a command, an extension or a root provider
// declares. Whatever declares it (a typed settings record of built-in code, an extension's
// manifest), it ends up as one `Preference`: the settings window builds its forms from these,
// the launcher checks the required ones before it opens an extension command, and the root item
// manager falls back to the declared defaults.
//
// Values never live in a declaration. They travel as a JSON object, preference name to value
// (`PreferenceValues`); typed code reads them back through its schema (preference_schema.h).
//
// This file also holds the field builders that turn one member of a settings record into a
// `Preference`. Each starts from a blank declaration (no texts, no default, required, editable),
// fills the kind and the default, and then lays the field's PreferenceFieldOptions over it.
#pragma once

#include "server/images/image_url.h"

#include <QString>
#include <QStringList>

#include <glaze/json/generic_fwd.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

// One JSON object per command, extension or provider: preference name to value, in insertion order.
using PreferenceValues = glz::generic::object_t;

struct Preference {
  // The kinds of preference, each with its own settings.
  struct TextData {
    bool multiline = false;
  };
  struct PasswordData {};
  struct CheckboxData {
    std::optional<QString> label; // shown beside the box when the title is empty
  };
  struct DropdownData {
    struct Option {
      QString title; // shown
      QString value; // stored
      std::optional<ImageURL> icon;
    };
    struct Section {
      QString title; // may be empty
      std::vector<Option> items;
    };
    // A dropdown uses one of the two; the builders fill one and leave the other empty.
    std::vector<Option> options;
    std::vector<Section> sections;
  };
  // lockedPaths are shown above the chosen paths with a lock and cannot be removed.
  struct FilePickerData {
    bool multiple = false;
    QStringList lockedPaths;
  };
  struct DirectoryPickerData {
    bool multiple = false;
    QStringList lockedPaths;
  };
  struct AppPickerData {
    bool multiple = false;
  };
  struct ShortcutData {};
  struct CustomData {
    QString component; // the settings sub-page that edits the value
  };
  // std::monostate: no kind given, edited as plain text.
  using Data = std::variant<std::monostate, TextData, PasswordData, CheckboxData, DropdownData, FilePickerData,
                            DirectoryPickerData, AppPickerData, ShortcutData, CustomData>;

  QString name; // the key in the values object; the settings form calls it fieldId
  QString title;
  QString description;
  QString placeholder;
  std::optional<glz::generic> defaultValue;
  bool readOnly = false;
  // An extension command does not start while a required preference has neither a stored value
  // nor a default; built-in commands are never held back.
  bool required = true;
  Data data;

  // The default becomes the JSON string `text`.
  void setDefaultValue(const QString &text);
  void setDefaultValue(const glz::generic &value);

  // The name by which the settings form picks its editor: "text", "longtext", "password",
  // "checkbox", "dropdown", "filepicker", "directorypicker", "apppicker", "shortcut", "custom".
  QString formTypeName() const;
};

// The editor a field asks for instead of the one its member's type gives. Text members honour
// LongText, Password, Shortcut and App; text-list members Directories and Apps (anything else is a
// file picker); custom members Custom. Any other pairing counts as Auto.
enum class PreferenceWidget : std::uint8_t { Auto, LongText, Password, Shortcut, App, Directories, Apps, Custom };

// The declaration of one field of a settings record, written once in the record's schema.
struct PreferenceFieldOptions {
  QString name{}; // key override; empty: the member's own name
  QString title{}; // the texts are copied to the Preference when not empty
  QString description{};
  QString placeholder{};
  QString checkboxLabel{}; // bool members only
  QString component{}; // custom members: the settings sub-page
  PreferenceWidget widget = PreferenceWidget::Auto;
  bool required = true;
  bool readOnly = false;
  // The callables run every time the declarations are built, so a later list can show other
  // dropdown items or other fields (providers, models or services changed meanwhile).
  std::function<std::vector<Preference::DropdownData::Option>()> options{};
  std::function<std::vector<Preference::DropdownData::Section>()> sections{};
  std::function<bool()> visible{}; // absent or true: declared; false: left out (still read)
  QStringList lockedPaths{}; // directory-list members
};

// Field builders: the preference name, the member's current value and the field's declaration.
Preference makeStringPreference(const QString &name, const QString &value, const PreferenceFieldOptions &fieldOptions);
Preference makeCheckboxPreference(const QString &name, bool value, const PreferenceFieldOptions &fieldOptions);
Preference makeStringListPreference(const QString &name, const QStringList &value, const PreferenceFieldOptions &fieldOptions);
// The enumeration and custom builders are templates over the member's type (preference_schema.h).

// Required, editable, without texts or default.
Preference makeDropdownPreference(const QString &name, std::vector<Preference::DropdownData::Option> options);
Preference makeSectionedDropdownPreference(const QString &name,
                                           std::vector<Preference::DropdownData::Section> sections);
// A directory picker for several directories.
Preference makeDirectoryListPreference(const QString &name, const QStringList &lockedPaths);

// Orders long option lists (languages) by title as the user's locale sorts text.
void sortOptionsByTitle(std::vector<Preference::DropdownData::Option> &options);

namespace preferences::detail {

// The builders behind the enumeration and custom templates. `valueName` is the name of the
// member's current value (empty without one); `defaultValue` the member's JSON form, if it has one.
Preference makeEnumPreference(const QString &name, const QString &valueName, const PreferenceFieldOptions &fieldOptions);
Preference makeCustomPreference(const QString &name, std::optional<glz::generic> defaultValue,
                                const PreferenceFieldOptions &fieldOptions);

} // namespace preferences::detail
