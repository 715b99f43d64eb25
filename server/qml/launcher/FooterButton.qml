import QtQuick
import Orvanta

// A button on the footer's right: its label, then the shortcut that does the same from the
// keyboard. The keys themselves are handled by the window; the button only draws and clicks.
Item {
    id: root

    required property string label
    required property var shortcutTokens
    property bool highlighted: false
    property bool backgrounded: false
    readonly property bool hovered: mouse.containsMouse
    readonly property int horizontalPadding: 8
    readonly property int buttonHeight: 28

    signal clicked()

    implicitWidth: content.implicitWidth + 2 * horizontalPadding
    implicitHeight: buttonHeight

    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: root.clicked()

    Rectangle {
        objectName: "background"
        anchors.fill: parent
        visible: root.hovered || root.backgrounded
        radius: 6
        color: Config.withAlpha(Theme.listItemHoverBg, Config.windowOpacity)
    }

    Row {
        id: content

        anchors.centerIn: parent
        spacing: 6

        Text {
            objectName: "label"
            anchors.verticalCenter: parent.verticalCenter
            text: root.label
            textFormat: Text.PlainText
            color: root.highlighted ? Theme.foreground : Theme.textMuted
            font.family: Theme.fontFamily
            font.pointSize: Theme.smallerFontSize
        }

        ShortcutBadge {
            objectName: "badge"
            anchors.verticalCenter: parent.verticalCenter
            tokens: root.shortcutTokens ?? []
            visible: (root.shortcutTokens ?? []).length > 0
        }
    }

    MouseArea {
        id: mouse

        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
}
