import QtQuick
import QtQuick.Layouts
import Orvanta

// The control of a settings row that shows a shortcut as keycaps (or a placeholder), records a
// new one in a popover on click and offers to clear it. It never changes its own `shortcut`: the
// owner binds it to a model and writes the model on accepted() and cleared(). The popover is made
// on the first click only, so a page of many rows builds none up front.
RowLayout {
    id: root

    property string shortcut: ""
    property bool bordered: true
    property bool clearable: true
    property string placeholder: qsTr("Record shortcut")
    property string shortcutId: ""
    readonly property var _tokens: Keyboard.tokensForString(shortcut)
    readonly property bool _hasShortcut: (_tokens ?? []).length > 0
    property var _recorder: null
    readonly property alias trigger: trigger

    signal accepted(string shortcut)
    signal cleared()

    function _openRecorder() {
        if (!_recorder) {
            _recorder = recorderComponent.createObject(trigger);
            if (!_recorder)
                return;
        }
        _recorder.show(trigger);
    }

    spacing: 4

    Component {
        id: recorderComponent

        ShortcutRecorderField {
            objectName: "fieldRecorder"
            shortcutDisplayProvider: (key, mods) => Keyboard.tokens(key, mods)
            validateShortcut: (key, mods) => GlobalShortcuts.validate(key, mods, root.shortcutId)
            onShortcutCaptured: (key, modifiers) => {
                const text = Keyboard.serialize(key, modifiers);
                if (text !== "")
                    root.accepted(text);
            }
        }
    }

    Rectangle {
        id: trigger

        objectName: "shortcutTrigger"
        Layout.preferredHeight: 26
        implicitWidth: Math.max(content.width + 16, 80)
        implicitHeight: 26
        radius: 4
        color: "transparent"
        border.width: triggerArea.containsMouse || (root.bordered && root._hasShortcut) ? 1 : 0
        border.color: Config.withAlpha(Theme.inputBorder, Config.surfaceOpacity)

        MouseArea {
            id: triggerArea

            objectName: "shortcutTriggerArea"
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: root._openRecorder()
        }

        Item {
            id: content

            anchors.centerIn: parent
            height: 18
            width: root._hasShortcut ? badge.width : placeholderText.implicitWidth

            ShortcutBadge {
                id: badge

                objectName: "shortcutKeycaps"
                anchors.verticalCenter: parent.verticalCenter
                visible: root._hasShortcut
                tokens: root._tokens
            }

            Text {
                id: placeholderText

                objectName: "shortcutPlaceholder"
                anchors.verticalCenter: parent.verticalCenter
                visible: !root._hasShortcut
                text: root.placeholder
                color: Theme.textPlaceholder
                font.pointSize: Theme.smallerFontSize
            }
        }
    }

    Text {
        objectName: "shortcutClear"
        visible: root._hasShortcut && root.clearable
        text: "\u00d7"
        font.pixelSize: 16
        color: clearArea.containsMouse ? Theme.danger : Theme.textMuted

        MouseArea {
            id: clearArea

            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: root.cleared()
        }
    }
}
