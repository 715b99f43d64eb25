import QtQuick
import QtQuick.Controls
import QtTest
import Orvanta

TestCase {
    id: testCase

    name: "MarkdownCodeTableMath"
    width: 600
    height: 400
    visible: true
    when: windowShown

    Component {
        id: dispatcherComponent

        MarkdownBlock {}
    }

    Component {
        id: codeComponent

        MdCodeBlock {}
    }

    Component {
        id: tableComponent

        MdTable {}
    }

    Component {
        id: mathComponent

        MdMath {}
    }

    Component {
        id: modelComponent

        MarkdownModel {}
    }

    Component {
        id: textComponent

        MarkdownText {
            width: 400
            height: 300
        }
    }

    Item {
        id: column

        width: 600
        height: 400
    }

    function make(component, properties, width) {
        column.width = width ?? 600;
        const item = createTemporaryObject(component, column, properties ?? {});
        verify(item);
        return item;
    }

    function itemsIn(item, test) {
        let found = [];
        for (const child of item.children) {
            if (test(child))
                found.push(child);
            found = found.concat(itemsIn(child, test));
        }
        return found;
    }

    function textsIn(item) {
        return itemsIn(item, child => child.selectionPart !== undefined);
    }

    function shownText(markdown) {
        const text = createTemporaryObject(textComponent, testCase, { markdown: markdown });
        const view = text.view.documentView;
        view.layout.forceLayout();
        tryVerify(() => documentFixture.settled(view.layout), 20000);
        return text;
    }

    function blockOfType(text, type) {
        const view = text.view.documentView;
        for (let row = 0; row < view.count + 50; ++row) {
            const item = view.layout.itemAt(row);
            if (item && item.blockType === type)
                return item.block.item;
        }
        return null;
    }

    // ---- dispatcher

    function test_anUnknownTypeLoadsNothing_data() {
        return [{ tag: "past the table", type: 12 }, { tag: "negative", type: -1 }, { tag: "large", type: 999 }];
    }

    function test_anUnknownTypeLoadsNothing(data) {
        const block = make(dispatcherComponent, { blockType: data.type, blockData: { html: "x" } });
        compare(block.item, null);
        compare(block.implicitHeight, 0);
    }

    function test_eachTypeLoadsItsComponent_data() {
        return [
            { tag: "heading", type: Markdown.Heading, data: { html: "H", level: 1 }, check: "first" },
            { tag: "paragraph", type: Markdown.Paragraph, data: { html: "p" }, check: "selectionPart" },
            { tag: "code", type: Markdown.CodeBlock, data: { highlightedHtml: "x" }, check: "copyTimer" },
            { tag: "table", type: Markdown.Table, data: {}, check: "cellWidth" },
            { tag: "image", type: Markdown.Image, data: {}, check: "maxImageHeight" },
            { tag: "math", type: Markdown.Math, data: { html: "m" }, check: "formula" },
        ];
    }

    function test_eachTypeLoadsItsComponent(data) {
        const block = make(dispatcherComponent, { blockType: data.type, blockData: data.data });
        verify(block.item);
        verify(block.item[data.check] !== undefined, data.check);
        compare(block.item.width, 600);
        compare(block.implicitHeight, block.item.implicitHeight);
    }

    function test_aFirstHeadingSitsFlushWithTheTop() {
        const block = make(dispatcherComponent, { blockType: Markdown.Heading, blockData: { html: "H", level: 1 } });
        compare(block.blockIndex, -1);
        compare(block.item.topPadding, 12);
        block.blockIndex = 0;
        compare(block.item.topPadding, 0);
        block.blockIndex = 3;
        compare(block.item.topPadding, 12);
    }

    function test_bulletToOrderedKeepsTheList() {
        const block = make(dispatcherComponent, {
            blockType: Markdown.BulletList,
            blockData: { items: [{ html: "one", selectionPart: 0, children: [] }] }
        });
        const list = block.item;
        verify(list);
        compare(list.ordered, false);
        block.blockType = Markdown.OrderedList;
        verify(block.item === list, "the same list stays");
        compare(list.ordered, true);
        block.blockType = Markdown.Paragraph;
        verify(block.item !== list);
    }

    function test_theBaseSizeReachesLoadedBlocksInPlace() {
        const base = documentFixture.basePointSize();
        try {
            documentFixture.setBasePointSize(10);
            const paragraph = make(dispatcherComponent, { blockType: Markdown.Paragraph, blockData: { html: "p" } });
            const code = make(dispatcherComponent, { blockType: Markdown.CodeBlock, blockData: {} });
            const image = make(dispatcherComponent, { blockType: Markdown.Image, blockData: {} });
            const loaded = [paragraph.item, code.item, image.item];
            compare(Theme.regularFontSize, 10);
            documentFixture.setBasePointSize(12);
            compare(Theme.regularFontSize, 12);
            verify(paragraph.item === loaded[0] && code.item === loaded[1] && image.item === loaded[2]);
            fuzzyCompare(paragraph.item.font.pointSize, 12, 0.001);
            fuzzyCompare(code.item.fontSize, 10.8, 0.001);
            fuzzyCompare(image.item.fontSize, 10.8, 0.001);
        } finally {
            documentFixture.setBasePointSize(base);
        }
    }

    function test_theImagePreviewRequestIsPassedOnUnchanged() {
        const block = make(dispatcherComponent, { blockType: Markdown.Image, blockData: {} });
        const spy = createTemporaryObject(signalSpyComponent, testCase, { target: block,
                                                                           signalName: "imagePreviewRequested" });
        block.item.previewRequested("icon://builtin/x", "");
        compare(spy.count, 1);
        compare(spy.signalArguments[0][0], "icon://builtin/x");
        compare(spy.signalArguments[0][1], "");
    }

    Component {
        id: signalSpyComponent

        SignalSpy {}
    }

    // ---- code

    function test_anEmptyLanguageHidesItsLabelOnly() {
        const withLanguage = make(codeComponent, { blockData: { language: "cpp", highlightedHtml: "int x;" } });
        const without = make(codeComponent, { blockData: { highlightedHtml: "int x;" } });
        verify(withLanguage.languageLabel.visible);
        verify(!without.languageLabel.visible);
        compare(without.languageLabel.width, 0);
        compare(without.copyLabel.text, "Copy");
        compare(without.header.height, withLanguage.header.height);
        // The copy label stays at the right end.
        const right = without.copyLabel.mapToItem(without, without.copyLabel.width, 0).x;
        fuzzyCompare(right, without.width - 10, 1);
    }

    function test_emptyDataIsAHeaderAndOneEmptyLine() {
        const code = make(codeComponent, {});
        verify(code.codeText.contentHeight > 0);
        fuzzyCompare(code.implicitHeight, code.header.height + 20 + code.codeText.contentHeight, 0.5);
    }

    function test_aLongLineScrollsSidewaysOnlyThroughItsBar() {
        const text = shownText("```\n" + "x".repeat(400) + "\n```\n\n" + "para\n\n".repeat(40));
        const code = blockOfType(text, Markdown.CodeBlock);
        verify(code);
        const bar = code.codeArea.ScrollBar.horizontal;
        compare(bar.policy, ScrollBar.AsNeeded);
        verify(code.codeText.width > code.codeArea.width);
        verify(!code.codeArea.interactive);
        const view = text.view.documentView;
        const before = view.contentY;
        const p = code.mapToItem(text, code.width / 2, code.height - 15);
        mouseWheel(text, p.x, p.y, 0, -240);
        tryVerify(() => view.contentY > before + 20);
        compare(code.codeArea.contentX, 0);
    }

    function test_codeThatFitsHasNoBar() {
        const code = make(codeComponent, { blockData: { highlightedHtml: "short" } });
        compare(code.codeArea.ScrollBar.horizontal.policy, ScrollBar.AlwaysOff);
        compare(code.codeArea.contentWidth, code.codeArea.width);
    }

    function test_copyPutsTheTrimmedCodeOnTheClipboard() {
        const text = shownText("```js\nlet a = 1;  \nlet b = 2;\n\n\n```\n");
        const code = blockOfType(text, Markdown.CodeBlock);
        verify(code);
        documentFixture.setClipboardText("before");
        compare(code.copyTimer.interval, 2000);
        verify(!code.copyTimer.repeat);
        mouseClick(code.copyLabel);
        compare(documentFixture.clipboardText(), "let a = 1;  \nlet b = 2;");
        compare(code.copyLabel.text, "Copied!");
        verify(code.copyTimer.running);
        // The period's end returns the label; a later click starts it again.
        code.copyTimer.stop();
        compare(code.copyLabel.text, "Copy");
        mouseClick(code.copyLabel);
        compare(code.copyLabel.text, "Copied!");
    }

    // A long answer's block: its header, with Copy, stays at the view's top while the view's top
    // lies inside the block, on whichever piece that is, and goes once the block has passed;
    // Tab reaches Copy and Return copies (artefacts/qml/code-header-pinned.png).
    function test_theHeaderStaysInViewWhileItsBlockIs() {
        const text = createTemporaryObject(textComponent, testCase,
                                           { markdown: "```js\n" + "x = 1;\n".repeat(400) + "```\n\nafter", height: 300 });
        const view = text.view.documentView;
        view.layout.forceLayout();
        tryVerify(() => documentFixture.settled(view.layout), 20000);
        const codePieces = () => {
            const found = [];
            for (let row = 0; row < view.layout.count; ++row) {
                const item = view.layout.itemAt(row);
                if (item && item.blockType === Markdown.CodeBlock)
                    found.push(item.block.item);
            }
            return found;
        };
        const first = codePieces()[0];
        compare(first.pinnedOffset, 0, "at the top of the document, in its place");
        for (const scrolled of [200, 2500, 5000]) {
            view.contentY = scrolled;
            tryVerify(() => documentFixture.settled(view.layout), 20000);
            const pinned = codePieces().filter(piece => piece.pinnedOffset > 0 && piece.header.visible);
            compare(pinned.length, 1, "scrolled " + scrolled);
            compare(Math.round(pinned[0].header.mapToItem(view, 0, 0).y), 0, "scrolled " + scrolled);
            if (scrolled === 2500)
                grabImage(text).save(configFixture.artefactPath("code-header-pinned.png"));
        }
        const pinned = codePieces().filter(piece => piece.pinnedOffset > 0)[0];
        documentFixture.setClipboardText("before");
        pinned.copyLabel.forceActiveFocus();
        keyClick(Qt.Key_Return);
        compare(documentFixture.clipboardText(), ("x = 1;\n".repeat(400)).trim());
        compare(pinned.copyLabel.text, "Copied!");
        // Past the block: no header over what follows.
        view.contentY = view.contentHeight - view.height;
        tryVerify(() => documentFixture.settled(view.layout), 20000);
        for (const piece of codePieces())
            verify(piece.header.mapToItem(view, 0, 0).y + piece.header.height <= 0 || piece.pinnedOffset === 0
                   || piece.pinnedOffset + piece.header.height <= piece.height);
    }

    function test_nothingCopiedIsNotShownAsCopied_data() {
        return [
            { tag: "no model", model: false, index: 0 },
            { tag: "index past the end", model: true, index: 7 },
            { tag: "a paragraph's index", model: true, index: 1 },
            { tag: "negative index", model: true, index: -1 },
        ];
    }

    function test_nothingCopiedIsNotShownAsCopied(data) {
        const model = createTemporaryObject(modelComponent, testCase);
        model.setMarkdown("```\ncode\n```\n\nA paragraph.");
        const code = make(codeComponent, { blockData: { highlightedHtml: "code" }, blockIndex: data.index,
                                           mdModel: data.model ? model : null });
        documentFixture.setClipboardText("before");
        mouseClick(code.copyLabel);
        compare(code.copyLabel.text, "Copy");
        verify(!code.copyTimer.running);
        compare(documentFixture.clipboardText(), "before");
    }

    function test_aFindHitPastTheRightEdgeScrollsTheCode() {
        const text = shownText("```\n" + "a".repeat(300) + "needle" + "b".repeat(100) + "\n```\n");
        const code = blockOfType(text, Markdown.CodeBlock);
        verify(code);
        compare(code.codeArea.contentX, 0);
        // As the host of a find bar connects it.
        text.view.document.search.revealRequested.connect(text.view.documentView.revealPosition);
        text.view.document.search.query = "needle";
        tryVerify(() => text.view.document.search.count === 1, 5000);
        text.view.document.search.next();
        tryVerify(() => code.codeArea.contentX > 0, 5000);
        const end = code.codeText.positionToRectangle(306);
        const right = code.codeText.mapToItem(code.codeArea, end.x, 0).x;
        fuzzyCompare(right, code.codeArea.width - 8, 1.5);
    }

    // ---- table

    function tableData(columns, headers, rows, alignments) {
        const cells = list => list.map(t => ({ html: t }));
        return { columnCount: columns, alignments: alignments ?? [], headers: cells(headers),
                 rows: rows.map(cells) };
    }

    function rowTexts(table, row) {
        const item = table.layout.itemAt(row);
        verify(item, "row " + row);
        return textsIn(item).sort((a, b) => a.selectionPart - b.selectionPart);
    }

    function test_narrowTablesClipTheirLastColumns() {
        const table = make(tableComponent, { blockData: tableData(3, ["a", "b", "c"], [["1", "2", "3"]]) }, 90);
        compare(table.cellWidth, 40);
        tryVerify(() => table.layout.itemAt(0) !== null);
        const cells = rowTexts(table, 0);
        compare(cells.length, 3);
        compare(cells[2].parent.x, 80);
        verify(table.clip);
        compare(itemsIn(table, child => child instanceof ScrollBar).length, 0);
    }

    function test_cellsShareTheWidth() {
        const table = make(tableComponent, { blockData: tableData(4, ["a", "b", "c", "d"], [["1", "2", "3", "4"]]) },
                           400);
        compare(table.cellWidth, 100);
        tryVerify(() => table.layout.itemAt(1) !== null);
        for (const cell of rowTexts(table, 1))
            compare(cell.width, 84);
        const header = rowTexts(table, 0);
        compare(header.map(c => c.selectionPart), [0, 1, 2, 3]);
        verify(header[0].font.bold);
        compare(rowTexts(table, 1).map(c => c.selectionPart), [4, 5, 6, 7]);
        verify(!rowTexts(table, 1)[0].font.bold);
    }

    function test_alignments_data() {
        return [
            { tag: "short list", alignments: [2], expected: [Text.AlignRight, Text.AlignLeft, Text.AlignLeft] },
            { tag: "codes", alignments: [1, 2, 0], expected: [Text.AlignHCenter, Text.AlignRight, Text.AlignLeft] },
            { tag: "unknown code", alignments: [5, -1, 3], expected: [Text.AlignLeft, Text.AlignLeft, Text.AlignLeft] },
            { tag: "none", alignments: [], expected: [Text.AlignLeft, Text.AlignLeft, Text.AlignLeft] },
        ];
    }

    function test_alignments(data) {
        const table = make(tableComponent, { blockData: tableData(3, ["a", "b", "c"], [], data.alignments) });
        tryVerify(() => table.layout.itemAt(0) !== null);
        compare(rowTexts(table, 0).map(c => c.horizontalAlignment), data.expected);
    }

    function test_aShortRowShowsItsCellsOnly() {
        const table = make(tableComponent, { blockData: tableData(3, ["a", "b", "c"], [["only"]]) });
        tryVerify(() => table.layout.itemAt(1) !== null);
        const cells = rowTexts(table, 1);
        compare(cells.length, 1);
        compare(cells[0].getText(0, cells[0].length), "only");
        // Its hairline is drawn, as after any cell but the last column's.
        const lines = itemsIn(cells[0].parent, child => child instanceof Rectangle && child.height === table.layout.itemAt(1).height);
        compare(lines.length, 1);
        compare(lines[0].width, 1);
    }

    function test_theLastRowHasNoBottomHairline() {
        const headerOnly = make(tableComponent, { blockData: tableData(2, ["a", "b"], []) });
        tryVerify(() => headerOnly.layout.itemAt(0) !== null);
        const row = headerOnly.layout.itemAt(0);
        verify(row.last);
        const bottom = itemsIn(row, child => child instanceof Rectangle && child.anchors.bottom === row.bottom);
        compare(bottom.length, 1);
        compare(bottom[0].height, 0);

        const two = make(tableComponent, { blockData: tableData(2, ["a", "b"], [["1", "2"]]) });
        tryVerify(() => two.layout.itemAt(1) !== null);
        verify(!two.layout.itemAt(0).last);
        verify(two.layout.itemAt(1).last);
    }

    function test_emptyDataHasNoRows() {
        const table = make(tableComponent, {});
        compare(table.implicitHeight, 0);
        compare(table.layout.count, 0);
        compare(table.layout.delegateCount(), 0);
    }

    function test_outsideADocumentEveryRowIsBuilt() {
        const rows = [];
        for (let i = 0; i < 60; ++i)
            rows.push(["r" + i, "v" + i]);
        const table = make(tableComponent, { blockData: tableData(2, ["a", "b"], rows) });
        compare(table.layout.viewport, null);
        compare(table.layout.count, 61);
        tryVerify(() => table.layout.delegateCount() === 61);
        verify(table.implicitHeight > 60 * 20);
    }

    // As many rows as one piece of a table holds.
    function test_insideADocumentOnlyNearRowsAreBuilt() {
        let markdown = "| a | b |\n|---|---|\n";
        for (let i = 0; i < 120; ++i)
            markdown += "| r" + i + " | v" + i + " |\n";
        const text = shownText(markdown);
        const table = blockOfType(text, Markdown.Table);
        verify(table);
        verify(table.layout.active);
        verify(table.layout.viewport === text.view.documentView);
        compare(table.layout.count, 121);
        verify(table.layout.delegateCount() > 0);
        verify(table.layout.delegateCount() < 60, "built " + table.layout.delegateCount());
        verify(table.implicitHeight > 120 * 20);
    }

    // ---- math

    function test_aNarrowFormulaIsCentred() {
        const math = make(mathComponent, { blockData: { html: "<span>x</span>" } }, 600);
        math.formula.width = 200;
        compare(math.formula.x, 200);
        verify(!math.overflowing);
        compare(math.ScrollBar.horizontal.policy, ScrollBar.AlwaysOff);
    }

    function test_aWideFormulaStartsLeftAndIgnoresDrags() {
        const math = make(mathComponent, { blockData: { html: "$$" + "x + ".repeat(200) + "y$$" } }, 600);
        verify(math.formula.width > 600);
        compare(math.formula.x, 0);
        verify(math.overflowing);
        compare(math.ScrollBar.horizontal.policy, ScrollBar.AsNeeded);
        mousePress(math, 300, math.height / 2);
        mouseMove(math, 250, math.height / 2);
        mouseMove(math, 100, math.height / 2);
        mouseRelease(math, 100, math.height / 2);
        compare(math.contentX, 0);
        compare(math.contentHeight, math.height);
        // Sideways wheel turns move it, within its bounds.
        mouseWheel(math, 300, math.height / 2, -240, 0);
        tryVerify(() => math.contentX > 0);
        mouseWheel(math, 300, math.height / 2, 100000, 0);
        tryCompare(math, "contentX", 0);
    }

    function test_missingHtmlIsAnEmptyLine() {
        const math = make(mathComponent, {});
        compare(math.formula.length, 0);
        verify(math.formula.contentHeight > 0);
        compare(math.implicitHeight, math.formula.contentHeight + 12);
        compare(math.formula.y, 6);
    }

    // ---- pieces

    // The blocks of the document at `row` and after it that are pieces of the block there.
    function pieces(text, row) {
        const layout = text.view.documentView.layout;
        const model = text.markdownModel;
        const found = [];
        for (let next = row; next < layout.count && (next === row || model.data(model.index(next, 0), 259)); ++next) {
            tryVerify(() => layout.itemAt(next) !== null, 5000, "row " + next);
            found.push(layout.itemAt(next));
        }
        return found;
    }

    function test_aWideTableMakesTheCellsOfTheShownColumnsOnly() {
        const columns = 64;
        const table = make(tableComponent, {
            blockData: tableData(columns, Array.from({ length: columns }, (_, i) => "h" + i),
                                 [Array.from({ length: columns }, (_, i) => "c" + i)])
        }, 400);
        compare(table.cellWidth, 40);
        tryVerify(() => table.layout.itemAt(1) !== null);
        compare(rowTexts(table, 1).map(c => c.text.length > 0).length, 10);
    }

    // The pieces of a block too heavy to lay out at once stand one under the other without a gap
    // and draw as the one block: the frame's rounded top and the header on the first, its rounded
    // bottom on the last.
    function test_thePiecesOfABlockDrawAsOne_data() {
        const words = "word ".repeat(900).trim();
        let table = "|" + " h |".repeat(64) + "\n" + "|-".repeat(64) + "|\n";
        for (let i = 0; i < 12; ++i)
            table += "|" + (" c" + i + " |").repeat(64) + "\n";
        return [
            { tag: "code", markdown: "```js\n" + "x = 1;\n".repeat(400) + "```", type: Markdown.CodeBlock },
            { tag: "table", markdown: table, type: Markdown.Table },
            { tag: "heading", markdown: "## " + words, type: Markdown.Heading },
            { tag: "list item", markdown: "- " + words + "\n- next", type: Markdown.BulletList },
            { tag: "callout", markdown: "> [!TIP]\n> " + words, type: Markdown.Callout },
        ];
    }

    function test_thePiecesOfABlockDrawAsOne(data) {
        // Tall enough to show every piece.
        const text = createTemporaryObject(textComponent, testCase, { markdown: data.markdown, height: 4000 });
        text.view.documentView.layout.forceLayout();
        const shown = pieces(text, 0);
        verify(shown.length > 1, "pieces: " + shown.length);
        for (let i = 0; i < shown.length; ++i) {
            compare(shown[i].blockType, data.type);
            if (i > 0)
                compare(shown[i].y, shown[i - 1].y + shown[i - 1].height);
        }
        const first = shown[0].block.item;
        const next = shown[1].block.item;
        const last = shown[shown.length - 1].block.item;
        switch (data.tag) {
        case "code":
            verify(first.header.visible);
            verify(!next.header.visible);
            compare([first.topLeftRadius, first.bottomLeftRadius, last.topLeftRadius, last.bottomLeftRadius],
                    [6, 0, 0, 6]);
            compare(first.languageLabel.text, "js");
            break;
        case "table":
            verify(first.layout.itemAt(0).header);
            verify(!next.layout.itemAt(0).header);
            break;
        case "heading":
            compare([first.topPadding, first.bottomPadding], [0, 0]);
            compare([last.topPadding, last.bottomPadding], [0, 8]);
            break;
        case "list item": {
            // The rest of the item goes on without a marker.
            const markers = itemsIn(next, child => child.text === "\u2022");
            compare(markers.map(m => m.opacity), [0, 1]);
            break;
        }
        case "callout":
            verify(first.label.visible);
            verify(!next.label.visible);
            compare([first.topLeftRadius, first.bottomLeftRadius, last.topLeftRadius, last.bottomLeftRadius],
                    [6, 0, 0, 6]);
            break;
        }
    }
}
