import QtQuick
import QtQuick.Controls
import Orvanta

// A small popover that records a shortcut next to a trigger item: opened by show(), it captures
// while open until a shortcut has been taken; then the keyboard goes back to the page at once and
// the popover, saying so, closes 2000 ms later. For 300 ms after it began to close it refuses to open again, so that the click on its
// own trigger that closed it does not reopen it. Once closed, the keyboard goes back to the target
// when it takes the focus itself, else to the item that had it before, unless something else has
// taken it meanwhile.
VelmPopover {
    id: root

    property var validateShortcut: null
    property var shortcutDisplayProvider: null
    property bool _below: false
    property bool _justClosed: false
    property Item _returnFocusTo: null
    // A shortcut was taken: nothing more is recorded.
    property bool _recorded: false
    readonly property int anchorGap: 10
    readonly property int windowEdgeMargin: 8
    readonly property alias capture: capture
    readonly property alias closeTimer: closeTimer

    signal shortcutCaptured(int key, int modifiers)

    // False, doing nothing, while the reopen guard runs.
    function show(targetItem, below) {
        if (_justClosed)
            return false;
        capture.reset();
        closeTimer.stop();
        _recorded = false;
        _below = !!below;
        const holder = targetItem.Window.activeFocusItem;
        _returnFocusTo = targetItem.activeFocusOnTab ? targetItem : holder;
        parent = targetItem;
        // Worked out in a local: a hidden popup reads back its old position.
        let px = targetItem.width / 2 - width / 2;
        const win = targetItem.Window.window;
        if (!isNativeWindow && win) {
            const pad = (win.shadowPadding ?? 0) + windowEdgeMargin;
            const pos = targetItem.mapToItem(null, 0, 0);
            const spaceBelow = win.height - pad - (pos.y + targetItem.height + anchorGap);
            const spaceAbove = pos.y - anchorGap - pad;
            const preferred = _below ? spaceBelow : spaceAbove;
            const other = _below ? spaceAbove : spaceBelow;
            if (preferred < height && other > preferred)
                _below = !_below;
            const sceneX = Math.max(pad, Math.min(pos.x + px, win.width - pad - width));
            px = sceneX - pos.x;
        }
        x = px;
        y = _below ? targetItem.height + anchorGap : -(height + anchorGap);
        open();
        return true;
    }

    width: 250
    height: 80
    padding: 10
    focus: true
    closePolicy: Popup.CloseOnPressOutside
    itemAnimationEnabled: false

    onOpened: capture.forceActiveFocus()
    onAboutToHide: {
        _justClosed = true;
        reopenGuard.restart();
    }
    // The closing popover leaves the keyboard with nobody.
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

    Timer {
        id: closeTimer

        interval: 2000
        onTriggered: root.close()
    }

    Timer {
        id: reopenGuard

        interval: 300
        onTriggered: root._justClosed = false
    }

    contentItem: ShortcutRecorderCapture {
        id: capture

        readonly property var hostWindow: root.parent ? root.parent.Window.window : null

        objectName: "recorderCapture"
        focus: true
        capturing: root.opened && !root._recorded
        validateShortcut: root.validateShortcut
        shortcutDisplayProvider: root.shortcutDisplayProvider

        onActiveFocusChanged: {
            if (!activeFocus && root.opened && !root._recorded)
                root.close();
        }
        onActivity: closeTimer.stop()
        onDismissRequested: root.close()
        onShortcutCaptured: (key, modifiers) => {
            closeTimer.restart();
            root._recorded = true;
            root.shortcutCaptured(key, modifiers);
            const back = root._returnFocusTo;
            if (back && back.visible)
                back.forceActiveFocus();
        }
    }
}
