pragma ComponentBehavior: Bound
import QtQuick
import Orvanta

// A markdown table: equal columns (never under 40 px; what runs past the right edge is clipped)
// in a thin rounded frame. Row heights come from the table model, so the block knows its height
// without building a cell, and rows get items only near the visible part of the document; a row
// makes items for the cells of the columns that are in view. The pieces of a table too long to
// lay out at once make one frame: the header and the rounded top on the first, the rounded bottom
// on the last, a hairline between them.
Rectangle {
    id: root

    property var blockData: ({})
    property string fontFamily: ""
    property real fontSize: Theme.regularFontSize
    property real lineHeight: 1.0
    readonly property int columnCount: root.blockData?.columnCount ?? 0
    readonly property var alignments: root.blockData?.alignments ?? []
    readonly property real cellWidth: Math.max(40, width / Math.max(1, columnCount))
    readonly property color lineColor: Config.withAlpha(Theme.foreground, 0.1)
    readonly property string _family: fontFamily !== "" ? fontFamily : Theme.fontFamily
    readonly property var _headers: root.blockData?.headers ?? []
    readonly property var _rows: root.blockData?.rows ?? []
    // The model's row count: the header row, when there is one, and the body rows.
    readonly property int _rowCount: (_headers.length > 0 ? 1 : 0) + _rows.length
    readonly property alias tableModel: tableModel
    readonly property alias layout: rowLayout
    readonly property bool _joined: root.blockData?.joinsPrevious ?? false
    readonly property bool _continued: root.blockData?.continued ?? false
    // The columns that start within the table's width.
    readonly property int _shownColumns: Math.ceil(width / cellWidth)

    function textAlignment(column) {
        switch (root.alignments[column] ?? 0) {
        case 1: return Text.AlignHCenter;
        case 2: return Text.AlignRight;
        default: return Text.AlignLeft;
        }
    }

    width: parent ? parent.width : 0
    implicitHeight: rowLayout.contentHeight
    color: "transparent"
    border.width: _joined || _continued ? 0 : 1
    border.color: lineColor
    radius: 6
    clip: true

    // A piece's frame runs on past its top, clipped off there: the piece above draws the line.
    Rectangle {
        visible: root._joined || root._continued
        y: root._joined ? -1 : 0
        width: root.width
        height: root.height + (root._joined ? 1 : 0)
        color: "transparent"
        border.width: 1
        border.color: root.lineColor
        topLeftRadius: root._joined ? 0 : root.radius
        topRightRadius: root._joined ? 0 : root.radius
        bottomLeftRadius: root._continued ? 0 : root.radius
        bottomRightRadius: root._continued ? 0 : root.radius
    }

    DocumentTableModel {
        id: tableModel

        headers: root._headers
        rows: root._rows
        cellWidth: root.cellWidth
        shownColumns: root._shownColumns
        lineHeight: root.lineHeight
        font.family: root._family
        font.pointSize: root.fontSize
    }

    DocumentLayout {
        id: rowLayout

        width: root.width
        height: contentHeight
        model: tableModel
        heightRole: "rowHeight"
        firstPartRole: "selectionOffset"
        embedded: true
        active: !root.DocumentScope.measuring
        viewport: root.DocumentScope.document ? root.DocumentScope.document.flickable : null
        cacheBuffer: 64
        spacing: 0

        delegate: Item {
            id: tableRow

            required property int index
            required property var cells
            required property bool header
            required property real rowHeight
            required property int selectionOffset
            readonly property bool last: index === root._rowCount - 1

            width: root.width
            height: rowHeight

            // Only the header's top corners follow the frame's rounding.
            Rectangle {
                anchors.fill: parent
                visible: tableRow.header
                color: Config.withAlpha(Theme.foreground, 0.06)
                topLeftRadius: root.radius
                topRightRadius: root.radius
            }

            Repeater {
                model: tableRow.cells ? Math.min(tableRow.cells.length, root._shownColumns) : 0

                delegate: Item {
                    id: cell

                    required property int index

                    x: index * root.cellWidth
                    width: root.cellWidth
                    height: tableRow.height

                    Rectangle {
                        anchors.right: parent.right
                        width: cell.index < root.columnCount - 1 ? 1 : 0
                        height: parent.height
                        color: root.lineColor
                    }

                    DocumentText {
                        anchors.fill: parent
                        anchors.margins: 8
                        textFormat: TextEdit.RichText
                        wrapMode: TextEdit.Wrap
                        font.family: root._family
                        fontSize: root.fontSize
                        lineHeight: root.lineHeight
                        font.bold: tableRow.header
                        horizontalAlignment: root.textAlignment(cell.index)
                        text: tableRow.cells[cell.index]?.html ?? ""
                        selectionPart: tableRow.selectionOffset + cell.index
                    }
                }
            }

            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: tableRow.last ? 0 : 1
                color: root.lineColor
            }
        }
    }
}
