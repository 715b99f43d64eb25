import QtQuick

// The text cursor of our TextEdit-based editors. TextEdit does not restart its blink cycle
// when the user types, so this cursor blinks by itself and restarts the cycle on every
// cursor move: right after a keystroke the cursor is always shown.
Rectangle {
    id: root

    readonly property TextEdit _edit: parent instanceof TextEdit ? parent : null
    readonly property int _flashTime: Qt.styleHints.cursorFlashTime

    function reset() {
        blink.stop();
        opacity = 1;
        if (visible && _flashTime > 0)
            blink.start();
    }

    width: 1
    color: Theme.foreground
    visible: _edit ? _edit.cursorVisible : false

    onVisibleChanged: reset()
    Component.onCompleted: reset()

    Connections {
        target: root._edit

        function onCursorPositionChanged() {
            root.reset();
        }
    }

    SequentialAnimation {
        id: blink

        loops: Animation.Infinite

        PauseAnimation { duration: Math.floor(root._flashTime / 2) }
        PropertyAction { target: root; property: "opacity"; value: 0 }
        PauseAnimation { duration: Math.floor(root._flashTime / 2) }
        PropertyAction { target: root; property: "opacity"; value: 1 }
    }
}
