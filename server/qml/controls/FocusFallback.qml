import QtQuick
import QtQuick.Window

// Gives `target` the keyboard whenever its window, while active, leaves it with nobody: a pop-up
// or dialog that closed, an item with the focus that went away, a window mapped before anything
// took the focus. Without it such a window hears no key until Tab, not even Escape. The check
// waits for the turn to end, so an owner that moves the focus on itself comes first.
QtObject {
    id: root

    property Item target: null
    property bool enabled: true
    readonly property Window window: target ? target.Window.window : null

    function check() {
        const win = root.window;
        if (!root.enabled || !win || !win.visible || !win.active || !root.target.visible)
            return;
        const holder = win.activeFocusItem;
        if (!holder || holder === win.contentItem)
            root.target.forceActiveFocus();
    }

    readonly property Connections _watch: Connections {
        target: root.window

        function onActiveFocusItemChanged() { Qt.callLater(root.check); }
        function onActiveChanged() { Qt.callLater(root.check); }
        function onVisibleChanged() { Qt.callLater(root.check); }
    }
}
