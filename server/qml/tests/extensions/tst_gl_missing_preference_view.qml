import QtQuick
import QtTest
import Orvanta

// The missing-preference view, the edit-keywords form and the create-extension form over their
// real hosts, pushed through the launcher's navigation into a real launcher window; Ctrl+Return
// goes through the window's key filter to the host's action. Sheets of each in the window, the
// missing-preference view with six kinds of rows (artefacts/qml/builtin_form_*.png).
TestCase {
    id: testCase

    name: "MissingPreferenceView"
    when: windowShown

    Component {
        id: windowComponent
        LauncherWindow {}
    }

    property var window: null

    function openWindow() {
        verify(configFixture.writeUserConfig("{}"));
        const w = createTemporaryObject(windowComponent, testCase);
        w.visible = true;
        w.requestActivate();
        tryVerify(() => w.active && findChild(w.contentItem, "pageColumn").width > 0);
        formViews.routeKeys(w);
        testCase.window = w;
        return w;
    }

    // The view once it is laid out and, unless told otherwise, has put the focus in its first input.
    function viewOf(name, focuses) {
        let view = null;
        tryVerify(() => (view = findChild(testCase.window.contentItem, name)) !== null && view.width > 0);
        if (focuses !== false)
            tryVerify(() => testCase.focusedIn(view));
        return view;
    }

    function focusedIn(view) {
        for (let p = testCase.window.activeFocusItem; p; p = p.parent)
            if (p === view)
                return true;
        return false;
    }

    function isShown(name) {
        return findChild(testCase.window.contentItem, name) !== null;
    }

    function typeText(text) {
        for (const c of text)
            keyClick(c);
    }

    function submit() {
        keyClick(Qt.Key_Return, Qt.ControlModifier);
    }

    // The input of a missing-preference row, or null when the row loads none.
    function inputOf(view, row) {
        const loaded = view.rows.itemAt(row).item;
        return loaded ? loaded.focusTarget : null;
    }

    function valueOf(view, row) {
        return view.rows.itemAt(row).value;
    }

    // Answers the picker's folder or file dialog with these local paths.
    function choose(picker, paths) {
        picker.open();
        picker.dialog.acceptUrls(paths.map(path => "file://" + path));
        // The chooser over the window holds its clicks until it has faded out.
        tryVerify(() => !picker.dialog.showing);
    }

    // The window mirrors the stack from its making on: a view below the form to go back to.
    function init() {
        openWindow();
        launcherFixture.pushView();
        formViews.clearToast();
    }

    function cleanup() {
        if (FileChooser.active)
            FileChooser.notifyFallbackDone();
        launcherFixture.leaveToRoot();
        formViews.clearToast();
        wait(0);
        testCase.window = null;
    }

    // --- edit keywords ---

    function test_keywordsFocusedAndSelected_data() {
        return [
            { tag: "with keywords", keywords: "euro\ncurrency" },
            { tag: "none yet", keywords: "" },
        ];
    }

    function test_keywordsFocusedAndSelected(data) {
        formViews.openKeywordsForm(data.keywords, "Additional keywords that will be used to index this glyph");
        const view = viewOf("editKeywordsFormView");
        const editor = view.keywordsArea.editor.inputItem;
        tryVerify(() => editor.activeFocus);
        compare(editor.text, data.keywords);
        compare(editor.selectionStart, 0);
        compare(editor.selectionEnd, data.keywords.length);
        compare(findChild(view, "infoText").text, "Additional keywords that will be used to index this glyph");
    }

    function test_keywordsKeepTheirLineBreaks() {
        formViews.openKeywordsForm("old", "Additional keywords that will be used to index this selection.");
        const view = viewOf("editKeywordsFormView");
        tryVerify(() => view.keywordsArea.editor.inputItem.activeFocus);
        typeText("one");
        keyClick(Qt.Key_Return);
        typeText("two");
        compare(view.host.keywords, "one\ntwo", "typing replaced the selection");
        submit();
        compare(formViews.storedKeywords(), "one\ntwo");
        tryVerify(() => !isShown("editKeywordsFormView"));
    }

    // --- create extension ---

    function test_createExtensionFields() {
        formViews.openCreateExtension();
        const view = viewOf("createExtensionFormView");
        tryVerify(() => view.authorInput.editing);
        compare(view.templateDropdown.currentItem.id, view.host.selectedTemplate.id);
        verify(view.templateDropdown._text !== "");

        // The two "Description" fields edit their own values.
        const labels = [];
        for (const name of ["descriptionField", "commandDescriptionField"])
            labels.push(findChild(view, name).label);
        compare(labels, ["Description", "Description"]);
        view.descriptionArea.forceActiveFocus();
        typeText("about");
        view.commandDescriptionArea.forceActiveFocus();
        typeText("does");
        compare(view.host.description, "about");
        compare(view.host.commandDescription, "does");

        // The folder comes from the picker; removing it empties the location.
        const picker = view.locationPicker;
        const pathText = findChild(picker, "pathText");
        compare(pathText.text, "No directory selected");
        choose(picker, ["/tmp/projects"]);
        compare(view.host.location, "/tmp/projects");
        compare(pathText.text, "/tmp/projects");
        mouseClick(findChild(picker, "singleRemove"));
        compare(view.host.location, "");
        compare(pathText.text, "No directory selected");
    }

    function test_createExtensionErrorsUnderTheirFields() {
        formViews.openCreateExtension();
        const view = viewOf("createExtensionFormView");
        tryVerify(() => view.authorInput.editing);
        // Its one action, which the action panel and the footer's primary button run.
        view.host.submit();
        compare(view.host.titleError, "Min. 3 chars");
        const field = findChild(view, "titleField");
        verify(findChild(field, "errorRow").visible);
        compare(findChild(field, "errorText").text, "Min. 3 chars");
        verify(view.titleInput.hasError);
        compare(findChild(findChild(view, "locationField"), "errorText").text, "Must exist");
        verify(view.locationPicker.hasError);
        verify(!findChild(findChild(view, "templateField"), "errorRow").visible);
        compare(isShown("createExtensionFormView"), true);
    }

    // --- missing preferences ---

    function test_welcomeAndFirstFocus() {
        formViews.openMissingPreferences([{ name: "token", type: "text" }, { name: "unit", type: "text" }]);
        const view = viewOf("missingPreferenceView");
        compare(findChild(view, "welcomeTitle").text, "Welcome to Weather");
        compare(Launcher.navigationTitle, "Forecast", "the command above, the extension in the form");
        const icon = findChild(view, "commandIcon");
        compare(icon.width, 32);
        compare(icon.height, 32);
        compare(icon.source, view.host.commandIconSource);
        tryVerify(() => inputOf(view, 0).editing);
        verify(!inputOf(view, 1).editing);
    }

    function test_aRequiredCheckboxNeverBlocks() {
        formViews.openMissingPreferences([{ name: "agree", type: "checkbox" }, { name: "token", type: "text" }]);
        const view = viewOf("missingPreferenceView");
        const box = inputOf(view, 0);
        tryVerify(() => box.activeFocus);
        compare(box.checked, false);
        compare(valueOf(view, 0), false);
        compare(box.label, "Enable agree");
        verify(!findChild(view.rows.itemAt(0).item, "infoRow").visible, "no description");
        inputOf(view, 1).forceActiveFocus();
        typeText("abc");
        compare(valueOf(view, 1), "abc");
        submit();
        tryVerify(() => !isShown("missingPreferenceView"));
        compare(formViews.launches(), 1);
    }

    function test_anEmptiedTextIsUnfilled() {
        formViews.openMissingPreferences([{ name: "token", type: "text" }]);
        const view = viewOf("missingPreferenceView");
        tryVerify(() => inputOf(view, 0).editing);
        keyClick("a");
        compare(valueOf(view, 0), "a");
        keyClick(Qt.Key_Backspace);
        compare(valueOf(view, 0), "");
        submit();
        compare(formViews.toast(), "Please fill in all required fields");
        verify(isShown("missingPreferenceView"));
        compare(formViews.launches(), 0);
    }

    function test_removedPathsAreUnfilled() {
        formViews.openMissingPreferences([{ name: "key", type: "file" }, { name: "logs", type: "files" }]);
        const view = viewOf("missingPreferenceView");
        const single = inputOf(view, 0);
        const list = inputOf(view, 1);
        choose(single, ["/tmp/key.pem"]);
        compare(valueOf(view, 0), "/tmp/key.pem");
        compare(findChild(single, "pathText").text, "/tmp/key.pem");
        mouseClick(findChild(single, "singleRemove"));
        compare(valueOf(view, 0), "");

        choose(list, ["/tmp/a.log"]);
        compare(Array.from(valueOf(view, 1)), ["/tmp/a.log"]);
        let remove = null;
        tryVerify(() => (remove = findChild(list, "rowRemove")) !== null && remove.visible);
        remove.clicked();
        compare(Array.from(valueOf(view, 1)), []);
        submit();
        compare(formViews.toast(), "Please fill in all required fields");
    }

    function test_dropdownAndApplicationRows() {
        formViews.openMissingPreferences([{ name: "unit", type: "dropdown", options: ["metric", "imperial"] },
                                          { name: "editor", type: "app" },
                                          { name: "none", type: "dropdown" }]);
        const view = viewOf("missingPreferenceView");
        const dropdown = inputOf(view, 0);
        const app = inputOf(view, 1);
        compare(dropdown._text, "", "a dropdown has no placeholder");
        compare(app._text, "Select an app\u2026");
        compare(inputOf(view, 2).model, null, "a dropdown without options offers nothing");

        dropdown.activated({ id: "imperial", displayName: "imperial" });
        compare(valueOf(view, 0), "imperial");
        compare(dropdown.currentItem.id, "imperial");
        app.activated(app.model.itemDataById("code"));
        compare(valueOf(view, 1), "code");
        compare(app._text, "Code Editor");
    }

    function test_aCustomRowShowsNothing() {
        formViews.openMissingPreferences([{ name: "page", type: "custom" }, { name: "token", type: "text" }]);
        const view = viewOf("missingPreferenceView", false);
        const row = view.rows.itemAt(0);
        compare(row.item, null);
        compare(row.height, 0);
        wait(50);
        verify(!inputOf(view, 1).editing, "no input in row 0: the focus stays");
        inputOf(view, 1).forceActiveFocus();
        typeText("abc");
        submit();
        compare(formViews.toast(), "Please fill in all required fields", "the custom value is still missing");
        compare(formViews.launches(), 0);
    }

    // --- sheets ---

    function test_sheets() {
        formViews.openMissingPreferences([{ name: "token", type: "text" },
                                          { name: "secret", type: "password" },
                                          { name: "agree", type: "checkbox" },
                                          { name: "unit", type: "dropdown", options: ["metric", "imperial"] },
                                          { name: "key", type: "file" },
                                          { name: "browsers", type: "apps" }]);
        let view = viewOf("missingPreferenceView");
        tryVerify(() => inputOf(view, 0).editing);
        pixels.frame(testCase.window.contentItem);
        verify(pixels.grab(testCase.window.contentItem, "builtin_form_missing_preferences"));
        Launcher.leaving.popToRoot();

        formViews.openKeywordsForm("euro\ncurrency", "Additional keywords that will be used to index this glyph");
        view = viewOf("editKeywordsFormView");
        tryVerify(() => view.keywordsArea.editor.inputItem.activeFocus);
        pixels.frame(testCase.window.contentItem);
        verify(pixels.grab(testCase.window.contentItem, "builtin_form_keywords"));
        Launcher.leaving.popToRoot();

        formViews.openCreateExtension();
        view = viewOf("createExtensionFormView");
        tryVerify(() => view.authorInput.editing);
        pixels.frame(testCase.window.contentItem);
        verify(pixels.grab(testCase.window.contentItem, "builtin_form_create_extension"));
    }
}
