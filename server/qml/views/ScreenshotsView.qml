import QtQuick
import Orvanta

// The saved screenshots and recordings: three columns of thumbnails with the time and the size or
// length under each. Thumbnails are decoded at a bounded size, however large the capture.
GenericGridView {
    columns: 3
    aspectRatio: 1.6
    showCellTitle: true
    showCellSubtitle: true
    emptyTitle: qsTr("No screenshots or recordings found")
    emptyDescription: qsTr("Save a screenshot or screen recording to a file, or try another search.")
    emptyIcon: Img.icon(BuiltinIcon.Screenshot).withFillColor(Theme.foreground)

    cellDelegate: Component {
        Item {
            readonly property GridCell host: parent instanceof GridCell ? parent : null

            VelmImage {
                objectName: "cellImage"
                anchors.fill: parent
                source: parent.host && parent.host.cell && parent.host.cell.icon ? parent.host.cell.icon : ""
                fillMode: VelmImage.PreserveAspectFit
                sourceSize: Qt.size(512, 320)
            }
        }
    }
}
