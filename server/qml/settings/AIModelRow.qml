pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvanta

// One model of an AI provider: icon, name, description and facts, and at the right a slot with
// the one action its status allows. The row only shows what it is given and reports clicks; a
// new status or progress arrives as a changed model row.
ColumnLayout {
    id: root

    required property int index
    required property string modelId
    required property string name
    required property string description
    required property string meta
    required property var icon
    required property string status
    required property real progress

    readonly property bool usable: status === "available" || status === "installed"
    readonly property bool _hasIcon: icon !== null && icon !== undefined

    signal download()
    signal cancelDownload()
    signal deleteRequested()

    Layout.fillWidth: true
    spacing: 0

    Rectangle {
        objectName: "modelSeparator"
        Layout.fillWidth: true
        Layout.preferredHeight: 1
        visible: root.index > 0
        color: Theme.divider
    }

    Item {
        id: area

        objectName: "modelRowArea"
        Layout.fillWidth: true
        implicitHeight: content.implicitHeight + 24

        HoverHandler {
            id: rowHover
        }

        RowLayout {
            id: content

            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12

            VelmImage {
                objectName: "modelIcon"
                Layout.preferredWidth: 22
                Layout.preferredHeight: 22
                Layout.alignment: Qt.AlignTop
                sourceSize: Qt.size(22, 22)
                opacity: root.usable ? 1.0 : 0.4
                source: root._hasIcon ? root.icon : Img.icon(BuiltinIcon.ComputerChip).withFillColor(Theme.textMuted)
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.preferredWidth: 0
                spacing: 2

                Text {
                    objectName: "modelName"
                    Layout.fillWidth: true
                    text: root.name
                    color: root.usable ? Theme.foreground : Theme.textMuted
                    font.pointSize: Theme.regularFontSize
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                }

                Text {
                    objectName: "modelDescription"
                    Layout.fillWidth: true
                    visible: root.description !== ""
                    text: root.description
                    color: Theme.textMuted
                    font.pointSize: Theme.smallerFontSize
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                }

                Text {
                    objectName: "modelMeta"
                    Layout.fillWidth: true
                    visible: root.meta !== ""
                    text: root.meta
                    color: Theme.textPlaceholder
                    font.pointSize: Theme.smallerFontSize - 1
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                }
            }

            Item {
                id: slot

                objectName: "stateSlot"
                // Fixed, so a row never shifts when its status changes.
                Layout.preferredWidth: 124
                Layout.minimumWidth: 124
                Layout.preferredHeight: 26
                Layout.alignment: Qt.AlignVCenter

                VelmButton {
                    objectName: "downloadButton"
                    anchors.fill: parent
                    visible: root.status === "absent"
                    variant: "ghost"
                    bordered: true
                    contentAlignment: Qt.AlignLeft
                    iconSource: Img.icon(BuiltinIcon.Download).withFillColor(Theme.foreground)
                    text: qsTr("Download")
                    activeFocusOnTab: visible
                    onClicked: root.download()
                }

                VelmButton {
                    id: progressButton

                    objectName: "progressButton"
                    anchors.fill: parent
                    visible: root.status === "downloading"
                    variant: "ghost"
                    bordered: true
                    contentAlignment: Qt.AlignLeft
                    // Hovered or focused, it offers what a click or a key does.
                    readonly property bool _offersCancel: hovered || activeFocus

                    activeFocusOnTab: visible
                    busy: !_offersCancel
                    iconSource: _offersCancel ? Img.icon(BuiltinIcon.Xmark).withFillColor(Theme.foreground) : undefined
                    // Halves go up: 0.125 reads 13%.
                    text: _offersCancel ? qsTr("Cancel")
                                  : root.progress < 0 ? qsTr("Downloading")
                                                      : qsTr("%1%").arg(Math.floor(root.progress * 100 + 0.5))
                    onClicked: root.cancelDownload()
                }

                VelmIconButton {
                    id: deleteButton

                    readonly property int fadeDuration: 120

                    objectName: "deleteButton"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: 26
                    height: 26
                    visible: root.status === "installed"
                    iconSource: Img.icon(BuiltinIcon.Trash)
                    danger: true
                    tooltip: qsTr("Delete model file")
                    activeFocusOnTab: visible
                    // Shown with the row's hover, and to the keyboard that reached it.
                    opacity: rowHover.hovered || activeFocus ? 1.0 : 0.0
                    onClicked: root.deleteRequested()

                    Behavior on opacity {
                        NumberAnimation {
                            duration: deleteButton.fadeDuration
                        }
                    }
                }
            }
        }
    }
}
