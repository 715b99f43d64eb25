import QtQuick
import QtQuick.Layouts
import Orvanta

// The control of a settings row that shows a shortcut as keycaps (or a placeholder), records a
// new one in a popover on click and offers to clear it. It never changes its own `shortcut`: the
// owner binds it to a model and writes the model on accepted() and cleared(). The popover is made
// on the first use only, so a page of many rows builds none up front. From the keyboard the
// trigger is a Tab stop: Return or Space records, Backspace or Delete clears, and the keyboard
// comes back to it once the popover has closed.
RowLayout {
    id: root

    property string shortcut: ""
    property bool bordered: true
    property bool clearable: true
    property string placeholder: qsTr("Record shortcut")
    property string shortcutId: ""
    // The row's label, which a settings row gives it.
    property string accessibleLabel: ""
    readonly property var _tokens: Keyboard.tokensForString(shortcut)
    readonly property bool _hasShortcut: (_tokens ?? []).length > 0
    property var _recorder: null
    readonly property alias trigger: trigger

    signal accepted(string shortcut)
    signal cleared()

    function _clear() {
        if (root.clearable && root._hasShortcut)
            root.cleared();
    }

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
        border.width: activeFocus || triggerArea.containsMouse || (root.bordered && root._hasShortcut) ? 1 : 0
        border.color: Config.withAlpha(activeFocus ? Theme.inputBorderFocus : Theme.inputBorder, Config.surfaceOpacity)
        activeFocusOnTab: root.enabled

        Accessible.role: Accessible.Button
        Accessible.name: root.accessibleLabel !== "" ? root.accessibleLabel : root.placeholder
        Accessible.description: root._hasShortcut ? root.shortcut : root.placeholder
        Accessible.onPressAction: root._openRecorder()

        Keys.onPressed: event => {
            if (event.modifiers !== Qt.NoModifier)
                return;
            if (event.key === Qt.Key_Return || event.key === Qt.Key_Space) {
                root._openRecorder();
                event.accepted = true;
            } else if (event.key === Qt.Key_Backspace || event.key === Qt.Key_Delete) {
                root._clear();
                event.accepted = true;
            }
        }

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
        Accessible.role: Accessible.Button
        Accessible.name: qsTr("Clear shortcut")
        Accessible.onPressAction: root._clear()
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
