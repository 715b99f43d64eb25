import QtQuick
import QtQuick.Effects
import Orvanta

// The strip along the launcher window's bottom edge that carries the footer. Docked it is an
// opaque strip; floating it shows, behind a translucent fill, a blurred picture of the page that
// runs on under it. Background and blur mask are window-shaped and anchored to the bar's bottom,
// so the clipped bar keeps a straight top edge and the window's rounding below.
Item {
    id: root

    required property Item backdrop
    required property int windowRadius
    required property int windowWidth
    required property int windowHeight
    required property int inset
    readonly property Item popupAnchor: footer
    readonly property int backdropPad: 64
    readonly property bool _floating: Config.floatingStatusBar

    implicitHeight: 41 + inset
    clip: true

    ShaderEffectSource {
        id: statusBarBackdrop

        objectName: "statusBarBackdrop"
        visible: false
        sourceItem: root._floating ? root.backdrop : null
        sourceRect: Qt.rect(-root.inset,
                            (root.backdrop ? root.backdrop.height : 0) - (root.height - root.inset) - root.backdropPad,
                            root.width, root.height + root.backdropPad)
        textureSize: Qt.size(Math.max(1, Math.round(root.width / 10)),
                             Math.max(1, Math.round((root.height + root.backdropPad) / 10)))
    }

    MultiEffect {
        objectName: "blur"
        y: -root.backdropPad
        width: root.width
        height: root.height + root.backdropPad
        visible: root._floating
        source: statusBarBackdrop
        autoPaddingEnabled: false
        blurEnabled: true
        blur: 1.0
        blurMax: 64
        layer.enabled: visible
        layer.effect: MultiEffect {
            autoPaddingEnabled: false
            blurEnabled: true
            blur: 1.0
            blurMax: 64
            maskEnabled: true
            maskSource: statusBarBlurMask
        }
    }

    Rectangle {
        objectName: "background"
        anchors.bottom: parent.bottom
        width: root.windowWidth
        height: root.windowHeight
        radius: root.windowRadius
        color: Config.withAlpha(Theme.statusBarBackground, (root._floating ? 0.78 : 1.0) * Config.windowOpacity)
    }

    VelmDivider {
        objectName: "divider"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: root.inset
        anchors.rightMargin: root.inset
    }

    Footer {
        id: footer

        objectName: "footer"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: root.inset
        height: 40
    }

    Item {
        id: statusBarBlurMask

        objectName: "statusBarBlurMask"
        visible: false
        width: root.width
        height: root.height + root.backdropPad
        layer.enabled: true

        Rectangle {
            anchors.bottom: parent.bottom
            width: root.windowWidth
            height: root.windowHeight
            radius: root.windowRadius
            color: "white"
        }
    }
}
