import QtQuick
import Orvanta

// A view whose own header counts the presses that reach it, over the root search list, so a test
// sees which presses the window's drag area declines.
LauncherView {
    id: view

    required property var cmdModel
    property int headerPresses: 0
    readonly property alias list: list

    header: Rectangle {
        implicitHeight: 60
        color: "#604080"

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onPressed: view.headerPresses += 1
        }
    }

    RootSearchList {
        id: list

        anchors.fill: parent
        cmdModel: view.cmdModel
    }
}
