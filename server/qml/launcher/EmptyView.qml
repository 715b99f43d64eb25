import QtQuick
import QtQuick.Layouts
import Orvanta

// What stands where a list, grid or pane has nothing to show: an icon, an unwrapped title and a
// wrapping description, centred in whatever area it is given. Empty parts take no room.
Item {
    id: root

    property string title: qsTr("No results")
    property string description: ""
    property var icon: Img.icon(BuiltinIcon.MagnifyingGlass).withFillColor(Theme.foreground)

    ColumnLayout {
        id: column
        objectName: "column"

        anchors.centerIn: parent
        width: Math.min(400, root.width)
        spacing: 10

        VelmImage {
            id: image
            objectName: "image"

            visible: !!root.icon && root.icon.valid === true
            source: visible ? root.icon : ""
            Layout.preferredWidth: 48
            Layout.preferredHeight: 48
            Layout.alignment: Qt.AlignHCenter
        }

        Text {
            id: titleText
            objectName: "titleText"

            visible: root.title !== ""
            text: root.title
            textFormat: Text.PlainText
            color: Theme.foreground
            font.pointSize: Theme.regularFontSize
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            Layout.fillWidth: true
            Layout.minimumWidth: 0
        }

        Text {
            id: descriptionText
            objectName: "descriptionText"

            visible: root.description !== ""
            text: root.description
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.pointSize: Theme.regularFontSize
            // Words where it can, anywhere in a word wider than the view; a few lines at most.
            wrapMode: Text.Wrap
            maximumLineCount: 6
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
            Layout.minimumWidth: 0
        }
    }
}
