pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvanta

// A context or drop-down menu, as wide as its widest item (at least 160). Requested as a native
// menu where the platform prefers one; the styling below applies wherever the program draws it.
Menu {
    id: root

    // Closed once its window hides or its view leaves.
    readonly property PopupSightRule _sightRule: PopupSightRule { popup: root }

    property var _afterClose: null

    // Runs `action` once the menu has closed. At the end of its exit transition a menu hands the
    // keyboard back to where it was; an item that sends it elsewhere (an editor, a dialog) acts
    // through this, or loses it again. A menu that is not showing runs it at once.
    function afterClose(action) {
        if (!visible) {
            action();
            return;
        }
        _afterClose = action;
    }

    readonly property real _widestItem: {
        let widest = 0;
        for (let i = 0; i < count; ++i) {
            const item = itemAt(i);
            if (item)
                widest = Math.max(widest, item.implicitWidth);
        }
        return widest;
    }

    popupType: Platform.preferItemPopup("menu") ? Popup.Item : Popup.Native
    padding: 4
    margins: 8
    // Whole pixels: an item a fraction narrower than its text elides it ("Find in conversatio…").
    implicitWidth: Math.max(160, Math.ceil(_widestItem) + leftPadding + rightPadding)

    delegate: VelmMenuItem {}

    onAboutToShow: _afterClose = null
    onClosed: {
        const action = _afterClose;
        _afterClose = null;
        if (action)
            action();
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 120; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 80; easing.type: Easing.InCubic }
    }

    background: PopoverBackground {
        popup: root
    }
}
