pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvanta

// A store's extensions, one row each: icon, title and description, the installed mark, the
// download count and the author's avatar. The host fills the rows, follows the search text and
// gives every row its panel; the page only draws them and passes the launcher's keys on.
Item {
    id: root

    required property ViewHostBase host

    // The compatibility tiers' colours; a tier past the end is muted.
    readonly property var _tierColors: [Theme.toastSuccess, Theme.toastWarning, Theme.toastDanger, Theme.textMuted]

    // The search bar's moves go to the list.
    KeyTarget.moveTarget: list

    GenericListView {
        id: list
        objectName: "storeList"

        anchors.fill: parent
        listModel: root.host ? root.host.listModel : null
        model: root.host ? root.host.listModel : null
        autoWireModel: true

        delegate: Loader {
            id: row

            required property int index
            required property bool isSection
            required property bool isSelectable
            required property int quickAccessIndex
            required property string sectionName
            required property string title
            required property string subtitle
            required property string iconSource
            required property var itemAccessory
            required property string downloadCount
            required property string authorAvatar
            required property bool isInstalled
            required property int compatTier

            width: ListView.view ? ListView.view.width : 0
            sourceComponent: isSection ? headerComponent : listingComponent

            Component {
                id: headerComponent

                SectionHeader {
                    width: row.width
                    text: row.sectionName
                }
            }

            Component {
                id: listingComponent

                SelectableDelegate {
                    id: listing
                    objectName: "storeRow"

                    width: row.width
                    height: 50
                    quickAccessIndex: row.quickAccessIndex
                    selected: list.currentIndex === row.index

                    Accessible.role: Accessible.ListItem
                    Accessible.name: row.title
                    Accessible.description: row.subtitle
                    Accessible.selectable: true
                    Accessible.selected: selected

                    onClicked: list.currentIndex = row.index
                    onActivated: list.itemActivated(row.index)

                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 16
                        anchors.rightMargin: 16
                        spacing: 15

                        Rectangle {
                            objectName: "compatDot"
                            visible: row.compatTier >= 0
                            Layout.preferredWidth: 8
                            Layout.preferredHeight: 8
                            Layout.alignment: Qt.AlignVCenter
                            radius: 4
                            color: row.compatTier >= 0 && row.compatTier < root._tierColors.length
                                   ? root._tierColors[row.compatTier] : Theme.textMuted
                        }

                        VelmImage {
                            objectName: "storeIcon"
                            Layout.preferredWidth: 30
                            Layout.preferredHeight: 30
                            Layout.alignment: Qt.AlignVCenter
                            source: row.iconSource
                        }

                        ColumnLayout {
                            objectName: "storeTexts"
                            // All the width the other elements leave, whatever the texts' own width.
                            Layout.fillWidth: true
                            Layout.preferredWidth: 0
                            Layout.minimumWidth: 0
                            Layout.alignment: Qt.AlignVCenter
                            spacing: 2

                            Text {
                                objectName: "storeTitle"
                                Layout.fillWidth: true
                                text: row.title
                                // Store texts come from outside; never read them as markup.
                                textFormat: Text.PlainText
                                color: listing.selected ? Theme.listItemSelectionFg : Theme.foreground
                                font.pointSize: Theme.regularFontSize
                                maximumLineCount: 1
                                elide: Text.ElideRight
                            }

                            Text {
                                objectName: "storeSubtitle"
                                Layout.fillWidth: true
                                text: row.subtitle
                                textFormat: Text.PlainText
                                color: Theme.textMuted
                                font.pointSize: Theme.smallerFontSize
                                maximumLineCount: 1
                                elide: Text.ElideRight
                            }
                        }

                        Row {
                            objectName: "storeTrailing"
                            Layout.alignment: Qt.AlignVCenter
                            spacing: 15
                            // The quick-access badge is drawn over the row's right end.
                            opacity: listing.quickAccessActive ? 0 : 1

                            Behavior on opacity {
                                NumberAnimation {
                                    objectName: "trailingFade"
                                    duration: 120
                                    easing.type: Easing.OutCubic
                                }
                            }

                            VelmImage {
                                objectName: "installedMark"
                                visible: row.isInstalled
                                width: 20
                                height: 20
                                anchors.verticalCenter: parent.verticalCenter
                                source: Img.icon(BuiltinIcon.CheckCircle).withFillColor(Theme.toastSuccess)
                            }

                            Row {
                                objectName: "downloads"
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 4

                                VelmImage {
                                    width: 14
                                    height: 14
                                    anchors.verticalCenter: parent.verticalCenter
                                    source: Img.icon(BuiltinIcon.ArrowDownCircle).withFillColor(Theme.textMuted)
                                }

                                Text {
                                    objectName: "downloadCount"
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: row.downloadCount
                                    textFormat: Text.PlainText
                                    color: Theme.textMuted
                                    font.pointSize: Theme.smallerFontSize
                                }
                            }

                            VelmImage {
                                objectName: "authorAvatar"
                                width: 20
                                height: 20
                                anchors.verticalCenter: parent.verticalCenter
                                source: row.authorAvatar
                            }
                        }
                    }
                }
            }
        }
    }

    // A store that cannot be reached says so where its rows would be, with a way to try again; the
    // list's own empty view waits for an answer that never came.
    Loader {
        objectName: "storeFetchFailedLoader"
        anchors.fill: parent
        active: !!root.host && root.host.fetchError !== "" && list.count === 0
        visible: active
        sourceComponent: fetchFailedView
    }

    Component {
        id: fetchFailedView

        Item {
            objectName: "storeFetchFailed"

            EmptyView {
                id: failedText
                anchors.fill: parent
                anchors.bottomMargin: 60
                title: qsTr("Failed to fetch extensions")
                description: root.host ? root.host.fetchError : ""
                icon: Img.icon(BuiltinIcon.Warning).withFillColor(Theme.textMuted)
            }

            VelmButton {
                objectName: "storeRetry"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.top: parent.verticalCenter
                anchors.topMargin: 40
                width: 120
                height: 32
                text: qsTr("Retry")
                onClicked: root.host.retry()
            }
        }
    }
}
