import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanta

// Asks before a downloaded model file is deleted. It deletes nothing itself: Delete reports the
// model through `confirmed`, every other way of closing says nothing. Cancel holds the focus on
// opening, so Return right away keeps the file.
VelmModal {
    id: root

    property string modelId: ""
    property string modelName: ""

    signal confirmed(string modelId)

    function openFor(id, name) {
        modelId = id;
        modelName = name;
        open();
    }

    parent: Overlay.overlay
    width: Math.min((parent ? parent.width : 460) - 40, 420)
    padding: 24

    onOpened: cancelButton.forceActiveFocus()

    contentItem: ColumnLayout {
        spacing: 16

        Text {
            objectName: "deleteQuestion"
            Layout.fillWidth: true
            text: qsTr("Delete %1?").arg(root.modelName)
            color: Theme.foreground
            font.pointSize: Theme.regularFontSize + 1
            font.bold: true
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }

        Text {
            Layout.fillWidth: true
            text: qsTr("The model file will be removed from disk. You can download it again at any time.")
            color: Theme.textMuted
            font.pointSize: Theme.smallerFontSize
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            VelmButton {
                id: cancelButton

                objectName: "deleteCancelButton"
                Layout.fillWidth: true
                Layout.preferredHeight: 32
                activeFocusOnTab: true
                variant: "ghost"
                bordered: true
                text: qsTr("Cancel")
                onClicked: root.close()
            }

            VelmButton {
                id: deleteButton

                objectName: "deleteConfirmButton"
                Layout.fillWidth: true
                Layout.preferredHeight: 32
                activeFocusOnTab: true
                variant: "ghost"
                bordered: true
                foreground: Theme.danger
                text: qsTr("Delete")
                onClicked: {
                    root.confirmed(root.modelId);
                    root.close();
                }
            }
        }
    }
}
