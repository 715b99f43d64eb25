// The rows of the missing-preference form: which declarations count as missing, the row each kind
// of preference becomes, what a field's value does to the row and to the values stored later, and
// when the form counts as complete. Every model runs under the item model tester.
#include "server/extensions/views/missing_preference_view_host.h"
#include "server/views/completion_model.h"

#include <QAbstractItemModelTester>

#include <glaze/glaze.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace missingtest {
namespace {

using Option = Preference::DropdownData::Option;

// Title, description and placeholder are derived from the name, so the row checks can rebuild the
// expected texts from the field id alone. The required flag keeps its default, and the "no value"
// case below relies on that default making a declaration count as missing.
Preference declared(const char *name, Preference::Data data = {}) {
  Preference preference;
  preference.name = QString::fromUtf8(name);
  preference.title = QStringLiteral("Title of ") + preference.name;
  preference.description = QStringLiteral("About ") + preference.name;
  preference.placeholder = QStringLiteral("Type ") + preference.name;
  preference.data = std::move(data);
  return preference;
}

// The parse error converts to true on failure, hence EXPECT_FALSE. The text has to be a JSON
// object, because get_object is called on whatever was parsed.
PreferenceValues values(const char *json) {
  glz::generic parsed;
  EXPECT_FALSE(glz::read_json(parsed, std::string(json)));
  return parsed.get_object();
}

// A key that is absent or null counts as missing, while a stored empty text or false counts as
// present. The form's completeness check in the last test is stricter about text: there an empty
// string is no value.
TEST(MissingPreference, OnlyARequiredPreferenceWithoutDefaultOrValueIsMissing) {
  Preference withDefault = declared("a");
  withDefault.setDefaultValue(QStringLiteral("x"));
  Preference optional = declared("a");
  optional.required = false;
  const struct {
    const char *name;
    Preference preference;
    const char *values;
    bool missing;
  } cases[] = {
      {"no value", declared("a"), "{}", true},
      {"stored null", declared("a"), R"({"a":null})", true},
      {"stored empty text", declared("a"), R"({"a":""})", false},
      {"stored false", declared("a"), R"({"a":false})", false},
      {"another name stored", declared("a"), R"({"b":"x"})", true},
      {"a default", withDefault, "{}", false},
      {"not required", optional, "{}", false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(isMissingPreference(c.preference, values(c.values)), c.missing) << c.name;
}

// Fills the form from fifteen declarations, one of which has a stored value, and expects fourteen
// rows in declaration order. The dropdown and application picker models are compared afterwards,
// since they are pointers and don't fit the table.
TEST(MissingPreferenceForm, EachKindBecomesItsRow) {
  Preference::DropdownData sectioned;
  // Holds a top-level option beside its sections, so that looking up "red" and "top" later tells
  // which of the two reaches the model. The second section is empty on purpose of covering a
  // section without items.
  sectioned.options = {Option{.title = "Top", .value = "top", .icon = std::nullopt}};
  sectioned.sections = {{.title = "Warm", .items = {Option{.title = "Red", .value = "red", .icon = std::nullopt}}},
                        {.title = "Cold", .items = {}}};
  Preference::DropdownData flat;
  flat.options = {Option{.title = "One", .value = "1", .icon = std::nullopt},
                  Option{.title = "Two", .value = "2", .icon = std::nullopt}};
  // Declared exactly like the others, so only the stored value "here" keeps it out of the rows.
  Preference present = declared("present");
  // The order matters: later checks address rows by number, with sectioned at 5, flat at 6, empty
  // at 7, editor at 10 and browsers at 11. A kind inserted in the middle shifts those numbers as
  // well as the expected table.
  const std::vector<Preference> declarations = {
      declared("text", Preference::TextData{}),
      declared("plain"),
      declared("secret", Preference::PasswordData{}),
      declared("agree", Preference::CheckboxData{.label = QStringLiteral("I agree")}),
      declared("bare", Preference::CheckboxData{}),
      declared("sectioned", sectioned),
      declared("flat", flat),
      declared("empty", Preference::DropdownData{}),
      declared("files", Preference::FilePickerData{.multiple = true, .lockedPaths = {}}),
      declared("folder", Preference::DirectoryPickerData{.multiple = false, .lockedPaths = {}}),
      declared("editor", Preference::AppPickerData{.multiple = false}),
      declared("browsers", Preference::AppPickerData{.multiple = true}),
      declared("keys", Preference::ShortcutData{}),
      declared("page", Preference::CustomData{.component = QStringLiteral("Page")}),
      present,
  };
  MissingPreferenceFormModel model;
  // Attached before fill, so the change from no rows to fourteen is checked too. In Fatal mode a
  // breach of the model contract aborts the test run instead of adding a failure.
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  model.fill(declarations, values(R"({"present":"here"})"));

  struct Row {
    const char *field;
    const char *type;
    const char *checkboxLabel;
    // An empty variant stands for no value yet. Checkboxes expect false, which is a value, and so
    // they alone appear in values() at the end.
    QVariant value;
    bool multiple;
    // True for each row except the folder's, including rows that are not pickers at all.
    bool files;
    bool directories;
  };
  const Row expected[] = {
      {"text", "text", "", {}, false, true, false},
      {"plain", "text", "", {}, false, true, false},
      {"secret", "password", "", {}, false, true, false},
      {"agree", "checkbox", "I agree", false, false, true, false},
      {"bare", "checkbox", "", false, false, true, false},
      {"sectioned", "dropdown", "", {}, false, true, false},
      {"flat", "dropdown", "", {}, false, true, false},
      {"empty", "dropdown", "", {}, false, true, false},
      {"files", "filepicker", "", {}, true, true, false},
      {"folder", "directorypicker", "", {}, false, false, true},
      {"editor", "apppicker", "", {}, false, true, false},
      {"browsers", "apppicker", "", {}, true, true, false},
      {"keys", "text", "", {}, false, true, false},
      {"page", "custom", "", {}, false, true, false},
  };
  // This has to be an assertion that stops the test: the loop runs to the model's row count and
  // would read past the expected table if the model had more rows.
  ASSERT_EQ(model.rowCount(), int(std::size(expected))) << "only the missing ones";
  for (int row = 0; row < model.rowCount(); ++row) {
    const Row &want = expected[row];
    SCOPED_TRACE(want.field);
    const QModelIndex index = model.index(row);
    EXPECT_EQ(index.data(MissingPreferenceFormModel::FieldIdRole).toString(), want.field);
    EXPECT_EQ(index.data(MissingPreferenceFormModel::TypeRole).toString(), want.type);
    EXPECT_EQ(index.data(MissingPreferenceFormModel::LabelRole).toString(), QStringLiteral("Title of ") + want.field);
    EXPECT_EQ(index.data(MissingPreferenceFormModel::DescriptionRole).toString(), QStringLiteral("About ") + want.field);
    EXPECT_EQ(index.data(MissingPreferenceFormModel::PlaceholderRole).toString(), QStringLiteral("Type ") + want.field);
    EXPECT_EQ(index.data(MissingPreferenceFormModel::CheckboxLabelRole).toString(), want.checkboxLabel);
    // The whole variant is compared here and for the read-only role. Going through toBool would
    // turn an invalid variant into false and hide the difference between no value and false.
    EXPECT_EQ(index.data(MissingPreferenceFormModel::ValueRole), want.value);
    EXPECT_EQ(index.data(MissingPreferenceFormModel::ReadOnlyRole), QVariant(false));
    EXPECT_EQ(index.data(MissingPreferenceFormModel::MultipleRole).toBool(), want.multiple);
    EXPECT_EQ(index.data(MissingPreferenceFormModel::CanChooseFilesRole).toBool(), want.files);
    EXPECT_EQ(index.data(MissingPreferenceFormModel::CanChooseDirectoriesRole).toBool(), want.directories);
  }
  // Yields null when the role holds no completion model, so the checks that dereference the result
  // assert on it first.
  const auto dropdown = [&](int row) {
    return model.index(row).data(MissingPreferenceFormModel::DropdownModelRole).value<CompletionModel *>();
  };
  // Sections only: the top-level option is not offered.
  ASSERT_TRUE(dropdown(5));
  EXPECT_FALSE(dropdown(5)->itemDataById(QStringLiteral("red")).isEmpty());
  EXPECT_TRUE(dropdown(5)->itemDataById(QStringLiteral("top")).isEmpty());
  ASSERT_TRUE(dropdown(6));
  EXPECT_EQ(dropdown(6)->count(), 2);
  EXPECT_EQ(dropdown(7), nullptr) << "a dropdown with nothing to choose";
  // One row each of text, password, checkbox, file picker, directory picker, shortcut and custom.
  for (int row : {0, 2, 3, 8, 9, 12, 13})
    EXPECT_EQ(dropdown(row), nullptr) << row;
  ASSERT_TRUE(dropdown(10));
  EXPECT_EQ(dropdown(10), dropdown(11)) << "the application pickers share one model";
  EXPECT_EQ(dropdown(10), model.appPickerModel());
  // Checkboxes are filled from the start.
  EXPECT_EQ(glz::write_json(glz::generic(model.values())).value_or(""), R"({"agree":false,"bare":false})");
}

TEST(MissingPreferenceForm, FieldValuesFillTheRowsAndTheValues) {
  Preference::DropdownData flat;
  flat.options = {Option{.title = "One", .value = "1", .icon = std::nullopt}};
  MissingPreferenceFormModel model;
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  // Nothing is stored, so all four declarations become rows: token is 0, mode 1, paths 2 and count
  // 3. The setFieldValue calls below use these numbers.
  model.fill({declared("token"), declared("mode", flat), declared("paths", Preference::FilePickerData{}),
              declared("count")},
             {});
  // Gets one entry for each dataChanged signal, so its size counts the notifications and each
  // entry tells which roles were announced.
  std::vector<QList<int>> changes;
  QObject::connect(&model, &QAbstractItemModel::dataChanged,
                   [&](const QModelIndex &, const QModelIndex &, const QList<int> &roles) { changes.push_back(roles); });

  const QModelIndex mode = model.index(1);
  EXPECT_FALSE(mode.data(MissingPreferenceFormModel::CurrentDropdownItemRole).isValid());
  // The only option has the id "1". Setting "9" still sends a change, but leaves the row without a
  // current item.
  model.setFieldValue(1, QStringLiteral("9"));
  EXPECT_FALSE(mode.data(MissingPreferenceFormModel::CurrentDropdownItemRole).isValid()) << "no item has that id";
  model.setFieldValue(1, QStringLiteral("1"));
  EXPECT_EQ(mode.data(MissingPreferenceFormModel::CurrentDropdownItemRole).toMap().value("displayName"), "One");
  // Two calls gave two signals, the unmatched id included. The test stops here on another count
  // because changes[0] is read next.
  ASSERT_EQ(changes.size(), 2u);
  // The current item follows from the value, so both roles have to be announced together, or a
  // view showing the item would keep the old one.
  EXPECT_EQ(changes[0], (QList<int>{MissingPreferenceFormModel::ValueRole,
                                    MissingPreferenceFormModel::CurrentDropdownItemRole}));

  // Valid rows run from 0 to 3, so -1 and 4 are the nearest indexes outside on either side.
  model.setFieldValue(-1, QStringLiteral("x"));
  model.setFieldValue(4, QStringLiteral("x"));
  EXPECT_EQ(changes.size(), 2u) << "out of range changes nothing";

  // Complete only when every row holds a value: "" and [] are none; 0 and false are values.
  const struct {
    const char *name;
    QVariant token;
    QVariant paths;
    QVariant count;
    bool complete;
  } cases[] = {
      {"all filled", QStringLiteral("k1"), QStringList{QStringLiteral("/a")}, 0, true},
      {"empty text", QString(), QStringList{QStringLiteral("/a")}, 0, false},
      {"empty list", QStringLiteral("k1"), QStringList{}, 0, false},
      {"false counts", QStringLiteral("k1"), QStringList{QStringLiteral("/a")}, false, true},
  };
  // Row 1 is not touched here and keeps "1" from above, so the other three rows alone decide
  // whether the form is complete. Each case sets all three, so nothing carries over from the case
  // before.
  for (const auto &c : cases) {
    model.setFieldValue(0, c.token.isNull() ? QVariant(QString("")) : c.token);
    model.setFieldValue(2, c.paths);
    model.setFieldValue(3, c.count);
    EXPECT_EQ(model.isComplete(), c.complete) << c.name;
  }
  // The token is now stored, which leaves "late" as the only row. It has no value yet, so the form
  // is incomplete, and the empty values() shows that the entries of the earlier rows went with
  // them.
  model.fill({declared("token"), declared("late")}, values(R"({"token":"set"})"));
  EXPECT_EQ(model.rowCount(), 1) << "a refill replaces the rows";
  EXPECT_FALSE(model.isComplete());
  EXPECT_TRUE(model.values().empty());
}

} // namespace
} // namespace missingtest
