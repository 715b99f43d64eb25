import QtQuick
import Orvanta

// Three dots that brighten one after another, left to right, once every 1.2 s while active.
// Switched off, each dot keeps the opacity it has; switched on, the wave starts over.
Row {
    id: root

    property bool active: true

    spacing: 4

    Repeater {
        model: 3

        Rectangle {
            id: dot

            required property int index
            readonly property bool _pulsing: pulse.running

            width: 6
            height: 6
            radius: 3
            color: Theme.foreground
            opacity: 0.3

            SequentialAnimation {
                id: pulse
                running: root.active
                loops: Animation.Infinite

                PauseAnimation { duration: dot.index * 200 }
                NumberAnimation { target: dot; property: "opacity"; to: 0.8; duration: 400; easing.type: Easing.InOutQuad }
                NumberAnimation { target: dot; property: "opacity"; to: 0.3; duration: 400; easing.type: Easing.InOutQuad }
                PauseAnimation { duration: (2 - dot.index) * 200 }
            }
        }
    }
}
