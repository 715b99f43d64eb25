import QtQuick
import QtTest
import Orvanta
import OrvantaTest

TestCase {
    id: testCase

    name: "SectionGridModel"
    when: windowShown
    visible: true
    width: 300
    height: 400

    Component {
        id: gridComponent

        Column {
            property alias rows: repeater
            required property var gridModel

            Repeater {
                id: repeater

                model: parent.gridModel

                delegate: Item {
                    required property bool isSection
                    required property string sectionName
                    required property int rowColumns
                    required property var rowCells

                    readonly property string firstTitle: rowCells.length > 0 ? rowCells[0].title : ""
                    readonly property bool anyDraggable: rowCells.some(c => c.draggable)

                    width: 300
                    height: 20
                }
            }
        }
    }

    function test_rowsReadCellsByRoleName() {
        const model = GridModelFixture.createModel();
        verify(model);
        const grid = createTemporaryObject(gridComponent, testCase, { gridModel: model });
        verify(grid);
        // "Smileys" header, [0 1 2], [3 4], then the untitled section's [0 1].
        compare(grid.rows.count, 4);
        compare(grid.rows.itemAt(0).isSection, true);
        compare(grid.rows.itemAt(0).sectionName, "Smileys");
        compare(grid.rows.itemAt(0).rowCells.length, 0);
        compare(grid.rows.itemAt(1).rowColumns, 3);
        compare(grid.rows.itemAt(1).firstTitle, "Smileys0");
        compare(grid.rows.itemAt(1).rowCells[2].title, "Smileys2");
        compare(grid.rows.itemAt(1).anyDraggable, true);
        compare(grid.rows.itemAt(2).firstTitle, "Smileys3");
        compare(grid.rows.itemAt(2).anyDraggable, false);
        compare(grid.rows.itemAt(3).rowColumns, 4);
        compare(grid.rows.itemAt(3).rowCells.length, 2);

        compare(model.selectedSection, 0);
        compare(model.selectedItem, 0);
        model.navigateDown();
        compare(model.selectedItem, 3);
        compare(model.flatRowForSelection(), 2);
        model.columns = 0;
        compare(model.columns, 1);
    }
}
