import QtQuick
import Orvanta

// A markdown thematic break: a divider line across the middle of 17 pixels. It is one unit of
// the document's selection, tinted while covered, and copies as "---".
Item {
    id: root

    property var blockData: ({})
    readonly property bool selected: selection.hasSelection

    width: parent ? parent.width : 0
    implicitHeight: 17

    Rectangle {
        y: 8
        width: parent.width
        height: 1
        color: Theme.divider
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.textSelectionBg
        opacity: 0.4
        visible: root.selected
    }

    DocumentSelection {
        id: selection

        selectedText: "---"
    }
}
