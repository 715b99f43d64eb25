import QtQuick
import QtQuick.Window
import Orvanta

// The least settings window: hidden until shown, as the real one is, reading the Settings and
// Config singletons of its own engine.
Window {
    readonly property string page: Settings.currentPage
    readonly property var configuredTypes: Settings.aiModel.configuredTypes
    readonly property int configuredCount: Settings.aiModel.configuredTypes.rowCount()
    readonly property real configOpacity: Config.windowOpacity
    readonly property string version: Settings.version
    width: 400
    height: 300
    visible: false
}
