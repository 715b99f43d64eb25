import QtQuick
import Orvanta

// A ScrollViewport around a ListView, with reveals by row. Without a header overlay the list
// keeps its own first position.
ScrollViewport {
    id: root

    required property ListView list

    flickable: list
    resetOnInitialization: topInset > 0

    function resetPosition() {
        // A window not shown yet lays nothing out: forcing it would make every row of a hidden
        // launcher's list at start-up. The reset waits for the show instead.
        if (root.Window.window && !root.Window.window.visible) {
            root._resetWhenShown = true;
            return;
        }
        // Rows added in this pass have no geometry before the layout runs.
        root.list.forceLayout();
        root.scrollTo(root.minimumY);
    }

    property bool _resetWhenShown: false

    Connections {
        target: root.Window.window
        enabled: root._resetWhenShown

        function onVisibleChanged() {
            if (root.Window.window.visible) {
                root._resetWhenShown = false;
                root.resetPosition();
            }
        }
    }

    // Whether the row's item is at least partly inside the uncovered area; a row without an item
    // is not visible.
    function isIndexVisible(index) {
        const item = root.list.itemAtIndex(index);
        if (!item)
            return false;
        return item.y + item.height > root.list.contentY + root.topInset
            && item.y < root.list.contentY + root.list.height - root.bottomInset;
    }

    // Brings rows index..endIndex (a heading and its first row, say) into the uncovered area.
    function revealIndex(index, mode, endIndex) {
        if (index < 0)
            return;
        root._positioned = true;
        root.list.positionViewAtIndex(index, mode ?? ListView.Contain);
        const first = root.list.itemAtIndex(index);
        const last = root.list.itemAtIndex(endIndex ?? index) ?? first;
        if (first && last)
            root.revealRect(first.y, last.y + last.height, 0);
    }
}
