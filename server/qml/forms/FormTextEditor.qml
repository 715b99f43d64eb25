pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvanta

// The one text-editing core of the forms, the settings pages and the chat composer: plain text,
// single- or multi-line, with "{placeholder}" completion in a popup under the caret. It draws no
// frame and keeps no margins; its owner places it and sizes it from `contentHeight`.
//
// The popup never takes the focus: the editor keeps receiving the typed characters and forwards
// the list keys to it. Completions are applied as one document edit with the text-change handling
// suppressed, so one acceptance is one `textEdited`. The text it is made with is no edit either:
// its owner already holds it, and an extension's form would tell it to onChange as one.
//
// The text stays within what the editor edits whole (a megabyte takes seconds to lay out, a line
// of 65,536 characters a quarter of a second for every key): a key, a paste or a completion that
// would take it past `editBound`, or a line past 8,192 characters, is refused, and `boundNote`
// says so until the next edit. The field stays editable all along; Backspace, Delete and every
// edit that shortens the text go through. The bound is the forms' (TextDocumentEdit.editBound)
// unless the owner gives another; 0 takes none, for an owner that bounds the text itself.
Item {
    id: root

    property alias text: edit.text
    property alias cursorPosition: edit.cursorPosition
    property alias font: edit.font
    readonly property alias textDocument: edit.textDocument
    readonly property alias inputItem: edit
    property string placeholder: ""
    property alias readOnly: edit.readOnly
    property bool multiline: false
    property bool submitOnReturn: false
    property string accessibleLabel: ""
    property DocumentHighlighter highlighter: null
    property var completions: []
    property string triggerChar: "{"
    property int editBound: TextDocumentEdit.editBound
    readonly property string boundNote: _boundNote
    readonly property bool editing: edit.activeFocus
    readonly property real contentHeight: edit.contentHeight
    readonly property bool _completing: completer.item !== null && completer.item.active
    // While its completions show, the editor has every key: Return takes one, Escape closes them.
    KeyTarget.capturesAllKeys: _completing
    property bool _suppress: false
    property bool _undoing: false
    property bool _made: false
    property string _boundNote: ""

    signal textEdited()
    signal accepted()
    signal escaped(var event)

    function forceActiveFocus(reason) {
        edit.forceActiveFocus(reason === undefined ? Qt.OtherFocusReason : reason);
    }

    function releaseFocus() {
        edit.focus = false;
    }

    function selectAll() {
        edit.selectAll();
    }

    // Tab leaves the editor whatever the popup shows. The owners that hand their focus on to the
    // editor stand before it in the chain and are passed over, or Shift+Tab would come back here.
    function _moveFocus(forward) {
        let item = edit.nextItemInFocusChain(forward);
        while (item && item !== edit && root._isOwner(item))
            item = item.nextItemInFocusChain(forward);
        if (item && item !== edit)
            item.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason);
    }

    function _isOwner(item) {
        for (let p = edit.parent; p; p = p.parent) {
            if (p === item)
                return true;
        }
        return false;
    }

    function _paste() {
        const start = edit.selectionStart;
        const end = edit.selectionEnd;
        const before = edit.length;
        const refused = TextDocumentEdit.pasteWithin(edit.textDocument, start, end, !root.multiline, root.editBound);
        if (refused !== "") {
            root._boundNote = refused;
            return;
        }
        if (edit.length !== before || start !== end)
            edit.cursorPosition = edit.length - (before - end);
    }

    // Typing `text` over the selection would take the text past the bound: said, and not typed.
    function _refuses(text) {
        if (root.editBound <= 0 || text === "")
            return false;
        const refused = TextDocumentEdit.refusal(edit.textDocument, edit.selectionStart, edit.selectionEnd, text,
                                                 !root.multiline, root.editBound, false);
        if (refused === "")
            return false;
        root._boundNote = refused;
        return true;
    }

    function _insertLineBreak() {
        if (!root._refuses("\n"))
            edit.insert(edit.cursorPosition, "\n");
    }

    function _onTextChanged() {
        if (root._suppress || root._undoing)
            return;
        if (!root.multiline && /[\r\n\u2028\u2029]/.test(edit.text)) {
            // One edit, which runs this again on the folded text.
            TextDocumentEdit.replace(edit.textDocument, 0, edit.text.length,
                                     edit.text.replace(/\r\n|[\r\n\u2028\u2029]/g, " "));
            return;
        }
        // What came in past the bound by a way no key takes (a drop, an input method) goes back.
        if (root.editBound > 0 && edit.activeFocus && edit.canUndo) {
            const over = TextDocumentEdit.overNote(edit.textDocument, !root.multiline, root.editBound);
            if (over !== "") {
                root._undoing = true;
                edit.undo();
                root._undoing = false;
                root._boundNote = over;
                return;
            }
        }
        root._boundNote = "";
        if (root._made)
            root.textEdited();
        if (completer.item)
            completer.item.update(edit.text, edit.cursorPosition);
        root._colourShown();
    }

    function _applyCompletion(start, end, replacement, newCursorPos) {
        if (root.editBound > 0) {
            const refused = TextDocumentEdit.refusal(edit.textDocument, start, end, replacement, !root.multiline,
                                                     root.editBound, false);
            if (refused !== "") {
                root._boundNote = refused;
                return;
            }
        }
        root._suppress = true;
        TextDocumentEdit.replace(edit.textDocument, start, end, replacement);
        edit.cursorPosition = newCursorPos;
        root._suppress = false;
        root.textEdited();
    }

    function _follow() {
        const r = edit.cursorRectangle;
        if (r.x < flick.contentX)
            flick.contentX = r.x;
        else if (r.x + r.width > flick.contentX + flick.width)
            flick.contentX = r.x + r.width - flick.width;
        if (r.y < flick.contentY)
            flick.contentY = r.y;
        else if (r.y + r.height > flick.contentY + flick.height)
            flick.contentY = r.y + r.height - flick.height;
        Qt.callLater(root._reposition);
    }

    // A long line's placeholder colours cover what shows and a margin around it: each coloured
    // span of the line costs a pass over all of it when a frame is drawn.
    function _colourShown() {
        const highlighter = root.highlighter;
        if (root.multiline || !highlighter || typeof highlighter.colourAround !== "function")
            return;
        highlighter.colourAround(edit.positionAt(flick.contentX, 0), edit.positionAt(flick.contentX + flick.width, 0));
    }

    function _reposition() {
        if (completer.item)
            completer.item.reposition();
    }

    implicitHeight: contentHeight
    Component.onCompleted: root._made = true

    Flickable {
        id: flick
        objectName: "editorFlickable"

        anchors.fill: parent
        contentWidth: edit.width
        contentHeight: edit.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        interactive: root.multiline
        onContentXChanged: root._colourShown()
        onWidthChanged: root._colourShown()

        TextEdit {
            id: edit
            objectName: "editorInput"
            KeyTarget.role: root.multiline ? KeyTarget.TextArea : KeyTarget.Text

            width: root.multiline ? flick.width : Math.max(contentWidth + 1, flick.width)
            height: root.multiline ? Math.max(contentHeight, flick.height) : contentHeight
            font.pointSize: Theme.regularFontSize
            color: Theme.foreground
            selectionColor: Theme.textSelectionBg
            selectedTextColor: Theme.textSelectionFg
            textFormat: TextEdit.PlainText
            wrapMode: root.multiline ? TextEdit.Wrap : TextEdit.NoWrap
            selectByMouse: true
            activeFocusOnTab: false
            cursorDelegate: VelmTextCursor {}

            Accessible.name: root.accessibleLabel !== "" ? root.accessibleLabel : root.placeholder
            Accessible.readOnly: root.readOnly

            onTextChanged: root._onTextChanged()
            onCursorRectangleChanged: root._follow()

            Keys.onPressed: event => {
                if (root.editBound > 0 && event.matches(StandardKey.Paste)) {
                    event.accepted = true;
                    if (!edit.readOnly)
                        root._paste();
                    return;
                }
                // A printable key; the completions' own keys come below.
                if (!edit.readOnly && event.text.length > 0 && event.text.charCodeAt(0) >= 0x20
                        && event.text !== "\u007f" && root._refuses(event.text)) {
                    event.accepted = true;
                    return;
                }
                const popup = root._completing;
                switch (event.key) {
                case Qt.Key_Tab:
                    root._moveFocus(true);
                    event.accepted = true;
                    return;
                case Qt.Key_Backtab:
                    root._moveFocus(false);
                    event.accepted = true;
                    return;
                case Qt.Key_Return:
                case Qt.Key_Enter:
                    event.accepted = true;
                    if (popup)
                        completer.item.accept();
                    else if (!root.multiline)
                        root.accepted();
                    else if (root.submitOnReturn && !(event.modifiers & Qt.ShiftModifier))
                        root.accepted();
                    else
                        root._insertLineBreak();
                    return;
                case Qt.Key_Up:
                case Qt.Key_Down:
                    if (!popup) {
                        event.accepted = false;
                        return;
                    }
                    if (event.key === Qt.Key_Up)
                        completer.item.moveUp();
                    else
                        completer.item.moveDown();
                    event.accepted = true;
                    return;
                case Qt.Key_Escape:
                    event.accepted = true;
                    if (popup)
                        completer.item.dismiss();
                    else
                        root.escaped(event);
                    return;
                default:
                    event.accepted = false;
                }
            }

            Item {
                id: cursorAnchor
                objectName: "cursorAnchor"
                x: edit.cursorRectangle.x
                y: edit.cursorRectangle.y
                width: 1
                height: edit.cursorRectangle.height
            }

            Text {
                objectName: "placeholder"
                width: edit.width
                visible: edit.length === 0 && edit.preeditText === ""
                text: root.placeholder
                textFormat: Text.PlainText
                font: edit.font
                color: Theme.textPlaceholder
                wrapMode: root.multiline ? Text.Wrap : Text.NoWrap
                elide: root.multiline ? Text.ElideNone : Text.ElideRight
            }
        }

        VelmWheelHandler {
            target: root.multiline ? flick : null
            blockTargetWheel: false
        }

        ScrollBar.vertical: VelmScrollBar {
            policy: root.multiline && flick.contentHeight > flick.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
        }
    }

    Binding {
        target: root.highlighter
        property: "textDocument"
        value: edit.textDocument
        when: root.highlighter !== null
    }

    // Only editors with completions carry a completer.
    Loader {
        id: completer
        objectName: "completer"
        anchors.fill: parent
        active: (root.completions ?? []).length > 0
        sourceComponent: PlaceholderCompleter {
            completions: root.completions
            triggerChar: root.triggerChar
            text: edit.text
            cursorPosition: edit.cursorPosition
            anchorItem: cursorAnchor
            onCompletionAccepted: (start, end, replacement, newCursorPos) =>
                root._applyCompletion(start, end, replacement, newCursorPos)
        }
    }
}
