import QtQuick
import QtQuick.Controls
import Orvanta

// One entry of the launcher's page stack: it loads its view as soon as it exists, so the view is
// there before the page is shown. While covered by another page it keeps the header coverage it
// last had, so its view's geometry and scroll position stay as the user left them.
Item {
    id: root

    required property url viewUrl
    required property var viewProperties
    // The view this page shows: the keys typed while it opens wait for the focus in its page.
    property QtObject viewHost: null

    KeyTarget.host: root.viewHost
    property real headerInset: 0
    property real topInset: visible ? headerInset : _shownInset
    readonly property Item view: loader.item

    // The view's own rule, else the item of the view that had the keyboard last (a form's field
    // the person was typing in before a question covered it).
    function restoreFocus() {
        if (root.view && typeof root.view.restoreFocus === "function")
            root.view.restoreFocus();
        else if (root._lastFocused && root._lastFocused.visible && root._lastFocused.enabled)
            root._lastFocused.forceActiveFocus();
    }

    property Item _lastFocused: null

    function _holds(item) {
        for (let p = item; p; p = p.parent) {
            if (p === loader)
                return true;
        }
        return false;
    }

    Connections {
        target: root.Window.window

        function onActiveFocusItemChanged() {
            const item = root.Window.window ? root.Window.window.activeFocusItem : null;
            if (item && root._holds(item))
                root._lastFocused = item;
        }
    }

    // The coverage the page had when it was last shown; a covered page keeps it.
    property real _shownInset: 0

    onHeaderInsetChanged: {
        if (visible)
            _shownInset = headerInset;
    }

    // Several activations in one turn of the event loop give one call.
    Timer {
        id: focusLater

        interval: 0
        onTriggered: root.restoreFocus()
    }

    StackView.onActivated: focusLater.restart()

    Loader {
        id: loader

        y: root.topInset
        width: root.width
        height: Math.max(0, root.height - root.topInset)
    }

    Component.onCompleted: {
        _shownInset = headerInset;
        loader.setSource(root.viewUrl, root.viewProperties ?? {});
    }
}
