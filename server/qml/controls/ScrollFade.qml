import QtQuick
import QtQuick.Effects

// A layer effect that fades the top and bottom edges of a scrolled item to transparent. The mask
// is one column of pixels stretched over the effect; each ramp takes at most half the height.
MultiEffect {
    id: root

    property real topFade: 0
    property real bottomFade: 0
    readonly property alias mask: mask

    autoPaddingEnabled: false
    maskEnabled: true
    maskThresholdMin: 0.5
    maskSpreadAtMin: 1
    maskSource: mask

    Rectangle {
        id: mask

        readonly property real _h: Math.max(1, root.height)

        width: 1
        height: _h
        visible: false
        layer.enabled: true
        gradient: Gradient {
            GradientStop { position: 0; color: root.topFade > 0 ? "transparent" : "white" }
            GradientStop { position: Math.min(root.topFade / mask._h, 0.5); color: "white" }
            GradientStop { position: Math.max(1 - root.bottomFade / mask._h, 0.5); color: "white" }
            GradientStop { position: 1; color: root.bottomFade > 0 ? "transparent" : "white" }
        }
    }
}
