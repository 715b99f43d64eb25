pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanta

// The named keybinds of the launcher window, one row each with its icon, title and shortcut. A
// click on a row, or Return or Space on the row Tab reached, opens the one shared recorder at it; a
// recorded shortcut that passes the check is stored at once. The page keeps nothing but the row
// being recorded.
Flickable {
    id: root

    readonly property KeybindSettingsModel model: Settings.keybindModel
    readonly property real contentWidthBand: Math.min(width - 32, 720)
    readonly property real sideMargin: (width - contentWidthBand) / 2
    property int _recordingRow: -1
    readonly property alias recorder: recorder

    contentWidth: width
    contentHeight: column.implicitHeight
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    topMargin: Style.contentTopInset
    Component.onCompleted: {
        contentY = -topMargin;
        model.setFilter("");
    }

    VelmWheelHandler {
        target: root
    }

    ScrollBar.vertical: VelmScrollBar {
        topPadding: Style.contentTopInset
        bottomPadding: 16
        policy: ScrollBar.AsNeeded
    }

    HoverResetOnModelChange {
        target: root.model
    }

    Column {
        id: column

        width: root.width
        spacing: 0

        SettingsSectionLabel {
            objectName: "keybindsLabel"
            text: qsTr("Keybindings")
            x: root.sideMargin
            width: root.contentWidthBand
            topPadding: 24
            bottomPadding: 10
        }

        SettingsGroup {
            objectName: "keybindsGroup"
            x: root.sideMargin
            width: root.contentWidthBand

            Repeater {
                id: rows

                objectName: "keybindRows"
                model: root.model

                ColumnLayout {
                    id: row

                    required property int index
                    required property string name
                    required property int icon
                    required property var shortcutTokens
                    readonly property bool isRecording: index === root._recordingRow
                    readonly property bool hasShortcut: (shortcutTokens ?? []).length > 0

                    objectName: "keybindRow"
                    Layout.fillWidth: true
                    spacing: 0

                    Item {
                        id: area

                        function record() {
                            if (recorder.show(area, true))
                                root._recordingRow = row.index;
                        }

                        objectName: "keybindRowArea"
                        Layout.fillWidth: true
                        implicitHeight: line.implicitHeight + 16
                        // Each row is a Tab stop; Return or Space records it as a click does.
                        activeFocusOnTab: true
                        Accessible.role: Accessible.Button
                        Accessible.name: row.name
                        Accessible.onPressAction: area.record()
                        Keys.onPressed: event => {
                            if (event.key === Qt.Key_Return || event.key === Qt.Key_Space) {
                                area.record();
                                event.accepted = true;
                            }
                        }

                        Rectangle {
                            objectName: "recordingHighlight"
                            anchors.fill: parent
                            anchors.topMargin: 1
                            anchors.bottomMargin: 1
                            color: Config.withAlpha(Theme.accent, 0.08)
                            visible: row.isRecording
                        }

                        FocusRing {
                            objectName: "keybindFocusRing"
                            outset: -2
                        }

                        MouseArea {
                            objectName: "keybindRowMouse"
                            anchors.fill: parent
                            onClicked: area.record()
                        }

                        RowLayout {
                            id: line

                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.leftMargin: 16
                            anchors.rightMargin: 16
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 12

                            VelmImage {
                                Layout.preferredWidth: 22
                                Layout.preferredHeight: 22
                                source: Img.icon(row.icon).withBackgroundTint("accent")
                            }

                            Text {
                                objectName: "keybindTitle"
                                Layout.fillWidth: true
                                text: row.name
                                color: Theme.foreground
                                font.pointSize: Theme.regularFontSize
                                elide: Text.ElideRight
                            }

                            ShortcutBadge {
                                objectName: "keybindKeycaps"
                                visible: row.hasShortcut
                                tokens: row.shortcutTokens
                            }

                            Text {
                                objectName: "recordHint"
                                visible: !row.hasShortcut && !row.isRecording
                                text: qsTr("Record Shortcut")
                                color: Theme.textPlaceholder
                                font.pointSize: Theme.smallerFontSize
                            }
                        }
                    }

                    VelmDivider {
                        objectName: "keybindDivider"
                        Layout.leftMargin: 16
                        Layout.preferredWidth: area.width - 32
                        visible: row.index < rows.count - 1
                    }
                }
            }
        }

        Item {
            width: 1
            height: 24
        }
    }

    ShortcutRecorderField {
        id: recorder

        objectName: "keybindRecorder"
        shortcutDisplayProvider: (key, mods) => root.model.shortcutDisplayTokens(key, mods)
        validateShortcut: (key, mods) => root.model.validateShortcut(root._recordingRow, key, mods)
        onShortcutCaptured: (key, modifiers) => root.model.setShortcut(root._recordingRow, key, modifiers)
        onClosed: root._recordingRow = -1
    }
}
