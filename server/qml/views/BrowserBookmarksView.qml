pragma ComponentBehavior: Bound
import QtQuick
import Orvanta

// The bookmarks of the connected browsers; the folder filter is the search bar's: the host's rows, an optional pane of the selected row's details, and an empty state
// that says why nothing is listed (no browser, no access, an old extension).
Item {
    id: root

    required property var host
    readonly property alias listView: list
    // The search bar's moves go to the list.
    KeyTarget.moveTarget: list

    CommandListView {
        id: list
        objectName: "browserList"

        anchors.fill: parent
        cmdModel: root.host.listModel
        emptyTitle: root.host.emptyTitle !== "" ? root.host.emptyTitle : qsTr("No results")
        emptyDescription: root.host.emptyDescription
        // The host hands its icon as a URL text; none gives the magnifying glass.
        emptyIcon: root.host.emptyIcon !== "" ? Img.parse(root.host.emptyIcon)
                                              : Img.icon(BuiltinIcon.MagnifyingGlass).withFillColor(Theme.foreground)
        detailComponent: detailPane
        detailVisible: root.host.detailVisible
    }

    Component {
        id: detailPane

        DetailPanel {
            objectName: "detailPanel"
            hasContent: false
            metadata: root.host.detailMetadata
        }
    }
}
