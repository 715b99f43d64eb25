import QtQuick
import Orvanta

// One action of the action list: icon, title and shortcut badge on a rounded row highlight. A
// destructive action keeps its danger colour even when selected. A shortcut the launcher keeps for
// itself is drawn faint after the words "Launcher's key".
Item {
    id: root

    property bool selected: false
    property PopupMaterialStyle popupStyle: null
    readonly property bool hovered: mouse.containsMouse && HoverActivation.active
    required property string title
    required property string iconSource
    // Keeps the icon's place without an icon, so the title lines up with those of rows that have
    // one.
    property bool iconSlot: false
    required property var shortcutTokens
    // The shortcut is one the launcher keeps for itself: it shows, marked as such, and runs nothing.
    property bool shortcutKept: false
    // Submenu rows draw no marker of their own.
    required property bool isSubmenu
    required property bool isDanger
    readonly property var _window: Window.window
    property bool _nativeWindow: false

    signal clicked()

    function _checkWindow() {
        // Masked: a tool window carries the popup bits too.
        _nativeWindow = _window !== null && _window !== undefined && (_window.flags & 0xff) === Qt.Popup;
    }

    on_WindowChanged: _checkWindow()
    Component.onCompleted: _checkWindow()

    implicitHeight: 32
    height: 32

    Accessible.role: Accessible.MenuItem
    Accessible.name: title
    Accessible.description: shortcutKept ? keptNote.text : ""
    Accessible.selectable: true
    Accessible.selected: selected
    Accessible.onPressAction: root.clicked()

    PopupItemBackground {
        id: background
        anchors.fill: parent
        anchors.leftMargin: 6
        anchors.rightMargin: 6
        radius: 10
        style: root.popupStyle
        nativeWindow: root._nativeWindow
        selected: root.selected
        hovered: root.hovered
    }

    Row {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 10

        Item {
            objectName: "icon"
            width: 18
            height: 18
            anchors.verticalCenter: parent.verticalCenter
            visible: root.iconSource !== "" || root.iconSlot

            VelmImage {
                anchors.fill: parent
                visible: root.iconSource !== ""
                source: root.iconSource
            }
        }

        Text {
            id: titleText
            objectName: "title"
            width: content.width - x - (badge.visible ? badge.width + content.spacing : 0)
                   - (keptNote.visible ? keptNote.width + content.spacing : 0)
            anchors.verticalCenter: parent.verticalCenter
            text: root.title
            textFormat: Text.PlainText
            maximumLineCount: 1
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pointSize: Theme.regularFontSize
            color: root.isDanger ? Theme.danger : root.selected ? background.selectedText : Theme.foreground
        }

        Text {
            id: keptNote
            objectName: "keptNote"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.shortcutKept && badge.visible
            text: qsTr("Launcher's key")
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pointSize: Theme.smallerFontSize
            color: root.selected ? background.selectedText : Theme.textMuted
        }

        ShortcutBadge {
            id: badge
            objectName: "badge"
            anchors.verticalCenter: parent.verticalCenter
            visible: (root.shortcutTokens ?? []).length > 0
            tokens: root.shortcutTokens
            // Drawn faint: pressing it does something else.
            opacity: root.shortcutKept ? 0.45 : 1
            contentColor: root.selected ? background.selectedText : Theme.foreground
        }
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.clicked()
    }
}
