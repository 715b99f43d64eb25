import QtQuick
import QtTest
import Orvanta

// The snippet, shortcut, dictation style, vocabulary and alias forms over their real hosts, pushed
// through the launcher's navigation into a real launcher window; Ctrl+Return goes through the
// window's key filter to the host's action. Sheets of each form in the window and of the snippet
// form with its errors (artefacts/qml/builtin_form_*.png).
TestCase {
    id: testCase

    name: "BuiltinForms"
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

    function fieldOf(view, name) {
        const field = findChild(view, name);
        verify(field, name);
        return field;
    }

    function errorOf(field) {
        const row = findChild(field, "errorRow");
        return row.visible ? findChild(field, "errorText").text : "";
    }

    function editorOf(input) {
        return input.editor.inputItem;
    }

    function completerOf(input) {
        return findChild(input, "completer").item;
    }

    function highlight(completer, title) {
        const popup = completer.popup;
        for (let i = 0; i < popup.count; ++i) {
            if (popup._model.itemDataAt(i).title === title) {
                popup._highlightedIndex = i;
                return;
            }
        }
        fail("no completion " + title);
    }

    function completionTitles(completer) {
        const titles = [];
        for (let i = 0; i < completer.popup.count; ++i)
            titles.push(completer.popup._model.itemDataAt(i).title);
        return titles;
    }

    function typeText(text) {
        for (const c of text)
            keyClick(c);
    }

    function submit() {
        keyClick(Qt.Key_Return, Qt.ControlModifier);
    }

    // The window mirrors the stack from its making on: a view below the form to go back to.
    function init() {
        openWindow();
        launcherFixture.pushView();
        formViews.clearToast();
    }

    function cleanup() {
        launcherFixture.leaveToRoot();
        formViews.clearToast();
        launcherFixture.requestWindowSize(0, 0);
        wait(0);
        testCase.window = null;
    }

    // --- snippet ---

    function test_snippetWithoutTheServer() {
        formViews.openSnippetForm(false);
        const view = viewOf("snippetFormView");
        tryVerify(() => view.titleInput.activeFocus);
        compare(view.host.serverRunning, false);
        verify(view.keywordInput.readOnly);
        verify(!view.keywordInput.activeFocusOnTab);
        verify(!view.expandField.visible);
        verify(!view.appsField.visible);

        // Tab from Content passes the keyword by.
        view.contentArea.forceActiveFocus();
        keyClick(Qt.Key_Tab);
        tryVerify(() => view.voicePhraseInput.activeFocus);

        const info = findChild(fieldOf(view, "keywordField"), "infoText");
        verify(info.text.startsWith("The snippet server is not running. Keyword expansion is unavailable. "), info.text);
        verify(info.text.indexOf(">Learn more</a>.") > 0, info.text);
        // The link opens the documentation.
        let at = null;
        for (let x = info.width - 1; x >= 0 && !at; x -= 2)
            for (let y = 2; y < info.height && !at; y += 4)
                if (info.linkAt(x, y) !== "")
                    at = { x: x, y: y };
        verify(at, "no link in the keyword's info");
        mouseClick(info, at.x, at.y);
        compare(formViews.appCalls(), ["launch browser [https://docs.orvanta.app/snippets]"]);

        // A voice phrase brings the applications; still no expand-as-word.
        view.voicePhraseInput.forceActiveFocus();
        typeText("euro");
        compare(view.host.voicePhrase, "euro");
        verify(view.appsField.visible);
        verify(!view.expandField.visible);
    }

    function test_snippetKeywordShowsItsFields() {
        formViews.openSnippetForm(true);
        const view = viewOf("snippetFormView");
        verify(!view.keywordInput.readOnly);
        compare(findChild(fieldOf(view, "keywordField"), "infoText").text,
                "Typing this keyword anywhere will result in it being replaced by the content of the snippet.");
        view.keywordInput.forceActiveFocus();
        keyClick("x");
        compare(view.host.keyword, "x");
        verify(view.expandField.visible);
        verify(view.appsField.visible);
        keyClick(Qt.Key_Backspace);
        compare(view.host.keyword, "");
        verify(!view.expandField.visible);
        verify(!view.appsField.visible);

        view.voicePhraseInput.forceActiveFocus();
        keyClick("e");
        view.keywordInput.forceActiveFocus();
        keyClick("x");
        keyClick(Qt.Key_Backspace);
        verify(!view.expandField.visible);
        verify(view.appsField.visible, "the voice phrase keeps the applications");

        // The checkbox writes the host, which starts with expand-as-word on; Tab reaches it.
        keyClick("x");
        compare(view.expandBox.checked, true);
        keyClick(Qt.Key_Tab);
        verify(view.expandBox.activeFocus);
        keyClick(Qt.Key_Space);
        compare(view.host.expandAsWord, false);
        compare(view.expandBox.checked, false);
    }

    function test_snippetPlaceholderCompletion() {
        formViews.openSnippetForm(true);
        const view = viewOf("snippetFormView");
        view.contentArea.forceActiveFocus();
        keyClick("{");
        const completer = completerOf(view.contentArea);
        tryVerify(() => completer.active);
        compare(completionTitles(completer),
                ["Cursor Position", "Clipboard Text", "UUID", "Date", "Argument", "PowerShell Command"]);
        highlight(completer, "Date");
        keyClick(Qt.Key_Return);
        const editor = editorOf(view.contentArea);
        compare(editor.text, "{date format=\"yyyy-MM-dd hh:mm\"}");
        compare(editor.cursorPosition, editor.text.length - 2, "before the closing quote");
        compare(view.host.content, editor.text);
        tryVerify(() => !completer.active);
    }

    function test_snippetContentHeight() {
        formViews.openSnippetForm(true);
        const view = viewOf("snippetFormView");
        const area = view.contentArea;
        const whole = lines => lines * area._lineHeight + 2 * area._verticalPadding;
        tryVerify(() => area.rows > 5, 2000, "the launcher's own height leaves room for more than 5 lines");
        const roomy = area.rows;
        compare(area.height, whole(roomy));
        verify(!view.formView.scrollable);

        // An error under Content takes whole lines from the area.
        view.host.content = "";
        view.titleInput.forceActiveFocus();
        submit();
        compare(errorOf(fieldOf(view, "contentField")), "Content should not be empty");
        tryVerify(() => area.rows < roomy);
        compare(area.height, whole(area.rows));
        verify(!view.formView.scrollable, "the form still fits");

        // A short window keeps 5 lines and scrolls the form.
        launcherFixture.requestWindowSize(770, 300);
        tryVerify(() => area.rows === 5);
        compare(area.height, whole(5));
        tryVerify(() => view.formView.scrollable);
    }

    // A content of thousands of lines, editable, in a window short enough that the form scrolls:
    // Tab into it reveals the area as it shows, not the end of its whole text, so the form moves
    // only as far as the area needs and keeps the rest of it above (artefacts/qml/builtin_form_snippet_long_content.png).
    function test_snippetLongContentTabbedInto() {
        const lines = [];
        for (let i = 0; i < 3000; ++i)
            lines.push("line " + i);
        verify(formViews.openSnippetEditForm("Long notes", lines.join("\n")));
        launcherFixture.requestWindowSize(770, 240);
        const view = viewOf("snippetFormView");
        const form = view.formView;
        const area = view.contentArea;
        tryVerify(() => form.scrollable && area.rows === 5, 5000, `${form.scrollable} ${area.rows}`);
        verify(!area.readOnly);
        tryVerify(() => view.titleInput.activeFocus);

        keyClick(Qt.Key_Tab);
        tryVerify(() => area.editor.editing);
        pixels.frame(testCase.window.contentItem);
        const flick = form.flickable;
        const bottomEnd = flick.contentHeight + flick.bottomMargin - flick.height;
        verify(flick.contentY < bottomEnd - 1, `scrolled to ${flick.contentY} of ${bottomEnd}`);
        // The area's editing part ends the form's gap above the visible bottom.
        const editorFrame = findChild(area, "editorFlickable");
        const shownBottom = editorFrame.mapToItem(flick.contentItem, 0, editorFrame.height).y;
        fuzzyCompare(flick.contentY + flick.height - form.bottomInset - shownBottom, 2 * form.padding, 1);
        const top = area.mapToItem(form, 0, 0).y;
        verify(top >= form.topInset && top + area.height <= form.height - form.bottomInset, `${top} + ${area.height}`);
        verify(pixels.grab(testCase.window.contentItem, "builtin_form_snippet_long_content"));
    }

    function test_snippetReturnAndSubmit() {
        formViews.openSnippetForm(true);
        const view = viewOf("snippetFormView");
        tryVerify(() => view.titleInput.activeFocus);
        keyClick("a");
        keyClick(Qt.Key_Return);
        compare(view.host.name, "a");
        compare(editorOf(view.titleInput).text, "a");
        compare(formViews.toast(), "", "Return does not submit");

        view.contentArea.forceActiveFocus();
        typeText("{cursor}");
        keyClick(Qt.Key_Return);
        typeText("{cursor}");
        compare(view.host.content, "{cursor}\n{cursor}");
        view.keywordInput.forceActiveFocus();
        typeText("my kw");
        view.contentArea.forceActiveFocus();
        submit();
        compare(formViews.toast(), "Validation failed");
        compare(errorOf(fieldOf(view, "titleField")), "2 chars min.");
        compare(errorOf(fieldOf(view, "contentField")), "Only one {cursor} placeholder is allowed");
        compare(errorOf(fieldOf(view, "keywordField")),
                "Keyword must only contain printable ASCII characters (no spaces)");
        compare(errorOf(fieldOf(view, "voicePhraseField")), "");
        verify(view.titleInput.hasError && view.contentArea.hasError && view.keywordInput.hasError);
        compare(findChild(testCase.window.contentItem, "snippetFormView"), view, "the form stays open");
        pixels.frame(testCase.window.contentItem);
        verify(pixels.grab(testCase.window.contentItem, "builtin_form_snippet_errors"));
    }

    // Editing a snippet of 30 MB: the content field shows its start, dimmed and read-only, with a
    // note of how long the text is; Tab passes it by, the title takes typing, and Ctrl+Return saves
    // the new title with the stored text whole.
    function test_snippetTooLongForTheField() {
        const text = "clause ".repeat(4300000);
        verify(formViews.openSnippetEditForm("Contract draft", text));
        const view = viewOf("snippetFormView");
        tryVerify(() => view.titleInput.activeFocus);
        const area = view.contentArea;
        verify(area.readOnly);
        verify(!area.activeFocusOnTab);
        verify(area.text.length <= 2049, "shown " + area.text.length);
        verify(area.text.startsWith("clause clause") && area.text.endsWith("\u2026"));
        const info = findChild(fieldOf(view, "contentField"), "infoText");
        verify(info.text.startsWith("This text has 30,100,000 characters, too many to edit here.")
               || info.text.startsWith("This text has 30100000 characters, too many to edit here."), info.text);
        // Kept as stored for the save, never decoded into the field.
        compare(view.host.content, "");
        pixels.frame(testCase.window.contentItem);
        verify(pixels.grab(testCase.window.contentItem, "builtin_form_snippet_too_long"));

        keyClick(Qt.Key_End);
        typeText("s");
        keyClick(Qt.Key_Tab);
        tryVerify(() => view.keywordInput.activeFocus);
        compare(view.host.name, "Contract drafts");
        submit();
        // Said once the store's write landed.
        tryVerify(() => formViews.toast() === "Snippet updated", 10000, formViews.toast());
    }

    // Pastes as a person makes them with Ctrl+V: into a one-line input its line breaks become
    // blanks, over a selection it replaces it, into the content at the caret, undone by Ctrl+Z;
    // one that would make the content too long to edit is not taken, the field says so and stays
    // editable (artefacts/qml/builtin_form_snippet_long_paste.png).
    function test_snippetPastes() {
        formViews.openSnippetForm(true);
        const view = viewOf("snippetFormView");
        tryVerify(() => view.titleInput.activeFocus);
        const paste = text => {
            documentFixture.setClipboardText(text);
            keyClick(Qt.Key_V, Qt.ControlModifier);
        };
        paste("Two\nlines");
        compare(editorOf(view.titleInput).text, "Two lines");
        compare(view.host.name, "Two lines");
        compare(view.titleInput.cursorPosition, 9);
        keyClick(Qt.Key_A, Qt.ControlModifier);
        paste("Pasted title");
        compare(view.host.name, "Pasted title");

        view.contentArea.forceActiveFocus();
        typeText("ab");
        keyClick(Qt.Key_Left);
        paste("1\n2");
        compare(view.host.content, "a1\n2b");
        compare(view.contentArea.editor.cursorPosition, 4);
        keyClick(Qt.Key_Z, Qt.ControlModifier);
        compare(view.host.content, "ab");
        verify(!view.contentArea.readOnly);

        const line = "A line of a long paste, {clipboard} and words\n";
        const pasted = line.repeat(Math.ceil(70000 / line.length));
        paste(pasted);
        const area = view.contentArea;
        const field = fieldOf(view, "contentField");
        const error = findChild(field, "errorText");
        tryVerify(() => error.visible);
        verify(error.text.startsWith("Not pasted: "), error.text);
        compare(view.host.content, "ab");
        verify(!area.readOnly);
        compare(area.editor.cursorPosition, 1);
        pixels.frame(testCase.window.contentItem);
        verify(pixels.grab(testCase.window.contentItem, "builtin_form_snippet_long_paste"));
        // The field takes typing as before, and the note goes with the next edit.
        typeText("x");
        compare(view.host.content, "axb");
        verify(!error.visible);
        submit();
        // Said once the store's write landed.
        tryVerify(() => formViews.toast() === "Snippet successfully created", 10000, formViews.toast());
    }

    // A line of 8,191 characters in the title and the content: a key past the line bound is not
    // typed and the field says so, it stays editable, Backspace takes characters back, and the
    // snippet saved holds what the fields show (artefacts/qml/builtin_form_snippet_line_bound.png).
    function test_snippetTypingAtTheLineBound() {
        formViews.openSnippetForm(true);
        const view = viewOf("snippetFormView");
        tryVerify(() => view.titleInput.activeFocus);
        const line = "w".repeat(8191);
        documentFixture.setClipboardText(line);
        keyClick(Qt.Key_V, Qt.ControlModifier);
        compare(view.host.name.length, 8191);
        keyClick(Qt.Key_End);
        for (let i = 0; i < 10; ++i)
            keyClick(Qt.Key_W);
        compare(view.host.name.length, 8192);
        const titleError = findChild(fieldOf(view, "titleField"), "errorText");
        verify(titleError.visible && titleError.text.startsWith("Not typed: "), titleError.text);
        verify(!view.titleInput.readOnly);
        for (let i = 0; i < 3; ++i)
            keyClick(Qt.Key_Backspace);
        compare(view.host.name.length, 8189);
        verify(!titleError.visible);

        view.contentArea.forceActiveFocus();
        keyClick(Qt.Key_V, Qt.ControlModifier);
        compare(view.host.content.length, 8191);
        keyClick(Qt.Key_End, Qt.ControlModifier);
        for (let i = 0; i < 3; ++i)
            keyClick(Qt.Key_W);
        const contentError = findChild(fieldOf(view, "contentField"), "errorText");
        verify(contentError.visible && contentError.text.startsWith("Not typed: a line holds at most"), contentError.text);
        verify(!view.contentArea.readOnly);
        compare(view.host.content.length, 8192);
        pixels.frame(testCase.window.contentItem);
        verify(pixels.grab(testCase.window.contentItem, "builtin_form_snippet_line_bound"));
        keyClick(Qt.Key_Backspace);
        keyClick(Qt.Key_Delete);
        keyClick(Qt.Key_Home);
        keyClick(Qt.Key_Delete);
        compare(view.host.content.length, 8190);
        // A line break makes room: the next line takes typing.
        keyClick(Qt.Key_End);
        keyClick(Qt.Key_Return);
        typeText("ok");
        compare(view.host.content, "w".repeat(8190) + "\nok");
        submit();
        // Said once the store's write landed.
        tryVerify(() => formViews.toast() === "Snippet successfully created", 10000, formViews.toast());
    }

    // Editing a saved link of 30 MB: the URL field shows its start read-only with the note.
    function test_shortcutTooLongForTheField() {
        const url = "https://example.org/?q=" + "u".repeat(30000000);
        verify(formViews.openShortcutEditForm("Query", url));
        const view = viewOf("shortcutFormView");
        verify(view.linkInput.readOnly);
        verify(view.linkInput.text.length <= 1025, "shown " + view.linkInput.text.length);
        verify(view.linkInput.text.startsWith("https://example.org/?q=uuu"));
        const info = findChild(fieldOf(view, "linkField"), "infoText");
        verify(info.text.indexOf("too many to edit here") > 0, info.text);
        compare(view.host.link.length, url.length);
        pixels.frame(testCase.window.contentItem);
        verify(pixels.grab(testCase.window.contentItem, "builtin_form_shortcut_too_long"));
        typeText(" 2");
        submit();
        compare(formViews.toast(), "Shortcut updated");
    }

    // --- shortcut ---

    function test_shortcutArgumentCompletion() {
        formViews.openShortcutForm();
        const view = viewOf("shortcutFormView");
        tryVerify(() => view.nameInput.activeFocus);
        view.linkInput.forceActiveFocus();
        typeText("x{arg");
        const completer = completerOf(view.linkInput);
        tryVerify(() => completer.active);
        compare(completionTitles(completer), ["Argument"]);
        keyClick(Qt.Key_Return);
        const editor = editorOf(view.linkInput);
        compare(editor.text, "x{argument name=\"\"}");
        compare(editor.cursorPosition, editor.text.indexOf("\"\"") + 1, "between the quotes");
        compare(view.host.link, editor.text);

        // Return with the completer closed adds nothing and submits nothing.
        keyClick(Qt.Key_Return);
        compare(editor.text, "x{argument name=\"\"}");
        compare(formViews.toast(), "");
    }

    SignalSpy {
        id: formChanges
        signalName: "formChanged"
    }

    function test_shortcutBlursAndTheDefaultIcon() {
        const host = formViews.openShortcutForm();
        const view = viewOf("shortcutFormView");
        const apps = view.host.appSelectorModel.model;
        compare(view.appDropdown.currentItem.displayName, "Browser (Default)");
        compare(view.iconDropdown.currentItem.displayName, "Default");
        const code = apps.itemDataById("code");
        verify(code.iconSource !== "");

        // With no URL, an application leaves the icon alone.
        const linkIcon = view.iconDropdown.currentItem.iconSource;
        view.appDropdown.activated(code);
        compare(view.appDropdown.currentItem.id, "code");
        compare(view.iconDropdown.currentItem.iconSource, linkIcon);
        view.appDropdown.activated(apps.itemDataById("default"));

        // Each blur of the URL input reaches the host, which acts on a changed link only.
        view.linkInput.forceActiveFocus();
        typeText("myapp://mail");
        keyClick(Qt.Key_Tab);
        verify(view.appDropdown.activeFocus);
        compare(view.appDropdown.currentItem.displayName, "Mail (Default)");
        formChanges.target = host;
        formChanges.clear();
        view.linkInput.forceActiveFocus();
        keyClick(Qt.Key_Tab);
        compare(formChanges.count, 0, "an unchanged link changes nothing");
        formChanges.target = null;
        view.linkInput.forceActiveFocus();
        view.linkInput.selectAll();
        typeText("myapp://code");
        compare(view.host.link, "myapp://code");
        keyClick(Qt.Key_Backtab);
        tryVerify(() => view.nameInput.editing);
        compare(view.appDropdown.currentItem.displayName, "Code Editor (Default)");

        // With a URL, choosing an application while Icon is on "Default" takes that application's icon.
        view.appDropdown.activated(apps.itemDataById("mail"));
        view.appDropdown.activated(code);
        compare(view.iconDropdown.currentItem.displayName, "Default");
        compare(view.iconDropdown.currentItem.iconSource, code.iconSource);
        verify(code.iconSource !== linkIcon);
    }

    function test_shortcutRequiresAUrl() {
        formViews.openShortcutForm();
        const view = viewOf("shortcutFormView");
        tryVerify(() => view.nameInput.activeFocus);
        keyClick("n");
        keyClick(Qt.Key_Return);
        compare(formViews.toast(), "");
        submit();
        compare(formViews.toast(), "Validation failed");
        compare(errorOf(fieldOf(view, "linkField")), "Required");
        verify(view.linkInput.hasError);
        compare(errorOf(fieldOf(view, "nameField")), "");
    }

    // --- dictation style ---

    function test_styleEmptySubmit() {
        formViews.openStyleForm(["Writer"]);
        const view = viewOf("dictationStyleFormView");
        tryVerify(() => view.nameInput.activeFocus);
        submit();
        compare(errorOf(fieldOf(view, "nameField")), "Enter a name");
        compare(errorOf(fieldOf(view, "instructionsField")), "Describe how to rewrite the text");
        compare(errorOf(fieldOf(view, "modelField")), "Choose a model");
        verify(view.nameInput.hasError && view.instructionsArea.hasError && view.modelDropdown.hasError);
        compare(formViews.toast(), "", "no toast");
        compare(findChild(testCase.window.contentItem, "dictationStyleFormView"), view);
    }

    function test_styleModelsChange() {
        formViews.openStyleForm(["Writer", "Editor"]);
        const view = viewOf("dictationStyleFormView");
        const writer = view.host.modelItems[0].items.find(item => item.displayName === "Writer");
        verify(writer);
        view.modelDropdown.activated(writer);
        compare(view.modelDropdown.currentItem.displayName, "Writer");

        formViews.setStyleModels(["Writer", "Poet"]);
        compare(view.modelDropdown.items[0].items.map(item => item.displayName).sort(), ["Poet", "Writer"]);
        compare(view.modelDropdown.currentItem.displayName, "Writer", "the chosen model stays");

        formViews.setStyleModels(["Poet"]);
        compare(view.modelDropdown.items[0].items.map(item => item.displayName), ["Poet"]);
        verify(!view.modelDropdown.currentItem || !view.modelDropdown.currentItem.displayName,
               "no model shown");
        submit();
        compare(errorOf(fieldOf(view, "modelField")), "Choose a model");
    }

    // --- vocabulary ---

    function test_vocabularyHintLimit_data() {
        return [
            { tag: "200 characters", length: 200, error: "" },
            // The English plural form comes from the catalogue, which the test runner does not load.
            { tag: "201 characters", length: 201, error: "Keep the hint under 200 character(s)" },
        ];
    }

    function test_vocabularyHintLimit(data) {
        formViews.openVocabularyForm();
        const view = viewOf("vocabularyFormView");
        tryVerify(() => view.wordInput.activeFocus);
        const word = "Quorra" + data.length;
        typeText(word);
        view.host.hint = "h".repeat(data.length);
        view.hintArea.forceActiveFocus();
        submit();
        compare(formViews.vocabularyWords().includes(word), data.error === "");
        if (data.error === "") {
            compare(formViews.toast(), "Added to vocabulary");
            tryVerify(() => findChild(testCase.window.contentItem, "vocabularyFormView") === null);
        } else {
            compare(errorOf(fieldOf(view, "hintField")), data.error);
            verify(view.hintArea.hasError);
            compare(formViews.toast(), "", "no toast");
        }
    }

    function test_vocabularyCaseOnlyRename() {
        formViews.openVocabularyForm("Kestrel", "a bird");
        const view = viewOf("vocabularyFormView");
        tryVerify(() => view.wordInput.activeFocus);
        compare(editorOf(view.wordInput).text, "Kestrel");
        compare(editorOf(view.hintArea).text, "a bird");
        view.wordInput.selectAll();
        typeText("KESTREL");
        submit();
        compare(formViews.toast(), "Word saved", "no \"Already in your vocabulary\"");
        compare(formViews.vocabularyWords().filter(w => w.toLowerCase() === "kestrel"), ["KESTREL"]);
        tryVerify(() => findChild(testCase.window.contentItem, "vocabularyFormView") === null);
    }

    function test_vocabularyHintStaysThreeLines() {
        formViews.openVocabularyForm();
        const view = viewOf("vocabularyFormView");
        const area = view.hintArea;
        const three = 3 * area._lineHeight + 2 * area._verticalPadding;
        compare(area.height, three);
        area.forceActiveFocus();
        for (let i = 0; i < 6; ++i) {
            typeText("line" + i);
            keyClick(Qt.Key_Return);
        }
        compare(view.host.hint.split("\n").length, 7, "Return breaks the line");
        compare(area.height, three);
    }

    // --- alias ---

    // A form of one text field submits on Return, an empty alias as any other.
    function test_returnSubmitsTheAliasFormEvenEmpty() {
        formViews.openAliasForm();
        const view = viewOf("aliasFormView");
        tryVerify(() => view.aliasInput.activeFocus);
        compare(Launcher.navigationTitle, "Set alias - Calendar");
        keyClick(Qt.Key_Return);
        compare(formViews.toast(), "Alias modified");
        compare(formViews.storedAlias(), "");
        tryVerify(() => findChild(testCase.window.contentItem, "aliasFormView") === null);
    }

    // Escape from a form with a typed, unsaved alias asks first: kept, the form stays as it was;
    // discarded, it goes and nothing is stored. A form left as it was goes at once.
    function test_leavingATypedAliasAsksFirst() {
        formViews.openAliasForm();
        let view = viewOf("aliasFormView");
        tryVerify(() => view.aliasInput.activeFocus);
        typeText("cal");
        compare(view.host.alias, "cal");
        keyClick(Qt.Key_Escape);
        tryVerify(() => Launcher.alertModel.visible);
        compare(Launcher.alertModel.confirmText, "Discard");
        Launcher.alertModel.cancel();
        tryVerify(() => !Launcher.alertModel.visible);
        verify(findChild(testCase.window.contentItem, "aliasFormView") !== null);
        compare(view.aliasInput.text, "cal");
        keyClick(Qt.Key_Escape);
        tryVerify(() => Launcher.alertModel.visible);
        Launcher.alertModel.confirm();
        tryVerify(() => findChild(testCase.window.contentItem, "aliasFormView") === null);
        compare(formViews.toast(), "");

        // The controller showed its own window for the question, as it does for a hidden launcher:
        // this window takes the keyboard back. A form left as it was goes at once.
        testCase.window.requestActivate();
        tryVerify(() => testCase.window.active);
        formViews.openAliasForm();
        view = viewOf("aliasFormView");
        tryVerify(() => view.aliasInput.activeFocus);
        keyClick(Qt.Key_Escape);
        tryVerify(() => findChild(testCase.window.contentItem, "aliasFormView") === null);
        verify(!Launcher.alertModel.visible);
    }

    // --- sheets ---

    function test_sheets_data() {
        return [
            { tag: "snippet", open: () => formViews.openSnippetForm(true), view: "snippetFormView" },
            { tag: "shortcut", open: () => formViews.openShortcutForm(), view: "shortcutFormView" },
            { tag: "style", open: () => formViews.openStyleForm(["Writer"]), view: "dictationStyleFormView" },
            { tag: "vocabulary", open: () => formViews.openVocabularyForm(), view: "vocabularyFormView" },
            { tag: "alias", open: () => formViews.openAliasForm(), view: "aliasFormView" },
        ];
    }

    function test_sheets(data) {
        data.open();
        const view = viewOf(data.view);
        verify(testCase.focusedIn(view));
        pixels.frame(testCase.window.contentItem);
        verify(pixels.grab(testCase.window.contentItem, "builtin_form_" + data.tag));
    }
}
