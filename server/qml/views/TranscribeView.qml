import QtQuick
import Orvanta

// A dictation in the launcher, for when the HUD is off: the level and the time while recording,
// dots while the speech becomes text, and the failure text when it fails. The host owns the
// title, the action and leaving the view.
Item {
    id: root

    required property TranscribeViewHost host
    // What is shown follows these two. They stay writable, so that a state a dictation passes
    // through rarely or only briefly can be held on screen.
    property bool _busy: root.host ? root.host.busy : true
    property string _error: root.host ? root.host.errorMessage : ""
    readonly property alias column: column

    Column {
        id: column
        objectName: "transcribeColumn"

        anchors.centerIn: parent
        width: Math.min(root.width - 48, 280)
        spacing: 16

        AudioLevelMeter {
            objectName: "levelMeter"
            width: column.width
            height: 6
            level: root.host ? root.host.audioLevel : 0
            visible: !root._busy
        }

        PulsingDots {
            objectName: "busyDots"
            anchors.horizontalCenter: parent.horizontalCenter
            active: root._busy
            visible: root._busy
        }

        Text {
            objectName: "elapsedTime"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: !root._busy
            text: root.host ? root.host.elapsedTime : ""
            textFormat: Text.PlainText
            color: Config.withAlpha(Theme.foreground, 0.5)
            font.family: Theme.fontFamily
            font.pointSize: Theme.regularFontSize
        }

        Text {
            objectName: "errorText"
            width: column.width
            visible: root._error !== ""
            text: root._error
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            // The same light red in every theme.
            color: Qt.rgba(1.0, 0.3, 0.3, 0.9)
            font.family: Theme.fontFamily
            font.pointSize: Theme.smallerFontSize
        }
    }
}
