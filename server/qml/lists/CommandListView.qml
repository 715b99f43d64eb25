pragma ComponentBehavior: Bound
import QtQuick
import Orvanta

// The launcher's standard list: section headers and list items of one section list model. Views
// of other commands embed it and set its empty-state texts and detail pane.
GenericListView {
    id: root

    property var cmdModel: null

    model: cmdModel
    listModel: cmdModel
    autoWireModel: true
    selectFirstOnReset: cmdModel ? cmdModel.selectFirstOnReset : true
    // Only models that offer an empty state of their own change the default one.
    emptyTitle: cmdModel && typeof cmdModel.emptyTitle === "string" && cmdModel.emptyTitle !== ""
                ? cmdModel.emptyTitle : qsTr("No results")
    emptyDescription: cmdModel && typeof cmdModel.emptyDescription === "string" ? cmdModel.emptyDescription : ""
    emptyIcon: cmdModel && cmdModel.emptyIcon && cmdModel.emptyIcon.valid === true
               ? cmdModel.emptyIcon : Img.icon(BuiltinIcon.MagnifyingGlass).withFillColor(Theme.foreground)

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
        required property bool isDraggable
        required property var shortcutTokens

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
                itemShortcutTokens: row.shortcutTokens
                quickAccessIndex: row.quickAccessIndex
                draggable: row.isDraggable
                selected: root.currentIndex === row.index

                onClicked: root.currentIndex = row.index
                onActivated: root.itemActivated(row.index)
                // Selected first, so that the action panel follows the dragged row.
                onDragRequested: source => {
                    root.currentIndex = row.index;
                    if (root.cmdModel)
                        root.cmdModel.startDrag(row.index, source);
                }
            }
        }
    }
}
