import QtQuick
import QtQuick.Controls
import QtTest
import Orvanta

// Pictures of a markdown document with every kind of block, of an image's open context menu and
// of the image preview, light and dark (artefacts/qml/markdown_view_*.png,
// markdown_image_menu_*.png, markdown_image_preview_*.png), and of find's marks across the cut of
// a long paragraph (find_across_pieces.png).
TestCase {
    id: testCase

    name: "MarkdownViewSheet"
    visible: true
    when: windowShown

    function showcase(picture) {
        return [
            "# Every block",
            "A paragraph with **bold**, *italic*, `inline code` and a [link](https://example.com).",
            "```cpp\n// A code block\nint main() {\n    return 0;\n}\n```",
            "- A bullet\n- Another bullet\n  1. nested",
            "1. First\n2. Second",
            "| Name | Count | Note |\n|:-----|:----:|-----:|\n| apples | 3 | fresh |\n| pears | 12 | a longer note that wraps inside its column |",
            "![A picture](" + picture + ")",
            "$$\\int_0^1 x^2\\,dx = \\frac{1}{3}$$",
            "> A quote.",
            "> [!TIP]\n> A tip.",
            "---",
            "<div>\n<p>An HTML block</p>\n</div>",
        ].join("\n\n");
    }

    Component {
        id: windowComponent

        Window {
            id: window

            property alias text: text

            width: 620
            height: 1200
            visible: true
            color: Theme.background

            // The picture of the window's content has no window behind it.
            Rectangle {
                anchors.fill: parent
                color: Theme.background
            }

            MarkdownText {
                id: text

                anchors.fill: parent
            }
        }
    }

    function blockOfType(text, type) {
        const view = text.view.documentView;
        for (let row = 0; row < view.count; ++row) {
            const item = view.layout.itemAt(row);
            if (item && item.blockType === type)
                return item.block.item;
        }
        return null;
    }

    function test_pictures() {
        const picture = http.servePicture("/showcase.png", 320, 160);
        const window = createTemporaryObject(windowComponent, testCase);
        const text = window.text;
        text.markdown = showcase(picture);
        const view = text.view.documentView;
        // Long texts are parsed off the GUI thread.
        tryVerify(() => view.count >= 12, 20000);
        view.layout.forceLayout();
        tryVerify(() => documentFixture.settled(view.layout), 20000);
        const image = blockOfType(text, Markdown.Image);
        verify(image);
        tryVerify(() => image.ready, 10000);
        // Drawn in the scene, so that the picture holds it.
        image.menu.popupType = Popup.Item;
        view.layout.forceLayout();
        tryVerify(() => documentFixture.settled(view.layout), 20000);

        for (const theme of ["light", "dark"]) {
            verify(pixels.setTheme("orvanta-" + theme));
            pixels.frame(window.contentItem);
            verify(pixels.grab(window.contentItem, "markdown_view_" + theme));

            const p = image.frame.mapToItem(window.contentItem, image.frame.width / 2, image.frame.height / 2);
            mouseClick(window.contentItem, p.x, p.y, Qt.RightButton);
            tryCompare(image.menu, "opened", true);
            tryCompare(image.menu, "opacity", 1);
            pixels.frame(window.contentItem);
            verify(pixels.grab(window.contentItem, "markdown_image_menu_" + theme));
            image.menu.close();
            tryCompare(image.menu, "visible", false);

            image.openPreview();
            const preview = text.view.imagePreview;
            tryVerify(() => preview.item && preview.item.opened, 5000);
            tryCompare(preview.item, "opacity", 1);
            pixels.frame(window.contentItem);
            verify(pixels.grab(window.contentItem, "markdown_image_preview_" + theme));
            preview.item.close();
            tryCompare(preview, "active", false, 5000);
        }
        verify(pixels.setTheme("orvanta-dark"));
    }

    function textsIn(item) {
        let found = [];
        for (const child of item.children) {
            if (child.selectionPart !== undefined)
                found.push(child);
            found = found.concat(textsIn(child));
        }
        return found;
    }

    // The rectangles that a text item's find highlighter marks as the current match.
    function currentMarks(textItem) {
        for (const child of textItem.data) {
            if (child && child.rects !== undefined)
                return child.rects.filter(mark => mark.current).map(mark => mark.rect);
        }
        return [];
    }

    function plainCount(text, term) {
        const lower = text.toLowerCase();
        const wanted = term.toLowerCase();
        let count = 0;
        for (let at = lower.indexOf(wanted); at >= 0; at = lower.indexOf(wanted, at + wanted.length))
            ++count;
        return count;
    }

    // Find reads a long paragraph's pieces as the paragraph they are: a term that a cut divides is
    // counted once, as a plain count over the paragraph counts it, and each piece marks its own
    // half of it as the current match.
    function test_findMarksATermThatACutDividesInBothPieces() {
        const paragraph = "Dolor lorem ipsum ".repeat(700).trim();
        const window = createTemporaryObject(windowComponent, testCase);
        const text = window.text;
        text.markdown = paragraph;
        const view = text.view.documentView;
        const layout = view.layout;
        tryVerify(() => view.count >= 2, 20000);
        // The first cut in the middle of the view.
        layout.forceLayout();
        tryVerify(() => documentFixture.settled(layout), 20000);
        view.contentY = layout.rowY(1) - view.height / 2;
        layout.forceLayout();
        tryVerify(() => documentFixture.settled(layout) && layout.itemAt(0) && layout.itemAt(1), 20000);
        const first = textsIn(layout.itemAt(0))[0];
        const second = textsIn(layout.itemAt(1))[0];
        verify(first && second);
        const head = first.getText(0, first.length);
        const term = (head + second.getText(0, second.length)).substring(head.length - 4, head.length + 4);

        const search = text.view.document.search;
        search.query = term;
        tryVerify(() => !search.busy && search.resultQuery === term, 5000);
        compare(search.count, plainCount(paragraph, term));
        // The match across the cut: the first one that does not end in the first piece.
        for (let i = plainCount(head.substring(0, head.length - 4), term); i > 0; --i)
            search.next();
        tryVerify(() => currentMarks(first).length === 1 && currentMarks(second).length === 1, 5000);
        const before = currentMarks(first)[0];
        const after = currentMarks(second)[0];
        fuzzyCompare(before.x + before.width + first.leftPadding, first.positionToRectangle(head.length).x, 1.5);
        fuzzyCompare(after.x + second.leftPadding, second.positionToRectangle(0).x, 1.5);
        fuzzyCompare(after.width, second.positionToRectangle(4).x - second.positionToRectangle(0).x, 1.5);
        pixels.frame(window.contentItem);
        verify(pixels.grab(window.contentItem, "find_across_pieces"));
    }
}
