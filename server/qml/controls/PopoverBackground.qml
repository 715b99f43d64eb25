pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import QtQuick.Effects
import Orvanta

// The background of a popup. In-scene inside a launcher window it is frosted glass: the
// window's popup backdrop, captured small around the popup and blurred twice, under a
// translucent fill. Elsewhere it is a plain fill with a thin border.
Item {
    id: root

    required property T.Popup popup
    property real backgroundOpacity: nativeWindow ? Config.popupOpacity : 1
    property real frostedOpacity: 0.85
    property Component surfaceComponent: null
    readonly property bool nativeWindow: popup.popupType === T.Popup.Window
    readonly property bool csd: !nativeWindow || Platform.supports("clientSideDecorations")
    readonly property real cornerRadius: csd ? Math.min(Config.borderRounding, 15) : 0
    readonly property Item backdrop: Window.window instanceof LauncherWindowBase ? Window.window.popupBackdrop : null
    readonly property bool frosted: !nativeWindow && backdrop !== null
    readonly property int backdropPad: 96
    property point _origin: Qt.point(0, 0)
    readonly property rect _captureRect: {
        const b = backdrop;
        if (!b)
            return Qt.rect(0, 0, 1, 1);
        const x0 = Math.max(0, _origin.x - backdropPad);
        const y0 = Math.max(0, _origin.y - backdropPad);
        const x1 = Math.min(b.width, _origin.x + width + backdropPad);
        const y1 = Math.min(b.height, _origin.y + height + backdropPad);
        return Qt.rect(x0, y0, Math.max(1, x1 - x0), Math.max(1, y1 - y0));
    }

    function _updateOrigin() {
        _origin = backdrop ? mapToItem(backdrop, 0, 0) : Qt.point(0, 0);
    }

    Component.onCompleted: _updateOrigin()
    onBackdropChanged: _updateOrigin()
    Connections {
        target: root.popup
        function onXChanged() { root._updateOrigin(); }
        function onYChanged() { root._updateOrigin(); }
    }

    Rectangle {
        id: base
        anchors.fill: parent
        radius: root.cornerRadius
        color: Theme.background
        visible: root.frosted
    }

    ShaderEffectSource {
        id: backdropSource
        objectName: "capture"
        visible: false
        sourceItem: root.frosted && root.popup.visible ? root.backdrop : null
        sourceRect: root._captureRect
        textureSize: Qt.size(Math.max(1, Math.round(root._captureRect.width / 16)),
                             Math.max(1, Math.round(root._captureRect.height / 16)))
    }

    MultiEffect {
        id: blurred
        objectName: "blurred"
        visible: root.frosted
        x: root._captureRect.x - root._origin.x
        y: root._captureRect.y - root._origin.y
        width: root._captureRect.width
        height: root._captureRect.height
        source: backdropSource
        autoPaddingEnabled: false
        blurEnabled: true
        blur: 1.0
        blurMax: 64
        layer.enabled: root.frosted
        layer.effect: MultiEffect {
            autoPaddingEnabled: false
            blurEnabled: true
            blur: 1.0
            blurMax: 64
            maskEnabled: true
            maskSource: popupBlurMask
        }
    }

    Item {
        id: popupBlurMask
        visible: false
        width: root._captureRect.width
        height: root._captureRect.height
        layer.enabled: true
        Rectangle {
            x: root._origin.x - root._captureRect.x
            y: root._origin.y - root._captureRect.y
            width: root.width
            height: root.height
            radius: root.cornerRadius
            color: "white"
        }
    }

    Loader {
        id: nativeSurface
        anchors.fill: parent
        active: root.nativeWindow && root.surfaceComponent !== null
        sourceComponent: root.surfaceComponent
    }

    Rectangle {
        id: fill
        objectName: "fill"
        anchors.fill: parent
        visible: !nativeSurface.active
        radius: root.cornerRadius
        color: Config.withAlpha(Theme.popoverBackground, root.frosted ? root.frostedOpacity : root.backgroundOpacity)
        border.color: Config.withAlpha(Theme.popoverBorder, root.backgroundOpacity)
        border.width: root.csd ? 1 : 0
    }
}
