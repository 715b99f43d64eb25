pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvanta

// A read-only plain text that wraps, scrolls vertically and can be selected with the mouse. Every
// occurrence of `highlightTerms` gets a highlight background, accents and case folded; when the
// text or the first match moves, the viewer scrolls the first match to about a third of the
// uncovered height, or back to the top when nothing matches. A long text's long paragraphs are
// laid out in pieces, so that only those in view are drawn; a copy takes the text as it is, its
// line ends as they stand (the text edit's document makes one paragraph end of a CRLF). A `note`
// (what a cut preview leaves out) shows under the text, apart from it: no selection reaches it.
//
// A click in the text gives the keyboard to the viewer, never to the text edit, which would take
// every key. The launcher's key routing leaves the viewer its copy, select-all and page keys
// (and the arrows where the view makes no move with them); every other key goes where it went
// before the click.
ScrollViewport {
    id: root

    KeyTarget.role: KeyTarget.Viewer

    required property string text
    property string note: ""
    property bool monospace: false
    property var highlightTerms: []
    property color highlightColor: Theme.textSelectionBg
    readonly property alias textItem: edit
    readonly property alias highlighter: highlighter

    flickable: flick
    verticalScrollBar: scrollBar

    function scrollToFirstMatch() {
        const position = highlighter.firstMatchPosition;
        if (position < 0) {
            root.resetPosition();
            return;
        }
        const rect = edit.positionToRectangle(position);
        root.scrollTo(rect.y - root.topInset - (root.usableHeight - rect.height) / 3);
    }

    // Shift with an arrow, Home or End moves the selection's end from where the click left it.
    function _extendSelection(key) {
        const rect = edit.positionToRectangle(edit.cursorPosition);
        let to = edit.cursorPosition;
        switch (key) {
        case Qt.Key_Left: to = Math.max(0, to - 1); break;
        case Qt.Key_Right: to = Math.min(edit.length, to + 1); break;
        case Qt.Key_Up: to = edit.positionAt(rect.x, rect.y - rect.height / 2); break;
        case Qt.Key_Down: to = edit.positionAt(rect.x, rect.y + rect.height * 1.5); break;
        case Qt.Key_Home: to = edit.positionAt(0, rect.y + rect.height / 2); break;
        case Qt.Key_End: to = edit.positionAt(edit.width, rect.y + rect.height / 2); break;
        default: return false;
        }
        edit.moveCursorSelection(to, TextEdit.SelectCharacters);
        const end = edit.positionToRectangle(to);
        if (end.y < flick.contentY)
            root.scrollTo(end.y);
        else if (end.y + end.height > flick.contentY + root.usableHeight)
            root.scrollTo(end.y + end.height - root.usableHeight);
        return true;
    }

    Keys.onPressed: event => {
        if (event.modifiers === Qt.ShiftModifier && root._extendSelection(event.key))
            event.accepted = true;
        else if (event.matches(StandardKey.Copy))
            pieces.copy(edit.selectionStart, edit.selectionEnd);
        else if (event.matches(StandardKey.SelectAll))
            edit.selectAll();
        else if (event.key === Qt.Key_Up && event.modifiers === Qt.NoModifier)
            root.scrollTo(flick.contentY - 40);
        else if (event.key === Qt.Key_Down && event.modifiers === Qt.NoModifier)
            root.scrollTo(flick.contentY + 40);
        else if (event.key === Qt.Key_PageUp)
            root.scrollPage(-1);
        else if (event.key === Qt.Key_PageDown)
            root.scrollPage(1);
        else
            event.accepted = false;
    }

    onInitialized: root.scrollToFirstMatch()
    onTextChanged: Qt.callLater(root.scrollToFirstMatch)

    Flickable {
        id: flick
        objectName: "textFlickable"

        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.VerticalFlick
        contentWidth: width
        contentHeight: edit.implicitHeight + (noteText.visible ? noteText.implicitHeight : 0)

        TextEdit {
            id: edit
            objectName: "textEdit"

            width: flick.width
            text: pieces.shown
            textFormat: TextEdit.PlainText
            color: Theme.foreground
            font.pointSize: Theme.smallerFontSize
            font.family: root.monospace ? Theme.monoFontFamily : Theme.fontFamily
            // At word boundaries; a word longer than the line breaks anywhere.
            wrapMode: TextEdit.Wrap
            padding: 12
            readOnly: true
            selectByMouse: true
            // The press that starts a selection hands the keyboard on; the selection stays shown.
            persistentSelection: true
            onActiveFocusChanged: {
                if (edit.activeFocus)
                    root.forceActiveFocus();
            }
            selectionColor: Theme.textSelectionBg
            selectedTextColor: Theme.textSelectionFg
        }

        Text {
            id: noteText
            objectName: "textNote"

            y: edit.implicitHeight
            width: flick.width
            visible: root.note !== ""
            text: root.note
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            leftPadding: 12
            rightPadding: 12
            bottomPadding: 12
            color: Theme.textMuted
            font.pointSize: Theme.smallerFontSize
            font.family: Theme.fontFamily
            font.italic: true
        }

        VelmWheelHandler {
            target: flick
        }

        // On the viewport's surface, so that it reaches up behind the header like the text; the
        // viewport keeps its handle below the header, the bar itself above the status bar.
        ScrollBar.vertical: VelmScrollBar {
            id: scrollBar
            objectName: "textScrollBar"

            parent: flick.parent
            x: root._mirrored ? 0 : flick.width - width
            y: 0
            height: flick.height
            policy: flick.contentHeight > flick.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
        }
    }

    PlainTextPieces {
        id: pieces

        text: root.text
    }

    MatchHighlighter {
        id: highlighter

        textDocument: edit.textDocument
        pieces: pieces
        terms: root.highlightTerms
        color: root.highlightColor
        onFirstMatchPositionChanged: Qt.callLater(root.scrollToFirstMatch)
    }

    readonly property bool _mirrored: LayoutMirroring.enabled
}
