pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvanta

// The clipboard history: a header with the number of entries and the monitoring switch, and the
// entries with a preview of the selected one above its type, size, copy time and digest. All of
// it is the host's; the view draws it and hands clicks, drags and the switch back.
Item {
    id: root

    required property var host
    readonly property alias listView: list
    // The search bar's moves go to the list.
    KeyTarget.moveTarget: list

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            objectName: "header"

            Layout.fillWidth: true
            Layout.preferredHeight: 41
            Layout.leftMargin: 15
            Layout.rightMargin: 15
            spacing: 8

            Text {
                objectName: "itemCount"
                text: root.host.itemCountText
                color: Theme.foreground
                font.pointSize: Theme.regularFontSize
                Layout.alignment: Qt.AlignVCenter
            }

            Item {
                Layout.fillWidth: true
            }

            Text {
                objectName: "statusText"
                text: root.host.clipboardStatusText
                color: Theme.textMuted
                font.pointSize: Theme.smallerFontSize
                Layout.alignment: Qt.AlignVCenter
            }

            Item {
                id: monitoringSwitch
                objectName: "monitoringSwitch"

                visible: root.host.clipboardStatusIcon !== ""
                Layout.preferredWidth: 20
                Layout.preferredHeight: 20
                Layout.alignment: Qt.AlignVCenter

                VelmImage {
                    objectName: "monitoringIcon"
                    anchors.fill: parent
                    source: root.host.clipboardStatusIcon
                    sourceSize: Qt.size(20, 20)
                    opacity: switchArea.enabled && switchArea.containsMouse ? 1.0 : 0.6
                }

                MouseArea {
                    id: switchArea
                    objectName: "monitoringArea"

                    anchors.fill: parent
                    hoverEnabled: true
                    enabled: root.host.canToggleMonitoring
                    cursorShape: root.host.canToggleMonitoring ? Qt.PointingHandCursor : Qt.ArrowCursor
                    onClicked: root.host.toggleMonitoring()
                }
            }
        }

        ContentDivider {
            Layout.fillWidth: true
        }

        GenericListView {
            id: list
            objectName: "clipboardList"

            Layout.fillWidth: true
            Layout.fillHeight: true
            listModel: root.host.listModel
            model: root.host.listModel
            autoWireModel: true
            selectFirstOnReset: root.host.listModel ? root.host.listModel.selectFirstOnReset : true
            emptyTitle: (root.host.emptyTitle ?? "") !== "" ? root.host.emptyTitle : qsTr("No results")
            emptyDescription: root.host.emptyDescription ?? ""
            detailComponent: detailPane
            detailVisible: root.host.hasDetail

            delegate: Loader {
                id: row

                required property int index
                required property bool isSection
                required property int quickAccessIndex
                required property string title
                required property string subtitle
                required property string iconSource
                required property bool isPinned
                required property bool isTagged
                required property bool isDraggable

                width: ListView.view ? ListView.view.width : 0
                sourceComponent: isSection ? sectionRow : entryRow

                Component {
                    id: sectionRow

                    Item {
                        height: 0
                    }
                }

                Component {
                    id: entryRow

                    SelectableDelegate {
                        id: entry

                        width: row.width
                        height: 50
                        quickAccessIndex: row.quickAccessIndex
                        selected: list.currentIndex === row.index
                        draggable: row.isDraggable

                        onClicked: list.currentIndex = row.index
                        onActivated: list.itemActivated(row.index)
                        onDragRequested: source => {
                            list.currentIndex = row.index;
                            root.host.listModel.startDrag(row.index, source);
                        }

                        RowLayout {
                            anchors.fill: parent
                            anchors.leftMargin: 16
                            anchors.rightMargin: 16
                            spacing: 10

                            VelmImage {
                                objectName: "entryIcon"
                                visible: row.iconSource !== ""
                                source: row.iconSource
                                Layout.preferredWidth: 25
                                Layout.preferredHeight: 25
                                Layout.alignment: Qt.AlignVCenter
                                sourceSize: Qt.size(25, 25)
                            }

                            ColumnLayout {
                                objectName: "entryTexts"
                                Layout.fillWidth: true
                                Layout.alignment: Qt.AlignVCenter
                                spacing: 2

                                Text {
                                    objectName: "entryTitle"
                                    Layout.fillWidth: true
                                    text: row.title
                                    textFormat: Text.PlainText
                                    maximumLineCount: 1
                                    elide: Text.ElideRight
                                    font.pointSize: Theme.regularFontSize
                                    color: entry.selected ? Theme.listItemSelectionFg : Theme.foreground
                                }

                                RowLayout {
                                    Layout.fillWidth: true
                                    spacing: 5

                                    VelmImage {
                                        objectName: "pinMark"
                                        visible: row.isPinned
                                        source: Img.icon(BuiltinIcon.Pin).withFillColor(Theme.danger)
                                        sourceSize: Qt.size(14, 14)
                                        Layout.preferredWidth: 14
                                        Layout.preferredHeight: 14
                                    }

                                    VelmImage {
                                        objectName: "tagMark"
                                        visible: row.isTagged && !row.isPinned
                                        source: Img.icon(BuiltinIcon.Tag).withFillColor(Theme.accent)
                                        sourceSize: Qt.size(14, 14)
                                        Layout.preferredWidth: 14
                                        Layout.preferredHeight: 14
                                    }

                                    Text {
                                        objectName: "entrySubtitle"
                                        Layout.fillWidth: true
                                        text: row.subtitle
                                        maximumLineCount: 1
                                        elide: Text.ElideRight
                                        color: Theme.textMuted
                                        font.pointSize: Theme.smallerFontSize
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    Component {
        id: detailPane

        DetailPanel {
            id: panel
            objectName: "detailPanel"

            // "error", "image", "text" or "none", in that order of preference.
            readonly property string previewKind: root.host.hasDetailError ? "error"
                : root.host.detailImageSource !== "" ? "image"
                : root.host.detailTextContent !== "" ? "text" : "none"

            metadata: [
                { label: qsTr("Type"), value: root.host.detailType, icon: root.host.detailEncryptionIcon },
                { label: qsTr("Size"), value: root.host.detailSize },
                { label: qsTr("Copied at"), value: root.host.detailCopiedAt },
                { label: "MD5", value: root.host.detailMd5 },
            ]

            Loader {
                objectName: "errorPreview"
                anchors.fill: parent
                active: panel.previewKind === "error"
                visible: active
                sourceComponent: EmptyView {
                    title: root.host.detailErrorTitle
                    description: root.host.detailErrorDescription
                    icon: Img.icon(BuiltinIcon.Key).withFillColor(Theme.danger)
                }
            }

            Loader {
                objectName: "imagePreview"
                anchors.fill: parent
                active: panel.previewKind === "image"
                visible: active
                sourceComponent: ImagePreview {
                    source: root.host.detailImageSource
                    cache: false
                }
            }

            Loader {
                objectName: "textPreview"
                anchors.fill: parent
                active: panel.previewKind === "text"
                visible: active
                sourceComponent: TextViewer {
                    text: root.host.detailTextContent
                    monospace: true
                    highlightTerms: root.host.searchTerms
                }
            }

            Loader {
                objectName: "noPreview"
                anchors.fill: parent
                active: panel.previewKind === "none"
                visible: active
                sourceComponent: EmptyView {
                    title: root.host.detailType
                    description: qsTr("Preview not available for this content type")
                }
            }
        }
    }
}
