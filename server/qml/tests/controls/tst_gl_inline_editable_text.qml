import QtQuick
import QtQuick.Controls
import QtTest
import Orvanta

// The inline editable label: what a commit emits (nothing unchanged, the empty text, nothing after
// Escape), a click outside committing, read-only and click-to-edit off, the placeholder.
TestCase {
    id: testCase

    name: "InlineEditableText"
    when: windowShown
    visible: true
    width: 400
    height: 200

    Component {
        id: editableComponent
        Item {
            width: 400
            height: 200
            property alias editable: editable
            property alias other: other
            property var values: []
            InlineEditableText {
                id: editable
                x: 10
                y: 10
                width: 200
                text: "Chat title"
                placeholder: "Add Alias"
                onCommitted: value => parent.values.push(value)
            }
            TextField {
                id: other
                x: 10
                y: 100
                width: 100
            }
        }
    }

    function make(properties) {
        const host = createTemporaryObject(editableComponent, testCase);
        for (const key in properties)
            host.editable[key] = properties[key];
        return host;
    }

    function editorOf(editable) {
        for (const c of editable.children) {
            if (c.item && c.item.objectName === "editor")
                return c.item;
        }
        return null;
    }

    function typeText(text) {
        for (const ch of text)
            keyClick(ch);
    }

    function test_commits_data() {
        return [
            { tag: "Return unchanged", keys: [], finish: "return", values: [] },
            { tag: "typed text and Return", keys: ["new"], finish: "return", values: ["Chat titlenew"] },
            { tag: "cleared and Return", keys: ["clear"], finish: "return", values: [""] },
            { tag: "Escape after typing", keys: ["new"], finish: "escape", values: [] },
            { tag: "click outside", keys: ["new"], finish: "clickOutside", values: ["Chat titlenew"] },
            { tag: "finishEditing", keys: ["new"], finish: "finishEditing", values: ["Chat titlenew"] },
            { tag: "cancelEditing", keys: ["new"], finish: "cancelEditing", values: [] },
        ];
    }

    function test_commits(data) {
        const host = make({});
        const editable = host.editable;
        mouseClick(editable);
        verify(editable.editing);
        const editor = editorOf(editable);
        verify(editor.activeFocus);
        compare(editor.selectedText, "Chat title");
        for (const k of data.keys) {
            if (k === "clear") {
                keyClick(Qt.Key_Backspace);
            } else {
                keyClick(Qt.Key_End);
                typeText(k);
            }
        }
        switch (data.finish) {
        case "return": keyClick(Qt.Key_Return); break;
        case "escape": keyClick(Qt.Key_Escape); break;
        case "clickOutside": mouseClick(host.other); break;
        case "finishEditing": editable.finishEditing(); break;
        case "cancelEditing": editable.cancelEditing(); break;
        }
        verify(!editable.editing);
        tryVerify(() => editorOf(editable) === null);
        compare(host.values, data.values);
        // The owner writes the text; the label still shows the old one.
        compare(editable.text, "Chat title");
        // A later loss of focus commits nothing more.
        host.other.forceActiveFocus();
        compare(host.values, data.values);
    }

    function test_startEditing_data() {
        return [
            { tag: "read-only", readOnly: true, clickToEdit: true, byCode: false, byClick: false, tab: false },
            { tag: "click to edit off", readOnly: false, clickToEdit: false, byCode: true, byClick: false, tab: false },
            { tag: "editable", readOnly: false, clickToEdit: true, byCode: true, byClick: true, tab: true },
        ];
    }

    function test_startEditing(data) {
        const host = make({ readOnly: data.readOnly, clickToEdit: data.clickToEdit });
        const editable = host.editable;
        compare(editable.activeFocusOnTab, data.tab);
        mouseClick(editable);
        compare(editable.editing, data.byClick);
        editable.cancelEditing();
        editable.startEditing();
        compare(editable.editing, data.byCode);
        compare(editorOf(editable) !== null, data.byCode);
    }

    function test_keysStartAnEdit_data() {
        return [
            { tag: "Return", key: Qt.Key_Return },
            { tag: "Space", key: Qt.Key_Space },
        ];
    }

    function test_keysStartAnEdit(data) {
        const host = make({});
        host.editable.forceActiveFocus();
        compare(host.editable.border.width, 1);
        keyClick(data.key);
        verify(host.editable.editing);
    }

    function test_placeholder() {
        const host = make({ text: "" });
        const editable = host.editable;
        let label = null;
        for (const c of editable.children) {
            if (c.objectName === "label")
                label = c;
        }
        compare(label.text, "Add Alias");
        compare(label.color, Theme.textPlaceholder);
        compare(label.textFormat, Text.PlainText);
        editable.startEditing();
        verify(!label.visible);
        compare(editorOf(editable).text, "");
        keyClick(Qt.Key_Return);
        compare(host.values, []);
    }

    function test_implicitWidth() {
        const host = make({ text: "" , placeholder: "" });
        compare(host.editable.implicitWidth, 120);
        host.editable.text = "A rather long conversation title that goes on and on";
        verify(host.editable.implicitWidth > 120);
    }
}
