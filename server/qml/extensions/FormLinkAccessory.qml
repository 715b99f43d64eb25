import QtQuick
import Orvanta

// The link an extension's form puts at the right of the search bar. It finds its host through the
// launcher; with another kind of view in front it shows nothing and ignores clicks. The host opens
// only web, mail and deep links.
Item {
    id: root

    readonly property ExtensionViewHost host: Launcher.commandViewHost as ExtensionViewHost

    // A link is never wider than a third of the window; a longer text is elided.
    implicitWidth: Math.min(label.implicitWidth, (Window.window ? Window.window.width : 770) / 3) + 20
    implicitHeight: label.implicitHeight

    Text {
        id: label
        objectName: "label"

        anchors.centerIn: parent
        width: Math.min(implicitWidth, Math.max(0, root.width - 20))
        elide: Text.ElideRight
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
