pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanta

// The scrolling page of a form: one centred column of fields. It keeps whatever takes the focus
// inside it in view, so Tab through a long form never leaves the caret below the fold or under
// the search bar and status bar that float over it.
ScrollViewport {
    id: root

    KeyTarget.role: KeyTarget.Form
    // A form of one single-line text field submits on Return: there is nothing else to fill in.
    KeyTarget.returnSubmits: () => {
        const stops = [];
        root._collectStops(column, stops);
        return stops.length === 1 && stops[0] instanceof FormTextInput;
    }
    default property alias contentData: column.data
    property real padding: 16
    property real maxContentWidth: Infinity
    readonly property alias column: column

    // The first item, depth first, that Tab would stop at; read-only inputs do not take Tab.
    function focusFirst() {
        root._focusFirstIn(column);
    }

    function _collectStops(item, stops) {
        for (const child of item.children) {
            if (!child.visible)
                continue;
            if (child.activeFocusOnTab)
                stops.push(child);
            else
                root._collectStops(child, stops);
        }
    }

    function _focusFirstIn(item) {
        for (const child of item.children) {
            if (child.activeFocusOnTab) {
                child.forceActiveFocus(Qt.TabFocusReason);
                return true;
            }
            if (root._focusFirstIn(child))
                return true;
        }
        return false;
    }

    function _reveal(item) {
        if (!item || root.height <= 0)
            return;
        let inside = false;
        for (let p = item; p; p = p.parent) {
            if (p === flick.contentItem) {
                inside = true;
                break;
            }
        }
        if (!inside)
            return;
        // Only the part of the item that shows: a text area's editor is as tall as its whole
        // text inside the area's own scrolling view.
        let top = item.mapToItem(flick.contentItem, 0, 0).y;
        let bottom = top + item.height;
        for (let p = item.parent; p && p !== flick.contentItem; p = p.parent) {
            if (!p.clip)
                continue;
            const clipTop = p.mapToItem(flick.contentItem, 0, 0).y;
            top = Math.max(top, clipTop);
            bottom = Math.max(top, Math.min(bottom, clipTop + p.height));
        }
        root.revealRect(top, bottom, 2 * root.padding);
    }

    flickable: flick
    topPadding: padding
    bottomPadding: padding

    content: Flickable {
        id: flick
        objectName: "formFlickable"

        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        interactive: false

        ColumnLayout {
            id: column
            objectName: "formColumn"

            width: Math.min(root.width - 2 * root.padding, root.maxContentWidth)
            x: (root.width - width) / 2
            spacing: 12
        }

        VelmWheelHandler {
            target: flick
        }

        ScrollBar.vertical: VelmScrollBar {
            policy: root.scrollable ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
        }

        Connections {
            target: root.Window.window

            function onActiveFocusItemChanged() {
                root._reveal(root.Window.window.activeFocusItem);
            }
        }
    }
}
