pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvanta

// Completes "{name}" placeholders in a text field. The field keeps the focus: it calls update()
// after each text change, forwards Up, Down, Return, Enter and Escape while `active`, and applies
// completionAccepted by replacing the range and then moving its cursor.
Item {
    id: root

    property var completions: []
    property string triggerChar: "{"
    property string text: ""
    property int cursorPosition: 0
    property Item anchorItem: null
    readonly property bool active: popup.visible
    readonly property alias popup: popup

    signal completionAccepted(int start, int end, string replacement, int newCursorPos)

    function update(txt, cursorPos) {
        const start = _findTriggerStart(txt, cursorPos);
        if (start < 0) {
            popup.close();
            return;
        }
        popup.filter(txt.substring(start + 1, cursorPos).trim());
        if (popup.count > 0)
            popup.open();
        else
            popup.close();
    }

    function accept() {
        popup.acceptHighlighted();
    }

    function moveUp() {
        popup.moveUp();
    }

    function moveDown() {
        popup.moveDown();
    }

    function dismiss() {
        popup.close();
    }

    function reposition() {
        popup.reposition();
    }

    // The index of the trigger that opens the placeholder the cursor is in, or -1. A closing
    // brace ends the search whatever the trigger is; an escaped trigger opens nothing.
    function _findTriggerStart(txt, pos) {
        for (let i = Math.min(pos, txt.length) - 1; i >= 0; --i) {
            const c = txt[i];
            if (c === "}")
                return -1;
            if (c === triggerChar)
                return i > 0 && txt[i - 1] === "\\" ? -1 : i;
        }
        return -1;
    }

    function _complete(entry) {
        const txt = text;
        const pos = cursorPosition;
        const start = _findTriggerStart(txt, pos);
        if (start < 0)
            return;
        const hasTemplate = entry.template !== undefined && entry.template !== null;
        const replacement = hasTemplate ? String(entry.template) : triggerChar + String(entry.value ?? "") + "}";
        const hasOffset = entry.cursorOffset !== undefined && entry.cursorOffset !== null;
        const offset = hasOffset ? Number(entry.cursorOffset) : replacement.length;
        // A placeholder already closed after the cursor is replaced whole; one that runs into the
        // next trigger or the end is replaced up to the cursor.
        let end = pos;
        for (let i = pos; i < txt.length; ++i) {
            if (txt[i] === "}") {
                end = i + 1;
                break;
            }
            if (txt[i] === triggerChar)
                break;
        }
        completionAccepted(start, end, replacement, start + offset);
    }

    CompletionPopup {
        id: popup

        anchorItem: root.anchorItem ? root.anchorItem : root
        nativePanel: true
        focus: false
        x: 0
        width: Math.max(200, root.width)
        items: root.completions
        preferredEdge: Qt.BottomEdge
        anchorGap: 4

        onItemAccepted: itemData => root._complete(itemData)
    }
}
