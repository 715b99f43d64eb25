import QtQuick
import Orvanta

// The content slot of one grid cell: loads the grid's cell component and carries the cell's data
// and geometry for it. The loaded item reads them through its parent.
Loader {
    property int cellSection: -1
    property int cellItem: -1
    property bool cellSelected: false
    property bool cellHovered: false
    property real cellSize: 0
    property real cellWidth: 0
    property real cellHeight: 0
    property var cell: ({})
    property SectionGridModel cmdModel: null
}
