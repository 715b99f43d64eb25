import QtQuick

// The pointer input of a row or grid cell: a click, an activation (double click) and, for a
// draggable item, one drag request per press. A press that turned into a drag clicks nothing.
MouseArea {
    id: root

    property bool draggable: false
    property bool dragStarted: false
    readonly property bool dragging: dragStarted

    signal itemClicked()
    signal itemActivated()
    signal dragRequested()

    // Exists only so that the area can report an active drag; never shown, never read.
    Item {
        id: dragTarget
        visible: false
    }

    drag.target: draggable ? dragTarget : null

    onPressed: {
        root.dragStarted = false;
        dragTarget.x = 0;
        dragTarget.y = 0;
    }
    onPositionChanged: {
        if (root.drag.active && !root.dragStarted) {
            root.dragStarted = true;
            root.dragRequested();
        }
    }
    onClicked: {
        if (!root.dragStarted)
            root.itemClicked();
    }
    onDoubleClicked: {
        if (!root.dragStarted)
            root.itemActivated();
    }
}
