pragma ComponentBehavior: Bound
import QtQuick
import Orvanta

// The dmenu picker with quick look: the script's lines, and for a line that names an existing
// file or folder a pane with its preview above its name, path and type. A request without
// metadata keeps the preview alone. Picking and passing the text are the host's actions.
Item {
    id: root

    required property DMenuViewHost host
    readonly property alias listView: list
    // The search bar's moves go to the list.
    KeyTarget.moveTarget: list
    readonly property alias rowMargins: list.rowMargins

    GenericListView {
        id: list
        objectName: "dmenuList"

        anchors.fill: parent
        listModel: root.host.listModel
        model: root.host.listModel
        autoWireModel: true
        detailComponent: detailPane
        detailVisible: root.host.hasDetail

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

            width: ListView.view ? ListView.view.width : 0
            sourceComponent: isSection ? headerComponent : itemComponent

            Component {
                id: headerComponent

                SectionHeader {
                    width: row.width
                    text: row.sectionName
                }
            }

            Component {
                id: itemComponent

                ListItemDelegate {
                    width: row.width
                    itemTitle: row.title
                    itemSubtitle: row.subtitle
                    itemIconSource: row.iconSource
                    itemAlias: ""
                    itemIsActive: false
                    itemAccessory: row.itemAccessory
                    quickAccessIndex: row.quickAccessIndex
                    selected: list.currentIndex === row.index

                    onClicked: list.currentIndex = row.index
                    onActivated: list.itemActivated(row.index)
                }
            }
        }
    }

    Component {
        id: detailPane

        DetailPanel {
            objectName: "detailPanel"

            metadata: root.host.showMetadata ? [
                { label: qsTr("Name"), value: root.host.detailName },
                { label: qsTr("Path"), value: root.host.detailPath },
                { label: qsTr("Type"), value: root.host.detailMimeType },
            ] : []

            FilePreview {
                objectName: "filePreview"
                anchors.fill: parent
                imageSource: root.host.detailImageSource
                textContent: root.host.detailTextContent
                mimeType: root.host.detailMimeType
            }
        }
    }
}
