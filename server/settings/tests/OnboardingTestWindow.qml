import QtQuick
import QtQuick.Window
import Orvanta

// The least onboarding window: it shows itself as the real one does, and reads its model and
// the opaque Config of its own engine.
Window {
    readonly property var model: Onboarding.generalModel
    readonly property string themeName: Onboarding.generalModel.currentTheme.displayName
    readonly property real configOpacity: Config.windowOpacity
    readonly property bool permissionsSupported: Onboarding.permissions.supported
    width: 400
    height: 300
    visible: true
}
