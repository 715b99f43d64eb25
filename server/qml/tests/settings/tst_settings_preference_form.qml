import QtQuick
import QtQuick.Window
import QtTest
import Orvanta

// The settings preference form over real preference form models of one command: a control per
// row type, the separator rule, what each control shows for a stored value and what it writes,
// read-only rows, the long-text dialog and the "Manage" row. Writes are read back from the
// model's rows; stored values after the save the model makes a second after the last edit.
TestCase {
    id: testCase

    name: "SettingsPreferenceForm"
    when: windowShown
    width: 800
    height: 700

    Component {
        id: formComponent

        Flickable {
            id: page

            property alias form: form
            required property PreferenceFormModel prefModel

            width: 720
            height: 640
            contentHeight: form.implicitHeight

            SettingsPreferenceForm {
                id: form

                width: page.width
                prefModel: page.prefModel
            }
        }
    }

    readonly property Item stage: Window.contentItem

    function initTestCase() {
        verify(settingsFixture.prepare() !== null);
    }

    function cleanup() {
        Settings.currentSubpage = "";
        verify(configFixture.writeUserConfig("{}"));
    }

    function makeForm(fields, stored) {
        const model = preferenceForms.make(fields, stored ? JSON.stringify(stored) : "{}");
        verify(model);
        const page = createTemporaryObject(formComponent, stage, { prefModel: model });
        verify(page);
        pixels.frame(page);
        return { model: model, form: page.form };
    }

    function rowItem(form, i) {
        return form.repeater.itemAt(i).item;
    }

    function controlOf(form, i, property) {
        const found = [];
        const walk = item => {
            if (property in item)
                found.push(item);
            for (let k = 0; k < item.children.length; ++k)
                walk(item.children[k]);
        };
        walk(rowItem(form, i));
        return found[0] ?? null;
    }

    function test_anEmptyModelIsAnEmptyForm() {
        const f = makeForm([]);
        compare(f.form.repeater.count, 0);
        compare(f.form.implicitHeight, 0);
    }

    function test_theLastRowHasNoSeparator() {
        const f = makeForm([{ name: "a" }, { name: "b" }, { name: "c", type: "checkbox" }]);
        compare(rowItem(f.form, 0).showSeparator, true);
        compare(rowItem(f.form, 1).showSeparator, true);
        compare(rowItem(f.form, 2).showSeparator, false);
    }

    function test_textRows() {
        const f = makeForm([{ name: "empty", placeholder: "Type here" }, { name: "number" }],
                           { number: 42 });
        const empty = controlOf(f.form, 0, "releaseFocusOnAccept");
        compare(empty.text, "");
        compare(empty.placeholder, "Type here");
        const number = controlOf(f.form, 1, "releaseFocusOnAccept");
        compare(number.text, "42");
        verify(!preferenceForms.pending(f.model), "a shown value is not written");
        number.editor.forceActiveFocus();
        number.cursorPosition = 2;
        keyClick("7");
        compare(preferenceForms.valueOf(f.model, "number"), "427");
        compare(typeof preferenceForms.valueOf(f.model, "number"), "string");
        compare(preferenceForms.stored(f.model, "number"), "\"427\"");
    }

    function test_aShownDefaultIsNotStored() {
        const f = makeForm([{ name: "region", default: "\"eu\"" }]);
        compare(controlOf(f.form, 0, "releaseFocusOnAccept").text, "eu");
        verify(!preferenceForms.pending(f.model));
        compare(preferenceForms.stored(f.model, "region"), "");
    }

    function test_checkboxRows_data() {
        return [
            { tag: "true", stored: true, checked: true },
            { tag: "the word true", stored: "true", checked: false },
            { tag: "one", stored: 1, checked: false },
        ];
    }

    function test_checkboxRows(data) {
        const f = makeForm([{ name: "flag", type: "checkbox", title: "", label: "Show it" }], { flag: data.stored });
        const row = rowItem(f.form, 0);
        compare(row.label, "Show it");
        const toggle = controlOf(f.form, 0, "checked");
        compare(toggle.checked, data.checked);
        if (!data.checked) {
            mouseClick(toggle);
            compare(preferenceForms.valueOf(f.model, "flag"), true);
            compare(toggle.checked, true);
        }
    }

    function test_aTitledCheckboxKeepsItsTitle() {
        const f = makeForm([{ name: "flag", type: "checkbox", title: "Visible", label: "Show it" }]);
        compare(rowItem(f.form, 0).label, "Visible");
    }

    function test_aReadOnlyToggleWritesNothing() {
        const f = makeForm([{ name: "flag", type: "checkbox", readOnly: true }], { flag: false });
        const toggle = controlOf(f.form, 0, "checked");
        compare(toggle.opacity, 0.5);
        mouseClick(toggle);
        compare(toggle.checked, false);
        verify(!preferenceForms.pending(f.model));
    }

    function test_dropdownRows() {
        const f = makeForm([{ name: "colour", type: "dropdown", options: ["red", "blue"] },
                            { name: "app", type: "apppicker" }],
                           { colour: "purple" });
        const colour = controlOf(f.form, 0, "currentItem");
        verify(!colour.currentItem, "no option matches");
        compare(colour.placeholder ?? "", "");
        colour.activated({ id: "blue", displayName: "blue" });
        compare(preferenceForms.valueOf(f.model, "colour"), "blue");
        compare(colour.currentItem.id, "blue");
        const app = controlOf(f.form, 1, "currentItem");
        compare(app.placeholder, "Select an app…");
    }

    function test_singleFilePicker() {
        const f = makeForm([{ name: "file", type: "filepicker" }], { file: "" });
        const picker = controlOf(f.form, 0, "selectedPaths");
        compare(picker.selectedPaths.length, 0);
        picker.pathsChanged(["/tmp/a.txt"]);
        compare(preferenceForms.valueOf(f.model, "file"), "/tmp/a.txt");
        compare(preferenceForms.stored(f.model, "file"), "\"/tmp/a.txt\"");
        picker.pathsChanged([]);
        compare(preferenceForms.stored(f.model, "file"), "\"\"");
    }

    function test_multipleFilePickerGivenOneString() {
        const f = makeForm([{ name: "folders", type: "directorypicker", multiple: true }], { folders: "/srv" });
        const picker = controlOf(f.form, 0, "selectedPaths");
        compare(Array.from(picker.selectedPaths), ["/srv"]);
        picker.pathsChanged(["/srv", "/home"]);
        compare(preferenceForms.stored(f.model, "folders"), "[\"/srv\",\"/home\"]");
    }

    function test_multipleAppPickerWithoutValue() {
        const f = makeForm([{ name: "apps", type: "apppicker", multiple: true }]);
        const selector = controlOf(f.form, 0, "appsModel");
        compare(selector.placeholder, "Add app…");
        compare(selector._ids.length, 0);
        selector.changed(["gimp"]);
        compare(preferenceForms.stored(f.model, "apps"), "[\"gimp\"]");
    }

    function test_longTextRow() {
        const f = makeForm([{ name: "prompt", type: "longtext", title: "System prompt" }], { prompt: "Be brief." });
        const button = controlOf(f.form, 0, "bordered");
        compare(button.text, "Edit");
        const dialog = findChild(rowItem(f.form, 0), "longTextDialog");
        mouseClick(button);
        tryVerify(() => dialog.opened);
        compare(dialog.title, "System prompt");
        compare(dialog.editor.text, "Be brief.");
        mouseClick(dialog.cancelButton);
        tryVerify(() => !dialog.visible);
        verify(!preferenceForms.pending(f.model), "a cancelled dialog writes nothing");
        mouseClick(button);
        tryVerify(() => dialog.opened);
        dialog.editor.text = "\n Answer in one line. \n";
        mouseClick(dialog.saveButton);
        compare(preferenceForms.stored(f.model, "prompt"), "\"Answer in one line.\"");
    }

    function test_aReadOnlyLongTextCannotBeEdited() {
        const f = makeForm([{ name: "prompt", type: "longtext", readOnly: true }]);
        verify(!controlOf(f.form, 0, "bordered").enabled);
    }

    function test_aCustomRowOpensItsSubpage() {
        const f = makeForm([{ name: "providers", type: "custom", title: "Providers" }]);
        const row = rowItem(f.form, 0);
        compare(row.subpage, "providers");
        mouseClick(row.manageButton);
        compare(Settings.currentSubpage, "providers");
        verify(!preferenceForms.pending(f.model));
    }

    function test_aShortcutRow() {
        const f = makeForm([{ name: "hotkey", type: "shortcut" }, { name: "after" }], { hotkey: "control+K" });
        if (!Platform.supports("globalShortcuts")) {
            verify(!f.form.repeater.itemAt(0).item, "no row without global shortcuts");
            compare(rowItem(f.form, 1).showSeparator, false);
            return;
        }
        const field = controlOf(f.form, 0, "shortcutId");
        compare(field.shortcut, "control+K");
        compare(field.shortcutId, "");
        verify(!field.bordered);
        field.accepted("control+shift+J");
        compare(preferenceForms.stored(f.model, "hotkey"), "\"control+shift+J\"");
        field.cleared();
        compare(preferenceForms.stored(f.model, "hotkey"), "\"\"");
    }
}
