import QtQuick
import QtQuick.Layouts
import Orvanta

// The toast in the footer's status slot: an indicator for its style, the title at its full width
// and the message, which gives way first when the row is short; a title wider than the slot is
// elided to it, and the whole text shows under the pointer. It keeps no state; the toast
// service decides how long a toast stays.
RowLayout {
    id: root

    readonly property int _style: Launcher.toast.style
    readonly property bool _progress: _style === 4
    // The row less the indicator and the gaps beside the title (the message's too while it shows).
    readonly property real _titleRoom: Math.max(0, width - (_progress ? 12 : 10)
                                                 - spacing * (Launcher.toast.message !== "" ? 3 : 2))

    function _dotColor(style) {
        switch (style) {
        case 0: return Theme.toastSuccess;
        case 2: return Theme.toastWarning;
        case 3: return Theme.toastDanger;
        default: return Theme.toastInfo;
        }
    }

    spacing: 6

    Rectangle {
        objectName: "dot"
        Layout.alignment: Qt.AlignVCenter
        Layout.preferredWidth: 10
        Layout.preferredHeight: 10
        radius: 5
        visible: !root._progress
        color: root._dotColor(root._style)
    }

    VelmSpinner {
        objectName: "spinner"
        Layout.alignment: Qt.AlignVCenter
        Layout.preferredWidth: 12
        Layout.preferredHeight: 12
        width: 12
        height: 12
        visible: root._progress
        color: Config.withAlpha(Theme.textMuted, Config.windowOpacity)
    }

    Text {
        id: titleText
        objectName: "title"
        Layout.alignment: Qt.AlignVCenter
        // Whole pixels: a width a fraction short of the text would elide it. A title wider than
        // the whole slot is elided to it, past the message, which has given way already.
        Layout.fillWidth: true
        Layout.preferredWidth: Math.ceil(implicitWidth)
        Layout.minimumWidth: Math.min(Math.ceil(implicitWidth), root._titleRoom)
        Layout.maximumWidth: Math.ceil(implicitWidth)
        text: Launcher.toast.title
        textFormat: Text.PlainText
        maximumLineCount: 1
        wrapMode: Text.NoWrap
        elide: Text.ElideRight
        color: Theme.foreground
        font.family: Theme.fontFamily
        font.pointSize: Theme.smallerFontSize
    }

    Text {
        id: messageText
        objectName: "message"
        Layout.alignment: Qt.AlignVCenter
        Layout.fillWidth: true
        Layout.preferredWidth: Math.ceil(implicitWidth)
        Layout.maximumWidth: Math.ceil(implicitWidth)
        Layout.minimumWidth: 0
        visible: text !== ""
        text: Launcher.toast.message
        textFormat: Text.PlainText
        color: Theme.textMuted
        font.family: Theme.fontFamily
        font.pointSize: Theme.smallerFontSize
        maximumLineCount: 1
        wrapMode: Text.NoWrap
        elide: Text.ElideRight
    }

    Item {
        Layout.fillWidth: true
    }

    // What the row had to cut (a file's error with its line and reason) is there whole under the
    // pointer.
    HoverHandler {
        id: hover
    }

    VelmToolTip {
        objectName: "wholeText"
        visible: hover.hovered && (titleText.truncated || messageText.truncated)
        delay: 300
        text: Launcher.toast.message !== "" ? Launcher.toast.title + "\n" + Launcher.toast.message
                                            : Launcher.toast.title
    }
}
