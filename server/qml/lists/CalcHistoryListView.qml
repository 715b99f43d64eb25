pragma ComponentBehavior: Bound
import QtQuick
import Orvanta

// The calculator history: the live result as a calculator row, past calculations as list items
// under their date headers.
GenericListView {
    id: root

    property var cmdModel: null

    model: cmdModel
    listModel: cmdModel
    autoWireModel: true
    selectFirstOnReset: cmdModel ? cmdModel.selectFirstOnReset : true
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
        required property bool isCalculator
        required property string calcQuestion
        required property string calcQuestionUnit
        required property string calcAnswer
        required property string calcAnswerUnit

        width: ListView.view ? ListView.view.width : 0
        // A header stays a header whatever else the row claims.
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
                itemAlias: ""
                itemIsActive: false
                itemAccessory: row.itemAccessory
                quickAccessIndex: row.quickAccessIndex
                selected: root.currentIndex === row.index

                onClicked: root.currentIndex = row.index
                onActivated: root.itemActivated(row.index)
            }
        }
    }
}
