pragma ComponentBehavior: Bound
import QtQuick
import Orvanta

// The microphone level as a short history of bars: every 50 ms the newest level enters at the
// right and the oldest leaves at the left, so the bars move only as much as the input does.
// Before the first level arrives (not ready) the bars play a small muted wave instead.
Row {
    id: root

    property real level: 0.0
    property bool active: true
    property bool ready: true
    property int barCount: 9
    property int barWidth: 4
    property int maxHeight: 18
    property real armingPhase: 0
    // Oldest first: the leftmost bar shows the oldest sample.
    property var levels: []

    readonly property alias sampler: sampler
    readonly property alias waveAnimation: wave

    function reset() {
        root.levels = new Array(Math.max(0, root.barCount)).fill(0);
    }

    function _sample() {
        const next = root.levels.slice(Math.max(0, root.levels.length - root.barCount + 1));
        next.push(Math.max(0, Math.min(1, root.level)));
        root.levels = next;
    }

    function _barHeight(index) {
        if (!root.ready)
            return 5 + 2 * Math.sin(root.armingPhase - 0.5 * index);
        const value = index < root.levels.length ? root.levels[index] : 0;
        return 3 + (root.maxHeight - 3) * Math.pow(value, 0.7);
    }

    spacing: 3
    height: root.maxHeight

    onActiveChanged: reset()
    onReadyChanged: reset()
    onBarCountChanged: reset()
    Component.onCompleted: reset()

    Timer {
        id: sampler
        interval: 50
        repeat: true
        running: root.active && root.ready
        onTriggered: root._sample()
    }

    NumberAnimation {
        id: wave
        target: root
        property: "armingPhase"
        from: 0
        to: 2 * Math.PI
        duration: 900
        loops: Animation.Infinite
        running: root.active && !root.ready
    }

    Repeater {
        model: root.barCount

        Rectangle {
            required property int index

            anchors.verticalCenter: parent.verticalCenter
            width: root.barWidth
            height: root._barHeight(index)
            radius: root.barWidth / 2
            color: root.ready ? Theme.accent : Theme.textMuted
            opacity: root.ready ? 1 : 0.5

            Behavior on height {
                enabled: root.ready
                NumberAnimation { duration: 80; easing.type: Easing.OutQuad }
            }
            Behavior on color {
                ColorAnimation { duration: 180 }
            }
            Behavior on opacity {
                NumberAnimation { duration: 180 }
            }
        }
    }
}
