pragma ComponentBehavior: Bound
import QtQuick
import Orvanta

// The file search: the host's results on the left and, once a file has been selected, its preview
// above its name, path, type and modification time. The category filter is the search bar's. With
// no file index to ask, the empty list says so and what to do; under a category it names the
// category.
Item {
    id: root

    required property var host
    readonly property alias listView: list
    // The search bar's moves go to the list.
    KeyTarget.moveTarget: list

    CommandListView {
        id: list
        objectName: "searchFilesList"

        anchors.fill: parent
        cmdModel: root.host.listModel
        emptyTitle: root.host.emptyTitle !== "" ? root.host.emptyTitle : qsTr("No results")
        emptyDescription: root.host.emptyDescription
        emptyIcon: root.host.indexUnavailable ? Img.icon(BuiltinIcon.Warning).withFillColor(Theme.textMuted)
                                              : Img.icon(BuiltinIcon.MagnifyingGlass).withFillColor(Theme.foreground)
        detailComponent: detailPane
        detailVisible: root.host.hasDetail
    }

    Component {
        id: detailPane

        DetailPanel {
            objectName: "detailPanel"

            metadata: [
                { label: qsTr("Name"), value: root.host.detailName },
                { label: qsTr("Path"), value: root.host.detailPath },
                { label: qsTr("Type"), value: root.host.detailMimeType },
                { label: qsTr("Last modified"), value: root.host.detailLastModified },
            ]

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
