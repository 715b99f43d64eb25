// The preference forms over a real root item manager: the rows built from every kind of
// declaration and the stored values, edits gathered and saved once a second after the last one
// (the test fires the timer's slot itself), what each owner kind writes, saving before another
// owner is loaded, and a save the manager refuses.
#include "server/settings/preference_form_model.h"
#include "server/settings/tests/extension_settings_fixtures.h"
#include "server/views/completion_model.h"
#include "server/core/text_preview.h"
#include "tests/support/log_capture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace preference_form_test {

using exttest::column;
using exttest::declaration;
using exttest::FormProvider;
using exttest::storedJson;
using exttest::storedNames;
using Role = PreferenceFormModel::Role;
using Strings = std::vector<std::string>;

// The options are moved into the declaration's data as they come, so an empty list gives a
// dropdown that has no options at all; the "nothing" row of everyKind() depends on that.
Preference dropdown(const QString &name, std::vector<Preference::DropdownData::Option> options) {
  Preference::DropdownData data;
  data.options = std::move(options);
  return declaration(name, data);
}

// The label is the text beside the box and the title names the row, two things the form reports
// under separate roles. The declared default is true, which a later test finds stored for "flag"
// although nobody edited it.
Preference checkbox(const QString &name, std::optional<QString> label, const QString &title) {
  Preference made = declaration(name, Preference::CheckboxData{label}, glz::generic(true));
  made.title = title;
  return made;
}

// Every kind of declaration, as one command of the "notes" extension declares them.
std::vector<Preference> everyKind() {
  // The string names a QML component, from which componentFor() makes a URL.
  Preference custom = declaration("providers", Preference::CustomData{"AISettingsPage"});
  // The order matters to the tests: the list of types is compared in this order, the checkbox
  // without a label is read at row 4, and "file" is edited as row 8. Add new kinds at the end, or
  // adjust those numbers.
  return {declaration("plain", std::monostate{}),
          declaration("text", Preference::TextData{}, glz::generic("hello")),
          declaration("long", Preference::TextData{.multiline = true}),
          declaration("secret", Preference::PasswordData{}),
          checkbox("flag", std::nullopt, "Flag"),
          checkbox("labelled", QString("Show it"), "Visible"),
          dropdown("colour", {{"Red", "red", std::nullopt}, {"Blue", "blue", std::nullopt}}),
          dropdown("nothing", {}),
          declaration("file", Preference::FilePickerData{}),
          declaration("emptyFile", Preference::FilePickerData{}),
          declaration("folder", Preference::DirectoryPickerData{.multiple = true, .lockedPaths = {"/locked"}}),
          declaration("app", Preference::AppPickerData{}),
          declaration("apps", Preference::AppPickerData{.multiple = true}),
          declaration("hotkey", Preference::ShortcutData{}),
          custom};
}

// Values a form has to cope with rather than tidy ones: a file and an application list stored as a
// bare string instead of an array, an empty path, and a colour that is none of the dropdown's
// options. The provider's own "name" is stored one level above the command's values.
constexpr const char *kStoredCommandValues = R"({"providers": {"notes": {
  "preferences": {"name": "kept"},
  "entrypoints": {"create": {"preferences": {
    "file": "a.txt", "emptyFile": "", "app": "gimp", "apps": "gimp", "colour": "purple"}}}}}})";

class PreferenceForms : public ::testing::Test {
protected:
  // The stored configuration exists before any provider is added, and load() comes last so that it
  // sees the provider together with its commands.
  PreferenceForms() : world(kStoredCommandValues) {
    notes = &world.addProvider("notes", "Notes", FormProvider::Kind::Extension);
    // "name" has a stored value and no default, "region" a default and nothing stored, so a test
    // can tell which of the two a row shows or a save writes.
    notes->declarations = {declaration("name", Preference::TextData{}),
                           declaration("region", Preference::TextData{}, glz::generic("eu"))};
    notes->add("create", "Create Note", everyKind());
    notes->add("search", "Search Notes", {declaration("scope", Preference::TextData{}, glz::generic("all"))});
    world.load();
  }

  // Rows are looked up by field id to keep the tests independent of most row numbers. A missing id
  // is reported without ending the test, so the caller goes on with -1.
  int rowOf(const QString &fieldId) {
    for (int row = 0; row < form.rowCount(); ++row)
      if (form.index(row).data(Role::FieldIdRole).toString() == fieldId)
        return row;
    ADD_FAILURE() << "no row " << fieldId.toStdString();
    return -1;
  }
  QVariant dataOf(const QString &fieldId, int role) { return form.index(rowOf(fieldId)).data(role); }
  // Calls the timer's slot directly, so no test waits the second out, but first checks that an
  // edit really started the timer with that interval. A failed ASSERT leaves just this helper:
  // nothing is saved and the calling test continues.
  void fireSaveTimer() {
    ASSERT_TRUE(form.saveTimer().isActive());
    ASSERT_EQ(form.saveTimer().interval(), 1000);
    form.savePending();
  }
  // Looked up again at each call, so a check made after a save reads what the manager holds by
  // then. at() throws when the configuration has no "notes" entry.
  const config::ProviderConfig &storedNotes() { return world.config().value().providers.at("notes"); }

  // Must stay above the form. The form is built from this world's services, and members are
  // destroyed in reverse order, so an edit still pending when the form goes can be written while
  // the manager is alive.
  exttest::World world;
  FormProvider *notes = nullptr;
  PreferenceFormModel form{world.services()};
};

TEST_F(PreferenceForms, RowsOfEveryKindOfDeclaration) {
  form.loadCommand({"notes", "create"}, everyKind());
  // The kinds do not map one to one: a declaration without data counts as "text" like a
  // single-line one, and the multiline flag alone turns a text into "longtext".
  EXPECT_EQ(column(form, Role::TypeRole),
            (Strings{"text", "text", "longtext", "password", "checkbox", "checkbox", "dropdown", "dropdown", "filepicker",
                     "filepicker", "directorypicker", "apppicker", "apppicker", "shortcut", "custom"}));
  // Row 4 is "flag", declared without a label: the role gives an empty text and does not fall back
  // to the title "Flag".
  EXPECT_EQ(column(form, Role::CheckboxLabelRole)[4], "");
  EXPECT_EQ(dataOf("labelled", Role::CheckboxLabelRole).toString(), "Show it");
  EXPECT_EQ(dataOf("labelled", Role::LabelRole).toString(), "Visible");

  EXPECT_EQ(dataOf("text", Role::ValueRole).toString(), "hello") << "the declared default";
  EXPECT_FALSE(dataOf("plain", Role::ValueRole).isValid()) << "nothing stored, no default";
  // Pickers of paths hand QML a list whatever is stored. The bare "a.txt" becomes a list of one,
  // while the empty string becomes an empty list and not a list holding one empty path.
  EXPECT_EQ(dataOf("file", Role::ValueRole).toStringList(), QStringList{"a.txt"});
  EXPECT_EQ(dataOf("emptyFile", Role::ValueRole).toList(), QVariantList{});
  EXPECT_EQ(dataOf("folder", Role::ValueRole).toList(), QVariantList{});
  // The same stored "gimp" takes two shapes: a string for the picker of one application, a list of
  // one for the picker declared with multiple.
  EXPECT_EQ(dataOf("app", Role::ValueRole).typeId(), QMetaType::QString) << "a single application stays a string";
  EXPECT_EQ(dataOf("app", Role::ValueRole).toString(), "gimp");
  EXPECT_EQ(dataOf("apps", Role::ValueRole).toStringList(), QStringList{"gimp"});

  // Both path pickers answer the same roles, and these flags are what tells a file picker from a
  // directory picker.
  EXPECT_EQ(dataOf("file", Role::CanChooseFilesRole).toBool(), true);
  EXPECT_EQ(dataOf("folder", Role::CanChooseFilesRole).toBool(), false);
  EXPECT_EQ(dataOf("folder", Role::CanChooseDirectoriesRole).toBool(), true);
  EXPECT_EQ(dataOf("folder", Role::MultipleRole).toBool(), true);
  EXPECT_EQ(dataOf("folder", Role::LockedPathsRole).toStringList(), QStringList{"/locked"});

  auto *colours = qobject_cast<CompletionModel *>(dataOf("colour", Role::DropdownModelRole).value<QObject *>());
  ASSERT_NE(colours, nullptr);
  EXPECT_EQ(colours->count(), 2);
  EXPECT_EQ(dataOf("nothing", Role::DropdownModelRole).value<QObject *>(), nullptr)
      << "a dropdown without options has no model";
  EXPECT_FALSE(dataOf("colour", Role::CurrentDropdownItemRole).isValid()) << "\"purple\" is no option";
  // The value of an option is what gets set and stored, its display name is what the current item
  // shows: "blue" finds the option titled "Blue". The edit stays pending and is saved when the
  // form is destroyed.
  form.setFieldValue(rowOf("colour"), QStringLiteral("blue"));
  EXPECT_EQ(dataOf("colour", Role::CurrentDropdownItemRole).toMap()["displayName"].toString(), "Blue");
  EXPECT_NE(dataOf("app", Role::DropdownModelRole).value<QObject *>(), nullptr);
  EXPECT_EQ(dataOf("app", Role::DropdownModelRole).value<QObject *>(), dataOf("apps", Role::DropdownModelRole).value<QObject *>())
      << "the application pickers share one list";

  // A custom field's component name becomes a file in the settings module. A field of another kind
  // and an id the form does not have both give an empty URL.
  EXPECT_EQ(form.componentFor("providers"), QUrl("qrc:/qt/qml/Orvanta/settings/AISettingsPage.qml"));
  EXPECT_EQ(form.componentFor("text"), QUrl());
  EXPECT_EQ(form.componentFor("unknown"), QUrl());
}

// A manifest's texts of megabytes reach the form as what a row shows of them: one line of a label,
// a page of a description. Laid out whole, they held the settings page a second as it opened.
TEST_F(PreferenceForms, HugeTextsOfADeclarationAreShownCut) {
  // Four characters repeated 200,000 times, 800,000 in all.
  const QString huge = QString("Big ").repeated(200'000);
  // The text serves as label and as title, because the two reach the row by different roles and
  // each has to be cut.
  Preference flag = checkbox("flag", huge, huge);
  flag.description = huge;
  Preference text = declaration("text", Preference::TextData{});
  text.placeholder = huge;
  notes->add("huge", "Huge", {flag, text});
  // The command was added after the fixture had loaded, so the world is loaded again before the
  // form asks for it.
  world.load();
  form.loadCommand({"notes", "huge"}, {flag, text});
  ASSERT_EQ(form.rowCount(), 2);
  EXPECT_EQ(dataOf("flag", Role::LabelRole).toString().size(), core::kMaxShownLineChars);
  EXPECT_EQ(dataOf("flag", Role::CheckboxLabelRole).toString().size(), core::kMaxShownLineChars);
  EXPECT_EQ(dataOf("text", Role::PlaceholderRole).toString().size(), core::kMaxShownLineChars);
  const QString description = dataOf("flag", Role::DescriptionRole).toString();
  // The preview may be longer than its nominal length by one inserted break for each full unbroken
  // run, plus the ellipsis (U+2026) checked below.
  EXPECT_LE(description.size(), core::kDetailPreviewLength + core::kDetailPreviewLength / core::kMaxUnbrokenRun + 1);
  EXPECT_TRUE(description.endsWith(QChar(0x2026)));
  EXPECT_TRUE(description.startsWith("Big Big"));
}

// A long text past what its dialog edits at once is handed over as its start and a note; the
// value itself stays whole.
TEST_F(PreferenceForms, ALongTextTooLongForItsDialogIsHeld) {
  form.loadCommand({"notes", "create"}, everyKind());
  // One unbroken word of 100,000 letters, so the shown start gets breaks inserted. They are
  // removed again before its length is counted below.
  const QString huge(100000, u'w');
  form.setFieldValue(rowOf("long"), huge);
  // The single-line field gets the same text to show that the length alone does not make a value
  // held; the field must be a long text too.
  form.setFieldValue(rowOf("text"), huge);
  const QVariantMap held = dataOf("long", Role::HeldRole).toMap();
  ASSERT_FALSE(held.isEmpty());
  EXPECT_EQ(held.value("shown").toString().remove(core::kInsertedBreak).size(), core::kHeldAreaLength + 1)
      << "the start and an ellipsis";
  EXPECT_TRUE(held.value("note").toString().contains(u"to edit here")) << held.value("note").toString().toStdString();
  EXPECT_EQ(dataOf("long", Role::ValueRole).toString(), huge);
  EXPECT_FALSE(dataOf("text", Role::HeldRole).isValid()) << "only the dialog's long texts";
  form.setFieldValue(rowOf("long"), QStringLiteral("short again"));
  EXPECT_FALSE(dataOf("long", Role::HeldRole).isValid());
  // Writes the edits here instead of leaving them to the form's destructor.
  form.savePending();
}

TEST_F(PreferenceForms, EditsWithinASecondAreSavedOnceWithTheLastValue) {
  // The form has a single row, so row 0 is "scope" throughout this test.
  form.loadCommand({"notes", "search"}, {declaration("scope", Preference::TextData{}, glz::generic("all"))});
  QSignalSpy written(&world.config(), &config::Manager::configChanged);
  QSignalSpy changed(&form, &QAbstractItemModel::dataChanged);
  form.setFieldValue(0, QStringLiteral("one"));
  form.setFieldValue(0, QStringLiteral("two"));
  // There is no row 7. The call must neither announce a change nor store anything, which is why
  // two and not three signals are expected below.
  form.setFieldValue(7, QStringLiteral("ignored"));
  EXPECT_EQ(written.count(), 0);
  // The view hears of each edit at once, though nothing has been written yet.
  EXPECT_EQ(changed.count(), 2);

  fireSaveTimer();
  EXPECT_EQ(written.count(), 1);
  // storedJson() gives JSON text, so the quotes belong to the expected value.
  EXPECT_EQ(storedJson(storedNotes().entrypoints.at("search").preferences, "scope"), "\"two\"");
  form.savePending();
  EXPECT_EQ(written.count(), 1) << "nothing is left to save";
}

TEST_F(PreferenceForms, AnEditIsSavedToItsOwnerBeforeAnotherOwnerIsRead) {
  form.loadCommand({"notes", "search"}, {declaration("scope", Preference::TextData{}, glz::generic("all"))});
  form.setFieldValue(0, QStringLiteral("mine"));
  // Loading replaces the rows and the owner, so the pending edit has to go out first. Saved any
  // later, "mine" would be lost or land among the provider's own values.
  form.loadProvider("notes", notes->declarations);
  EXPECT_FALSE(form.saveTimer().isActive());
  EXPECT_EQ(storedJson(storedNotes().entrypoints.at("search").preferences, "scope"), "\"mine\"");
  EXPECT_EQ(column(form, Role::FieldIdRole), (Strings{"name", "region"}));
  EXPECT_EQ(column(form, Role::ValueRole), (Strings{"kept", "eu"}));

  // Reading the command back shows that its edit went through the configuration and did not merely
  // linger in the form.
  form.loadCommand({"notes", "search"}, {declaration("scope", Preference::TextData{}, glz::generic("all"))});
  EXPECT_EQ(column(form, Role::ValueRole), Strings{"mine"});
}

TEST_F(PreferenceForms, EachOwnerKindWritesWhatItShould) {
  // A command writes its resolved defaults with the edit.
  form.loadCommand({"notes", "create"}, everyKind());
  form.setFieldValue(rowOf("long"), QStringLiteral("a\nb"));
  fireSaveTimer();
  // A reference into the stored configuration: read it before the next save, which may replace
  // what it points to.
  const std::optional<PreferenceValues> &command = storedNotes().entrypoints.at("create").preferences;
  EXPECT_EQ(storedJson(command, "long"), "\"a\\nb\"");
  EXPECT_EQ(storedJson(command, "text"), "\"hello\"") << "the untouched default went with the edit";
  EXPECT_EQ(storedJson(command, "flag"), "true");

  // A provider writes the stored values and the edits, never untouched defaults.
  form.loadProvider("notes", notes->declarations);
  form.setFieldValue(0, QStringLiteral("renamed"));
  fireSaveTimer();
  EXPECT_EQ(storedJson(storedNotes().preferences, "name"), "\"renamed\"");
  EXPECT_EQ(storedJson(storedNotes().preferences, "region"), "<none>");

  // A tool writes its edits alone.
  const std::vector<Preference> toolDeclarations{declaration("depth", Preference::TextData{}, glz::generic("3")),
                                                 declaration("mode", Preference::TextData{}, glz::generic("fast"))};
  // Both fields show their defaults, but after "depth" is edited "mode" must not appear among the
  // stored names.
  form.loadTool("notes", "summarise", toolDeclarations);
  EXPECT_EQ(column(form, Role::ValueRole), (Strings{"3", "fast"}));
  form.setFieldValue(0, QStringLiteral("5"));
  fireSaveTimer();
  EXPECT_EQ(storedNames(storedNotes().tools.at("summarise").preferences), Strings{"depth"});
  EXPECT_EQ(storedJson(storedNotes().tools.at("summarise").preferences, "depth"), "\"5\"");
}

TEST_F(PreferenceForms, ScriptValuesArriveAsListsAndPendingEditsAreSavedOnDestruction) {
  {
    // A form of its own in an inner block, so that its destructor runs before the check. No timer
    // is fired here: the destructor alone has to save.
    PreferenceFormModel closing(world.services());
    closing.loadCommand({"notes", "create"}, everyKind());
    // Row 8 is "file" in everyKind(). The two paths replace the bare string stored before and are
    // written as a JSON array.
    closing.setFieldValue(8, QVariant::fromValue(QStringList{"b.txt", "c.txt"}));
  }
  EXPECT_EQ(storedJson(storedNotes().entrypoints.at("create").preferences, "file"), R"(["b.txt","c.txt"])");
}

TEST_F(PreferenceForms, ARefusedSaveIsLoggedAndTheFormShowsWhatIsStored) {
  form.loadProvider("notes", notes->declarations);
  // With the provider gone from the root manager the save is refused, while the configuration
  // still holds "kept" to go back to.
  world.root().removeProvider("notes");
  form.setFieldValue(0, QStringLiteral("lost"));
  ASSERT_EQ(column(form, Role::ValueRole)[0], "lost");

  QSignalSpy reset(&form, &QAbstractItemModel::modelReset);
  testsupport::LogCapture capture;
  // The failed save leaves one warning and one reset: the form drops the edit and reads the stored
  // values again, so it never goes on showing "lost" as if it had been saved.
  fireSaveTimer();
  EXPECT_EQ(capture.texts(QtWarningMsg), Strings{"Settings: Failed to save the preferences of provider notes"});
  EXPECT_EQ(reset.count(), 1);
  EXPECT_EQ(column(form, Role::ValueRole)[0], "kept");
}

} // namespace preference_form_test
