// A row of a plain text document: a read-only text taking part in the selection.
import QtQuick
import Orvanta

TextEdit {
    id: row

    required property int index
    required text

    property alias selection: selection

    DocumentScope.row: index
    width: parent ? parent.width : 0
    readOnly: true
    wrapMode: TextEdit.Wrap
    font.pixelSize: 14
    selectionColor: "#8ab4f8"

    DocumentTextSelection {
        id: selection
    }
}
