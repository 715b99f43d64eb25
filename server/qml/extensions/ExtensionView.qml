pragma ComponentBehavior: Bound
import QtQuick
import Orvanta

// The page of a running extension command: whichever content the extension rendered last, a
// sectioned list, a grid, a markdown detail or a form, chosen by the host's viewType, with the
// launcher's navigation calls passed on to it. It keeps nothing of its own: data comes from the
// host and its models, and selection, activation, paging and drags go back to them. A change of
// kind makes a new content item, so nothing of the old one carries over.
Item {
    id: root

    required property ExtensionViewHost host

    // The content of this view type; null before the first render and for an unknown type.
    readonly property Component _contentComponent: {
        switch (root.host ? root.host.viewType : "") {
        case "list":
            return listContent;
        case "grid":
            return gridContent;
        case "detail":
            return detailContent;
        case "form":
            return formContent;
        default:
            return null;
        }
    }
    readonly property Item content: contentLoader.item
    // The search bar's moves go to whatever content is shown; a form or no content takes none.
    KeyTarget.moveTarget: root.content

    function restoreFocus() {
        if (root.content !== null && typeof root.content.restoreFocus === "function")
            root.content.restoreFocus();
    }

    Loader {
        id: contentLoader
        objectName: "contentLoader"

        anchors.fill: parent
        sourceComponent: root._contentComponent
    }

    Component {
        id: listContent

        Item {
            id: listItem
            objectName: "extensionListContent"

            readonly property ExtensionListModel model: root.host ? root.host.listContent : null
            readonly property alias listView: list
            KeyTarget.moveTarget: list

            Component {
                id: detailPane

                DetailPanel {
                    id: pane
                    objectName: "extensionDetailPanel"

                    readonly property string markdown: listItem.model ? listItem.model.detailMarkdown : ""

                    hasContent: markdown !== ""
                    metadata: listItem.model ? listItem.model.detailMetadata : []

                    MarkdownText {
                        objectName: "extensionDetailMarkdown"
                        anchors.fill: parent
                        topPadding: 6
                        markdown: pane.markdown
                    }
                }
            }

            GenericListView {
                id: list
                objectName: "extensionList"

                anchors.fill: parent
                listModel: listItem.model
                model: listItem.model
                autoWireModel: true
                selectFirstOnReset: root.host ? root.host.selectFirstOnReset : true
                suppressEmpty: root.host ? root.host.suppressEmptyView : false
                canLoadMore: root.host ? root.host.hasMorePages : false
                onEndReached: {
                    if (root.host)
                        root.host.onLoadMore();
                }
                emptyTitle: listItem.model && listItem.model.emptyTitle !== "" ? listItem.model.emptyTitle
                                                                               : qsTr("No results")
                emptyDescription: listItem.model ? listItem.model.emptyDescription : ""
                emptyIcon: listItem.model && listItem.model.emptyIcon.valid === true
                           ? listItem.model.emptyIcon
                           : Img.icon(BuiltinIcon.MagnifyingGlass).withFillColor(Theme.foreground)
                detailComponent: detailPane
                detailVisible: listItem.model ? listItem.model.isShowingDetail : false

                delegate: Loader {
                    id: row

                    required property int index
                    required property bool isSection
                    required property int quickAccessIndex
                    required property string sectionName
                    required property string title
                    required property string subtitle
                    required property string iconSource
                    required property var itemAccessory
                    required property bool isDraggable
                    required property bool isActive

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
                            itemIsActive: row.isActive
                            itemAccessory: row.itemAccessory
                            quickAccessIndex: row.quickAccessIndex
                            draggable: row.isDraggable
                            selected: list.currentIndex === row.index

                            onClicked: list.currentIndex = row.index
                            onActivated: list.itemActivated(row.index)
                            // Current first, so that the action panel follows the dragged row.
                            onDragRequested: source => {
                                list.currentIndex = row.index;
                                if (listItem.model)
                                    listItem.model.startDrag(row.index, source);
                            }
                        }
                    }
                }
            }
        }
    }

    Component {
        id: gridContent

        ExtensionGridView {
            objectName: "extensionGrid"

            cmdModel: root.host ? root.host.gridContent : null
            suppressEmpty: root.host ? root.host.suppressEmptyView : false
            canLoadMore: root.host ? root.host.hasMorePages : false
            onEndReached: {
                if (root.host)
                    root.host.onLoadMore();
            }
        }
    }

    Component {
        id: detailContent

        MarkdownDetailView {
            objectName: "extensionDetail"

            markdown: root.host ? root.host.detailMarkdown : ""
            metadata: root.host ? root.host.detailMetadata : []
        }
    }

    Component {
        id: formContent

        ExtensionFormView {
            objectName: "extensionForm"

            host: root.host
            formModel: root.host.formContent
        }
    }
}
