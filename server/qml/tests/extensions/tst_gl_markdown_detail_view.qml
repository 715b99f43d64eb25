import QtQuick
import QtTest
import Orvanta

// MarkdownDetailView: which parts show and how wide, the navigation calls, the crash page as its
// host hands it over, and the extension view's detail content and list detail pane over real
// hosts fed detail and list renders. A sheet of a page with both parts, light and dark
// (artefacts/qml/markdown_detail_light.png and _dark), and pages of texts that are hard on a
// document view (artefacts/qml/markdown_detail_hard_*.png).
TestCase {
    id: testCase

    name: "MarkdownDetailView"
    when: windowShown
    visible: true
    width: 1040
    height: 520

    readonly property var twoRows: [
        { type: "label", label: "Status", value: "Ready" },
        { type: "label", label: "Owner", value: "Ada" }
    ]

    Component {
        id: detailComponent
        Rectangle {
            property alias view: view
            property alias markdown: view.markdown
            property alias metadata: view.metadata
            width: 1000
            height: 480
            color: Theme.background
            MarkdownDetailView {
                id: view
                anchors.fill: parent
                markdown: ""
            }
        }
    }

    Component {
        id: bareComponent
        MarkdownDetailView {
            width: 1000
            height: 480
        }
    }

    Component {
        id: extensionPage
        Rectangle {
            property alias view: view
            property ExtensionViewHost host: null
            width: 1000
            height: 480
            color: Theme.background
            ExtensionView {
                id: view
                anchors.fill: parent
                host: parent.host
            }
        }
    }

    function detail(markdown, metadata) {
        const p = createTemporaryObject(detailComponent, testCase, { markdown: markdown, metadata: metadata });
        verify(p);
        pixels.frame(p);
        return p;
    }

    function cleanup() {
        launcherFixture.leaveToRoot();
        viewHosts.clearSent();
    }

    function test_partsAndWidths_data() {
        return [
            { tag: "nothing", markdown: "", metadata: [], parts: [false, false, false] },
            { tag: "markdown only", markdown: "# Hello", metadata: [], parts: [true, false, false], widths: [1000] },
            { tag: "metadata only", markdown: "", metadata: twoRows, parts: [false, false, true], widths: [1000] },
            { tag: "both", markdown: "# Hello", metadata: twoRows, parts: [true, true, true], widths: [599, 1, 400] },
        ];
    }

    function test_partsAndWidths(data) {
        const v = detail(data.markdown, data.metadata).view;
        const parts = [v.markdownText, v.divider, v.metadataBar];
        compare(parts.map(x => x.visible), data.parts);
        const shown = parts.filter(x => x.visible);
        compare(shown.map(x => Math.round(x.width)), data.widths ?? []);
        if (data.tag === "both") {
            compare(v.divider.x, v.markdownText.width);
            compare(v.metadataBar.x, v.markdownText.width + 1);
        }
    }

    function test_navigationScrollsTheDocument() {
        const paragraphs = Array.from({ length: 80 }, (_, i) => "Paragraph " + (i + 1)).join("\n\n");
        const v = detail(paragraphs, twoRows).view;
        const flick = v.markdownText.view.documentView;
        tryVerify(() => flick.contentHeight > flick.height);
        verify(v.moveDown());
        tryVerify(() => flick.contentY > 0);
        const down = flick.contentY;
        verify(v.moveSectionDown());
        tryVerify(() => flick.contentY > down);
        flick.cancelFlick();
        const up = flick.contentY;
        verify(v.moveUp());
        tryVerify(() => flick.contentY < up);
        verify(v.moveSectionUp());
        flick.cancelFlick();
        verify(v.moveLast());
        tryVerify(() => Math.abs(flick.contentY - flick.maximumY) < 1, 5000, "at the end: " + flick.contentY);
        verify(v.moveFirst());
        tryCompare(flick, "contentY", flick.minimumY);
        // The metadata column stays at its top.
        const column = v.metadataBar.flickable;
        compare(column.contentY, column.originY - column.topMargin);

        // Without markdown the key is still the page's.
        const bare = createTemporaryObject(bareComponent, testCase, { markdown: "", metadata: twoRows });
        compare([bare.moveUp(), bare.moveDown(), bare.moveSectionUp(), bare.moveSectionDown()],
                [true, true, true, true]);
        verify(bare.moveLeft === undefined && bare.moveRight === undefined && bare.restoreFocus === undefined);
    }

    // Once its text is clicked, Shift with the arrows, Home and End moves the selection's end from
    // the click, on into the paragraphs before and after; the copy takes what is selected, and the
    // document scrolls to keep the end in sight. Before a click the keys only scroll it.
    function test_shiftAndTheArrowsExtendTheSelection() {
        const paragraphs = Array.from({ length: 60 }, (_, i) => "Paragraph " + (i + 1) + " of the page.").join("\n\n");
        const v = detail(paragraphs, twoRows).view;
        const flick = v.markdownText.view.documentView;
        const controller = v.markdownText.view.document;
        tryVerify(() => flick.contentHeight > flick.height && flick.layout.itemAt(1));
        documentFixture.setClipboardText("before");
        const copied = () => {
            keySequence(StandardKey.Copy);
            return documentFixture.clipboardText();
        };

        flick.forceActiveFocus();
        keyClick(Qt.Key_Right, Qt.ShiftModifier);
        verify(!controller.hasSelection, "nothing is selected before a click");

        const second = flick.layout.itemAt(1).block;
        mouseClick(second, 1, second.height / 2);
        verify(flick.activeFocus);
        for (let i = 0; i < 9; ++i)
            keyClick(Qt.Key_Right, Qt.ShiftModifier);
        compare(copied(), "Paragraph");
        keyClick(Qt.Key_End, Qt.ShiftModifier);
        compare(copied(), "Paragraph 2 of the page.");
        keyClick(Qt.Key_Home, Qt.ShiftModifier);
        verify(!controller.hasSelection, "back at the click");
        keyClick(Qt.Key_Up, Qt.ShiftModifier);
        compare(copied(), "Paragraph 1 of the page.", "up into the paragraph before");

        // Down runs on through the page, scrolling along; Left steps back over a paragraph's end.
        for (let i = 0; i < 40; ++i)
            keyClick(Qt.Key_Down, Qt.ShiftModifier);
        keyClick(Qt.Key_Left, Qt.ShiftModifier);
        const text = copied();
        verify(text.startsWith("Paragraph 2 of the page.\n\nParagraph 3 of"), text.substring(0, 60));
        verify(text.endsWith("\n\nParagraph 40 of the page."), text.substring(text.length - 80));
        verify(flick.contentY > flick.minimumY + flick.height, "scrolled along");
    }

    // Home and End take the document to its start and end while nothing in it was clicked (the
    // text reached with Tab); once it is clicked they move the caret to its line's start or end,
    // from where Shift with them selects the line.
    function test_homeAndEndScrollTheDocumentAndMoveAClickedCaret() {
        const paragraphs = Array.from({ length: 60 }, (_, i) => "Paragraph " + (i + 1) + " of the page.").join("\n\n");
        const v = detail(paragraphs, twoRows).view;
        const flick = v.markdownText.view.documentView;
        const controller = v.markdownText.view.document;
        tryVerify(() => flick.contentHeight > 2 * flick.height && flick.layout.itemAt(1));
        documentFixture.setClipboardText("before");
        const copied = () => {
            keySequence(StandardKey.Copy);
            return documentFixture.clipboardText();
        };

        flick.forceActiveFocus();
        keyClick(Qt.Key_End);
        tryVerify(() => Math.abs(flick.contentY - flick.maximumY) < 1, 5000, "End: " + flick.contentY);
        keyClick(Qt.Key_Home);
        tryCompare(flick, "contentY", flick.minimumY);
        verify(!controller.hasSelection);

        const second = flick.layout.itemAt(1).block;
        mouseClick(second, 30, second.height / 2);
        verify(flick.activeFocus);
        keyClick(Qt.Key_Home);
        verify(!controller.hasSelection, "the caret moved, nothing selected");
        keyClick(Qt.Key_End, Qt.ShiftModifier);
        compare(copied(), "Paragraph 2 of the page.");
        keyClick(Qt.Key_End);
        verify(!controller.hasSelection);
        keyClick(Qt.Key_Home, Qt.ShiftModifier);
        compare(copied(), "Paragraph 2 of the page.");
        compare(flick.contentY, flick.minimumY, "the caret's moves stay where the text is");
    }

    function test_theCrashPageShowsItsText() {
        const props = extensionPages.crashPageProperties("\n  TypeError: x is undefined\n    at run (index.js:3)\n");
        const v = createTemporaryObject(bareComponent, testCase, props);
        verify(v);
        verify(v.markdownText.visible);
        verify(!v.metadataBar.visible);
        compare(Math.round(v.markdownText.width), 1000);
        verify(v.markdown.indexOf("TypeError: x is undefined") >= 0);
        tryVerify(() => v.markdownText.markdownModel.rowCount() > 0);
    }

    Component {
        id: crashPage
        Rectangle {
            property alias view: view
            property alias markdown: view.markdown
            property alias wrapCode: view.wrapCode
            width: 760
            height: 420
            color: Theme.background
            MarkdownDetailView {
                id: view
                anchors.fill: parent
                markdown: ""
            }
        }
    }

    function codeBlockIn(item) {
        if (item.codeArea !== undefined && item.codeText !== undefined)
            return item;
        for (let i = 0; i < item.children.length; ++i) {
            const found = codeBlockIn(item.children[i]);
            if (found)
                return found;
        }
        return null;
    }

    // A stack trace's lines are longer than the launcher is wide: on the crash page they wrap,
    // and nothing of them lies beyond the right edge; an extension's own code block still keeps
    // its lines whole and scrolls sideways.
    function test_aLongTraceIsShownWhole() {
        const frame = "    at renderWithHooks (file:///home/ada/.local/share/orvanta/data/extensions/weather/node_modules/react-dom/cjs/react-dom.development.js:14985:18)";
        const trace = "TypeError: Cannot read properties of undefined (reading 'temperature') while rendering the forecast\n"
                      + Array.from({ length: 4 }, () => frame).join("\n");
        // One theme: a wrapped trace drawn in one theme and then another leaves Qt's render-thread
        // font caches behind at exit, which LeakSanitizer reports (the other crash page pictures
        // show both themes).
        for (const theme of ["dark"]) {
            verify(pixels.setTheme("orvanta-" + theme));
            const p = createTemporaryObject(crashPage, testCase, extensionPages.crashPageProperties(trace));
            verify(p);
            let block = null;
            tryVerify(() => (block = codeBlockIn(p.view)) !== null && block.codeText.lineCount > 0);
            verify(block.wrap);
            compare(block.codeArea.contentWidth, block.codeArea.width);
            verify(block.codeText.contentWidth <= block.codeArea.width + 1,
                   block.codeText.contentWidth + " > " + block.codeArea.width);
            // Five lines of the trace, each longer than the block, take more than five lines.
            verify(block.codeText.lineCount > 5, "lines: " + block.codeText.lineCount);
            verify(block.codeText.text.indexOf("react-dom.development.js:14985:18") >= 0);
            pixels.frame(p);
            verify(pixels.grab(p, "crash_page_" + theme));
            p.destroy();
        }
        verify(pixels.setTheme("orvanta-dark"));

        const plain = createTemporaryObject(crashPage, testCase, { markdown: "```\n" + frame + "\n```" });
        let block = null;
        tryVerify(() => (block = codeBlockIn(plain.view)) !== null && block.codeText.lineCount > 0);
        verify(!block.wrap);
        compare(block.codeText.lineCount, 1);
        verify(block.codeArea.contentWidth > block.codeArea.width);
    }

    function test_theExtensionViewShowsDetailRenders() {
        const h = viewHosts.pushExtensionHost();
        viewHosts.render(h, JSON.stringify({
            "$t": "detail", markdown: "# Release notes",
            children: [{ "$t": "metadata", children: [{ "$t": "metadata-label", title: "Version", text: "1.2" }] }]
        }));
        const p = createTemporaryObject(extensionPage, testCase, { host: h });
        const d = findChild(p.view, "extensionDetail");
        verify(d);
        compare(d.markdown, "# Release notes");
        compare(d.metadata.length, 1);
        verify(d.divider.visible);
        tryCompare(d.metadataBar, "width", 400);
        compare([KeyTarget.MoveUp, KeyTarget.MoveDown, KeyTarget.MoveSectionUp, KeyTarget.MoveSectionDown,
                 KeyTarget.MoveLeft, KeyTarget.MoveRight]
                    .map(move => launcherFixture.runMove(p.view, move)), [true, true, true, true, false, false]);

        // A later detail render updates the same page.
        viewHosts.render(h, JSON.stringify({ "$t": "detail", markdown: "# Updated" }));
        compare(findChild(p.view, "extensionDetail"), d);
        compare(d.markdown, "# Updated");
        verify(!d.metadataBar.visible);
        verify(!d.divider.visible);
    }

    function listWithDetail(showing, detail) {
        return JSON.stringify({
            "$t": "list", isShowingDetail: showing,
            children: [{ "$t": "list-item", id: "a", title: "Apple", children: [detail] },
                       { "$t": "list-item", id: "b", title: "Banana" }]
        });
    }

    function test_theListDetailPane_data() {
        const metadata = { "$t": "metadata", children: [{ "$t": "metadata-label", title: "Colour", text: "Red" }] };
        return [
            { tag: "markdown and metadata", showing: true,
              detail: { "$t": "list-item-detail", markdown: "Crisp", children: [metadata] }, content: true, bar: true },
            { tag: "metadata only", showing: true,
              detail: { "$t": "list-item-detail", children: [metadata] }, content: false, bar: true },
            { tag: "not showing", showing: false,
              detail: { "$t": "list-item-detail", markdown: "Crisp", children: [metadata] }, pane: false },
        ];
    }

    function test_theListDetailPane(data) {
        const h = viewHosts.pushExtensionHost();
        viewHosts.render(h, listWithDetail(data.showing, data.detail));
        const p = createTemporaryObject(extensionPage, testCase, { host: h });
        const list = findChild(p.view, "extensionList");
        tryVerify(() => list.listView.currentIndex === 0);
        if (data.pane === false) {
            verify(findChild(p.view, "extensionDetailPanel") === null);
            return;
        }
        let pane = null;
        tryVerify(() => (pane = findChild(p.view, "extensionDetailPanel")) !== null);
        compare(pane.hasContent, data.content);
        compare(pane.bar.visible, data.bar);
        const text = findChild(pane, "extensionDetailMarkdown");
        verify(text);
        compare(text.topPadding, 6);
        compare(text.markdown, data.content ? "Crisp" : "");
    }

    function test_sheets() {
        const markdown = "# Weather\n\nA **sunny** day with a light breeze.\n\n- Morning: 14 °C\n- Noon: 21 °C\n\n"
                         + "```js\nconst forecast = await fetchForecast();\n```";
        const metadata = [
            { type: "label", label: "City", value: "Lisbon" },
            { type: "label", label: "Humidity", value: "40 %" },
            { type: "separator" },
            { type: "link", label: "Source", value: "example.org", url: "https://example.org" }
        ];
        for (const theme of ["light", "dark"]) {
            verify(pixels.setTheme("orvanta-" + theme));
            const p = detail(markdown, metadata);
            tryVerify(() => p.view.markdownText.markdownModel.rowCount() > 0);
            pixels.frame(p);
            verify(pixels.grab(p, "markdown_detail_" + theme));
            p.destroy();
        }
        verify(pixels.setTheme("orvanta-dark"));
    }

    // Texts that are hard on a document view, each past the bounds the markdown model sets, show
    // their first rows: raw HTML nested past what goes to the rich-text parser shows as its
    // source, the rest as blocks in pieces that stand one under the other.
    function test_hardDocumentsShowTheirFirstRows_data() {
        const words = n => "word ".repeat(n).trim();
        let table = "|" + " head |".repeat(100) + "\n" + "|-".repeat(100) + "|\n";
        for (let i = 0; i < 40; ++i)
            table += "|" + (" c" + i + " |").repeat(100) + "\n";
        const nested = [];
        for (let i = 0; i < 40; ++i)
            nested.push(" ".repeat(2 * i) + "- level " + i);
        return [
            { tag: "nested_html", markdown: "<div>".repeat(2000) + "x" },
            { tag: "wide_table", markdown: table },
            { tag: "cjk", markdown: "漢字仮名交じり文は空白なしで続く長い段落になる。".repeat(120) },
            { tag: "emphasis", markdown: "*a* ".repeat(1500) },
            { tag: "links", markdown: "[a link](https://example.com/) ".repeat(600) },
            { tag: "nested_lists", markdown: nested.join("\n") },
            { tag: "code", markdown: "```js\n" + "const x = await value(1);\n".repeat(300) + "```" },
            { tag: "heading", markdown: "# " + words(1000) },
        ];
    }

    function test_hardDocumentsShowTheirFirstRows(data) {
        const p = detail(data.markdown, twoRows);
        const text = p.view.markdownText;
        const layout = text.view.documentView.layout;
        tryVerify(() => !text.markdownModel.loading && layout.count > 0 && layout.itemAt(0) !== null);
        tryVerify(() => !documentFixture.cacheActive(layout));
        // Pieces stand right under the block they continue.
        for (let row = 1; row < layout.count && layout.itemAt(row); ++row)
            if (text.markdownModel.data(text.markdownModel.index(row, 0), 259))
                compare(layout.rowY(row), layout.rowY(row - 1) + layout.rowHeight(row - 1));
        pixels.frame(p);
        verify(pixels.grab(p, "markdown_detail_hard_" + data.tag));
        // Text is drawn on the page's left part, the document.
        let drawn = 0;
        const background = pixels.pixel("markdown_detail_hard_" + data.tag, 590, 470);
        for (let y = 20; y < 460; y += 4)
            for (let x = 20; x < 580; x += 4)
                if (!Qt.colorEqual(pixels.pixel("markdown_detail_hard_" + data.tag, x, y), background))
                    ++drawn;
        verify(drawn > 150, "drawn points " + drawn);
        if (data.tag === "nested_html")
            verify(text.markdownModel.data(text.markdownModel.index(0, 0), 258).html.startsWith("&lt;div&gt;"));
    }
}
