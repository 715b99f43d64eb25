import QtQuick
import QtQuick.Layouts
import QtTest
import Orvanta

// The text-editing core and the framed inputs built on it: folding pasted lines, placeholder
// completion as the user drives it by keys, Return and Escape per mode, Tab; the text and
// password inputs' geometry, read-only look and focus release; the text area's height and the
// checkbox's toggling.
TestCase {
    id: testCase

    name: "FormInputs"
    when: windowShown
    visible: true
    width: 500
    height: 400

    readonly property var entries: [
        { title: "Clipboard Text", value: "clipboard" },
        { title: "Date", value: "date" },
        { title: "Argument", value: "argument", template: "{argument name=\"\"}", cursorOffset: 16 },
    ]

    Component {
        id: spyComponent
        SignalSpy {}
    }

    function spy(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName });
    }

    Component {
        id: editorSheet
        Column {
            property alias editor: editor
            property alias next: next
            property alias clip: clipSource
            width: 300
            spacing: 10
            FormTextEditor { id: editor; width: 300 }
            TextInput { id: next; width: 300; height: 20; activeFocusOnTab: true }
            TextEdit { id: clipSource; width: 300; height: 20; visible: false }
        }
    }

    function editorSheetWith(props) {
        const sheet = createTemporaryObject(editorSheet, testCase);
        for (const key in props)
            sheet.editor[key] = props[key];
        sheet.editor.forceActiveFocus();
        verify(sheet.editor.editing);
        return sheet;
    }

    function test_pastedLinesFoldIntoOne() {
        const sheet = editorSheetWith({});
        sheet.clip.text = "a\nb\nc";
        sheet.clip.selectAll();
        sheet.clip.copy();
        const edits = spy(sheet.editor, "textEdited");
        sheet.editor.inputItem.paste();
        compare(sheet.editor.text, "a b c");
        compare(edits.count, 1);

        // A multi-line editor keeps them.
        const multi = editorSheetWith({ multiline: true });
        multi.editor.inputItem.paste();
        compare(multi.editor.text, "a\nb\nc");
    }

    function test_escapedTriggerOpensNothing() {
        const sheet = editorSheetWith({ completions: entries });
        keyClick("\\");
        keyClick("{");
        compare(sheet.editor.text, "\\{");
        verify(!sheet.editor._completing);
        keyClick(Qt.Key_Backspace);
        keyClick(Qt.Key_Backspace);
        keyClick("{");
        verify(sheet.editor._completing);
        // A closing brace before the cursor closes it again.
        keyClick("}");
        verify(!sheet.editor._completing);
    }

    function test_acceptingAByKeys_data() {
        return [
            { tag: "template: caret between its quotes", text: "open {arg", cursor: 9,
              after: "open {argument name=\"\"}", caret: 21 },
            { tag: "inside a placeholder: replaced with its brace", text: "see {daXY} now", cursor: 7,
              after: "see {date} now", caret: 10 },
            { tag: "another placeholder after a blank stays", text: "{da {x}", cursor: 3,
              after: "{date} {x}", caret: 6 },
        ];
    }

    function test_acceptingAByKeys(data) {
        const sheet = editorSheetWith({ completions: entries });
        const accepted = spy(sheet.editor, "accepted");
        sheet.editor.text = data.text;
        sheet.editor.cursorPosition = data.cursor;
        // The completer follows text changes only: one more character, then back.
        keyClick(Qt.Key_Space);
        keyClick(Qt.Key_Backspace);
        verify(sheet.editor._completing);
        const edits = spy(sheet.editor, "textEdited");
        keyClick(Qt.Key_Return);
        compare(sheet.editor.text, data.after);
        compare(sheet.editor.cursorPosition, data.caret);
        compare(edits.count, 1);
        compare(accepted.count, 0);
        verify(!sheet.editor._completing);
        if (data.after.includes("\"\""))
            compare(sheet.editor.text.substring(data.caret - 1, data.caret + 1), "\"\"");
    }

    function test_returnPerMode_data() {
        return [
            { tag: "single-line Return", multiline: false, submit: false, shift: false, accepted: 1, text: "ab" },
            { tag: "single-line Shift+Return", multiline: false, submit: false, shift: true, accepted: 1, text: "ab" },
            { tag: "single-line Ctrl+Return", multiline: false, submit: false, ctrl: true, accepted: 1, text: "ab" },
            { tag: "multi-line Return", multiline: true, submit: false, shift: false, accepted: 0, text: "a\nb" },
            { tag: "multi-line Shift+Return", multiline: true, submit: false, shift: true, accepted: 0, text: "a\nb" },
            { tag: "submitting Return", multiline: true, submit: true, shift: false, accepted: 1, text: "ab" },
            { tag: "submitting Shift+Return", multiline: true, submit: true, shift: true, accepted: 0, text: "a\nb" },
        ];
    }

    function test_returnPerMode(data) {
        const sheet = editorSheetWith({ multiline: data.multiline, submitOnReturn: data.submit });
        sheet.editor.text = "ab";
        sheet.editor.cursorPosition = 1;
        const accepted = spy(sheet.editor, "accepted");
        const modifiers = data.shift ? Qt.ShiftModifier : data.ctrl ? Qt.ControlModifier : Qt.NoModifier;
        keyClick(Qt.Key_Return, modifiers);
        compare(accepted.count, data.accepted);
        compare(sheet.editor.text, data.text);
    }

    function test_readOnlyStillAccepts() {
        const sheet = editorSheetWith({ readOnly: true });
        const accepted = spy(sheet.editor, "accepted");
        keyClick(Qt.Key_Return);
        compare(accepted.count, 1);
    }

    function test_escapeClosesThePopupFirst() {
        const sheet = editorSheetWith({ completions: entries });
        const escaped = spy(sheet.editor, "escaped");
        keyClick("{");
        verify(sheet.editor._completing);
        keyClick(Qt.Key_Escape);
        verify(!sheet.editor._completing);
        compare(escaped.count, 0);
        keyClick(Qt.Key_Escape);
        compare(escaped.count, 1);
    }

    function test_tabMovesFocus_data() {
        return [{ tag: "single-line", multiline: false }, { tag: "multi-line", multiline: true },
                { tag: "with the popup open", multiline: true, popup: true }];
    }

    function test_tabMovesFocus(data) {
        const sheet = editorSheetWith({ multiline: data.multiline, completions: entries });
        if (data.popup) {
            keyClick("{");
            verify(sheet.editor._completing);
        }
        const before = sheet.editor.text;
        keyClick(Qt.Key_Tab);
        compare(sheet.editor.text, before);
        verify(sheet.next.activeFocus);
        verify(!sheet.editor.editing);
    }

    function test_emptyCompletionsRemoveThePopup() {
        const sheet = editorSheetWith({ completions: entries });
        keyClick("{");
        verify(sheet.editor._completing);
        const popup = findChild(sheet.editor, "completer").item.popup;
        sheet.editor.completions = [];
        verify(!sheet.editor._completing);
        tryVerify(() => !popup || !popup.visible);
        // Typing goes on as plain text.
        keyClick("x");
        compare(sheet.editor.text, "{x");
    }

    Component {
        id: inputSheet
        Column {
            property alias plain: plain
            property alias withIcon: withIcon
            property alias password: password
            property alias locked: locked
            property alias after: after
            width: 320
            spacing: 8
            FormTextInput { id: plain; width: 320 }
            FormTextInput { id: withIcon; width: 320; leadingIcon: Img.icon(BuiltinIcon.Pencil) }
            FormPasswordInput { id: password; width: 320 }
            FormTextInput { id: locked; width: 320; readOnly: true; text: "fixed" }
            FormTextInput { id: after; width: 320 }
        }
    }

    function test_inputGeometry() {
        const sheet = createTemporaryObject(inputSheet, testCase);
        compare(sheet.plain.height, 36);
        compare(sheet.plain.editor.x, 10);
        compare(sheet.plain.editor.x + sheet.plain.editor.width, 310);
        compare(sheet.withIcon.editor.x, 32);
        compare(sheet.withIcon.editor.x + sheet.withIcon.editor.width, 310);
        const field = sheet.password.field;
        compare(field.x, 10);
        compare(field.x + field.width, 320 - 36);
        const reveal = findChild(sheet.password, "revealButton");
        compare(reveal.width, 28);
        compare(reveal.x + reveal.width, 316);
    }

    function test_readOnlyInput() {
        const sheet = createTemporaryObject(inputSheet, testCase);
        const frame = findChild(sheet.locked, "frame");
        verify(frame.dimmed);
        compare(findChild(frame, "border").opacity, 0.5);
        compare(sheet.locked.editor.opacity, 0.5);
        verify(!sheet.locked.activeFocusOnTab);
        // Tab from the password input passes over it.
        sheet.password.forceActiveFocus();
        keyClick(Qt.Key_Tab);
        verify(sheet.after.editing);
        // Focused anyway, it keeps the plain border.
        sheet.locked.forceActiveFocus();
        verify(sheet.locked.editing);
        verify(!frame.focused);
        verify(Qt.colorEqual(findChild(frame, "border").border.color,
                             Config.withAlpha(Theme.inputBorder, Config.surfaceOpacity)));
    }

    function test_releaseFocusOnAccept_data() {
        return [
            { tag: "text input, on", component: "plain", release: true },
            { tag: "text input, off", component: "plain", release: false },
            { tag: "password input, on", component: "password", release: true },
            { tag: "password input, off", component: "password", release: false },
        ];
    }

    function test_releaseFocusOnAccept(data) {
        const sheet = createTemporaryObject(inputSheet, testCase);
        const input = sheet[data.component];
        input.releaseFocusOnAccept = data.release;
        const accepted = spy(input, "accepted");
        input.forceActiveFocus();
        verify(input.editing);
        keyClick(Qt.Key_Return);
        compare(accepted.count, 1);
        compare(input.editing, !data.release);
        input.forceActiveFocus();
        keyClick(Qt.Key_Escape);
        compare(accepted.count, 1);
        compare(input.editing, !data.release);
    }

    function test_revealPassword() {
        const sheet = createTemporaryObject(inputSheet, testCase);
        const reveal = findChild(sheet.password, "revealButton");
        sheet.password.text = "secret";
        compare(sheet.password.field.echoMode, TextInput.Password);
        compare(reveal.accessibleName, "Show password");
        compare(reveal.iconSource.toString(), Img.icon(BuiltinIcon.Eye).withFillColor(Theme.textMuted).toString());
        mouseClick(reveal);
        verify(sheet.password.revealed);
        compare(sheet.password.field.echoMode, TextInput.Normal);
        compare(reveal.accessibleName, "Hide password");
        compare(reveal.iconSource.toString(),
                Img.icon(BuiltinIcon.EyeDisabled).withFillColor(Theme.textMuted).toString());
        mouseClick(reveal);
        verify(!sheet.password.revealed);
        compare(sheet.password.field.echoMode, TextInput.Password);
    }

    function test_assignedTextReports() {
        const sheet = createTemporaryObject(inputSheet, testCase);
        const textEdits = spy(sheet.plain, "textEdited");
        const passwordEdits = spy(sheet.password, "textEdited");
        sheet.plain.text = "from outside";
        sheet.password.text = "from outside";
        compare(textEdits.count, 1);
        compare(passwordEdits.count, 0);
        sheet.password.forceActiveFocus();
        keyClick("x");
        compare(passwordEdits.count, 1);
    }

    Component {
        id: chainSheet
        Column {
            property var stops: [first, password, date, picker, area, checkbox, last]
            width: 320
            spacing: 8
            FormTextInput { id: first; width: 320 }
            FormPasswordInput { id: password; width: 320 }
            FormDateInput { id: date; width: 320 }
            FormFilePicker { id: picker; width: 320 }
            FormTextArea { id: area; width: 320 }
            FormCheckbox { id: checkbox; width: 320; label: "Check" }
            FormTextInput { id: last; width: 320 }
        }
    }

    // Each input hands its focus on to an inner item; Shift+Tab from that item must not land on
    // its own input again, which would hand the focus straight back.
    function test_tabChainBothWays() {
        const sheet = createTemporaryObject(chainSheet, testCase);
        const stops = sheet.stops;
        stops[0].forceActiveFocus();
        for (let i = 1; i < stops.length; ++i) {
            keyClick(Qt.Key_Tab);
            verify(stops[i].activeFocus, "Tab to stop " + i);
        }
        for (let i = stops.length - 2; i >= 0; --i) {
            keyClick(Qt.Key_Backtab, Qt.ShiftModifier);
            verify(stops[i].activeFocus, "Shift+Tab to stop " + i);
        }
    }

    Component {
        id: areaComponent
        FormTextArea { width: 300 }
    }

    function test_areaHeight_data() {
        return [
            { tag: "defaults, empty", minRows: 3, maxRows: 10, lines: 1, rows: 3 },
            { tag: "grows with the text", minRows: 3, maxRows: 10, lines: 5, rows: 5 },
            { tag: "stops at the maximum", minRows: 3, maxRows: 10, lines: 14, rows: 10 },
            { tag: "equal bounds: fixed", minRows: 4, maxRows: 4, lines: 8, rows: 4 },
            { tag: "minimum above the maximum wins", minRows: 6, maxRows: 2, lines: 1, rows: 6 },
        ];
    }

    function test_areaHeight(data) {
        const area = createTemporaryObject(areaComponent, testCase, { minRows: data.minRows, maxRows: data.maxRows });
        area.text = Array(data.lines).fill("line").join("\n");
        const lineHeight = area._lineHeight;
        verify(lineHeight > 0);
        // The laid-out text may be a fraction of a pixel off the rounded-up line height.
        fuzzyCompare(area.implicitHeight, lineHeight * data.rows + 16, data.rows);
        if (data.lines > data.rows)
            compare(area.implicitHeight, area._maxHeight > area._minHeight ? area._maxHeight : area._minHeight);
    }

    function test_areaReturnNeverSubmits() {
        const area = createTemporaryObject(areaComponent, testCase);
        area.forceActiveFocus();
        verify(area.editor.editing);
        verify(area.activeFocus);
        keyClick("a");
        keyClick(Qt.Key_Return);
        keyClick(Qt.Key_Return, Qt.ShiftModifier);
        keyClick("b");
        compare(area.text, "a\n\nb");
    }

    Component {
        id: checkboxComponent
        FormCheckbox { width: 300; label: "Expand anywhere" }
    }

    function test_checkbox() {
        const box = createTemporaryObject(checkboxComponent, testCase);
        const toggled = spy(box, "toggled");
        compare(box.height, 28);
        box.checked = true;
        compare(toggled.count, 0);
        mouseClick(box, 290, 14);
        verify(!box.checked);
        compare(toggled.count, 1);
        box.forceActiveFocus();
        keyClick(Qt.Key_Space);
        verify(box.checked);
        keyClick(Qt.Key_Return);
        verify(!box.checked);
        keyClick(Qt.Key_Enter);
        verify(!box.checked);
        compare(toggled.count, 3);
        testCase.forceActiveFocus();
        box.readOnly = true;
        verify(!box.activeFocusOnTab);
        mouseClick(box);
        box.toggle();
        verify(!box.checked);
        compare(toggled.count, 3);
    }
}
