import QtQuick
import Orvanta

// The link an extension's form puts at the right of the search bar. It finds its host through the
// launcher; with another kind of view in front it shows nothing and ignores clicks. The host opens
// only web, mail and deep links.
Item {
    id: root

    readonly property ExtensionViewHost host: Launcher.commandViewHost as ExtensionViewHost

    implicitWidth: label.implicitWidth + 20
    implicitHeight: label.implicitHeight

    Text {
        id: label
        objectName: "label"

        anchors.centerIn: parent
        text: root.host ? root.host.linkAccessoryText : ""
        textFormat: Text.PlainText
        color: Theme.linkColor
        font.pointSize: Theme.smallerFontSize

        MouseArea {
            objectName: "linkArea"

            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: {
                if (root.host)
                    root.host.openLinkAccessory();
            }
        }
    }
}
