import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanta

// The action panel page behind "Set Global Shortcut": records a global shortcut for a root item
// in place. It captures while it is the panel's current page and asks the launcher window for
// every key press meanwhile. A recorded shortcut is handed to the view and closes the whole
// panel; Backspace removes the current shortcut, or goes back like Escape when there is none.
Item {
    id: root

    required property ShortcutRecorderPanelView view
    property ActionPanelController controller: Launcher.actionPanel
    KeyTarget.capturesAllKeys: true
    readonly property int stripeHeight: 40
    readonly property int captureAreaHeight: 130
    readonly property alias capture: capture

    signal navigateBack()

    function focusFilter() {
        capture.forceActiveFocus();
    }

    implicitHeight: stripeHeight + 1 + captureAreaHeight

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: root.stripeHeight
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            spacing: 8

            VelmImage {
                objectName: "panelIcon"
                Layout.preferredWidth: 20
                Layout.preferredHeight: 20
                Layout.alignment: Qt.AlignVCenter
                sourceSize: Qt.size(20, 20)
                source: root.view.icon
            }

            Text {
                objectName: "panelTitle"
                Layout.fillWidth: true
                text: root.view.title
                color: Theme.foreground
                font.pointSize: Theme.regularFontSize
                elide: Text.ElideRight
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Theme.divider
        }

        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: root.captureAreaHeight

            ShortcutRecorderCapture {
                id: capture

                objectName: "panelCapture"
                anchors.centerIn: parent
                width: parent.width - 32
                height: implicitHeight
                focus: true
                capturing: root.StackView.status === StackView.Active
                initialTokens: Keyboard.tokensForString(root.view.currentShortcut)
                shortcutDisplayProvider: (key, mods) => Keyboard.tokens(key, mods)
                validateShortcut: (key, mods) => GlobalShortcuts.validate(key, mods, root.view.shortcutId)

                onShortcutCaptured: (key, modifiers) => {
                    root.view.accept(key, modifiers);
                    root.view.requestClose();
                }
                onDismissRequested: key => {
                    if (key === Qt.Key_Backspace && root.view.currentShortcut !== "") {
                        root.view.clear();
                        root.view.requestClose();
                    } else {
                        root.navigateBack();
                    }
                }
            }

            Text {
                objectName: "removeHint"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                anchors.bottomMargin: 10
                visible: root.view.currentShortcut !== ""
                text: qsTr("Press Backspace to remove the current shortcut")
                color: Theme.textPlaceholder
                font.pointSize: Theme.smallerFontSize
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
        }
    }
}
