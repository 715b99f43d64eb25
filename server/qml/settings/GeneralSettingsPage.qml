pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanta

// How the launcher window behaves (its global hot key, closing on focus loss or Escape, the
// navigation reset on close), the interface language and the usage statistics. Every control
// shows a property of the general settings model and writes back through it; a control moves only
// once the configuration has stored the change.
Flickable {
    id: root

    readonly property GeneralSettingsModel model: Settings.generalModel
    // The system the rows are chosen for; tests name another.
    property string platformOs: Qt.platform.os

    contentWidth: width
    contentHeight: column.implicitHeight
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    topMargin: Style.contentTopInset
    Component.onCompleted: contentY = -topMargin

    VelmWheelHandler {
        target: root
    }

    ScrollBar.vertical: VelmScrollBar {
        topPadding: Style.contentTopInset
        bottomPadding: 16
        policy: root.contentHeight > root.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
    }

    ColumnLayout {
        id: column

        objectName: "contentColumn"
        x: (root.width - width) / 2
        width: Math.min(root.width - 32, 720)
        spacing: 0

        SettingsSectionLabel {
            text: qsTr("Behavior")
            Layout.topMargin: 24
            Layout.bottomMargin: 10
        }

        SettingsGroup {
            SettingsRow {
                objectName: "hotkeyRow"
                label: qsTr("Launcher hotkey")
                description: qsTr("Global shortcut to toggle the Orvanta launcher.")
                visible: Platform.supports("globalShortcuts")

                ShortcutField {
                    objectName: "hotkeyField"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    bordered: false
                    shortcutId: GlobalShortcuts.toggleId
                    shortcut: root.model.toggleShortcut
                    onAccepted: text => root.model.toggleShortcut = text
                    onCleared: root.model.toggleShortcut = ""
                }
            }

            SettingsRow {
                objectName: "focusLossRow"
                label: qsTr("Close on focus loss")
                // The launcher on Windows always closes when it loses the focus.
                visible: root.platformOs !== "windows"

                SettingsToggle {
                    objectName: "focusLossToggle"
                    anchors.right: parent.right
                    checked: root.model.closeOnFocusLoss
                    onToggled: value => root.model.closeOnFocusLoss = value
                }
            }

            SettingsRow {
                label: qsTr("Close on Escape")
                description: qsTr("Pressing Escape closes the launcher instead of navigating one view back.")

                SettingsToggle {
                    objectName: "closeOnEscapeToggle"
                    anchors.right: parent.right
                    checked: root.model.closeOnEscape
                    onToggled: value => root.model.closeOnEscape = value
                }
            }

            SettingsRow {
                label: qsTr("Pop to root on close")
                description: qsTr("Reset the navigation state when the launcher window is closed.")
                showSeparator: false

                SettingsToggle {
                    objectName: "popToRootToggle"
                    anchors.right: parent.right
                    checked: root.model.popToRootOnClose
                    onToggled: value => root.model.popToRootOnClose = value
                }
            }
        }

        SettingsSectionLabel {
            text: qsTr("Language")
            Layout.topMargin: 24
            Layout.bottomMargin: 10
        }

        SettingsGroup {
            SettingsRow {
                label: qsTr("Language")
                description: qsTr("Requires restarting Orvanta to take effect.")
                showSeparator: false

                SearchableDropdown {
                    objectName: "languageDropdown"
                    width: parent.width
                    model: root.model.languageModel
                    currentItem: root.model.currentLanguage
                    onActivated: item => root.model.selectLanguage(item.id)
                }
            }
        }

        SettingsSectionLabel {
            text: qsTr("Privacy")
            Layout.topMargin: 24
            Layout.bottomMargin: 10
        }

        SettingsGroup {
            SettingsRow {
                label: qsTr("Basic usage statistics")
                description: qsTr("Send basic system and Orvanta installation information on startup to help improve Orvanta.")
                showSeparator: false

                SettingsToggle {
                    objectName: "telemetryToggle"
                    anchors.right: parent.right
                    checked: root.model.telemetrySystemInfo
                    onToggled: value => root.model.telemetrySystemInfo = value
                }
            }
        }

        Item {
            implicitHeight: 24
        }
    }
}
