import QtQuick
import Orvanta

// The font browser: six columns of font samples, the family name under each. The model sets the
// rows' aspect ratio and inset; samples are decoded no larger than they are drawn.
GenericGridView {
    columns: 6
    showCellTitle: true

    cellDelegate: Component {
        Item {
            readonly property GridCell host: parent instanceof GridCell ? parent : null

            VelmImage {
                objectName: "cellImage"
                anchors.fill: parent
                source: parent.host && parent.host.cell && parent.host.cell.icon ? parent.host.cell.icon : ""
                fillMode: VelmImage.PreserveAspectFit
                sourceSize: Qt.size(96, 96)
            }
        }
    }
}
