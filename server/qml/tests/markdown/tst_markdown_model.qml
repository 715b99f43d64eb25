import QtQuick
import QtTest
import Orvanta

TestCase {
    id: testCase

    name: "MarkdownModel"

    // Views declare document models by the base type and are handed a markdown model.
    property DocumentModel document: markdown

    MarkdownModel {
        id: markdown
    }

    Repeater {
        id: blocks

        model: testCase.document

        delegate: Item {
            required property int blockType
            required property var blockData
        }
    }

    function test_blocksReachDelegatesThroughTheirRoles() {
        markdown.setMarkdown("# Title\n\nSome *text*.\n\n```js\nlet a = 1;\n```");
        compare(blocks.count, 3);
        compare(blocks.itemAt(0).blockType, Markdown.Heading);
        compare(blocks.itemAt(0).blockData.level, 1);
        compare(blocks.itemAt(0).blockData.html, "Title");
        compare(blocks.itemAt(1).blockType, Markdown.Paragraph);
        compare(blocks.itemAt(1).blockData.html, "Some <i>text</i>.");
        compare(blocks.itemAt(2).blockType, Markdown.CodeBlock);
        compare(markdown.copyCodeBlock(2), "let a = 1;");
        compare(markdown.copyCodeBlock(0), "");
    }

    function test_theBlockTypesKeepTheirNumbers() {
        const names = ["Heading", "Paragraph", "CodeBlock", "BulletList", "OrderedList", "Table", "Image",
                       "HorizontalRule", "HtmlBlock", "Blockquote", "Callout", "Math"];
        for (let i = 0; i < names.length; ++i)
            compare(Markdown[names[i]], i, names[i]);
    }

    function test_aDocumentModelCannotBeCreated() {
        let error = "";
        try {
            Qt.createQmlObject("import Orvanta; DocumentModel {}", testCase);
        } catch (e) {
            error = e.qmlErrors.map(item => item.message).join("\n");
        }
        verify(error.indexOf("Use a document model supplied by a view host") >= 0, error);
    }
}
