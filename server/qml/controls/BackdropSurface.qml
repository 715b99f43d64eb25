import QtQuick
import QtQuick.Effects
import Orvanta

// A panel that reads as frosted glass over content scrolling beneath it. The sampled picture is
// captured at a quarter of its size before the blur, and nothing is captured while the panel is
// plain (blur off, no source) or hidden.
Rectangle {
    id: root

    required property Item sourceItem
    property rect sourceRect: Qt.rect(0, 0, width, height)
    property real tintOpacity: 0.94
    readonly property bool frosted: Config.blurEnabled && sourceItem !== null
    readonly property alias capture: capture
    readonly property alias blur: blur
    readonly property alias tint: tint

    clip: true
    color: Theme.background

    ShaderEffectSource {
        id: capture

        visible: false
        sourceItem: root.frosted && root.visible ? root.sourceItem : null
        sourceRect: root.sourceRect
        textureSize: Qt.size(Math.max(1, Math.ceil(root.sourceRect.width / 4)),
                             Math.max(1, Math.ceil(root.sourceRect.height / 4)))
    }

    MultiEffect {
        id: blur

        anchors.fill: parent
        visible: root.frosted
        source: capture
        autoPaddingEnabled: false
        blurEnabled: true
        blur: 1
        blurMax: 16
    }

    Rectangle {
        id: tint

        anchors.fill: parent
        // Replaced, not multiplied: a plain panel is opaque whatever alpha its colour has.
        color: Config.withAlpha(root.color, root.frosted ? root.tintOpacity : 1)
    }
}
