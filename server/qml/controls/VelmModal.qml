import QtQuick
import QtQuick.Controls
import Orvanta

// A centred modal dialog frame. Users give it a size, padding and content. While visible it
// holds its overlay's input block, so the window content behind stays disabled until the last
// modal on that overlay has faded out. Once closed it hands the keyboard back to the item that
// had it before, unless something else has taken it meanwhile.
Popup {
    id: root

    // Closed once its window hides or its view leaves.
    readonly property PopupSightRule _sightRule: PopupSightRule { popup: root }

    property Item _blockedOverlay: null
    property Item _returnFocusTo: null

    anchors.centerIn: parent
    focus: true
    modal: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    enter: Transition {
        ParallelAnimation {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 150; easing.type: Easing.OutCubic }
            NumberAnimation { property: "scale"; from: 0.95; to: 1; duration: 150; easing.type: Easing.OutCubic }
        }
    }
    exit: Transition {
        ParallelAnimation {
            NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 100; easing.type: Easing.InCubic }
            NumberAnimation { property: "scale"; from: 1; to: 0.95; duration: 100; easing.type: Easing.InCubic }
        }
    }

    background: Rectangle {
        radius: 10
        color: Config.withAlpha(Theme.secondaryBackground, 0.98)
        border.width: 1
        border.color: Theme.divider
    }

    Overlay.modal: Rectangle {
        color: Config.withAlpha(Theme.background, 0.5)
    }

    onVisibleChanged: {
        if (visible && Overlay.overlay && !_blockedOverlay) {
            _blockedOverlay = Overlay.overlay;
            ModalGuard.block(_blockedOverlay);
        } else if (!visible && _blockedOverlay) {
            ModalGuard.unblock(_blockedOverlay);
            _blockedOverlay = null;
        }
    }
    onAboutToShow: {
        const win = parent ? parent.Window.window : null;
        const holder = win ? win.activeFocusItem : null;
        _returnFocusTo = holder && holder !== win.contentItem ? holder : null;
    }
    onClosed: {
        const back = _returnFocusTo;
        _returnFocusTo = null;
        const win = back ? back.Window.window : null;
        if (!win || !back.visible)
            return;
        const holder = win.activeFocusItem;
        if (!holder || holder === win.contentItem)
            back.forceActiveFocus();
    }
    Component.onDestruction: {
        if (_blockedOverlay)
            ModalGuard.unblock(_blockedOverlay);
    }

    // A focused editor inside consumes Escape before the close policy sees it.
    Shortcut {
        sequences: [StandardKey.Cancel]
        enabled: root.opened && (root.closePolicy & Popup.CloseOnEscape)
        onActivated: root.close()
    }
}
