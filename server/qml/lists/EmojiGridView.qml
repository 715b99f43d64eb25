import QtQuick
import Orvanta

// The emoji picker's grid: eight columns of emoji images; the name shows as the cell's tool tip.
GenericGridView {
    columns: 8

    cellDelegate: Component {
        Item {
            readonly property GridCell host: parent instanceof GridCell ? parent : null

            VelmImage {
                anchors.fill: parent
                source: parent.host && parent.host.cell && parent.host.cell.icon ? parent.host.cell.icon : ""
                fillMode: VelmImage.PreserveAspectFit
                sourceSize: Qt.size(64, 64)
            }
        }
    }
}
