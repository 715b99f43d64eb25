pragma ComponentBehavior: Bound
import QtQuick
import Orvanta

// The theme browser: "Current Theme" and "Available Themes", one row per theme with a preview of
// its palette. Selecting a row previews its theme through the model.
GenericListView {
    id: root

    property var cmdModel: null

    model: cmdModel
    listModel: cmdModel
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
        required property color paletteColor0
        required property color paletteColor1
        required property color paletteColor2
        required property color paletteColor3
        required property color paletteColor4
        required property color paletteColor5
        required property color paletteColor6
        required property color paletteColor7

        width: ListView.view ? ListView.view.width : 0
        sourceComponent: isSection ? headerComponent : themeComponent

        Component {
            id: headerComponent

            SectionHeader {
                width: row.width
                text: row.sectionName
            }
        }

        Component {
            id: themeComponent

            ThemeItemDelegate {
                width: row.width
                itemTitle: row.title
                itemSubtitle: row.subtitle
                itemIconSource: row.iconSource
                paletteColor0: row.paletteColor0
                paletteColor1: row.paletteColor1
                paletteColor2: row.paletteColor2
                paletteColor3: row.paletteColor3
                paletteColor4: row.paletteColor4
                paletteColor5: row.paletteColor5
                paletteColor6: row.paletteColor6
                paletteColor7: row.paletteColor7
                quickAccessIndex: row.quickAccessIndex
                selected: root.currentIndex === row.index

                onClicked: root.currentIndex = row.index
                onActivated: root.itemActivated(row.index)
            }
        }
    }
}
