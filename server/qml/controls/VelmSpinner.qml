import QtQuick
import QtQuick.Shapes
import Orvanta

// A three-quarter ring that turns once a second while it is visible, its ancestors included;
// hidden, it costs nothing, and shown again it starts a new turn from 0 degrees.
Shape {
    id: root

    property color color: Theme.textMuted
    property real strokeWidth: 2
    readonly property bool _turning: turn.running

    implicitWidth: 14
    implicitHeight: 14
    // Shape sizes itself to its paths, which here depend on its size: start from 14 x 14.
    width: 14
    height: 14
    preferredRendererType: Shape.CurveRenderer

    ShapePath {
        strokeColor: root.color
        strokeWidth: root.strokeWidth
        fillColor: "transparent"
        capStyle: ShapePath.RoundCap

        PathAngleArc {
            centerX: root.width / 2
            centerY: root.height / 2
            radiusX: root.width / 2 - root.strokeWidth / 2
            radiusY: root.height / 2 - root.strokeWidth / 2
            startAngle: 0
            sweepAngle: 270
        }
    }

    RotationAnimation on rotation {
        id: turn
        from: 0
        to: 360
        duration: 1000
        loops: Animation.Infinite
        running: root.visible
    }
}
