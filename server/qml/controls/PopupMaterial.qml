pragma ComponentBehavior: Bound
import QtQuick
import Orvanta

// Placed inside a popup's background: asks for the window material on the popup's own window
// when that is a native popup window, and supplies the popup's style. Draws nothing.
Item {
    id: root

    readonly property int _radius: Math.min(Config.borderRounding, 15)
    readonly property alias macImpl: macLoader.item
    readonly property PopupMaterialStyle style: macImpl instanceof PopupMaterialStyle ? macImpl : defaultStyle
    readonly property var _window: Window.window
    // Masked type exactly Qt.Popup: a tool window carries the popup bits too and must not count.
    // A window's type is fixed when it is made, so it is read when the window changes.
    property bool _nativeWindow: false

    function _checkWindow() {
        _nativeWindow = _window !== null && _window !== undefined && (_window.flags & 0xff) === Qt.Popup;
    }

    on_WindowChanged: _checkWindow()
    Component.onCompleted: _checkWindow()

    width: 0
    height: 0
    WindowMaterial.enabled: _nativeWindow && Config.blurEnabled
    WindowMaterial.radius: _radius

    PopupMaterialStyle {
        id: defaultStyle
    }

    Loader {
        id: macLoader
        active: Platform.supports("nativePanels")
        source: "qrc:/qt/qml/Orvanta/PopupMaterialMacOS.qml"
    }
}
