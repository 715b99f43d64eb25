// A horizontal rule: one unit of the selection that copies as three hyphens.
import QtQuick
import Orvanta

Item {
    id: rule

    property alias selection: selection

    width: parent ? parent.width : 0
    height: 20

    Rectangle {
        anchors.centerIn: parent
        width: parent.width
        height: 2
        color: selection.hasSelection ? "#1a73e8" : "#999"
    }

    DocumentSelection {
        id: selection

        selectedText: "---"
    }
}
