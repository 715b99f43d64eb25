import QtQuick
import Orvanta

// A view with its own header and footer, each of which a test can take away.
LauncherView {
    id: view

    property bool withHeader: true
    property bool withFooter: true
    property Item ownHeader: Rectangle {
        objectName: "ownHeader"
        implicitHeight: 80
        color: "#604080"
        Text {
            anchors.centerIn: parent
            text: "Own header"
            color: "white"
        }
    }
    property Item ownFooter: Rectangle {
        objectName: "ownFooter"
        implicitHeight: 30
        color: "#406080"
        Text {
            anchors.centerIn: parent
            text: "Own footer"
            color: "white"
        }
    }

    header: withHeader ? ownHeader : null
    footer: withFooter ? ownFooter : null

    Rectangle {
        anchors.fill: parent
        color: "#203040"
    }
}
