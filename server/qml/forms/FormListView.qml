pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvanta

// The scrolling page of a form whose rows come from a model: the centred column, spacing, scrolling
// and focus rules of FormView, but each row is a delegate of a list view, made only while it is in
// view or near it, so a form of thousands of rows costs what its visible rows cost. Rows come and
// go as the form scrolls, so the window's Tab chain cannot follow them: Tab and Shift+Tab move
// through the stops of a row and then to the first (or last) stop of the row that `nextFocusRow`
// names, which is made first when it is not; past the last row they come round to the first. The
// row holding the focus stays made while it is scrolled away.
//
// A delegate is placed by the view: it takes `columnWidth` and `columnX`. One that makes its input
// later may offer `ensureMade()`, which the view calls before it focuses into the row.
ScrollViewport {
    id: root

    property alias model: list.model
    property alias delegate: list.delegate
    property real padding: 16
    property real maxContentWidth: Infinity
    readonly property real columnWidth: Math.max(0, Math.min(width - 2 * padding, maxContentWidth))
    readonly property real columnX: (width - columnWidth) / 2
    // (index, forward) -> the next row after (or before) `index` whose input takes the keyboard,
    // -1 for none. -1 and the row count stand before the first and after the last row.
    property var nextFocusRow: (index, forward) => -1
    readonly property alias list: list

    // The delegate of row `index`, made and scrolled into view when it was not; null outside.
    function rowAt(index) {
        if (index < 0 || index >= list.count)
            return null;
        // Changes since the last frame are laid out first, or a row just made would not count.
        list.forceLayout();
        let row = list.itemAtIndex(index);
        if (!row) {
            list.positionViewAtIndex(index, ListView.Contain);
            list.forceLayout();
            row = list.itemAtIndex(index);
        }
        // Rows of very different heights leave the view's estimate of far positions rough: a row
        // it took for visible may not be; at the top of the view it is made for certain.
        if (!row) {
            list.positionViewAtIndex(index, ListView.Beginning);
            list.forceLayout();
            row = list.itemAtIndex(index);
        }
        if (row && typeof row.ensureMade === "function")
            row.ensureMade();
        return row;
    }

    // The row delegate that holds `item`, or null.
    function rowOf(item) {
        for (let p = item; p; p = p.parent) {
            if (p.parent === list.contentItem)
                return p;
        }
        return null;
    }

    // Moves the focus one Tab stop on, as the window's chain would through rows in model order.
    function step(forward) {
        const focus = root.Window.activeFocusItem;
        const row = root.rowOf(focus);
        if (row) {
            const stops = root._stops(row, []);
            let at = -1;
            for (let i = 0; i < stops.length; ++i) {
                if (stops[i] === focus || root._holds(stops[i], focus))
                    at = i;
            }
            const next = at + (forward ? 1 : -1);
            if (at >= 0 && next >= 0 && next < stops.length) {
                stops[next].forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason);
                return;
            }
        }
        const before = forward ? -1 : list.count;
        let index = root.nextFocusRow(row ? row.index : before, forward);
        if (index < 0)
            index = root.nextFocusRow(before, forward);
        while (index >= 0 && !root._enter(index, forward))
            index = root.nextFocusRow(index, forward);
    }

    function _holds(ancestor, item) {
        for (let p = item ? item.parent : null; p; p = p.parent) {
            if (p === ancestor)
                return true;
        }
        return false;
    }

    // The Tab stops inside `item`, depth first, as the window's chain orders them.
    function _stops(item, into) {
        for (const child of item.children) {
            if (!child.visible || !child.enabled)
                continue;
            if (child.activeFocusOnTab)
                into.push(child);
            root._stops(child, into);
        }
        return into;
    }

    function _enter(index, forward) {
        const row = root.rowAt(index);
        const stops = row ? root._stops(row, []) : [];
        if (stops.length === 0)
            return false;
        stops[forward ? 0 : stops.length - 1].forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason);
        // Rows around it that are still being made may move it; once they have, it is shown again.
        Qt.callLater(root._revealFocused);
        return true;
    }

    function _revealFocused() {
        root._reveal(root.Window.activeFocusItem);
    }

    function _reveal(item) {
        if (!item || root.height <= 0 || !root._holds(list.contentItem, item))
            return;
        const row = root.rowOf(item);
        if (row)
            list.currentIndex = row.index;
        // Only the part of the item that shows: a text area's editor is as tall as its whole
        // text inside the area's own scrolling view.
        let top = item.mapToItem(list.contentItem, 0, 0).y;
        let bottom = top + item.height;
        for (let p = item.parent; p && p !== list.contentItem; p = p.parent) {
            if (!p.clip)
                continue;
            const clipTop = p.mapToItem(list.contentItem, 0, 0).y;
            top = Math.max(top, clipTop);
            bottom = Math.max(top, Math.min(bottom, clipTop + p.height));
        }
        root.revealRect(top, bottom, 2 * root.padding);
    }

    flickable: list
    topPadding: padding
    bottomPadding: padding

    content: ListView {
        id: list
        objectName: "formList"

        anchors.fill: parent
        contentWidth: width
        spacing: 12
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        interactive: false
        // The focused row is the current one, which the view keeps made; no highlight, no keys of
        // its own (Up and Down belong to the inputs), no scrolling to follow it.
        keyNavigationEnabled: false
        highlightFollowsCurrentItem: false
        highlightRangeMode: ListView.NoHighlightRange
        // Tab and Shift+Tab inside step in model order, through the launcher's key routing.
        KeyTarget.stepsFocus: true
        KeyTarget.onFocusStepRequested: forward => root.step(forward)

        VelmWheelHandler {
            target: list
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
