import QtQuick
import Orvanta

// Where the user is: the current view's icon and title, or at the root the product icon that
// opens the launcher's own menu. Only the square around that icon takes clicks.
Item {
    id: root

    property bool clickable: false
    property real availableWidth: 0
    property bool showIcon: true
    property color textColor: Theme.textMuted
    readonly property int buttonSize: 26
    readonly property bool _iconShown: showIcon && (clickable || Launcher.navigationIcon.valid)

    signal clicked()

    implicitWidth: clickable ? 20 : row.implicitWidth
    implicitHeight: Math.max(row.implicitHeight, clickable ? buttonSize : 0)

    Rectangle {
        objectName: "hoverSquare"
        x: -Math.round((root.buttonSize - root.width) / 2)
        anchors.verticalCenter: parent.verticalCenter
        width: root.buttonSize
        height: root.buttonSize
        radius: 6
        color: Theme.listItemHoverBg
        visible: root.clickable && (clickArea.containsMouse || Launcher.footerMenu.panel.open)
    }

    Row {
        id: row

        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6

        VelmImage {
            id: navIcon

            objectName: "navIcon"
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            visible: root._iconShown
            source: root.clickable ? Img.icon(BuiltinIcon.Orvanta).withFillColor(Theme.textMuted)
                                   : Launcher.navigationIcon
        }

        Text {
            id: navTitle

            objectName: "navTitle"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, root.availableWidth - (root._iconShown ? 20 + 6 : 0))
            visible: Launcher.navigationTitle !== ""
            text: Launcher.navigationTitle
            textFormat: Text.PlainText
            color: root.textColor
            font.family: Theme.fontFamily
            font.pointSize: Theme.smallerFontSize
            elide: Text.ElideRight
        }
    }

    MouseArea {
        id: clickArea

        objectName: "clickArea"
        x: -Math.round((root.buttonSize - root.width) / 2)
        anchors.verticalCenter: parent.verticalCenter
        width: root.buttonSize
        height: root.buttonSize
        enabled: root.clickable
        hoverEnabled: enabled
        cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: root.clicked()
    }
}
