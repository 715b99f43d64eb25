import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanta

// The whole error of an AI provider: the short message as the title, the technical details in
// a selectable monospace box that scrolls past 320 pixels, and a button that copies both.
// "Copied!" lasts 1.5 s after the latest click.
VelmModal {
    id: root

    required property AIProviderPage page
    readonly property alias copyTimer: copyTimer

    parent: Overlay.overlay
    width: Math.min((parent ? parent.width : 600) - 40, 560)
    padding: 24

    onOpened: closeButton.forceActiveFocus()

    // Runs on its own, whether the dialog is open or not.
    Timer {
        id: copyTimer

        interval: 1500
        repeat: false
    }

    contentItem: ColumnLayout {
        spacing: 16

        Text {
            objectName: "errorTitle"
            Layout.fillWidth: true
            text: root.page ? root.page.error : ""
            color: Theme.foreground
            font.pointSize: Theme.regularFontSize + 1
            font.bold: true
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }

        Rectangle {
            objectName: "detailsBox"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(details.implicitHeight + 20, 320)
            radius: 6
            color: Config.withAlpha(Theme.foreground, 0.05)

            Flickable {
                id: detailsArea

                objectName: "detailsArea"
                anchors.fill: parent
                anchors.margins: 10
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                contentWidth: width
                contentHeight: details.implicitHeight

                ScrollBar.vertical: ScrollBar {}

                TextEdit {
                    id: details

                    objectName: "detailsText"
                    width: detailsArea.width
                    text: root.page ? root.page.errorDetails : ""
                    readOnly: true
                    selectByMouse: true
                    color: Theme.textMuted
                    font.family: Theme.monoFontFamily
                    font.pointSize: Theme.smallerFontSize
                    // Long paths and tokens break anywhere.
                    wrapMode: TextEdit.WrapAnywhere
                    selectionColor: Theme.textSelectionBg
                    selectedTextColor: Theme.textSelectionFg
                    textFormat: TextEdit.PlainText
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            VelmButton {
                objectName: "copyButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.preferredHeight: 32
                activeFocusOnTab: true
                variant: "ghost"
                bordered: true
                text: copyTimer.running ? qsTr("Copied!") : qsTr("Copy")
                onClicked: {
                    root.page.copyErrorDetails();
                    copyTimer.restart();
                }
            }

            VelmButton {
                id: closeButton

                objectName: "closeButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.preferredHeight: 32
                activeFocusOnTab: true
                variant: "ghost"
                bordered: true
                text: qsTr("Close")
                onClicked: root.close()
            }
        }
    }
}
