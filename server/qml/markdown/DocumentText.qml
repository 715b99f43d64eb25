import QtQuick
import Orvanta

// The one text element of block documents: read-only text that joins its view's document-wide
// selection as part `selectionPart` of its row, marks the find matches of that part, draws
// inline images and applies a proportional line height. Outside a document view it is a plain
// read-only text edit.
TextEdit {
    id: root

    property int selectionPart: 0
    property real fontSize: Theme.regularFontSize
    property real lineHeight: 1.0

    readonly property DocumentController _document: DocumentScope.document
    readonly property DocumentSearch _search: _document ? _document.search : null

    function _applyLineHeight() {
        TextDocumentEdit.setLineHeight(root.textDocument, root.lineHeight);
    }

    readOnly: true
    wrapMode: TextEdit.Wrap
    textFormat: TextEdit.PlainText
    color: Theme.foreground
    selectionColor: Theme.textSelectionBg
    selectedTextColor: Theme.textSelectionFg
    font.family: Theme.fontFamily
    font.pointSize: fontSize

    // New content comes with default paragraph formats; 1.0 needs nothing, so it never touches
    // them.
    onTextChanged: {
        if (lineHeight !== 1.0)
            _applyLineHeight();
    }
    // Any change, a return to 1.0 too, so paragraphs that carried another factor are reset.
    onLineHeightChanged: _applyLineHeight()
    Component.onCompleted: {
        if (lineHeight !== 1.0)
            _applyLineHeight();
    }

    DocumentTextSelection {
        part: root.selectionPart
    }

    DocumentTextImages {
        document: root.textDocument
        measuring: root.DocumentScope.measuring
        devicePixelRatio: Screen.devicePixelRatio
    }

    DocumentSearchHighlighter {
        id: highlighter

        search: root._search
        row: root.DocumentScope.row
        part: root.selectionPart
        // Only while a query is set, so texts cost nothing without one.
        textDocument: root._search && root._search.query !== "" ? root.textDocument : null
    }

    Repeater {
        model: highlighter.textDocument ? highlighter.rects : []

        delegate: Rectangle {
            required property var modelData

            x: root.leftPadding + modelData.rect.x
            y: root.topPadding + modelData.rect.y
            width: modelData.rect.width
            height: modelData.rect.height
            z: -1
            radius: 2
            color: Config.withAlpha(Theme.accent, modelData.current ? 0.55 : 0.25)
        }
    }
}
