import QtQuick
import Orvanta

// The strip under the header: a divider at rest, and while the view loads a block that sweeps
// across it at one pixel per millisecond. Short loads never show the sweep; every change of
// `loading` restarts the wait, and the timer acts on the value `loading` has when it fires.
Item {
    id: root

    property bool loading: false
    property bool dividerVisible: true
    property int showDelay: 250
    property int hideDelay: 100
    property bool _active: false
    readonly property alias _block: block
    readonly property alias _sweep: sweep
    readonly property alias _debounce: debounce

    clip: true

    onLoadingChanged: {
        debounce.interval = loading ? showDelay : hideDelay;
        debounce.restart();
    }

    VelmDivider {
        anchors.fill: parent
        visible: root.dividerVisible
    }

    Rectangle {
        id: block

        y: 0
        x: -width
        width: 50
        height: root.height
        color: Theme.loadingBar
        visible: root._active
    }

    NumberAnimation {
        id: sweep

        target: block
        property: "x"
        from: -block.width
        to: root.width
        loops: Animation.Infinite
        running: root._active
        // The distance travelled, so the speed stays the same whatever the width.
        duration: Math.trunc((root.width + block.width) / 10 * 10)
    }

    Timer {
        id: debounce

        repeat: false
        onTriggered: {
            if (root.loading) {
                block.x = -block.width;
                root._active = true;
            } else {
                root._active = false;
            }
        }
    }
}
