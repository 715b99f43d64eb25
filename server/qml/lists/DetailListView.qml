pragma ComponentBehavior: Bound
import QtQuick
import Orvanta

// The list view of built-in managers whose rows have details (snippets, shortcuts, dictation):
// the host's list on the left and, while the selected row has a detail, a pane on the right with
// the host's own component, its markdown or its plain text above the metadata bar. Everything
// comes from the host and goes back through its list model.
Item {
    id: root

    // Null once the host is gone: on a pop it may go before the view does.
    required property DetailListViewHost host
    readonly property alias listView: list

    // The search bar's moves go to the list, which uses its keys also where the selection cannot
    // move.
    KeyTarget.moveTarget: list

    GenericListView {
        id: list
        objectName: "detailList"

        anchors.fill: parent
        listModel: root.host?.listModel ?? null
        model: root.host?.listModel ?? null
        autoWireModel: true
        detailComponent: detailPane
        detailVisible: root.host?.hasDetail ?? false
        emptyTitle: (root.host?.emptyTitle ?? "") !== "" ? root.host.emptyTitle : qsTr("No results")
        emptyDescription: root.host?.emptyDescription ?? ""
        // The host hands its icon as a URL text; none stays none.
        emptyIcon: Img.parse(root.host?.emptyIcon ?? "")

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
            id: panel
            objectName: "detailPanel"

            // "component", "markdown", "text" or "none", in that order of preference.
            readonly property string contentKind: {
                if (!root.host)
                    return "none";
                const url = root.host.detailContentUrl;
                if (url !== undefined && url !== null && url.toString() !== "")
                    return "component";
                const content = root.host.detailContent;
                if (content === undefined || content === null || content === "")
                    return "none";
                return root.host.detailMarkdown ? "markdown" : "text";
            }

            metadata: root.host?.detailMetadata ?? []
            hasContent: contentKind !== "none"

            Loader {
                objectName: "detailContentLoader"

                anchors.fill: parent
                active: panel.contentKind === "markdown" || panel.contentKind === "text"
                sourceComponent: panel.contentKind === "markdown" ? markdownContent : textContent
            }

            // A component that fails to load leaves the area empty; the bar stays as it is.
            Loader {
                objectName: "detailComponentLoader"

                anchors.fill: parent
                active: panel.contentKind === "component"
                source: active && root.host ? root.host.detailContentUrl : ""
            }
        }
    }

    Component {
        id: markdownContent

        MarkdownText {
            objectName: "detailMarkdown"
            markdown: root.host?.detailContent ?? ""
            contentPadding: 16
        }
    }

    Component {
        id: textContent

        TextViewer {
            objectName: "detailText"
            text: root.host?.detailContent ?? ""
            note: root.host?.detailNote ?? ""
            monospace: false
        }
    }
}
