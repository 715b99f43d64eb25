import QtQuick
import QtQuick.Layouts
import Orvanta

// The status bar's content: where the user is (or the toast) on the left, the primary action and
// the "Actions" button on the right. It keeps no state; everything follows the launcher.
Item {
    id: root

    readonly property var _panel: Launcher.actionPanel
    // A toast of a moment (every style but work in progress) is read as one with the button next
    // to it: "Failed to …" beside "Learn more ↵" reads as the failure's own. The selected item's
    // action stays on Return; its button comes back when the toast goes, at most 2 s later.
    readonly property bool _momentaryToast: Launcher.toast.active && Launcher.toast.style !== 4

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 4

        Item {
            id: statusSlot

            objectName: "statusSlot"
            Layout.fillWidth: true
            Layout.fillHeight: true

            FooterNavStatus {
                id: navStatus

                objectName: "navStatus"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                visible: !Launcher.toast.active
                clickable: Launcher.atRoot
                availableWidth: statusSlot.width
                onClicked: Launcher.footerMenu.toggle()
            }

            FooterToast {
                objectName: "toast"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                width: statusSlot.width
                visible: Launcher.toast.active
            }
        }

        FooterButton {
            id: primaryButton

            objectName: "primaryButton"
            Layout.alignment: Qt.AlignVCenter
            visible: root._panel.primaryActionTitle !== "" && !root._momentaryToast
            label: root._panel.primaryActionTitle
            shortcutTokens: root._panel.primaryActionShortcutTokens
            highlighted: true
            onClicked: root._panel.executePrimaryAction()
        }

        Rectangle {
            objectName: "separator"

            readonly property NumberAnimation fade: separatorFade

            Layout.alignment: Qt.AlignVCenter
            Layout.preferredWidth: 1
            Layout.preferredHeight: 12
            visible: primaryButton.visible && actionsButton.visible
            color: Config.withAlpha(Theme.textMuted, Config.windowOpacity)
            opacity: primaryButton.hovered || actionsButton.hovered || actionsButton.backgrounded ? 0 : 0.35

            Behavior on opacity {
                NumberAnimation {
                    id: separatorFade

                    duration: 200
                    easing.type: Easing.OutCubic
                }
            }
        }

        FooterButton {
            id: actionsButton

            objectName: "actionsButton"
            Layout.alignment: Qt.AlignVCenter
            visible: root._panel.hasMultipleActions
            label: qsTr("Actions")
            shortcutTokens: Keybinds.toggleActionPanelTokens
            highlighted: root._panel.open
            backgrounded: root._panel.open
            onClicked: root._panel.toggle(true)
        }
    }
}
