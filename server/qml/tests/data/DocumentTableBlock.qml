// A table block: its rows in an embedded layout whose heights and first parts come from the
// table model, so rows outside the viewport are never made to be measured.
import QtQuick
import Orvanta

Item {
    id: table

    property alias headers: tableModel.headers
    property alias rows: tableModel.rows
    property alias layout: rowLayout
    // The document's Flickable; none while measuring.
    property Item viewport: null

    height: rowLayout.contentHeight

    DocumentTableModel {
        id: tableModel

        font.pixelSize: 14
        cellWidth: 120
        cellPadding: 6
        lineHeight: 1
    }

    DocumentLayout {
        id: rowLayout

        width: parent.width
        height: contentHeight
        embedded: true
        spacing: 0
        cacheBuffer: 64
        viewport: table.DocumentScope.measuring ? null : table.viewport
        model: tableModel
        heightRole: "rowHeight"
        firstPartRole: "selectionOffset"

        delegate: Row {
            id: tableRow

            required property var cells
            required property int selectionOffset
            required property real rowHeight

            height: rowHeight

            Repeater {
                model: tableRow.cells

                delegate: TextEdit {
                    required property var modelData
                    required property int index

                    width: 120
                    padding: 6
                    readOnly: true
                    textFormat: TextEdit.RichText
                    wrapMode: TextEdit.Wrap
                    font.pixelSize: 14
                    text: modelData.html

                    DocumentTextSelection {
                        part: tableRow.selectionOffset + index
                    }
                }
            }
        }
    }
}
