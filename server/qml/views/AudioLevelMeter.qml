import QtQuick
import Orvanta

// A microphone level as a rounded bar on a faint track. The fill never gets narrower than a dot
// of the bar's height, and eases to each new level so that the host's steps look smooth.
Rectangle {
    id: root

    // Expected between 0 and 1; not clamped.
    property real level: 0.0
    readonly property alias fill: fill
    readonly property alias fillAnimation: fillAnimation

    radius: height / 2
    color: Config.withAlpha(Theme.foreground, 0.08)

    Rectangle {
        id: fill
        objectName: "levelFill"

        height: root.height
        radius: height / 2
        color: Theme.accent
        width: Math.max(root.width * root.level, root.height)

        Behavior on width {
            NumberAnimation {
                id: fillAnimation
                duration: 60
                easing.type: Easing.OutQuad
            }
        }
    }
}
