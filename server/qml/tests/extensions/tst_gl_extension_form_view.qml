import QtQuick
import QtTest
import Orvanta

// ExtensionFormView inside ExtensionView, over real extension view hosts fed form renders: the
// input of each row type, values as the inputs show them, what every edit, focus change and file
// choice sends to the extension, the first-focus rule (also after a push and pop in the real
// launcher window) and dropdown search, a controlled date picker typed into, a submit refused for
// a field's error, and a form let go with a field focused. Sheets of a form with every row type
// and an error, light and dark (artefacts/qml/extension_form_light.png and _dark), of the typed
// date (extension_form_date_typed.png) and of the refused submit in the launcher window
// (extension_form_refused.png).
TestCase {
    id: testCase

    name: "ExtensionFormView"
    when: windowShown
    visible: true
    width: 760
    height: 720

    Component {
        id: pageComponent
        Rectangle {
            property alias view: view
            property ExtensionViewHost host: null
            width: 700
            height: 700
            color: Theme.background
            ExtensionView {
                id: view
                anchors.fill: parent
                host: parent.host
            }
        }
    }

    Component {
        id: windowComponent
        LauncherWindow {}
    }

    function formRoot(children) {
        return JSON.stringify({ "$t": "form", children: children });
    }

    function host(children) {
        const h = viewHosts.pushExtensionHost();
        viewHosts.render(h, formRoot(children));
        return h;
    }

    function page(h) {
        const p = createTemporaryObject(pageComponent, testCase, { host: h });
        verify(p);
        return p;
    }

    function formOf(p) {
        const form = findChild(p.view, "extensionForm");
        verify(form);
        return form;
    }

    function rowOf(form, i) {
        return form.rowAt(i);
    }

    function inputOf(form, i) {
        return rowOf(form, i).item.focusTarget;
    }

    // The focus rule runs one turn after a request, and the field takes the focus a turn later.
    function settle() {
        wait(0);
        wait(0);
        wait(0);
    }

    // Keys go to the active window; the launcher window of one test must not keep them.
    function init() {
        const own = testCase.Window.window;
        own.requestActivate();
        tryVerify(() => own.active);
    }

    function cleanup() {
        launcherFixture.leaveToRoot();
        viewHosts.clearSent();
    }

    readonly property var everyType: [
        { "$t": "text-field", id: "name", title: "Name", placeholder: "Your name", onChange: "change-name",
          onFocus: "focus-name", onBlur: "blur-name" },
        { "$t": "password-field", id: "secret", title: "Secret", onChange: "change-secret",
          onFocus: "focus-secret", onBlur: "blur-secret" },
        { "$t": "text-area-field", id: "notes", title: "Notes", onChange: "change-notes",
          onFocus: "focus-notes", onBlur: "blur-notes" },
        { "$t": "checkbox-field", id: "agree", title: "Terms", label: "I agree", onChange: "change-agree",
          onFocus: "focus-agree", onBlur: "blur-agree" },
        { "$t": "dropdown-field", id: "fruit", title: "Fruit", value: "a", onChange: "change-fruit",
          onFocus: "focus-fruit", onBlur: "blur-fruit",
          children: [{ "$t": "dropdown-item", title: "Apple", value: "a" },
                     { "$t": "dropdown-item", title: "Banana", value: "b" }] },
        { "$t": "file-picker-field", id: "files", title: "Files", onChange: "change-files",
          onFocus: "focus-files", onBlur: "blur-files" },
        { "$t": "date-picker-field", id: "due", title: "Due", onChange: "change-due",
          onFocus: "focus-due", onBlur: "blur-due" },
        { "$t": "form-description", title: "About", text: "Fine print" },
        { "$t": "separator" }
    ]

    function test_eachTypeHasItsInput() {
        const p = page(host(everyType));
        const form = formOf(p);
        compare(form.rows.count, 9);
        verify(inputOf(form, 0) instanceof FormTextInput);
        verify(inputOf(form, 1) instanceof FormPasswordInput);
        verify(inputOf(form, 2) instanceof FormTextArea);
        verify(rowOf(form, 2).item.topAlignLabel);
        verify(inputOf(form, 3) instanceof FormCheckbox);
        compare(inputOf(form, 3).label, "I agree");
        verify(inputOf(form, 4) instanceof SearchableDropdown);
        verify(inputOf(form, 5) instanceof FormFilePicker);
        verify(!rowOf(form, 5).item.topAlignLabel);
        verify(inputOf(form, 6) instanceof FormDateInput);
        verify(rowOf(form, 7).item instanceof FormField);
        compare(rowOf(form, 7).item.focusTarget, null);
        compare(findChild(rowOf(form, 7).item, "descriptionText").text, "Fine print");
        verify(rowOf(form, 8).item instanceof FormSeparator);
        compare(rowOf(form, 0).isField, true);
        compare(rowOf(form, 7).isField, false);
        compare(rowOf(form, 8).isField, false);
        // A type this view does not know leaves its row without an input.
        const row = rowOf(form, 0);
        compare(row.componentFor("tagpicker"), null);
        compare(row.componentFor(""), null);
        for (const type of ["text", "password", "textarea", "checkbox", "dropdown", "filepicker", "datepicker",
                            "description", "separator"])
            verify(row.componentFor(type) !== null, type);
    }

    function test_valuesAsTheInputsShowThem_data() {
        return [
            { tag: "number", field: { "$t": "text-field", id: "n", value: 42, placeholder: "P" }, text: "42" },
            { tag: "fraction", field: { "$t": "text-field", id: "n", value: 2.5 }, text: "2.5" },
            { tag: "null", field: { "$t": "text-field", id: "n", value: null, placeholder: "P" }, text: "" },
            { tag: "default value", field: { "$t": "text-field", id: "n", defaultValue: "d" }, text: "d" },
            { tag: "date", field: { "$t": "date-picker-field", id: "d", value: "2024-05-01" }, text: "2024-05-01" },
            // The extension's Date goes out as ISO text; a date-only picker shows the day alone.
            { tag: "date of a moment", field: { "$t": "date-picker-field", id: "d", type: "date",
                                                value: "2026-12-29T12:00:00.000Z" }, text: "2026-12-29" },
            { tag: "checkbox true", field: { "$t": "checkbox-field", id: "c", value: true }, checked: true },
            { tag: "checkbox false", field: { "$t": "checkbox-field", id: "c", value: false }, checked: false },
            { tag: "checkbox text true", field: { "$t": "checkbox-field", id: "c", value: "true" }, checked: false },
            { tag: "checkbox one", field: { "$t": "checkbox-field", id: "c", value: 1 }, checked: false },
        ];
    }

    function test_valuesAsTheInputsShowThem(data) {
        const form = formOf(page(host([data.field])));
        const input = inputOf(form, 0);
        if (data.text !== undefined) {
            compare(input.text, data.text);
            if (data.field.placeholder !== undefined)
                compare(input.placeholder, "P");
        } else {
            compare(input.checked, data.checked);
        }
    }

    function test_dropdownAndFilePickerValues() {
        const form = formOf(page(host([
            { "$t": "dropdown-field", id: "f", value: "zzz", placeholder: "Pick one",
              children: [{ "$t": "dropdown-item", title: "Apple", value: "a" }] },
            { "$t": "file-picker-field", id: "p", value: null },
            { "$t": "file-picker-field", id: "q", value: [], allowMultipleSelection: true, canChooseDirectories: true },
            { "$t": "file-picker-field", id: "r", value: ["/tmp/a.txt"], canChooseFiles: false, canChooseDirectories: true }
        ])));
        const dropdown = inputOf(form, 0);
        compare(dropdown.currentItem, null);
        compare(findChild(dropdown, "label").text, "Pick one");

        const none = inputOf(form, 1);
        compare(none.selectedPaths.length, 0);
        compare(none.canChooseFiles, true);
        compare(none.canChooseDirectories, false);
        compare(none.multiple, false);

        const several = inputOf(form, 2);
        compare(several.selectedPaths.length, 0);
        compare(several.multiple, true);
        verify(rowOf(form, 2).item.topAlignLabel);
        compare(several.canChooseFiles, true);

        const folders = inputOf(form, 3);
        compare(folders.canChooseFiles, false);
        compare(Array.from(folders.selectedPaths), ["/tmp/a.txt"]);
    }

    function test_everyEditReachesTheModel() {
        const p = page(host(everyType));
        const form = formOf(p);
        settle();
        viewHosts.clearSent();

        inputOf(form, 0).forceActiveFocus();
        keyClick("a");
        inputOf(form, 1).forceActiveFocus();
        keyClick("b");
        inputOf(form, 2).forceActiveFocus();
        keyClick("c");
        inputOf(form, 3).forceActiveFocus();
        keyClick(Qt.Key_Space);
        compare(inputOf(form, 3).checked, true);
        keyClick(Qt.Key_Space);
        compare(inputOf(form, 3).checked, false);

        const dropdown = inputOf(form, 4);
        dropdown.forceActiveFocus();
        dropdown.open();
        tryVerify(() => dropdown.popup.opened && dropdown.popup._filterField.activeFocus);
        keyClick(Qt.Key_Down);
        keyClick(Qt.Key_Return);
        tryVerify(() => !dropdown.popup.visible);
        compare(dropdown.currentItem.displayName, "Banana");

        inputOf(form, 5).applyResult(["/tmp/one.txt"]);
        // A date picker tells of whole dates alone (test_aControlledDatePickerKeepsWhatIsTyped).
        inputOf(form, 6).forceActiveFocus();
        keyClick("2");

        const sent = viewHosts.sent;
        const changes = sent.filter(s => s.startsWith("change-"));
        compare(changes, [
            'change-name ["a",1]',
            'change-secret ["b",1]',
            'change-notes ["c",1]',
            'change-agree [true,1]',
            'change-agree [false,2]',
            'change-fruit ["b",1]',
            'change-files [["/tmp/one.txt"]]',
        ]);
        compare(Array.from(inputOf(form, 5).selectedPaths), ["/tmp/one.txt"]);
    }

    // A controlled field, as an extension that keeps what onChange tells it and renders it back:
    // the value it opens with is no edit and is told to no one; what the person types is, and so
    // is each value the extension sets later (a timer's), shown without a binding loop. The same
    // for each kind of text input.
    function test_aControlledFieldTellsOfEditsNotOfItsFirstValue_data() {
        return [
            { tag: "text field", kind: "text-field" },
            { tag: "password", kind: "password-field" },
            { tag: "text area", kind: "text-area-field" },
        ];
    }

    function test_aControlledFieldTellsOfEditsNotOfItsFirstValue(data) {
        failOnWarning(/Binding loop/);
        const field = value => ({ "$t": data.kind, id: "name", title: "Name", onChange: "change-name", value: value });
        viewHosts.clearSent();
        const h = host([field({ value: "Ada", eventCount: 0 })]);
        const form = formOf(page(h));
        settle();
        const input = inputOf(form, 0);
        // The first field takes the focus after the form's first frames, which a sanitized build
        // on a busy machine draws seconds apart.
        tryVerify(() => input.activeFocus, 30000);
        compare(input.text, "Ada");
        compare(viewHosts.sent.filter(s => s.startsWith("change-")), []);

        keyClick(Qt.Key_End);
        keyClick("m");
        compare(viewHosts.sent.filter(s => s.startsWith("change-")), ['change-name ["Adam",1]']);
        viewHosts.render(h, formRoot([field({ value: "Adam", eventCount: 1 })]));
        compare(input.text, "Adam");

        // The extension's own values, one after another, each told once with its count; leaving
        // then asks nothing, as the person typed none of them.
        viewHosts.clearSent();
        for (const [i, tick] of ["tick 1", "tick 2"].entries()) {
            viewHosts.render(h, formRoot([field({ value: tick, eventCount: 1 + i })]));
            compare(input.text, tick);
        }
        compare(viewHosts.sent.filter(s => s.startsWith("change-")),
                data.kind === "password-field" ? [] : ['change-name ["tick 1",2]', 'change-name ["tick 2",3]']);
        compare(rowOf(form, 0).value, "tick 2");
        Launcher.leaving.goBack();
        verify(!Launcher.alertModel.visible);
    }

    // A form opened with values and left untouched holds nothing the person typed: going back
    // asks nothing.
    function test_aFormLeftUntouchedGoesWithoutAsking() {
        const form = formOf(page(host([{ "$t": "text-field", id: "name", value: "Ada", onChange: "change-name" },
                                       { "$t": "text-area-field", id: "notes", defaultValue: "Notes" },
                                       { "$t": "password-field", id: "secret", value: "hunter2" }])));
        settle();
        compare(inputOf(form, 1).text, "Notes");
        Launcher.leaving.goBack();
        verify(!Launcher.alertModel.visible);
        compare(viewHosts.sent.filter(s => s.startsWith("change-")), []);
    }

    // An extension may hand a value of a megabyte: the field shows its start, read-only, with a
    // note, and the value stays whole; typing changes nothing.
    function test_aValueTooLongForItsFieldIsHeld() {
        const word = "w".repeat(1 << 20);
        const line = "s".repeat(20000);
        const form = formOf(page(host([
            { "$t": "text-field", id: "name", value: line, info: "Own info", onChange: "change-name" },
            { "$t": "password-field", id: "secret", value: line, onChange: "change-secret" },
            { "$t": "text-area-field", id: "notes", value: word, onChange: "change-notes" },
            { "$t": "text-field", id: "short", value: "fine", info: "Own info", onChange: "change-short" }
        ])));
        settle();
        viewHosts.clearSent();
        for (let i = 0; i < 3; ++i) {
            const input = inputOf(form, i);
            verify(input.readOnly, i);
            verify(input.text.length <= 16385, i);
            verify(rowOf(form, i).item.info.indexOf("to edit here") >= 0, rowOf(form, i).item.info);
            input.forceActiveFocus();
            keyClick("a");
        }
        compare(rowOf(form, 0).value.length, line.length);
        compare(rowOf(form, 1).value.length, line.length);
        compare(rowOf(form, 2).value.length, word.length);
        compare(viewHosts.sent.filter(s => /^change-(name|secret|notes) /.test(s)), []);

        // A value within the bounds is edited as ever.
        const plain = inputOf(form, 3);
        verify(!plain.readOnly);
        compare(rowOf(form, 3).item.info, "Own info");
        viewHosts.clearSent();
        plain.forceActiveFocus();
        keyClick(Qt.Key_End);
        keyClick("b");
        compare(rowOf(form, 3).value.slice(-1), "b");
        verify(viewHosts.sent.some(s => s.startsWith("change-short ")), viewHosts.sent);
    }

    function test_focusAndBlurReachTheModel() {
        const form = formOf(page(host(everyType)));
        settle();
        viewHosts.clearSent();
        for (const i of [0, 1, 2, 3, 4, 5, 6, 0])
            inputOf(form, i).forceActiveFocus();
        const events = viewHosts.sent.filter(s => s.startsWith("focus-") || s.startsWith("blur-"))
                                     .map(s => s.split(" ")[0]);
        // The first field had the focus from the first-focus rule; the file picker sends nothing.
        compare(events, ["blur-name", "focus-secret", "blur-secret", "focus-notes", "blur-notes", "focus-agree",
                         "blur-agree", "focus-fruit", "blur-fruit", "focus-due", "blur-due", "focus-name"]);
    }

    function test_firstFocus_data() {
        return [
            { tag: "first field", fields: [{ "$t": "form-description", text: "x" }, { "$t": "text-field", id: "a" },
                                           { "$t": "text-field", id: "b" }], focused: 1 },
            { tag: "several autoFocus", fields: [{ "$t": "text-field", id: "a" },
                                                 { "$t": "text-field", id: "b", autoFocus: true },
                                                 { "$t": "text-field", id: "c", autoFocus: true }], focused: 1 },
            { tag: "autoFocus after a plain field", fields: [{ "$t": "checkbox-field", id: "a" },
                                                            { "$t": "separator" },
                                                            { "$t": "text-area-field", id: "b", autoFocus: true }],
              focused: 2 },
            { tag: "only text", fields: [{ "$t": "form-description", text: "x" }, { "$t": "separator" }], focused: -1 },
        ];
    }

    function test_firstFocus(data) {
        const form = formOf(page(host(data.fields)));
        settle();
        if (data.focused < 0) {
            compare(form._autoFocusDone, false);
            for (let i = 0; i < form.rows.count; ++i)
                verify(!rowOf(form, i).item.activeFocus);
            return;
        }
        tryVerify(() => inputOf(form, data.focused).activeFocus);
        compare(form._autoFocusDone, true);
    }

    function test_anEmptyFormFocusesItsFirstFieldWhenTheFieldsCome() {
        const h = host([]);
        const form = formOf(page(h));
        settle();
        compare(form._autoFocusDone, false);
        // The fields come with a later render, none of them autoFocus: the first one takes the
        // focus, as at a first render that had them.
        viewHosts.render(h, formRoot([{ "$t": "text-field", id: "a" }, { "$t": "text-field", id: "b" }]));
        settle();
        compare(form.rows.count, 2);
        tryVerify(() => inputOf(form, 0).activeFocus);
        compare(form._autoFocusDone, true);
    }

    function test_reopeningAppliesTheRuleAgain() {
        verify(configFixture.writeUserConfig("{}"));
        const w = createTemporaryObject(windowComponent, testCase);
        w.visible = true;
        w.requestActivate();
        tryVerify(() => w.active);
        host([{ "$t": "text-field", id: "a" }, { "$t": "text-field", id: "b", autoFocus: true }]);
        let form = null;
        tryVerify(() => (form = findChild(w.contentItem, "extensionForm")) !== null);
        tryVerify(() => inputOf(form, 1).activeFocus);
        inputOf(form, 0).forceActiveFocus();
        verify(inputOf(form, 0).activeFocus);

        launcherFixture.pushView();
        tryVerify(() => !inputOf(form, 0).activeFocus);
        Launcher.leaving.goBack();
        tryVerify(() => inputOf(form, 1).activeFocus);
        verify(!inputOf(form, 0).activeFocus);
    }

    function test_aDescriptionNeverShowsErrorOrInfo() {
        const form = formOf(page(host([{ "$t": "form-description", title: "About", text: "Fine print" },
                                       { "$t": "text-field", id: "a", error: "Too short", info: "Help" }])));
        const description = rowOf(form, 0).item;
        compare(description.label, "About");
        verify(!findChild(description, "errorRow").visible);
        verify(!findChild(description, "infoRow").visible);
        const field = rowOf(form, 1).item;
        verify(findChild(field, "errorRow").visible);
        compare(findChild(field, "errorText").text, "Too short");
        verify(findChild(field, "infoRow").visible);
        verify(inputOf(form, 1).hasError);
    }

    function test_dropdownSearch_data() {
        return [
            { tag: "with a search handler", handler: "search", sent: ['search ["k"]', 'search ["ki"]'] },
            { tag: "without", handler: undefined, sent: [] },
        ];
    }

    function test_dropdownSearch(data) {
        const field = { "$t": "dropdown-field", id: "f",
                        children: [{ "$t": "dropdown-item", title: "Kiwi", value: "k" },
                                   { "$t": "dropdown-item", title: "Lime", value: "l" }] };
        if (data.handler)
            field.onSearchTextChange = data.handler;
        const form = formOf(page(host([field])));
        settle();
        viewHosts.clearSent();
        const dropdown = inputOf(form, 0);
        dropdown.open();
        tryVerify(() => dropdown.popup.opened && dropdown.popup._filterField.activeFocus);
        keyClick("k");
        keyClick("i");
        compare(viewHosts.sent.filter(s => !s.startsWith("change")), data.sent);
        keyClick(Qt.Key_Escape);
        tryVerify(() => !dropdown.popup.visible);
    }

    // The rows in the form's list that have a delegate now.
    function madeRows(form) {
        return form.rows.contentItem.children.filter(c => c.isField !== undefined).length;
    }

    // As many rows as a render may hold: only those in view (and a little beyond) are made, and a
    // row far down is made when it is reached, its input working as any other's.
    function test_aLongFormMakesOnlyTheRowsInView() {
        const fields = [];
        for (let i = 0; i < 256; ++i) {
            fields.push(i % 2 === 0 ? { "$t": "form-description", title: "Row " + i, text: "Help for row " + i }
                                    : { "$t": "text-field", id: "f" + i, title: "Field " + i, onChange: "change-" + i });
        }
        const form = formOf(page(host(fields)));
        settle();
        compare(form.rows.count, 256);
        verify(madeRows(form) < 60, madeRows(form));
        tryVerify(() => inputOf(form, 1).activeFocus);
        viewHosts.clearSent();
        const last = inputOf(form, 255);
        last.forceActiveFocus();
        keyClick("z");
        compare(viewHosts.sent.filter(s => s.startsWith("change-")), ['change-255 ["z",1]']);
        verify(madeRows(form) < 60, madeRows(form));
        // The focused row stays made while the form is scrolled back to its top.
        form.formView.scrollTo(0);
        wait(50);
        verify(last.activeFocus);
        verify(madeRows(form) < 60, madeRows(form));
    }

    // Tab and Shift+Tab follow the rows in model order, rows not made yet included; read-only
    // (held) inputs, descriptions and separators are passed over, and the end comes round to the
    // start.
    function test_tabFollowsTheRowsInOrder() {
        const tall = "A long line of help text that wraps. ".repeat(150);
        const fields = [];
        for (const id of ["a", "b", "c", "d", "e", "f"]) {
            fields.push({ "$t": "form-description", title: "About " + id, text: tall });
            if (id === "c")
                fields.push({ "$t": "checkbox-field", id: id, label: "Check " + id });
            else if (id === "d")
                fields.push({ "$t": "text-field", id: id, value: "w".repeat(20000) });
            else
                fields.push({ "$t": "text-field", id: id });
            fields.push({ "$t": "separator" });
        }
        const form = formOf(page(host(fields)));
        // The form's rows are stepped through by the launcher's key routing.
        formViews.routeKeys(form.Window.window);
        settle();
        tryVerify(() => inputOf(form, 1).activeFocus);
        const focusedId = () => {
            const row = form.formView.rowOf(form.Window.window.activeFocusItem);
            return row ? fields[row.index].id ?? "not a field" : "outside";
        };
        const forward = [];
        for (let i = 0; i < 6; ++i) {
            keyClick(Qt.Key_Tab);
            forward.push(focusedId());
        }
        compare(forward, ["b", "c", "e", "f", "a", "b"]);
        const back = [];
        for (let i = 0; i < 3; ++i) {
            keyClick(Qt.Key_Backtab, Qt.ShiftModifier);
            back.push(focusedId());
        }
        compare(back, ["a", "f", "e"]);
        // The focused input is in view.
        const input = form.Window.window.activeFocusItem;
        const y = input.mapToItem(form.formView, 0, 0).y;
        verify(y >= 0 && y + input.height <= form.formView.height, `${y} ${input.height} ${form.formView.height}`);
    }

    // Text areas each given a long value are made a turn or more after the form: Tab still goes
    // from one to the next in order, each made before it takes the focus.
    function test_tabReachesTextAreasMadeLater() {
        const value = ("lorem ipsum dolor sit amet, ".repeat(3) + "\n").repeat(370);
        const fields = [{ "$t": "text-field", id: "name" },
                        { "$t": "form-description", title: "One word", text: "w".repeat(1 << 20) },
                        { "$t": "text-field", id: "after" }];
        for (let i = 0; i < 40; ++i)
            fields.push({ "$t": "text-area-field", id: "a" + i, title: "Notes " + i, value: value });
        const form = formOf(page(host(fields)));
        formViews.routeKeys(form.Window.window);
        settle();
        tryVerify(() => inputOf(form, 0).activeFocus);
        const focusedRow = () => {
            const row = form.formView.rowOf(form.Window.window.activeFocusItem);
            return row ? row.index : -1;
        };
        const reached = [];
        for (let i = 0; i < 4; ++i) {
            keyClick(Qt.Key_Tab);
            reached.push(focusedRow());
        }
        compare(reached, [2, 3, 4, 5]);
        // The area is in view, its frame and not its whole text: the editor inside it is as tall
        // as its text.
        const area = inputOf(form, 5);
        verify(area.activeFocus);
        const y = area.mapToItem(form.formView, 0, 0).y;
        verify(y >= 0 && y + area.height <= form.formView.height, `${y} + ${area.height}`);
    }

    // An extension's texts of a megabyte in a form: the label is elided to its cell, a
    // description that is one word or one emoji sequence shows its start wrapped in pieces with a
    // note of its length, and the form answers as ever. Pictures: artefacts/qml/extension_form_huge_texts.png
    // and extension_form_huge_emoji.png, each with an _end picture of the description's end.
    function test_hugeTextsAreShownBounded() {
        // As long as one text may be, counted in UTF-8 bytes as the reader counts it, with room for
        // the few characters put before it.
        const word = "w".repeat((1 << 20) - 8);
        const family = "\u{1F469}\u200D\u{1F469}\u200D\u{1F467}\u200D\u{1F466}\u200D";
        const emoji = family.repeat(Math.floor((1 << 20) / 28));
        for (const [name, text] of [["extension_form_huge_texts", word], ["extension_form_huge_emoji", emoji]]) {
            const p = page(host([
                { "$t": "text-field", id: "name", title: "Title " + word, placeholder: word, info: word, error: word },
                { "$t": "form-description", title: word, text: text },
                { "$t": "text-field", id: "after", title: "After" }
            ]));
            const form = formOf(p);
            settle();
            const field = rowOf(form, 0).item;
            const sideLabel = findChild(field, "sideLabel");
            verify(sideLabel.truncated);
            verify(sideLabel.text.length <= 1024);
            verify(findChild(field, "errorText").text.length <= 4096);
            verify(findChild(field, "infoText").text.length <= 4096);
            const description = rowOf(form, 1).item;
            const shown = findChild(description, "descriptionText");
            verify(shown.text.length < 20000, shown.text.length);
            verify(shown.text.indexOf("\u200B") > 0, "break opportunities in the run");
            verify(shown.lineCount > 10, shown.lineCount);
            verify(shown.width <= form.width, shown.width);
            const note = findChild(description, "infoText");
            verify(note.visible);
            verify(note.text.startsWith("This text has ") && note.text.endsWith("are shown."), note.text);
            form.formView.resetPosition();
            pixels.frame(p);
            verify(pixels.grab(p, name));
            // The end of the description, with its note; the row may have been made anew.
            const endNote = findChild(rowOf(form, 1).item, "infoText");
            const end = endNote.mapToItem(form.rows.contentItem, 0, 0).y;
            form.formView.revealRect(end, end + endNote.height, 0);
            pixels.frame(p);
            verify(pixels.grab(p, name + "_end"));
            // The field after it works.
            inputOf(form, 2).forceActiveFocus();
            verify(inputOf(form, 2).activeFocus);
            p.destroy();
            Launcher.leaving.popToRoot();
        }
    }

    // As an extension that keeps the date its picker reports and renders it back: its value stays
    // null while the date is unfinished, and it renders anew meanwhile (for another field, or
    // because it was told of each key before). What is typed stays, the date is told once, and
    // the date handed back leaves the text as typed.
    function test_aControlledDatePickerKeepsWhatIsTyped() {
        const picker = value => ({ "$t": "date-picker-field", id: "due", title: "Due", type: "date",
                                   onChange: "change-due", value: value });
        const h = host([picker(null)]);
        const p = page(h);
        const form = formOf(p);
        settle();
        const input = inputOf(form, 0);
        tryVerify(() => input.activeFocus);
        viewHosts.clearSent();
        for (const c of "2026-12-2") {
            keyClick(c);
            viewHosts.render(h, formRoot([picker(null)]));
        }
        keyClick("9");
        compare(input.text, "2026-12-29");
        const day = new Date(2026, 11, 29).toISOString();
        compare(viewHosts.sent.filter(s => s.startsWith("change-due")), ['change-due ["' + day + '",1]']);
        viewHosts.render(h, formRoot([picker({ value: day, eventCount: 1 })]));
        compare(input.text, "2026-12-29");
        // Leaving the input rewrites nothing and tells nothing more.
        p.forceActiveFocus();
        verify(!input.activeFocus);
        compare(input.text, "2026-12-29");
        compare(viewHosts.sent.filter(s => s.startsWith("change-due")).length, 1);
        pixels.frame(p);
        verify(pixels.grab(p, "extension_form_date_typed"));
    }

    // The inputs let go with the view of a form say nothing to a model that is gone, the date
    // input among them, which rewrites its text as it loses the focus: when the extension renders
    // another kind of view in its place (the model goes at once, the view after it), and when the
    // launcher pops the view.
    function test_aFormLetGoWithAFocusedFieldWarnsOfNothing_data() {
        return [
            { tag: "another kind of view", pop: false },
            { tag: "popped", pop: true },
        ];
    }

    function test_aFormLetGoWithAFocusedFieldWarnsOfNothing(data) {
        failOnWarning(/TypeError|of null/);
        verify(configFixture.writeUserConfig("{}"));
        const w = createTemporaryObject(windowComponent, testCase);
        w.visible = true;
        w.requestActivate();
        tryVerify(() => w.active);
        const h = host([{ "$t": "text-field", id: "a", onBlur: "blur-a" },
                        { "$t": "date-picker-field", id: "due", autoFocus: true, onBlur: "blur-due",
                          onChange: "change-due" }]);
        let form = null;
        tryVerify(() => (form = findChild(w.contentItem, "extensionForm")) !== null);
        tryVerify(() => inputOf(form, 1).activeFocus);
        keyClick("2");
        if (data.pop) {
            // What was typed asks first; the answer lets it go.
            Launcher.leaving.goBack();
            tryVerify(() => Launcher.alertModel.visible);
            Launcher.alertModel.confirm();
        } else
            viewHosts.render(h, '{"$t":"detail","markdown":"Saved"}');
        tryVerify(() => findChild(w.contentItem, "extensionForm") === null);
        wait(50);
    }

    // Submit with a field showing an error: the extension is not called, the focus goes to that
    // field, and the footer's toast names it; from the panel as from its shortcut.
    function test_aRefusedSubmitTakesTheFocusToTheField_data() {
        return [
            { tag: "Ctrl+Return", fromPanel: false },
            { tag: "from the panel", fromPanel: true },
        ];
    }

    function test_aRefusedSubmitTakesTheFocusToTheField(data) {
        verify(configFixture.writeUserConfig("{}"));
        const w = createTemporaryObject(windowComponent, testCase);
        w.visible = true;
        w.requestActivate();
        tryVerify(() => w.active);
        formViews.routeKeys(w);
        formViews.clearToast();
        host([{ "$t": "text-field", id: "name", title: "Name", autoFocus: true, value: "Ada" },
              { "$t": "form-description", title: "About", text: "Where the invoice goes" },
              { "$t": "text-field", id: "mail", title: "Email", value: "ada@", error: "Enter a whole address" },
              { "$t": "checkbox-field", id: "terms", title: "Terms", error: "Required" },
              { "$t": "action-panel", children: [{ "$t": "action", title: "Send", onAction: "send",
                                                   onSubmit: "submit" }] }]);
        let form = null;
        tryVerify(() => (form = findChild(w.contentItem, "extensionForm")) !== null);
        tryVerify(() => inputOf(form, 0).activeFocus);
        viewHosts.clearSent();
        if (data.fromPanel) {
            keyClick(Qt.Key_B, Qt.ControlModifier);
            tryVerify(() => Launcher.actionPanel.open);
            keyClick(Qt.Key_Return);
            tryVerify(() => !Launcher.actionPanel.open);
        } else {
            keyClick(Qt.Key_Return, Qt.ControlModifier);
        }
        tryVerify(() => inputOf(form, 2).activeFocus);
        compare(viewHosts.sent, ["send []"]);
        compare(Launcher.toast.title, "Failed to submit the form");
        compare(Launcher.toast.message, "Email: Enter a whole address");
        // The focus stays there when the launcher hands it back to the form.
        form.restoreFocus();
        settle();
        verify(inputOf(form, 2).activeFocus);
        if (!data.fromPanel) {
            pixels.frame(w.contentItem);
            verify(pixels.grab(w.contentItem, "extension_form_refused"));
        }
    }

    function test_sheets() {
        const fields = [
            { "$t": "text-field", id: "name", title: "Name", value: "Ada", info: "As on your badge" },
            { "$t": "password-field", id: "secret", title: "Password", value: "hunter2", error: "Too short" },
            { "$t": "text-area-field", id: "notes", title: "Notes", value: "First line\nSecond line" },
            { "$t": "checkbox-field", id: "agree", title: "Terms", label: "I agree", value: true },
            { "$t": "dropdown-field", id: "fruit", title: "Fruit", value: "b",
              children: [{ "$t": "dropdown-item", title: "Apple", value: "a" },
                         { "$t": "dropdown-item", title: "Banana", value: "b" }] },
            { "$t": "separator" },
            { "$t": "file-picker-field", id: "files", title: "Files", value: ["/home/ada/report.pdf"] },
            { "$t": "date-picker-field", id: "due", title: "Due", value: "2024-05-01" },
            { "$t": "form-description", title: "About", text: "Everything here stays on this computer." }
        ];
        for (const theme of ["light", "dark"]) {
            verify(pixels.setTheme("orvanta-" + theme));
            const p = page(host(fields));
            settle();
            pixels.frame(p);
            verify(pixels.grab(p, "extension_form_" + theme));
            p.destroy();
            Launcher.leaving.popToRoot();
        }
        verify(pixels.setTheme("orvanta-dark"));
    }
}
