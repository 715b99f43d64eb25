import QtQuick
import Orvanta

// The fill and one-pixel border of an input. The error border wins over the focus border, so an
// error stays in sight while the user fixes it; a dimmed (read-only) frame fades fill and border.
Item {
    id: root

    property bool filled: false
    property bool hasError: false
    property bool focused: false
    property bool dimmed: false
    property real radius: 8
    property alias opaque: background.opaque

    FormInputBackground {
        id: background
        anchors.fill: parent
        radius: root.radius
        filled: root.filled
        opacity: root.dimmed ? 0.5 : 1
    }

    Rectangle {
        objectName: "border"
        anchors.fill: parent
        radius: root.radius
        color: "transparent"
        opacity: root.dimmed ? 0.5 : 1
        border.width: 1
        border.color: Config.withAlpha(root.hasError ? Theme.inputBorderError
                                       : root.focused ? Theme.inputBorderFocus : Theme.inputBorder,
                                       Config.surfaceOpacity)
    }
}
