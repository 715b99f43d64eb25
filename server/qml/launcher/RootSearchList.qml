pragma ComponentBehavior: Bound
import QtQuick
import Orvanta

// The root search: section headers, the calculator's answer and ordinary rows of the root search
// model. Keys come from the search bar, which calls the list's move functions.
GenericListView {
    id: root

    required property var cmdModel

    model: cmdModel
    listModel: cmdModel
    autoWireModel: true
    selectFirstOnReset: cmdModel ? cmdModel.selectFirstOnReset : true
    // While the view loads, an empty list is only not filled yet.
    suppressEmpty: Launcher.isLoading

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
        required property string alias
        required property var shortcutTokens
        required property bool isActive
        required property string accessoryText
        required property string accessoryColor
        required property bool isCalculator
        required property string calcQuestion
        required property string calcQuestionUnit
        required property string calcAnswer
        required property string calcAnswerUnit
        required property bool isFile
        required property bool isDraggable

        width: ListView.view ? ListView.view.width : 0
        sourceComponent: isSection ? headerComponent : isCalculator ? calculatorComponent : itemComponent

        Component {
            id: headerComponent

            SectionHeader {
                width: row.width
                text: row.sectionName
            }
        }

        Component {
            id: calculatorComponent

            CalculatorResultDelegate {
                width: row.width
                calcQuestion: row.calcQuestion
                calcQuestionUnit: row.calcQuestionUnit
                calcAnswer: row.calcAnswer
                calcAnswerUnit: row.calcAnswerUnit
                quickAccessIndex: row.quickAccessIndex
                selected: root.currentIndex === row.index

                onClicked: root.currentIndex = row.index
                onActivated: root.itemActivated(row.index)
            }
        }

        Component {
            id: itemComponent

            ListItemDelegate {
                width: row.width
                itemTitle: row.title
                itemSubtitle: row.subtitle
                itemIconSource: row.iconSource
                itemAlias: row.alias
                itemShortcutTokens: row.shortcutTokens
                itemIsActive: row.isActive
                itemAccessory: row.accessoryText
                itemAccessoryColor: row.accessoryColor
                quickAccessIndex: row.quickAccessIndex
                draggable: row.isDraggable
                selected: root.currentIndex === row.index

                onClicked: root.currentIndex = row.index
                onActivated: root.itemActivated(row.index)
                // Selected first, so that the action panel follows the dragged row.
                onDragRequested: source => {
                    root.currentIndex = row.index;
                    root.cmdModel.startDrag(row.index, source);
                }
            }
        }
    }
}
