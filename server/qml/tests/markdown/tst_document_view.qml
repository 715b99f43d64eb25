import QtQuick
import QtTest
import Orvanta
import "../data"

TestCase {
    id: testCase

    name: "DocumentView"
    width: 400
    height: 300
    visible: true
    when: windowShown

    property Item lastFooter: null

    Component {
        id: markdownComponent

        MarkdownModel {}
    }

    Component {
        id: viewComponent

        DocumentView {
            width: 400
            height: 300
            delegate: DocumentBlockPicker {}
        }
    }

    Component {
        id: footerComponent

        Rectangle {
            id: footerItem

            width: 400
            height: 40
            color: "#cde"
            Component.onCompleted: testCase.lastFooter = footerItem
        }
    }

    Component {
        id: spyComponent

        SignalSpy {}
    }

    function paragraphs(count, from) {
        const texts = [];
        for (let i = from ?? 0; i < (from ?? 0) + count; ++i)
            texts.push("Paragraph " + i + " says something.");
        return texts.join("\n\n");
    }

    function settle(view) {
        view.layout.forceLayout();
        tryVerify(() => documentFixture.settled(view.layout), 20000);
    }

    function makeView(markdown, properties) {
        const model = createTemporaryObject(markdownComponent, testCase);
        model.setMarkdown(markdown);
        const view = createTemporaryObject(viewComponent, testCase, Object.assign({ documentModel: model }, properties ?? {}));
        verify(view);
        settle(view);
        return view;
    }

    // The paragraph text of a row with a live delegate.
    function textOf(view, row) {
        const block = view.layout.itemAt(row);
        return block ? block.content : null;
    }

    function test_anEmptyModelIsAsHighAsItsFooter_data() {
        return [
            { tag: "no footer", footer: null, height: 0 },
            { tag: "footer", footer: footerComponent, height: 40 },
            { tag: "footer and margins", footer: footerComponent, height: 40, topMargin: 10, bottomMargin: 6 },
        ];
    }

    function test_anEmptyModelIsAsHighAsItsFooter(data) {
        const view = makeView("", { footer: data.footer, topMargin: data.topMargin ?? 0, bottomMargin: data.bottomMargin ?? 0 });
        compare(view.count, 0);
        compare(view.contentHeight, data.height);
        compare(view.maximumY, view.minimumY);
        compare(view.minimumY, -(data.topMargin ?? 0));
    }

    function test_theViewIsAFlickableThatOnlyScrollsDown() {
        const view = makeView(paragraphs(40));
        compare(view.clip, true);
        compare(view.boundsBehavior, Flickable.StopAtBounds);
        compare(view.contentWidth, view.width);
        compare(view.activeFocusOnTab, true);
        compare(view.spacing, 8);
        compare(view.followEnd, false);
        compare(view.count, 40);
        compare(view.contentHeight, view.layout.contentHeight);
        compare(view.DocumentScope.document, view.document);
        // Rows are stacked with the spacing between them.
        const first = view.layout.itemAt(0);
        const second = view.layout.itemAt(1);
        compare(second.y, first.y + first.height + 8);
        compare(view.document.model, view.documentModel);
    }

    function test_scrollToBeginningBuildsTheFirstRowsAtOnce() {
        const view = makeView(paragraphs(60), { topMargin: 14 });
        view.scrollToEnd();
        settle(view);
        verify(!view.layout.itemAt(0));
        view.scrollToBeginning();
        compare(view.contentY, -14);
        compare(view.contentY, view.minimumY);
        verify(view.layout.itemAt(0), "row 0 is built when the call returns");
        verify(view.layout.itemAt(1));
    }

    function test_scrollToEndShowsTheWholeFooter() {
        const view = makeView(paragraphs(60), { footer: footerComponent, bottomMargin: 10 });
        view.scrollToEnd();
        compare(view.contentY, view.maximumY);
        const footer = testCase.lastFooter;
        verify(footer);
        compare(view.contentHeight, view.layout.contentHeight + 40);
        const bottom = footer.mapToItem(view, 0, footer.height).y;
        compare(bottom, view.height - 10);
        // Rows that are slow to make (a sanitized build, a busy machine) come in the turns after
        // the frame; the last one comes.
        tryVerify(() => view.layout.itemAt(59), 5000);
    }

    function test_revealPositionIgnoresRowsOutsideTheModel_data() {
        return [{ tag: "below", row: -1 }, { tag: "count", row: 30 }, { tag: "beyond", row: 31 }];
    }

    function test_revealPositionIgnoresRowsOutsideTheModel(data) {
        const view = makeView(paragraphs(30));
        view.contentY = 300;
        settle(view);
        const spy = createTemporaryObject(spyComponent, testCase, { target: view, signalName: "contentYChanged" });
        view.revealPosition(data.row, 0, 0, 4);
        settle(view);
        compare(spy.count, 0);
        compare(view.contentY, 300);
    }

    function test_revealPositionInsideTheBandDoesNotScroll() {
        const view = makeView(paragraphs(30), { topInset: 30, bottomInset: 20 });
        view.contentY = 200;
        settle(view);
        // A row well inside the band between the insets.
        let row = -1;
        for (let r = 0; r < view.count && row < 0; ++r) {
            const item = view.layout.itemAt(r);
            if (item && item.mapToItem(view, 0, 0).y > 100)
                row = r;
        }
        verify(row >= 0);
        view.revealPosition(row, 0, 10, 4);
        compare(view.contentY, 200);
    }

    function test_revealPositionPutsTheRangeBelowTheTopInset_data() {
        return [
            { tag: "far below, no delegate", row: 35, topInset: 30, scrolled: 0 },
            { tag: "above the view", row: 2, topInset: 0, scrolled: 600 },
            { tag: "under the top inset", row: -1, topInset: 60 },
        ];
    }

    function test_revealPositionPutsTheRangeBelowTheTopInset(data) {
        const view = makeView(paragraphs(60), { topInset: data.topInset });
        view.contentY = data.scrolled ?? 400;
        settle(view);
        let row = data.row;
        if (row < 0) {
            // The row whose top lies under the inset.
            for (let r = 0; r < view.count && row < 0; ++r) {
                const item = view.layout.itemAt(r);
                if (item) {
                    const top = item.mapToItem(view, 0, 0).y;
                    if (top > 0 && top < data.topInset - 12)
                        row = r;
                }
            }
        } else {
            verify(!view.layout.itemAt(row), "row " + row + " starts without a delegate");
        }
        verify(row >= 0);
        view.revealPosition(row, 0, 10, 4);
        const text = textOf(view, row);
        verify(text, "row " + row + " has a delegate");
        const rect = text.positionToRectangle(10);
        fuzzyCompare(text.mapToItem(view, rect.x, rect.y).y, data.topInset + 12, 0.5);
    }

    function test_aFontSizeChangeRemeasuresRowsWithoutDelegates() {
        const before = documentFixture.basePointSize();
        try {
            documentFixture.setBasePointSize(10);
            const view = makeView(paragraphs(40));
            const oldHeight = view.contentHeight;
            const oldLast = view.layout.rowHeight(39);
            verify(!view.layout.itemAt(39));
            documentFixture.setBasePointSize(20);
            tryVerify(() => view.layout.pendingCount() === 0 && view.layout.rowHeight(39) > oldLast, 20000);
            verify(!view.layout.itemAt(39), "the last row was measured without a delegate");
            settle(view);
            verify(view.contentHeight > oldHeight);
            // The total is that of a view made at the new size.
            const fresh = makeView(paragraphs(40));
            fuzzyCompare(view.contentHeight, fresh.contentHeight, 0.5);
        } finally {
            documentFixture.setBasePointSize(before);
        }
    }

    function test_aHostKeyChangeRemeasures() {
        const view = makeView(paragraphs(10));
        const spy = createTemporaryObject(spyComponent, testCase, { target: view, signalName: "layoutUpdated" });
        view.layoutKey = [Theme.fontFamily, "a host setting"];
        tryVerify(() => spy.count > 0);
    }

    function test_followEndKeepsTheLastRowInView() {
        const model = createTemporaryObject(markdownComponent, testCase);
        let text = paragraphs(20);
        model.setMarkdown(text);
        const view = createTemporaryObject(viewComponent, testCase, { documentModel: model, followEnd: true });
        settle(view);
        compare(view.contentY, view.maximumY);
        for (let i = 20; i < 24; ++i) {
            text += "\n\nParagraph " + i + " says something.";
            model.setMarkdown(text);
            settle(view);
            compare(view.count, i + 1);
            compare(view.contentY, view.maximumY);
            const last = view.layout.itemAt(i);
            verify(last);
            const bottom = last.mapToItem(view, 0, last.height).y;
            verify(bottom <= view.height + 0.5, "row " + i + " ends at " + bottom);
        }
    }

    function test_withoutFollowEndAppendingLeavesTheViewStill() {
        const model = createTemporaryObject(markdownComponent, testCase);
        let text = paragraphs(20);
        model.setMarkdown(text);
        const view = createTemporaryObject(viewComponent, testCase, { documentModel: model });
        settle(view);
        view.contentY = 120;
        settle(view);
        const firstShown = textOf(view, 3);
        const top = firstShown.mapToItem(view, 0, 0).y;
        for (let i = 20; i < 23; ++i) {
            text += "\n\nParagraph " + i + " says something.";
            model.setMarkdown(text);
            settle(view);
        }
        compare(view.count, 23);
        compare(view.contentY, 120);
        compare(textOf(view, 3).mapToItem(view, 0, 0).y, top);
    }

    function test_twoViewsOnOneModelKeepTheirOwnSelections() {
        const model = createTemporaryObject(markdownComponent, testCase);
        model.setMarkdown(paragraphs(6));
        const left = createTemporaryObject(viewComponent, testCase, { documentModel: model, width: 200 });
        const right = createTemporaryObject(viewComponent, testCase, { documentModel: model, width: 200, x: 200 });
        settle(left);
        settle(right);
        verify(left.document !== right.document);
        const text = textOf(left, 0);
        const a = text.mapToItem(left, text.positionToRectangle(0).x + 1, 8);
        const b = text.mapToItem(left, text.positionToRectangle(9).x, 8);
        mousePress(left, a.x, a.y);
        mouseMove(left, a.x + 6, a.y);
        mouseMove(left, b.x, b.y);
        mouseRelease(left, b.x, b.y);
        verify(left.document.hasSelection);
        verify(!right.document.hasSelection);
        compare(textOf(right, 0).selectedText, "");

        right.document.selectAll();
        verify(right.document.hasSelection);
        documentFixture.setClipboardText("");
        left.document.copy();
        compare(documentFixture.clipboardText(), "Paragraph");
        right.document.clearSelection();
        verify(left.document.hasSelection);
        compare(textOf(left, 0).selectedText, "Paragraph");
    }
}
