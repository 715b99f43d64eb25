import QtQuick
import QtQuick.Controls
import Orvanta

// A small square icon button; `danger` turns its hover red. Its tool tip shows 600 ms after the
// pointer enters. The icon is always recoloured, so `iconSource` must be an image reference. It
// takes no Tab focus unless its owner asks for it; focused, it looks hovered, is outlined and
// clicks on Return or Space.
Rectangle {
    id: root

    property var iconSource
    property bool danger: false
    property string tooltip: ""
    property real iconSize: 14
    readonly property bool _hovered: hover.hovered || activeFocus

    signal clicked()

    implicitWidth: 26
    implicitHeight: 26
    radius: 6
    color: _hovered ? (danger ? Config.withAlpha(Theme.danger, 0.15) : Theme.listItemHoverBg) : "transparent"

    VelmImage {
        anchors.centerIn: parent
        width: root.iconSize
        height: root.iconSize
        source: root.iconSource.withFillColor(root._hovered && root.danger ? Theme.danger : Theme.textMuted)
    }

    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }

    TapHandler {
        onTapped: root.clicked()
    }

    Accessible.role: Accessible.Button
    Accessible.name: tooltip
    Accessible.onPressAction: root.clicked()
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Space) {
            event.accepted = true;
            root.clicked();
        }
    }

    FocusRing {}

    ToolTip.text: tooltip
    ToolTip.visible: hover.hovered && tooltip !== ""
    ToolTip.delay: 600
}
