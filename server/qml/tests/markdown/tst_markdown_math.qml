// Inline and display math of a markdown text drawn by rich-text blocks whose images come from
// DocumentTextImages; the picture goes to <build>/artefacts/markdown/math.png.
import QtQuick
import QtTest
import Orvanta

TestCase {
    id: testCase
    name: "MarkdownMath"
    when: windowShown
    width: 520
    height: 260
    visible: true

    MarkdownModel { id: markdown }

    Rectangle {
        id: page
        width: 500
        height: blocks.height + 24
        color: Theme.background

        Column {
            id: blocks
            x: 12
            y: 12
            width: 476
            spacing: 8

            Repeater {
                id: repeater
                model: markdown
                delegate: TextEdit {
                    id: block
                    required property var blockData
                    width: blocks.width
                    readOnly: true
                    textFormat: TextEdit.RichText
                    wrapMode: TextEdit.Wrap
                    font.pixelSize: 16
                    color: Theme.foreground
                    text: blockData.html

                    DocumentTextImages {
                        document: block.textDocument
                        devicePixelRatio: 1
                    }
                }
            }
        }
    }

    function inkInRow(name, item, y) {
        const origin = item.mapToItem(page, 0, 0);
        for (let x = 0; x < item.width; x += 1) {
            const c = pixels.pixel(name, Math.round(origin.x + x), Math.round(origin.y + y));
            if (Math.abs(c.r - page.color.r) + Math.abs(c.g - page.color.g) + Math.abs(c.b - page.color.b) > 0.3)
                return true;
        }
        return false;
    }

    function test_inlineAndDisplayMath() {
        markdown.setMarkdown("Euler's identity $e^{i\\pi} + 1 = 0$ sits in the line, and so does $\\sqrt{x^2+y^2}$.\n\n"
                             + "$$\\int_0^1 x^2\\,dx = \\frac{1}{3}$$");
        tryVerify(() => repeater.count === 2, 20000);
        const paragraph = repeater.itemAt(0);
        const display = repeater.itemAt(1);
        verify(paragraph.text.indexOf("orvanta-math:/") >= 0);
        // A fraction with an integral at 1.2 times 16 px is well over two text lines tall.
        tryVerify(() => display.contentHeight > 40);
        verify(paragraph.contentHeight > 20);
        // The formula's picture comes from its own provider: grab again until it is drawn.
        tryVerify(() => pixels.grab(page, "math", "markdown") && inkInRow("math", display, display.contentHeight / 2),
                  10000, "the display formula is drawn");
    }
}
