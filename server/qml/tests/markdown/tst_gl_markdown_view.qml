import QtQuick
import QtQuick.Controls
import QtTest
import Orvanta

// Pictures of a markdown document with every kind of block, of an image's open context menu and
// of the image preview, light and dark (artefacts/qml/markdown_view_*.png,
// markdown_image_menu_*.png, markdown_image_preview_*.png).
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
}
