import QtQuick
import QtQuick.Window

// The least chat window: hidden until presented, closable like the real one.
Window {
    width: 480
    height: 360
    visible: false
}
