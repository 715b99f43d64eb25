import QtQuick
import QtQuick.Window
import Orvanta

// A launcher window that keeps a page list the way the page stack does, from Launcher's page
// signals, and binds to a few properties of Launcher and Config.
Window {
    id: window

    property var pages: []
    readonly property bool atRoot: Launcher.atRoot
    readonly property string placeholder: Launcher.search.placeholder
    readonly property int configuredWidth: Config.windowWidth

    title: "Orvanta"
    flags: Qt.FramelessWindowHint
    width: Config.windowWidth
    height: Config.windowHeight
    visible: false

    Connections {
        target: Launcher

        function onCommandViewPushed(url, properties) {
            window.pages = window.pages.concat([url.toString()]);
        }
        function onCommandViewReplaced(url, properties) {
            window.pages = window.pages.slice(0, -1).concat([url.toString()]);
        }
        function onCommandViewPopped() {
            window.pages = window.pages.slice(0, -1);
        }
    }
}
