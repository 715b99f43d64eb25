import QtQuick
import QtQuick.Controls
import QtTest
import Orvanta

// PlaceholderCompleter under a plain text field that calls it as a form's editor does: finding
// the open placeholder, the query, the replaced range and the cursor after accepting; with a
// sheet of the list under a text field, light and dark (artefacts/qml/placeholder_completer_*.png).
TestCase {
    id: testCase

    name: "PlaceholderCompleter"
    when: windowShown
    visible: true
    width: 400
    height: 320

    readonly property var entries: [
        { title: "Clipboard Text", value: "clipboard" },
        { title: "Argument", value: "argument", template: "{argument name=\"\"}", cursorOffset: 16 },
        { title: "Date", value: "date" },
    ]

    // The owner: it updates the completer after every text change, forwards the keys while the
    // completer is active, and applies an accepted completion range first, cursor second.
    Component {
        id: editorComponent
        Item {
            property alias field: field
            property alias completer: completer
            property var accepted: []
            x: 20
            y: 20
            width: 300
            height: 24

            TextInput {
                id: field
                anchors.fill: parent
                font.pixelSize: 16
                color: Theme.foreground
                focus: true
                onTextChanged: completer.update(text, cursorPosition)

                Keys.onPressed: event => {
                    if (!completer.active)
                        return;
                    if (event.key === Qt.Key_Up)
                        completer.moveUp();
                    else if (event.key === Qt.Key_Down)
                        completer.moveDown();
                    else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                        completer.accept();
                    else if (event.key === Qt.Key_Escape)
                        completer.dismiss();
                    else
                        return;
                    event.accepted = true;
                }
            }

            PlaceholderCompleter {
                id: completer
                y: field.height
                width: field.width
                completions: testCase.entries
                text: field.text
                cursorPosition: field.cursorPosition
                onCompletionAccepted: (start, end, replacement, newCursorPos) => {
                    parent.accepted.push([start, end, replacement, newCursorPos]);
                    field.remove(start, end);
                    field.insert(start, replacement);
                    field.cursorPosition = newCursorPos;
                }
            }
        }
    }

    function editor(text, cursor) {
        const e = createTemporaryObject(editorComponent, testCase);
        e.field.forceActiveFocus();
        e.field.text = text;
        e.field.cursorPosition = cursor;
        e.completer.update(text, cursor);
        return e;
    }

    function highlightValue(completer, value) {
        const popup = completer.popup;
        for (let i = 0; i < popup.count; ++i) {
            if (popup._model.itemDataAt(i).value === value) {
                popup._highlightedIndex = i;
                return;
            }
        }
        fail("no row for " + value);
    }

    function test_workedExamples_data() {
        return [
            { tag: "end of the text", text: "Hi {cl", cursor: 6, value: "clipboard",
              range: [3, 6, "{clipboard}", 14], after: "Hi {clipboard}" },
            { tag: "closed placeholder is replaced whole", text: "{clip} x", cursor: 3, value: "clipboard",
              range: [0, 6, "{clipboard}", 11], after: "{clipboard} x" },
            { tag: "template and cursor offset", text: "{arg", cursor: 4, value: "argument",
              range: [0, 4, "{argument name=\"\"}", 16], after: "{argument name=\"\"}" },
            { tag: "next placeholder is kept", text: "{a{b}", cursor: 2, value: "clipboard",
              listAll: true, range: [0, 2, "{clipboard}", 11], after: "{clipboard}{b}" },
        ];
    }

    function test_workedExamples(data) {
        const e = editor(data.text, data.cursor);
        verify(e.completer.active);
        // "a" does not find the entry by its title; the range does not depend on the query.
        if (data.listAll)
            e.completer.popup.filter("");
        highlightValue(e.completer, data.value);
        e.completer.accept();
        compare(e.accepted, [data.range]);
        compare(e.field.text, data.after);
        compare(e.field.cursorPosition, data.range[3]);
        verify(!e.completer.active);
        // The template's offset leaves the cursor between the quotes.
        if (data.value === "argument")
            compare(e.field.text.substring(e.field.cursorPosition - 1, e.field.cursorPosition + 1), "\"\"");
    }

    function test_openPlaceholder_data() {
        return [
            { tag: "escaped brace", text: "\\{cl", active: false },
            { tag: "closed before the cursor", text: "{date} x", active: false },
            { tag: "no brace", text: "clip", active: false },
            { tag: "spaces around the query", text: "{ clip ", active: true, titles: ["Clipboard Text"] },
            { tag: "nothing typed lists all in order", text: "{", active: true, titles: ["Clipboard Text", "Argument", "Date"] },
            { tag: "only spaces list all", text: "{   ", active: true, titles: ["Clipboard Text", "Argument", "Date"] },
            { tag: "no match", text: "{zzq", active: false },
            { tag: "escaped backslash before text", text: "x\\ {da", active: true, titles: ["Date"] },
        ];
    }

    function test_openPlaceholder(data) {
        // Open first, so that closing shows too.
        const e = editor("{", 1);
        verify(e.completer.active);
        e.completer.update(data.text, data.text.length);
        compare(e.completer.active, data.active);
        if (!data.active)
            return;
        const popup = e.completer.popup;
        const titles = [];
        for (let i = 0; i < popup.count; ++i)
            titles.push(popup._model.itemDataAt(i).title);
        compare(titles, data.titles);
        compare(popup._highlightedIndex, 0);
    }

    function test_findTriggerStart_data() {
        return [
            { tag: "after the brace", text: "ab{cd", pos: 5, start: 2 },
            { tag: "cursor before the brace", text: "ab{cd", pos: 2, start: -1 },
            { tag: "latest brace", text: "{a{b", pos: 4, start: 2 },
            { tag: "closed", text: "{a}b", pos: 4, start: -1 },
            { tag: "escaped", text: "a\\{b", pos: 4, start: -1 },
            { tag: "brace first", text: "{", pos: 1, start: 0 },
            { tag: "empty", text: "", pos: 0, start: -1 },
        ];
    }

    function test_findTriggerStart(data) {
        const e = editor("", 0);
        compare(e.completer._findTriggerStart(data.text, data.pos), data.start);
    }

    function test_cursorMovedOutReplacesNothing() {
        const e = editor("{cl} x", 3);
        verify(e.completer.active);
        e.field.cursorPosition = 6;
        e.completer.accept();
        compare(e.accepted, []);
        compare(e.field.text, "{cl} x");
        verify(!e.completer.active);
    }

    function test_squareBracketTrigger() {
        const e = createTemporaryObject(editorComponent, testCase);
        e.completer.triggerChar = "[";
        e.field.forceActiveFocus();
        e.field.text = "see [cl";
        e.field.cursorPosition = 7;
        verify(e.completer.active);
        e.completer.accept();
        compare(e.accepted, [[4, 7, "[clipboard}", 15]]);
        compare(e.field.text, "see [clipboard}");
        // A closing brace still ends the search; a "{" is no trigger now.
        e.completer.update("[a} {cl", 7);
        verify(!e.completer.active);
    }

    function test_keysThroughTheField() {
        const e = editor("", 0);
        keyClick(Qt.Key_BraceLeft);
        compare(e.field.text, "{");
        verify(e.completer.active);
        // The field keeps the focus while the list is shown.
        verify(e.field.activeFocus);
        keyClick(Qt.Key_Down);
        keyClick(Qt.Key_Down);
        keyClick(Qt.Key_Up);
        compare(e.completer.popup._highlightedIndex, 1);
        keyClick(Qt.Key_Return);
        compare(e.field.text, "{argument name=\"\"}");
        compare(e.field.cursorPosition, 16);
        verify(!e.completer.active);
        verify(e.field.activeFocus);

        keyClick(Qt.Key_BraceLeft);
        verify(e.completer.active);
        keyClick(Qt.Key_Escape);
        verify(!e.completer.active);
        compare(e.field.text, "{argument name=\"{\"}");
    }

    function test_popupSettings() {
        const e = editor("{", 1);
        const popup = e.completer.popup;
        compare(popup.parent, e.completer);
        compare(popup.anchorItem, e.completer);
        compare(popup.width, 300);
        compare(popup.x, 0);
        verify(!popup.showFilter);
        compare(popup.maxListHeight, 200);
        compare(popup.popupType, Popup.Item);
        verify(popup.nativePanel);
        e.completer.width = 120;
        compare(popup.width, 200);
        // Below the completer with a 4 px gap.
        compare(popup.background.mapToItem(e.completer, 0, 0).y, e.completer.height + 4);
        // New completions reload the list unfiltered.
        e.completer.update("{da", 3);
        compare(popup.count, 1);
        e.completer.completions = [{ title: "One", value: "1" }, { title: "Two", value: "2" }];
        compare(popup.count, 2);
    }

    Component {
        id: sheetWindow
        Window {
            property alias editor: editorLoader.item
            width: 340
            height: 200
            visible: true
            color: Theme.background
            Rectangle {
                x: 16
                y: 16
                width: 308
                height: 32
                radius: 6
                color: "transparent"
                border.color: Theme.inputBorderFocus
            }
            Loader {
                id: editorLoader
                x: 24
                y: 20
                sourceComponent: editorComponent
            }
        }
    }

    function test_sheet() {
        for (const theme of ["light", "dark"]) {
            verify(pixels.setTheme("orvanta-" + theme));
            const window = createTemporaryObject(sheetWindow, testCase);
            const e = window.editor;
            e.x = 0;
            e.y = 0;
            e.field.text = "Hello {";
            e.field.cursorPosition = 7;
            verify(e.completer.active);
            tryVerify(() => e.completer.popup.opened);
            pixels.frame(window.contentItem);
            verify(pixels.grab(window.contentItem, `placeholder_completer_${theme}`));
            e.completer.dismiss();
        }
        verify(pixels.setTheme("orvanta-dark"));
    }
}
