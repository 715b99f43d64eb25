import QtQuick
import QtTest
import Orvanta
import "../data"

// A sheet of every text block of a markdown document, light and dark, with a selection across
// three blocks and the find bar open over its marks (artefacts/qml/markdown_blocks_light.png,
// markdown_blocks_dark.png).
TestCase {
    id: testCase

    name: "MarkdownBlocksSheet"
    width: 560
    height: 900
    visible: true
    when: windowShown

    readonly property string document: [
        "# Document blocks",
        "A paragraph with **bold**, *italic*, `inline code` and a [link](https://example.com), long enough to wrap onto a second line.",
        "## Lists",
        "- A bullet item\n- Another bullet\n  1. nested first\n  2. nested second\n- The last bullet",
        "3. Three\n4. Four",
        "### A third-level heading",
        "> A plain quote, drawn in muted italics beside its bar.\n>\n> Its second paragraph.",
        "> [!NOTE]\n> A note with **bold** words.",
        "> [!TIP]\n> A tip.",
        "> [!IMPORTANT]\n> Something important.",
        "> [!WARNING]\n> A warning.",
        "> [!CAUTION]\n> A caution.",
        "---",
        "<div>\n<p>An HTML block's text</p>\n</div>",
        "A closing paragraph about bullets.",
    ].join("\n\n")

    Component {
        id: markdownComponent

        MarkdownModel {}
    }

    Component {
        id: sheetComponent

        Rectangle {
            id: sheet

            property alias view: view
            property alias bar: bar
            required property MarkdownModel model

            width: 560
            height: 900
            color: Theme.background

            DocumentView {
                id: view

                anchors.fill: parent
                anchors.margins: 16
                documentModel: sheet.model
                delegate: DocumentBlockPicker {}
            }

            DocumentFindBar {
                id: bar

                x: parent.width - width - 12
                y: 12
                width: implicitWidth
                height: implicitHeight
                search: view.document.search
            }
        }
    }

    function pointOf(view, text, position) {
        const rect = text.positionToRectangle(position);
        return text.mapToItem(view, rect.x + 1, rect.y + rect.height / 2);
    }

    function test_sheet() {
        const model = createTemporaryObject(markdownComponent, testCase);
        model.setMarkdown(document);
        const sheet = createTemporaryObject(sheetComponent, testCase, { model: model });
        const view = sheet.view;
        view.layout.forceLayout();
        tryVerify(() => documentFixture.settled(view.layout), 20000);
        verify(view.count >= 15);

        // From the middle of the paragraph to the middle of the first list's second item.
        const paragraph = view.layout.itemAt(1).content;
        const list = view.layout.itemAt(3).content;
        const items = [];
        const collect = item => {
            for (const child of item.children) {
                if (child.selectionPart !== undefined)
                    items.push(child);
                collect(child);
            }
        };
        collect(list);
        const from = pointOf(view, paragraph, 20);
        const to = pointOf(view, items[1], 7);
        mousePress(view, from.x, from.y);
        mouseMove(view, from.x, from.y + 6);
        mouseMove(view, to.x, to.y);
        mouseRelease(view, to.x, to.y);
        verify(view.document.hasSelection);

        sheet.bar.open();
        for (const key of "bullet")
            keyClick(key);
        tryCompare(sheet.bar, "counterText", "1 / 4", 5000);
        // The current match outside the selection, where its stronger mark shows.
        sheet.view.document.search.next();
        compare(sheet.bar.counterText, "2 / 4");
        view.contentY = 0;
        view.layout.forceLayout();

        for (const theme of ["light", "dark"]) {
            verify(pixels.setTheme("orvanta-" + theme));
            pixels.frame(sheet);
            verify(pixels.grab(sheet, "markdown_blocks_" + theme));
        }
        verify(pixels.setTheme("orvanta-dark"));
    }
}
