import QtQuick
import QtQuick.Window
import Orvanta

// The least window the launcher controller can drive: frameless, sized by the configuration,
// hidden until the controller shows it.
Window {
    title: "Orvanta"
    flags: Qt.FramelessWindowHint
    width: Config.windowWidth
    height: Config.windowHeight
    visible: false
}
