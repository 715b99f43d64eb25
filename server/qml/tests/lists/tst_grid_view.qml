import QtQuick
import QtTest
import Orvanta
import OrvantaTest

// The grid view over real section grid models: cell geometry from the view's width and each row's
// columns, ratio and texts; scrolling to the model's selection; pointer input turned into model
// calls; the empty state and the emoji grid's cells.
TestCase {
    id: testCase

    name: "GridView"
    when: windowShown
    visible: true
    width: 900
    height: 500

    Component {
        id: gridComponent
        GenericGridView {
            width: 830
            height: 400
        }
    }

    Component {
        id: emojiComponent
        EmojiGridView {
            width: 520
            height: 300
        }
    }

    function init() {
        configFixture.writeUserConfig("{}");
    }

    function cleanupTestCase() {
        configFixture.writeUserConfig("{}");
    }

    function listOf(view) {
        const list = findChild(view, "gridList");
        verify(list);
        return list;
    }

    function rowItem(view, row) {
        const list = listOf(view);
        list.forceLayout();
        const loader = list.itemAtIndex(row);
        verify(loader, "row " + row + " has an item");
        return loader.item;
    }

    function cellsOf(view, row) {
        const cellRow = rowItem(view, row);
        const cells = [];
        for (let i = 0; i < cellRow.children.length; ++i) {
            if (cellRow.children[i].objectName === "gridCell")
                cells.push(cellRow.children[i]);
        }
        return cells.sort((a, b) => a.index - b.index);
    }

    function grid(sections, props) {
        const model = GridModelFixture.createModelOf(sections);
        const view = createTemporaryObject(gridComponent, testCase, Object.assign({ cmdModel: model }, props ?? {}));
        verify(view);
        return view;
    }

    function test_cellGeometry_data() {
        return [
            { tag: "830 wide, 8 columns", width: 830, columns: 8, ratio: 1.0, cellWidth: 90, cellHeight: 90 },
            { tag: "800 wide, 3 columns, ratio 1.6", width: 800, columns: 3, ratio: 1.6, cellWidth: 246, cellHeight: 153 },
            { tag: "inset 0.15", width: 830, columns: 8, ratio: 1.0, inset: 0.15, cellWidth: 90, cellHeight: 90 },
        ];
    }

    function test_cellGeometry(data) {
        const section = { title: "", count: data.columns + 1, columns: data.columns, aspectRatio: data.ratio };
        if (data.inset !== undefined)
            section.inset = data.inset;
        const view = grid([section], { width: data.width });
        const cells = cellsOf(view, 0);
        compare(cells.length, data.columns);
        compare(cells[0].width, data.cellWidth);
        compare(cells[0].x, 20);
        compare(cells[1].x, 20 + data.cellWidth + 10);
        compare(rowItem(view, 0).height, data.cellHeight);
        // The content slot: inset on each side, from the cell's top left.
        const content = cells[0].children.find(c => c instanceof GridCell);
        const inset = data.inset ?? 0;
        compare(content.x, data.cellWidth * inset);
        compare(content.width, data.cellWidth * (1 - 2 * inset));
        compare(content.height, data.cellHeight * (1 - 2 * inset));
        // A short last row keeps its one cell at the left.
        const last = cellsOf(view, 1);
        compare(last.length, 1);
        compare(last[0].x, 20);
        // The view's own convenience values follow its `columns`.
        view.columns = data.columns;
        compare(view.cellSize, data.cellWidth);
    }

    function test_titleBandOnlyInRowsWithATitledCell() {
        // Two rows of four: the first has one titled cell, the second none.
        const view = grid([{ title: "", count: 8, columns: 4, titles: ["", "Mono", "", ""] }], { showCellTitle: true });
        const titled = rowItem(view, 0);
        const plain = rowItem(view, 1);
        verify(titled.hasTitle);
        verify(!plain.hasTitle);
        compare(plain.height, plain.cellHeight);
        fuzzyCompare(titled.height, titled.cellHeight + 6 + view._titleLineHeight, 0.01);
        // Untitled cells of a titled row show an empty line.
        const cells = cellsOf(view, 0);
        const emptyLine = findChild(cells[0], "cellTitle");
        verify(emptyLine.visible);
        compare(emptyLine.text, "");
        compare(findChild(cells[1], "cellTitle").text, "Mono");
        // The names become accessible only with the titles shown.
        compare(cells[1].Accessible.name, "Mono");
        view.showCellTitle = false;
        compare(titled.height, titled.cellHeight);
        compare(cells[1].Accessible.name, "");
    }

    function test_tooNarrowCellsDrawNothing() {
        const view = grid([{ title: "", count: 8, columns: 8 }], { width: 100 });
        const cells = cellsOf(view, 0);
        verify(cells[0].width <= 0);
        verify(!cells[0].visible);
    }

    function test_sectionsAndHeaders() {
        // An untitled section has no header row; an empty section shows nothing at all.
        const view = grid([{ title: "", count: 2, columns: 4 }, { title: "Empty", count: 0 }, { title: "Later", count: 1 }]);
        const list = listOf(view);
        compare(list.count, 3);
        verify(rowItem(view, 0).objectName === "gridCellRow");
        compare(rowItem(view, 1).text, "Later");
        compare(rowItem(view, 1).leftPadding, 20);
    }

    function test_selectionFollowsTheModel() {
        const view = grid([{ title: "A", count: 6, columns: 3 }]);
        const cells = cellsOf(view, 1);
        verify(cells[0].selected);
        verify(!cells[1].selected);
        verify(view.moveRight());
        verify(cells[1].selected);
        verify(!cells[0].selected);
        verify(view.moveDown());
        verify(cellsOf(view, 2)[1].selected);
    }

    function test_movesWithoutAModel() {
        const view = createTemporaryObject(gridComponent, testCase);
        for (const move of ["moveUp", "moveDown", "moveLeft", "moveRight", "moveSectionUp", "moveSectionDown",
                            "movePageUp", "movePageDown", "moveFirst", "moveLast"])
            verify(view[move](), move);
    }

    // A page is the rows the view shows less one, in the same column; the ends stop it, and Home
    // and End reach them with the selected cell in view.
    function test_pageMovesAndTheEnds() {
        // Cells of 51 pixels and 10 between them: four rows show in 300 pixels, a page is three.
        const view = grid([{ title: "", count: 200, columns: 8 }], { width: 520, height: 300 });
        const model = view.cmdModel;
        const list = listOf(view);
        const shown = () => {
            const row = list.itemAtIndex(model.flatRowForSelection());
            return !!row && row.y >= list.contentY && row.y + row.height <= list.contentY + list.height;
        };
        pixels.frame(view);
        const top = list.contentY;
        model.select(0, 1);
        verify(view.movePageDown());
        compare(model.selectedItem, 25);
        verify(view.moveLast());
        compare(model.selectedItem, 199);
        tryVerify(shown);
        verify(view.movePageDown());
        compare(model.selectedItem, 199);
        verify(view.movePageUp());
        compare(model.selectedItem, 175);
        tryVerify(shown);
        verify(view.moveFirst());
        compare(model.selectedItem, 0);
        tryCompare(list, "contentY", top);
        verify(view.movePageUp());
        compare(model.selectedItem, 0);
    }

    function headerTopIn(view, row) {
        const list = listOf(view);
        return list.itemAtIndex(row).y - list.contentY;
    }

    function test_sectionMoveBringsAnOffScreenHeaderToTheTop() {
        const model = GridModelFixture.createEmojiModel(4);
        const view = createTemporaryObject(emojiComponent, testCase, { cmdModel: model });
        pixels.frame(view);
        view.moveSectionDown();
        compare(model.selectedSection, 1);
        const header = model.flatRowForSelection(true);
        verify(header >= 0);
        // At the top of the view, the list's padding above it at most.
        verify(headerTopIn(view, header) >= 0 && headerTopIn(view, header) <= 11, headerTopIn(view, header));
        // Back into the first section: its header is above the view, so it comes to the top too.
        view.moveSectionUp();
        compare(model.selectedSection, 0);
        verify(headerTopIn(view, 0) >= 0 && headerTopIn(view, 0) <= 11, headerTopIn(view, 0));
        // A plain move down into the next section scrolls only as far as its first row needs.
        const list = listOf(view);
        const before = list.contentY;
        while (model.selectedSection === 0)
            view.moveDown();
        const row = list.itemAtIndex(model.flatRowForSelection());
        verify(row.y + row.height <= list.contentY + list.height);
        verify(row.y + row.height >= list.contentY + list.height - 11);
        verify(list.contentY > before);
    }

    function test_plainMoveScrollsTheLeast() {
        const model = GridModelFixture.createEmojiModel(1);
        const view = createTemporaryObject(emojiComponent, testCase, { cmdModel: model });
        const list = listOf(view);
        pixels.frame(view);
        const start = list.contentY;
        // Down until the selection leaves the first screen.
        let moves = 0;
        while (list.contentY === start && moves < 20) {
            view.moveDown();
            ++moves;
        }
        verify(list.contentY > start);
        const row = list.itemAtIndex(model.flatRowForSelection());
        // The selected row sits at the bottom, the spacing under it at most; nothing more.
        verify(row.y + row.height <= list.contentY + list.height);
        verify(row.y + row.height >= list.contentY + list.height - 11);
        // One more down scrolls by one row and its gap.
        const before = list.contentY;
        view.moveDown();
        fuzzyCompare(list.contentY - before, row.height + 10, 1);
    }

    function test_pointer_data() {
        return [
            { tag: "click", singleClick: false, gesture: "click", activations: 0 },
            { tag: "click, single-click activation", singleClick: true, gesture: "click", activations: 1 },
            { tag: "double click", singleClick: false, gesture: "double", activations: 1 },
            { tag: "double click, single-click activation: once", singleClick: true, gesture: "double", activations: 1 },
        ];
    }

    function test_pointer(data) {
        configFixture.writeUserConfig(JSON.stringify({ activate_on_single_click: data.singleClick }));
        compare(Config.activateOnSingleClick, data.singleClick);
        const model = GridModelFixture.createModelOf([{ title: "", count: 4, columns: 4 }]);
        const view = createTemporaryObject(gridComponent, testCase, { cmdModel: model });
        const cell = cellsOf(view, 0)[2];
        compare(model.selectedItem, 0);
        if (data.gesture === "click")
            mouseClick(cell, 20, 20);
        else
            mouseDoubleClickSequence(cell, 20, 20);
        compare(model.selectedSection, 0);
        compare(model.selectedItem, 2);
        compare(model.activations, data.activations);
        compare(model.drags, 0);
    }

    function test_dragSelectsAndReportsNoClick() {
        // With single-click activation a click would activate; a drag must not.
        configFixture.writeUserConfig(JSON.stringify({ activate_on_single_click: true }));
        const model = GridModelFixture.createModelOf([{ title: "", count: 4, columns: 4, draggable: [3] }]);
        const view = createTemporaryObject(gridComponent, testCase, { cmdModel: model });
        drags.reset();
        for (const item of [1, 3]) {
            const cell = cellsOf(view, 0)[item];
            mousePress(cell, 10, 10);
            for (let step = 1; step <= 6; ++step)
                mouseMove(cell, 10 + step * 8, 10 + step * 4, -1, Qt.LeftButton);
            // The drag starts from the cell itself while the button is held.
            if (item === 3) {
                tryCompare(drags, "started", 1);
                compare(drags.lastSource, cell);
            }
            mouseRelease(cell, 58, 34);
        }
        // The cell that cannot be dragged counts the gesture as a click.
        compare(model.selectedItem, 3);
        compare(model.drags, 1);
        compare(drags.started, 1);
        compare(model.activations, 1);
    }

    function test_emptyStates() {
        const model = GridModelFixture.createModelOf([{ title: "Nothing", count: 0 }], false);
        const view = createTemporaryObject(gridComponent, testCase, { cmdModel: model });
        const empty = findChild(view, "gridEmptyState");
        // Awaiting its first data, the view shows neither rows nor the empty state.
        verify(view._awaitingData);
        verify(!empty.active);
        model.load();
        verify(!view._awaitingData);
        verify(empty.active);
        compare(empty.item.title, "No results");
        view.emptyTitle = "No emoji";
        compare(empty.item.title, "No emoji");
        view.suppressEmpty = true;
        verify(!empty.active);
        // Without a model the empty state shows too.
        const bare = createTemporaryObject(gridComponent, testCase);
        verify(findChild(bare, "gridEmptyState").active);
    }

    function test_emojiCells() {
        const model = GridModelFixture.createEmojiModel(1);
        const view = createTemporaryObject(emojiComponent, testCase, { cmdModel: model });
        compare(view.columns, 8);
        const cell = cellsOf(view, 1)[0];
        // 520 wide: (520 - 40 - 70) / 8 = 51.25, so 51 square, the emoji in the middle 70 %.
        compare(cell.width, 51);
        const slot = cell.children.find(c => c instanceof GridCell);
        fuzzyCompare(slot.x, 51 * 0.15, 0.001);
        fuzzyCompare(slot.width, 51 * 0.7, 0.001);
        compare(slot.cell.tooltip, "grinning face");
        const image = slot.item.children[0];
        compare(String(image.source), slot.cell.icon);
        verify(String(image.source) !== "");
        compare(slot.cellSection, 0);
        compare(slot.cellItem, 0);
        verify(slot.cellSelected);
    }
}
