#include "server/commands/preference.h"
#include "server/commands/preference_json.h"
#include "server/commands/preference_schema.h"

#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

enum class Backend { Auto, WindowsSearch, Everything, Unnamed };

// The custom record of the tests: a map of entries, as the AI providers are kept.
struct ProviderEntry {
  std::string type;
  std::map<std::string, std::string> fields;
  bool operator==(const ProviderEntry &) const = default;
};
using Providers = std::map<std::string, ProviderEntry>;

} // namespace

template <> struct PreferenceEnumNames<Backend> {
  static constexpr std::pair<std::string_view, Backend> names[] = {
      {"auto", Backend::Auto}, {"windows-search", Backend::WindowsSearch}, {"everything", Backend::Everything}};
};

template <> struct PreferenceCustomCodec<Providers> {
  static std::optional<glz::generic> write(const Providers &value) { return preferences::jsonFormOf(value); }
  static std::expected<void, std::string> read(const std::string &json, Providers &value) {
    return preferences::readJsonForm(json, value);
  }
};

namespace {

using Option = Preference::DropdownData::Option;
using Section = Preference::DropdownData::Section;

struct TestPreferences {
  bool sound = true;
  Backend backend = Backend::Auto;
  QString instance = QStringLiteral("main");
  QStringList apps;
  bool hidden = false;
  Providers providers;
  bool operator==(const TestPreferences &) const = default;

  static PreferenceSchema<TestPreferences> preferenceSchema() {
    return {
        {&TestPreferences::sound, "sound"},
        {&TestPreferences::backend, "backend",
         {.options = [] { return std::vector<Option>{{"Automatic", "auto", {}}, {"Everything", "everything", {}}}; }}},
        {&TestPreferences::instance, "instance", {.name = "everything-instance"}},
        {&TestPreferences::apps, "apps", {.widget = PreferenceWidget::Apps}},
        {&TestPreferences::hidden, "hidden", {.visible = [] { return false; }}},
        {&TestPreferences::providers, "providers", {.component = "AISettingsPage", .widget = PreferenceWidget::Custom}},
    };
  }
};

glz::generic parseJson(std::string_view json) {
  glz::generic value;
  const auto error = glz::read_json(value, json);
  EXPECT_FALSE(error) << json;
  return value;
}

PreferenceValues values(std::string_view json) { return parseJson(json).get_object(); }

std::string dump(const std::optional<glz::generic> &value) {
  return value ? value->dump().value_or("<unwritable>") : std::string("<none>");
}

std::vector<std::string> warnings(const testsupport::LogCapture &log) { return log.texts(QtWarningMsg); }

// --- reading values ---

TEST(PreferenceSchemaTest, ParseTable) {
  struct Case {
    const char *json;
    TestPreferences defaults;
    TestPreferences expected;
    const char *warnedName; // the field named by the one expected warning, or null for none
    const char *secret; // a text of the value that must not reach the log
  };
  const TestPreferences defaults;
  const auto with = [&defaults](auto change) {
    TestPreferences record = defaults;
    change(record);
    return record;
  };
  const auto soundOff = with([](TestPreferences &r) { r.sound = false; });
  const Case cases[] = {
      {"{}", defaults, defaults, nullptr, nullptr},
      // A bool read from a string holding a number: anything but zero is on, not-a-number too.
      {R"({"sound":"0"})", defaults, soundOff, nullptr, nullptr},
      {R"({"sound":"2.5"})", soundOff, defaults, nullptr, nullptr},
      {R"({"sound":"nan"})", soundOff, defaults, nullptr, nullptr},
      {R"({"sound":"abc"})", soundOff, soundOff, nullptr, nullptr},
      {R"({"sound":false})", defaults, soundOff, nullptr, nullptr},
      {R"({"sound":1})", defaults, defaults, "sound", nullptr},
      {R"({"backend":"everything"})", defaults, with([](TestPreferences &r) { r.backend = Backend::Everything; }),
       nullptr, nullptr},
      {R"({"backend":"hunter2-bogus"})", defaults, defaults, "backend", "hunter2"},
      {R"({"backend":"Everything"})", defaults, defaults, "backend", nullptr},
      {R"({"everything-instance":"1.5a"})", defaults, with([](TestPreferences &r) { r.instance = "1.5a"; }), nullptr,
       nullptr},
      {R"({"everything-instance":5})", defaults, defaults, "everything-instance", nullptr},
      {R"({"everything-instance":["hunter2"]})", defaults, defaults, "everything-instance", "hunter2"},
      // The member's own name is not a key once the declaration overrides it.
      {R"({"instance":"other"})", defaults, defaults, nullptr, nullptr},
      {R"({"apps":["org.a","org.b"]})", defaults, with([](TestPreferences &r) { r.apps = {"org.a", "org.b"}; }),
       nullptr, nullptr},
      {R"({"apps":["org.a",3]})", defaults, defaults, "apps", nullptr},
      {R"({"sound":null,"backend":null,"everything-instance":null,"apps":null,"hidden":null,"providers":null})",
       soundOff, soundOff, nullptr, nullptr},
      {R"({"hidden":true})", defaults, with([](TestPreferences &r) { r.hidden = true; }), nullptr, nullptr},
      {R"({"providers":{"openai":{"type":"openai","fields":{"key":"k"},"extra":[1,2]}}})", defaults,
       with([](TestPreferences &r) { r.providers = {{"openai", {"openai", {{"key", "k"}}}}}; }), nullptr, nullptr},
      {R"({"providers":{"openai":{"type":"openai","fields":{"key":7}}}})", defaults, defaults, "providers", nullptr},
      // One bad field leaves the others read.
      {R"({"sound":1,"everything-instance":"x","unknown":true})", defaults,
       with([](TestPreferences &r) { r.instance = "x"; }), "sound", nullptr},
  };
  const PreferenceSchema<TestPreferences> schema = TestPreferences::preferenceSchema();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.json);
    testsupport::LogCapture log;
    EXPECT_EQ(schema.parse(values(c.json), c.defaults), c.expected);
    const std::vector<std::string> warned = warnings(log);
    if (!c.warnedName) {
      EXPECT_TRUE(warned.empty()) << (warned.empty() ? std::string() : warned.front());
      continue;
    }
    ASSERT_EQ(warned.size(), 1u);
    const std::string prefix = std::string("Ignoring preference \"") + c.warnedName + "\" : \"";
    EXPECT_TRUE(warned[0].starts_with(prefix)) << warned[0];
    if (c.secret) {
      EXPECT_EQ(warned[0].find(c.secret), std::string::npos) << warned[0];
    }
  }
}

// The reader's error in the warning is glaze's error name and position, nothing of the value.
TEST(PreferenceSchemaTest, WarningCarriesTheReadersErrorName) {
  testsupport::LogCapture log;
  parsePreferences<TestPreferences>(values(R"({"everything-instance":123456789,"backend":"bogus"})"));
  const std::vector<std::string> warned = warnings(log);
  ASSERT_EQ(warned.size(), 2u); // in field order
  EXPECT_NE(warned[0].find("unexpected_enum"), std::string::npos) << warned[0];
  EXPECT_EQ(warned[0].find("bogus"), std::string::npos) << warned[0];
  EXPECT_NE(warned[1].find("expected_quote"), std::string::npos) << warned[1];
  EXPECT_EQ(warned[1].find("123456789"), std::string::npos) << warned[1];
}

// --- declarations of a record ---

TEST(PreferenceSchemaTest, DeclarationsFollowTheFieldsAndLeaveHiddenOnesOut) {
  TestPreferences defaults;
  defaults.backend = Backend::Everything;
  defaults.apps = {"org.a"};
  const std::vector<Preference> declared = TestPreferences::preferenceSchema().preferences(defaults);
  std::vector<QString> names;
  for (const Preference &preference : declared)
    names.push_back(preference.name);
  EXPECT_EQ(names, (std::vector<QString>{"sound", "backend", "everything-instance", "apps", "providers"}));
  EXPECT_EQ(dump(declared[0].defaultValue), "true");
  EXPECT_EQ(dump(declared[1].defaultValue), R"("everything")");
  EXPECT_EQ(declared[1].formTypeName(), "dropdown");
  EXPECT_EQ(std::get<Preference::DropdownData>(declared[1].data).options.size(), 2u);
  EXPECT_EQ(dump(declared[2].defaultValue), R"("main")");
  EXPECT_EQ(dump(declared[3].defaultValue), R"(["org.a"])");
  EXPECT_EQ(dump(declared[4].defaultValue), "{}");
  EXPECT_TRUE(NoPreferences::preferenceSchema().preferences({}).empty());
}

TEST(PreferenceSchemaTest, CallablesRunEachTimeTheListIsBuilt) {
  struct Record {
    QString model;
    bool extra = true;
  };
  int options = 0;
  bool extraVisible = false;
  const PreferenceSchema<Record> schema{
      {&Record::model, "model",
       {.options = [&options] {
          ++options;
          return std::vector<Option>(std::size_t(options), Option{"None", "none", {}});
        }}},
      {&Record::extra, "extra", {.visible = [&extraVisible] { return extraVisible; }}},
  };
  EXPECT_EQ(schema.preferences({}).size(), 1u);
  extraVisible = true;
  const std::vector<Preference> later = schema.preferences({});
  ASSERT_EQ(later.size(), 2u);
  EXPECT_EQ(std::get<Preference::DropdownData>(later[0].data).options.size(), 2u);
  EXPECT_EQ(options, 2);
}

// --- field builders ---

TEST(PreferenceBuilderTest, TextMemberEditors) {
  const auto sections = [] { return std::vector<Section>{{"", {{"None", "none", {}}}}}; };
  const auto options = [] { return std::vector<Option>{{"One", "1", {}}}; };
  struct Case {
    PreferenceFieldOptions fieldOptions;
    const char *formType;
  };
  const Case cases[] = {
      {{.widget = PreferenceWidget::LongText, .options = options, .sections = sections}, "longtext"},
      {{.widget = PreferenceWidget::Password, .options = options}, "password"},
      {{.widget = PreferenceWidget::Shortcut}, "shortcut"},
      {{.widget = PreferenceWidget::App, .sections = sections}, "apppicker"},
      {{.widget = PreferenceWidget::Directories}, "text"}, // not a text member's widget: auto
      {{.options = options, .sections = sections}, "dropdown"},
      {{}, "text"},
  };
  for (const Case &c : cases) {
    const Preference preference = makeStringPreference("field", "", c.fieldOptions);
    EXPECT_EQ(preference.formTypeName(), c.formType);
    EXPECT_EQ(dump(preference.defaultValue), R"("")") << c.formType; // even an empty text is a default
  }
  const Preference app = makeStringPreference("field", "x", {.widget = PreferenceWidget::App});
  EXPECT_FALSE(std::get<Preference::AppPickerData>(app.data).multiple);

  // Sections beat options; the other list stays empty.
  const Preference both = makeStringPreference("field", "none", {.options = options, .sections = sections});
  const auto &dropdown = std::get<Preference::DropdownData>(both.data);
  EXPECT_EQ(dropdown.sections.size(), 1u);
  EXPECT_TRUE(dropdown.options.empty());
  const Preference flat = makeStringPreference("field", "1", {.options = options});
  EXPECT_EQ(std::get<Preference::DropdownData>(flat.data).options.size(), 1u);
  EXPECT_TRUE(std::get<Preference::DropdownData>(flat.data).sections.empty());
}

TEST(PreferenceBuilderTest, TextListMemberEditors) {
  const Preference apps = makeStringListPreference("apps", {}, {.widget = PreferenceWidget::Apps});
  EXPECT_TRUE(std::get<Preference::AppPickerData>(apps.data).multiple);
  EXPECT_EQ(dump(apps.defaultValue), "[]");

  const Preference directories = makeStringListPreference(
      "paths", {"C:/Tools", "D:/Apps"}, {.widget = PreferenceWidget::Directories, .lockedPaths = {"C:/Windows"}});
  const auto &picker = std::get<Preference::DirectoryPickerData>(directories.data);
  EXPECT_TRUE(picker.multiple);
  EXPECT_EQ(picker.lockedPaths, QStringList{"C:/Windows"});
  EXPECT_EQ(dump(directories.defaultValue), R"(["C:/Tools","D:/Apps"])");

  // Any other widget, including a text member's, gives a file picker without locked paths.
  const Preference files =
      makeStringListPreference("files", {}, {.widget = PreferenceWidget::LongText, .lockedPaths = {"C:/x"}});
  const auto &filePicker = std::get<Preference::FilePickerData>(files.data);
  EXPECT_TRUE(filePicker.multiple);
  EXPECT_TRUE(filePicker.lockedPaths.isEmpty());
}

TEST(PreferenceBuilderTest, OptionsAreLaidOverTheBlankDeclaration) {
  const Preference plain = makeCheckboxPreference("sound", false, {});
  EXPECT_TRUE(plain.title.isEmpty());
  EXPECT_TRUE(plain.required);
  EXPECT_FALSE(plain.readOnly);
  EXPECT_FALSE(std::get<Preference::CheckboxData>(plain.data).label.has_value());
  EXPECT_EQ(dump(plain.defaultValue), "false");

  const Preference full = makeCheckboxPreference("sound", true,
                                                 {.title = "Sound Effects",
                                                  .description = "Play a sound",
                                                  .placeholder = "hint",
                                                  .checkboxLabel = "On",
                                                  .widget = PreferenceWidget::LongText, // ignored by bools
                                                  .required = false,
                                                  .readOnly = true});
  EXPECT_EQ(full.name, "sound");
  EXPECT_EQ(full.title, "Sound Effects");
  EXPECT_EQ(full.description, "Play a sound");
  EXPECT_EQ(full.placeholder, "hint");
  EXPECT_FALSE(full.required);
  EXPECT_TRUE(full.readOnly);
  EXPECT_EQ(full.formTypeName(), "checkbox");
  EXPECT_EQ(std::get<Preference::CheckboxData>(full.data).label, QString("On"));
}

TEST(PreferenceBuilderTest, EnumerationDefaultsToTheNameOfItsValue) {
  const auto sections = [] { return std::vector<Section>{{"All", {{"Everything", "everything", {}}}}}; };
  const Preference named = makeEnumPreference("backend", Backend::WindowsSearch, {.sections = sections});
  EXPECT_EQ(dump(named.defaultValue), R"("windows-search")");
  EXPECT_EQ(std::get<Preference::DropdownData>(named.data).sections.size(), 1u);
  const Preference unnamed = makeEnumPreference("backend", Backend::Unnamed, {});
  EXPECT_EQ(dump(unnamed.defaultValue), R"("")");
  EXPECT_EQ(unnamed.formTypeName(), "dropdown");
}

TEST(PreferenceBuilderTest, CustomMemberWithoutComponentWarnsAndIsBuilt) {
  const Providers providers{{"local", {"ollama", {{"url", "http://localhost"}}}}};
  struct Case {
    PreferenceFieldOptions fieldOptions;
    bool warns;
  };
  const Case cases[] = {
      {{.component = "AISettingsPage", .widget = PreferenceWidget::Custom}, false},
      {{.widget = PreferenceWidget::Custom}, true},
      {{.component = "AISettingsPage"}, true},
  };
  for (const Case &c : cases) {
    testsupport::LogCapture log;
    const Preference preference = makeCustomPreference("providers", providers, c.fieldOptions);
    EXPECT_EQ(preference.formTypeName(), "custom");
    EXPECT_EQ(std::get<Preference::CustomData>(preference.data).component, c.fieldOptions.component);
    EXPECT_EQ(dump(preference.defaultValue), R"({"local":{"type":"ollama","fields":{"url":"http://localhost"}}})");
    const std::vector<std::string> warned = warnings(log);
    if (c.warns) {
      ASSERT_EQ(warned.size(), 1u);
      EXPECT_EQ(warned[0], R"(Preference "providers" needs a custom component to be edited)");
    } else {
      EXPECT_TRUE(warned.empty());
    }
  }
}

TEST(PreferenceBuilderTest, DropdownsAndDirectoryListsWithoutOptions) {
  const Preference dropdown = makeDropdownPreference("choice", {{"One", "1", {}}, {"Two", "2", {}}});
  EXPECT_EQ(dropdown.name, "choice");
  EXPECT_TRUE(dropdown.title.isEmpty());
  EXPECT_FALSE(dropdown.defaultValue.has_value());
  EXPECT_TRUE(dropdown.required);
  EXPECT_FALSE(dropdown.readOnly);
  EXPECT_EQ(std::get<Preference::DropdownData>(dropdown.data).options.size(), 2u);
  EXPECT_TRUE(std::get<Preference::DropdownData>(dropdown.data).sections.empty());

  const Preference sectioned = makeSectionedDropdownPreference("choice", {{"", {{"None", "none", {}}}}});
  EXPECT_TRUE(std::get<Preference::DropdownData>(sectioned.data).options.empty());
  EXPECT_EQ(std::get<Preference::DropdownData>(sectioned.data).sections.size(), 1u);
  EXPECT_FALSE(sectioned.defaultValue.has_value());

  const Preference directories = makeDirectoryListPreference("paths", {"C:/Windows"});
  EXPECT_EQ(directories.formTypeName(), "directorypicker");
  EXPECT_TRUE(std::get<Preference::DirectoryPickerData>(directories.data).multiple);
  EXPECT_EQ(std::get<Preference::DirectoryPickerData>(directories.data).lockedPaths, QStringList{"C:/Windows"});
}

TEST(PreferenceTest, FormTypeNameOfEveryKind) {
  const std::pair<Preference::Data, const char *> cases[] = {
      {std::monostate{}, "text"},
      {Preference::TextData{.multiline = false}, "text"},
      {Preference::TextData{.multiline = true}, "longtext"},
      {Preference::PasswordData{}, "password"},
      {Preference::CheckboxData{}, "checkbox"},
      {Preference::DropdownData{}, "dropdown"},
      {Preference::FilePickerData{}, "filepicker"},
      {Preference::DirectoryPickerData{}, "directorypicker"},
      {Preference::AppPickerData{}, "apppicker"},
      {Preference::ShortcutData{}, "shortcut"},
      {Preference::CustomData{}, "custom"},
  };
  for (const auto &[data, name] : cases) {
    Preference preference;
    preference.data = data;
    EXPECT_EQ(preference.formTypeName(), name);
  }
}

TEST(PreferenceTest, DefaultValueFromTextOrJson) {
  Preference preference;
  preference.setDefaultValue(QStringLiteral("auto"));
  EXPECT_EQ(dump(preference.defaultValue), R"("auto")");
  preference.setDefaultValue(parseJson(R"({"b":1,"a":[true]})"));
  EXPECT_EQ(dump(preference.defaultValue), R"({"b":1,"a":[true]})"); // insertion order kept
}

} // namespace
