import QtQuick
import QtQuick.Shapes
import QtTest
import Orvanta
import "../data"

TestCase {
    id: testCase

    name: "DocumentLayout"
    // Rows of `countedRow` made so far.
    property int made: 0
    width: 400
    height: 300
    visible: true
    when: windowShown

    Component {
        id: viewComponent

        DocumentTestView {}
    }

    Component {
        id: sizedRow

        DocumentSizedRow {}
    }

    Component {
        id: textRow

        DocumentTextRow {}
    }

    Component {
        id: markdownBlock

        DocumentMarkdownBlock {}
    }

    Component {
        id: labelRow

        Rectangle {
            required property int index
            required property string label

            width: parent ? parent.width : 0
            height: 30
            color: "#eee"
        }
    }

    Component {
        id: countedRow

        DocumentSizedRow {
            Component.onCompleted: ++testCase.made
        }
    }

    // A text row as dear to make.
    Component {
        id: slowTextRow

        DocumentTextRow {
            Component.onCompleted: {
                const start = Date.now();
                while (Date.now() - start < 20) {}
            }
        }
    }

    // A row as dear to make as a screen of CJK text: at least 20 ms of work at its creation.
    Component {
        id: slowRow

        Rectangle {
            required property int index
            required property real size

            width: parent ? parent.width : 0
            height: size
            Component.onCompleted: {
                const start = Date.now();
                while (Date.now() - start < 20) {}
            }
        }
    }

    // A row that draws with a shape, which can be polished only inside a window.
    Component {
        id: shapeRow

        DocumentSizedRow {
            Shape {
                width: 10
                height: 10
                ShapePath {
                    strokeColor: "black"
                    PathLine { x: 10; y: 10 }
                }
            }
        }
    }

    Component {
        id: listModelComponent

        ListModel {}
    }

    Component {
        id: markdownComponent

        MarkdownModel {}
    }

    Component {
        id: spyComponent

        SignalSpy {}
    }

    function sizedModel(sizes) {
        const model = createTemporaryObject(listModelComponent, testCase);
        for (const size of sizes)
            model.append({ size: size });
        return model;
    }

    function makeView(properties) {
        const view = createTemporaryObject(viewComponent, testCase, properties);
        verify(view);
        return view;
    }

    function settle(view) {
        view.layout.forceLayout();
        tryVerify(() => documentFixture.settled(view.layout), 20000);
    }

    // The top of a row's item on screen, in the Flickable.
    function screenTop(view, row) {
        const item = view.layout.itemAt(row);
        verify(item, "row " + row + " has a delegate");
        return item.mapToItem(view.flickable, 0, 0).y;
    }

    function longText(n) {
        return "Row " + n + ": " + "several words that wrap onto more than one line in the view ".repeat(3);
    }

    function textModel(count) {
        const texts = [];
        for (let i = 0; i < count; ++i)
            texts.push(longText(i));
        return documentFixture.textModel(texts);
    }

    function test_emptyModel_data() {
        return [
            { tag: "plain list model", markdown: false },
            { tag: "markdown model", markdown: true },
        ];
    }

    function test_emptyModel(data) {
        const model = data.markdown ? createTemporaryObject(markdownComponent, testCase)
                                    : createTemporaryObject(listModelComponent, testCase);
        const view = makeView({ model: model, delegate: data.markdown ? markdownBlock : sizedRow });
        view.layout.forceLayout();
        compare(view.layout.count, 0);
        compare(view.layout.contentHeight, 0);
        compare(view.layout.delegateCount(), 0);
        const y = view.flickable.contentY;
        view.layout.positionAt(0, 0, 0, 1);
        compare(view.flickable.contentY, y);
        compare(view.layout.delegateCount(), 0);
    }

    function test_unmeasuredRowsAreEstimated_data() {
        return [
            { tag: "plain list model", markdown: false },
            { tag: "markdown model", markdown: true },
        ];
    }

    function test_unmeasuredRowsAreEstimated(data) {
        let model;
        if (data.markdown) {
            model = createTemporaryObject(markdownComponent, testCase);
            model.setMarkdown("First paragraph.\n\nSecond paragraph.");
        } else {
            model = sizedModel([30, 30]);
        }
        const view = makeView({ delegate: data.markdown ? markdownBlock : sizedRow });
        view.layout.active = false;
        view.model = model;
        view.layout.forceLayout();
        compare(view.layout.count, 2);
        // Spacing lies only between rows: 48 + 8 + 48.
        compare(view.layout.contentHeight, 104);
        compare(view.layout.rowY(1), 56);
    }

    // Rows not measured yet stand at about the height of the measured rows above them, so that
    // the content is about as high as it will be long before the background has measured every
    // row. The 300 px view shows the first three rows, or four, or one.
    function test_unmeasuredRowsStandAtTheHeightOfTheMeasuredAboveThem_data() {
        return [
            { tag: "even rows", sizes: [100, 100, 100, 100], estimate: 100 },
            // Begun at their mean, 80.5, then halfway to each: 90.3, 75.6, 87.8, 74.4.
            { tag: "uneven rows", sizes: [100, 61, 100, 61], estimate: 74 },
            // Begun at a screen's height, 300.
            { tag: "a row taller than the screen", sizes: [400, 100, 100, 100], estimate: 350 },
        ];
    }

    function test_unmeasuredRowsStandAtTheHeightOfTheMeasuredAboveThem(data) {
        const sizes = data.sizes.slice();
        for (let i = 0; i < 96; ++i)
            sizes.push(30);
        const view = makeView({ model: sizedModel(sizes), delegate: sizedRow });
        view.layout.cacheBuffer = 0;
        view.layout.forceLayout();
        verify(view.layout.pendingCount() > 90, "the rows below the screen are not measured yet");
        compare(view.layout.rowHeight(99), data.estimate);
        tryVerify(() => view.layout.pendingCount() === 0, 20000);
        compare(view.layout.rowHeight(99), 30);
    }

    // An answer that streams in faster than the rows are measured, under short rows measured
    // long ago: each step shows its last rows, the one still growing among them, and passes the
    // others. Those stand at the height of the answer's rows measured beside them, so the content
    // is as high as it will be once all are measured, and the scroll bar stays where it is.
    function test_rowsAFastAnswerPassesStandAtTheHeightOfItsRows() {
        const view = makeView({ model: sizedModel(new Array(20).fill(30)), delegate: sizedRow });
        view.layout.followEnd = true;
        settle(view);
        tryVerify(() => view.layout.pendingCount() === 0, 20000);
        const model = view.model;
        model.append({ size: 60 });
        for (let step = 0; step < 40; ++step) {
            model.setProperty(model.count - 1, "size", 150);
            const rows = new Array(9).fill({ size: 150 });
            rows.push({ size: 60 });
            model.append(rows);
        }
        model.setProperty(model.count - 1, "size", 150);
        verify(view.layout.pendingCount() > 300, "the rows passed are not measured yet");
        compare(view.layout.rowHeight(300), 150);
        const shown = view.layout.contentHeight;
        tryVerify(() => view.layout.pendingCount() === 0, 20000);
        compare(view.layout.rowHeight(150), 150);
        // The first steps' rows stand lower, nearer to the short rows above them.
        verify(Math.abs(view.layout.contentHeight - shown) < 0.05 * shown,
               "the content was " + shown + " high and is " + view.layout.contentHeight);
    }

    // Rows of fractional heights each take whole pixels: the rows in view stand on whole pixels
    // and keep their places, to the pixel, while the rows above them are measured.
    function test_rowsStandOnWholePixels() {
        const view = makeView({ model: sizedModel(new Array(60).fill(30.4)), delegate: sizedRow });
        view.layout.followEnd = true;
        view.layout.forceLayout();
        verify(view.layout.pendingCount() > 40, "the rows above the view are not measured yet");
        const tops = [];
        for (let row = 55; row < 60; ++row) {
            verify(Number.isInteger(view.layout.rowY(row)), "row " + row + " at " + view.layout.rowY(row));
            tops.push(screenTop(view, row));
        }
        verify(Number.isInteger(view.flickable.contentY), "the view at " + view.flickable.contentY);
        tryVerify(() => view.layout.pendingCount() === 0, 20000);
        for (let row = 55; row < 60; ++row)
            compare(screenTop(view, row), tops[row - 55], "row " + row);
        compare(view.layout.contentHeight, 60 * 31 + 59 * 8);
    }

    function test_insertingAboveTheTopRowKeepsWhatIsRead_data() {
        return [
            { tag: "scrolled", scrollTo: 10, offset: 23 },
            { tag: "at the very top", scrollTo: 0, offset: 0 },
        ];
    }

    function test_insertingAboveTheTopRowKeepsWhatIsRead(data) {
        const model = textModel(30);
        const view = makeView({ documentModel: model, model: model, delegate: textRow });
        settle(view);
        view.flickable.contentY = view.layout.rowY(data.scrollTo) + data.offset;
        settle(view);
        const item = view.layout.itemAt(data.scrollTo);
        const before = screenTop(view, data.scrollTo);
        const character = item.positionAt(4, -before + 2);
        const characterY = item.mapToItem(view.flickable, item.positionToRectangle(character)).y;

        model.insert(0, [longText(100), longText(101), longText(102)]);
        // At once, with the new rows estimated, and again once they are measured.
        fuzzyCompare(screenTop(view, data.scrollTo + 3), before, 0.5);
        settle(view);
        compare(view.layout.itemAt(data.scrollTo + 3), item);
        fuzzyCompare(screenTop(view, data.scrollTo + 3), before, 0.5);
        fuzzyCompare(item.mapToItem(view.flickable, item.positionToRectangle(character)).y, characterY, 0.5);
        verify(view.flickable.contentY > view.layout.rowY(2), "the new rows lie above the visible area");
    }

    function test_aRowAboveTheViewportGrowingDoesNotMoveTheContent() {
        const sizes = [];
        for (let i = 0; i < 60; ++i)
            sizes.push(i % 2 ? 60 : 100);
        const view = makeView({ model: sizedModel(sizes), delegate: sizedRow });
        view.layout.forceLayout();
        // Rows above the viewport still stand at the mean of the measured ones.
        view.flickable.contentY = 1500;
        view.layout.forceLayout();
        verify(view.layout.pendingCount() > 0);
        let row = 0;
        while (view.layout.rowY(row + 1) <= view.flickable.contentY)
            ++row;
        verify(view.layout.rowHeight(10) !== 100, "row 10 is not measured yet");
        const before = screenTop(view, row);
        tryVerify(() => view.layout.pendingCount() === 0, 20000);
        compare(view.layout.rowHeight(10), 100);
        fuzzyCompare(screenTop(view, row), before, 0.5);
    }

    function test_followEndStaysAtTheEnd() {
        const model = sizedModel([60, 60, 60, 60, 60, 60]);
        const view = makeView({ model: model, delegate: sizedRow });
        view.layout.followEnd = true;
        settle(view);
        const atEnd = () => view.flickable.contentHeight - view.flickable.height;
        verify(atEnd() > 0);
        compare(view.flickable.contentY, atEnd());

        model.append({ size: 80 });
        model.append({ size: 90 });
        compare(view.flickable.contentY, atEnd());
        settle(view);
        compare(view.flickable.contentY, atEnd());

        model.setProperty(model.count - 1, "size", 400);
        tryCompare(view.layout, "contentHeight", 6 * 68 + 88 + 400);
        settle(view);
        compare(view.flickable.contentY, atEnd());
    }

    function test_positionAtAVisiblePositionDoesNotScroll() {
        const model = textModel(40);
        const view = makeView({ documentModel: model, model: model, delegate: textRow });
        settle(view);
        const y = view.flickable.contentY;
        view.layout.positionAt(1, 0, 0, 1);
        compare(view.flickable.contentY, y);
    }

    function test_positionAtOutsideBringsItsTopBelowTheInset_data() {
        return [
            { tag: "no inset", inset: 0 },
            { tag: "inset 20", inset: 20 },
        ];
    }

    function test_positionAtOutsideBringsItsTopBelowTheInset(data) {
        const model = textModel(40);
        const view = makeView({ documentModel: model, model: model, delegate: textRow, topInset: data.inset });
        settle(view);
        verify(!view.layout.itemAt(30));
        view.layout.positionAt(30, 0, 40, 5);
        const item = view.layout.itemAt(30);
        verify(item);
        const rect = item.mapToItem(view.flickable, item.positionToRectangle(40));
        fuzzyCompare(rect.y, data.inset + 12, 0.5);
        // Once there, asking again does not move it.
        const y = view.flickable.contentY;
        view.layout.positionAt(30, 0, 40, 5);
        compare(view.flickable.contentY, y);
    }

    function test_positionAtTheEndIsClamped() {
        const model = textModel(40);
        const view = makeView({ documentModel: model, model: model, delegate: textRow });
        settle(view);
        view.layout.positionAt(39, 0, 0, 1);
        settle(view);
        fuzzyCompare(view.flickable.contentY, view.flickable.contentHeight - view.flickable.height, 1);
    }

    // However dear the rows, positionAt makes the one it brings into view at once: it places the
    // text position by that row's delegate, not the row's top where the position is lines below.
    function test_positionAtAmongDearRowsMakesItsRow() {
        const model = textModel(40);
        const view = makeView({ documentModel: model, model: model, delegate: slowTextRow });
        settle(view);
        verify(!view.layout.itemAt(30));
        const position = longText(30).length - 5;
        view.layout.positionAt(30, 0, position, 5);
        const item = view.layout.itemAt(30);
        verify(item, "the row brought into view is made");
        verify(item.positionToRectangle(position).y > 20, "the position is lines below the row's top");
        fuzzyCompare(item.mapToItem(view.flickable, item.positionToRectangle(position)).y, 12, 0.5);
    }

    function tableMarkdown(rows) {
        let text = "Before the table.\n\n| A | B |\n|---|---|\n";
        for (let i = 0; i < rows; ++i)
            text += "| cell " + i + " a | cell " + i + " b |\n";
        return text + "\nAfter the table.";
    }

    function findCell(rowItem, text) {
        for (const child of rowItem.children)
            if (child.text !== undefined && child.getText(0, child.length) === text)
                return child;
        return null;
    }

    function test_positionAtIntoATablePartWithoutDelegate() {
        const model = createTemporaryObject(markdownComponent, testCase);
        model.setMarkdown(tableMarkdown(80));
        const view = makeView({ documentModel: model, model: model, delegate: markdownBlock });
        view.layout.cacheBuffer = 0;
        settle(view);
        const table = view.layout.itemAt(1).table;
        compare(table.layout.count, 81);
        verify(!table.layout.itemAt(60));
        // Part 2 + 2 × 59 + 1 is the second cell of body row 59, table row 60.
        view.layout.positionAt(1, 2 + 2 * 59 + 1, 0, 1);
        const rowItem = table.layout.itemAt(60);
        verify(rowItem, "the table row is made");
        const top = rowItem.mapToItem(view.flickable, 0, 0).y;
        verify(top >= 0 && top <= 12, "the row lies at the top: " + top);
        // Its cell's text is at topInset + 12.
        const cell = findCell(rowItem, "cell 59 b");
        verify(cell);
        fuzzyCompare(cell.mapToItem(view.flickable, cell.positionToRectangle(0)).y, 12, 0.5);
    }

    function test_positionAtOutOfRangeOrEmbeddedDoesNothing() {
        const model = createTemporaryObject(markdownComponent, testCase);
        model.setMarkdown(tableMarkdown(80));
        const view = makeView({ documentModel: model, model: model, delegate: markdownBlock });
        settle(view);
        const table = view.layout.itemAt(1).table;
        view.flickable.contentY = 400;
        settle(view);
        view.flickable.flick(0, -2000);
        tryCompare(view.flickable, "flicking", true);
        const calls = [
            () => view.layout.positionAt(-1, 0, 0, 1),
            () => view.layout.positionAt(view.layout.count, 0, 0, 1),
            () => table.layout.positionAt(1, 0, 0, 1),
        ];
        for (const call of calls) {
            call();
            verify(view.flickable.flicking, "the flick goes on");
        }
        view.layout.positionAt(2, 0, 0, 1);
        verify(!view.flickable.flicking, "a real request cancels the flick");
    }

    function test_heightRoleValuesBelowOrNotNumbersGiveZero() {
        const view = makeView({ delegate: labelRow });
        view.layout.heightRole = "h";
        view.model = documentFixture.heightModel([0, -5, "x", 30, "12.5"]);
        settle(view);
        compare(view.layout.rowHeight(0), 0);
        compare(view.layout.rowHeight(1), 0);
        compare(view.layout.rowHeight(2), 0);
        compare(view.layout.rowHeight(3), 30);
        compare(view.layout.rowHeight(4), 12.5);
        // Heights come from the model: the 30-high delegates do not count. Each row takes whole
        // pixels.
        compare(view.layout.contentHeight, 30 + 13 + 4 * 8);
    }

    function test_countChangesOnlyWithTheNumberOfRows() {
        const model = sizedModel([40, 50, 60, 70]);
        const view = makeView({ model: model, delegate: sizedRow });
        settle(view);
        const events = [];
        const onCount = () => events.push("count " + view.layout.count + (view.layout.updating ? " updating" : ""));
        const onLayout = () => events.push("layout");
        view.layout.countChanged.connect(onCount);
        view.layout.layoutUpdated.connect(onLayout);

        model.move(0, 2, 1);
        compare(events.filter(e => e.startsWith("count")), []);
        compare(view.layout.rowY(2), 60 + 50 + 16);

        events.length = 0;
        model.insert(1, { size: 30 });
        compare(events.slice(0, 2), ["count 5", "layout"]);

        events.length = 0;
        model.remove(0, 2);
        compare(events.slice(0, 2), ["count 3", "layout"]);
        view.layout.countChanged.disconnect(onCount);
        view.layout.layoutUpdated.disconnect(onLayout);
    }

    function test_aScrollPostponesMeasuring() {
        const sizes = [];
        for (let i = 0; i < 200; ++i)
            sizes.push(70);
        const view = makeView({ model: sizedModel(sizes), delegate: sizedRow });
        view.layout.forceLayout();
        verify(documentFixture.measureActive(view.layout));
        compare(documentFixture.measureInterval(view.layout), 16);
        const pending = view.layout.pendingCount();

        view.flickable.contentY = 5;
        // The timer fires within 16 ms of the scroll and waits for the rest of 100 ms after it.
        tryVerify(() => documentFixture.measureInterval(view.layout) !== 16, 1000);
        const interval = documentFixture.measureInterval(view.layout);
        verify(interval > 0 && interval <= 100, "waits " + interval + " ms");
        verify(documentFixture.measureActive(view.layout));
        verify(view.layout.pendingCount() >= pending - 10, "nothing was measured in the background yet");
        tryVerify(() => view.layout.pendingCount() === 0, 20000);
    }

    // A document taken out of its window with rows still to measure, as a page that goes while its
    // measuring waits: the measuring waits for a window instead of polishing rows that have none
    // (a shape among them crashed the server), and goes on once the document is back in one.
    function test_rowsLeftToMeasureWaitForAWindow() {
        const sizes = [];
        for (let i = 0; i < 200; ++i)
            sizes.push(70);
        const view = makeView({ model: sizedModel(sizes), delegate: shapeRow });
        view.layout.forceLayout();
        verify(documentFixture.measureActive(view.layout));
        const pending = view.layout.pendingCount();
        verify(pending > 0);
        view.parent = null;
        wait(200);
        compare(view.layout.pendingCount(), pending, "rows were measured out of a window");
        view.parent = testCase;
        tryVerify(() => view.layout.pendingCount() === 0, 20000);
    }

    function test_bufferRowsComeInTheTurnsAfterTheShownOnes() {
        const sizes = [];
        for (let i = 0; i < 60; ++i)
            sizes.push(30);
        const view = makeView({ model: sizedModel(sizes), delegate: sizedRow });
        view.layout.cacheBuffer = 300;
        settle(view);
        tryVerify(() => !documentFixture.cacheActive(view.layout));
        // A pitch of 38: rows 0–7 show in the 300 px view, the buffer below reaches row 15.
        verify(view.layout.itemAt(15));
        verify(!view.layout.itemAt(17));

        // A jump: the frame gets the rows it shows (on a busy machine, past its first 16 ms, in
        // the turns after it), the buffer's come in the turns after it.
        view.flickable.contentY = 38 * 30;
        view.layout.forceLayout();
        verify(view.layout.itemAt(30), "the top shown row");
        verify(!view.layout.itemAt(25), "the buffer above waits");
        verify(!view.layout.itemAt(40), "the buffer below waits");
        verify(!view.layout.itemAt(15), "a row past the buffer goes at once");
        verify(documentFixture.cacheActive(view.layout));
        compare(documentFixture.cacheInterval(view.layout), 0);
        tryVerify(() => {
            for (let row = 30; row <= 37; ++row) {
                if (!view.layout.itemAt(row))
                    return false;
            }
            return true;
        }, 5000, "the shown rows are made");
        tryVerify(() => !!view.layout.itemAt(25) && !!view.layout.itemAt(40));
        verify(!view.layout.itemAt(50));
        tryVerify(() => !documentFixture.cacheActive(view.layout));
        // Nothing moved while they came.
        compare(view.flickable.contentY, 38 * 30);
        compare(screenTop(view, 30), 0);

        // Inactive, nothing waits to be made.
        view.layout.active = false;
        view.layout.forceLayout();
        compare(view.layout.delegateCount(), 0);
        verify(!documentFixture.cacheActive(view.layout));
    }

    function test_inactiveKeepsPositionsWithoutDelegates() {
        const view = makeView({ model: sizedModel([40, 50, 60, 70, 80, 90]), delegate: sizedRow });
        settle(view);
        verify(view.layout.delegateCount() > 0);
        const height = view.layout.contentHeight;
        const y3 = view.layout.rowY(3);
        view.layout.active = false;
        view.layout.forceLayout();
        compare(view.layout.delegateCount(), 0);
        compare(view.layout.contentHeight, height);
        compare(view.layout.rowY(3), y3);
        view.layout.active = true;
        view.layout.forceLayout();
        verify(view.layout.delegateCount() > 0);
    }

    function test_aRowWhoseNumberChangesIsMeasuredAgain() {
        const model = sizedModel([40, 50]);
        const view = makeView({ model: model, delegate: sizedRow });
        settle(view);
        view.layout.active = false;
        view.layout.forceLayout();
        model.insert(0, { size: 20 });
        // The rows below lost their measurement and wait for the background.
        compare(view.layout.pendingCount(), 3);
        tryVerify(() => view.layout.pendingCount() === 0, 20000);
        compare(view.layout.rowHeight(0), 20);
        compare(view.layout.rowHeight(2), 50);
    }

    // A first row taller than the view is the only one the frame makes: the rows below its
    // estimate would have reached into the window, its height pushes them out of it.
    function test_rowsATallRowPushesOutAreNotMade() {
        testCase.made = 0;
        const view = makeView({ model: sizedModel([2000, 30, 30, 30, 30, 30, 30, 30]), delegate: countedRow });
        view.layout.forceLayout();
        verify(view.layout.itemAt(0));
        compare(testCase.made, 1);
        compare(view.layout.rowHeight(0), 2000);
        // Further down, the rows that reach into the view are made as before.
        view.flickable.contentY = 1900;
        settle(view);
        for (let row = 1; row <= 5; ++row)
            verify(view.layout.itemAt(row), "shown row " + row);
    }

    // Rows that come all at once while the view follows the end (a fast answer's step): only the
    // last ones, which the view shows, are made, not those their estimate put in view first; the
    // buffer above them waits until the rows stand still, since the next step would take it away.
    function test_rowsAddedAtTheFollowedEndMakeOnlyWhatShows() {
        const view = makeView({ model: sizedModel([200, 200, 200, 200]), delegate: countedRow });
        view.layout.cacheBuffer = 300;
        view.layout.followEnd = true;
        settle(view);
        tryVerify(() => !documentFixture.cacheActive(view.layout));
        testCase.made = 0;
        const rows = [];
        for (let i = 0; i < 30; ++i)
            rows.push({ size: 200 });
        view.model.append(rows);
        compare(view.flickable.contentY, view.flickable.contentHeight - view.flickable.height);
        // A pitch of 208: rows 32 and 33 fill the 300 px view.
        verify(view.layout.itemAt(33));
        verify(view.layout.itemAt(32));
        compare(testCase.made, 2);
        verify(!view.layout.itemAt(31), "the buffer waits");
        compare(documentFixture.cacheInterval(view.layout), 100);
        tryVerify(() => !!view.layout.itemAt(31), 5000, "the buffer comes");
    }

    // Shown rows that are dear to make come over several turns: the first frame gets the first of
    // them, the turns after it the rest, and each turn makes what its budget allows.
    function test_dearShownRowsComeOverSeveralTurns() {
        const view = makeView({ model: sizedModel([30, 30, 30, 30, 30, 30]), delegate: slowRow });
        view.layout.forceLayout();
        compare(view.layout.delegateCount(), 1);
        verify(documentFixture.cacheActive(view.layout));
        tryVerify(() => view.layout.delegateCount() === 6);
        compare(screenTop(view, 5), 5 * 38);
    }
}
