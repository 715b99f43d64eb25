// A minimal markdown block for the document engine's tests: headings, paragraphs and code as one
// text, lists as one text per item (their parts), rules as one unit, tables through an embedded
// layout over the block's table model.
import QtQuick
import Orvanta

Item {
    id: block

    required property int index
    required property int blockType
    required property var blockData

    readonly property bool isList: blockType === Markdown.BulletList || blockType === Markdown.OrderedList
    readonly property bool isCode: blockType === Markdown.CodeBlock
    readonly property bool isRule: blockType === Markdown.HorizontalRule
    readonly property bool isTable: blockType === Markdown.Table
    property alias table: table
    property alias rule: ruleSelection

    // The text item of part `k` of a text block (list items are parts 0, 1, ...).
    function textAt(k) {
        return textRepeater.itemAt(k);
    }

    DocumentScope.row: index
    width: parent ? parent.width : 0
    height: isRule ? 20 : isTable ? table.height : texts.implicitHeight

    Column {
        id: texts

        width: parent.width
        visible: !block.isRule && !block.isTable

        Repeater {
            id: textRepeater

            model: block.isRule || block.isTable ? [] : block.isList ? block.blockData.items : [block.blockData]

            delegate: TextEdit {
                required property var modelData

                width: texts.width
                leftPadding: block.isList ? 16 : 0
                readOnly: true
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.RichText
                font.pixelSize: 14
                font.family: block.isCode ? "DejaVu Sans Mono" : "DejaVu Sans"
                selectionColor: "#8ab4f8"
                text: block.isCode ? modelData.highlightedHtml : modelData.html

                DocumentTextSelection {
                    part: block.isList ? modelData.selectionPart : 0
                }
            }
        }
    }

    Item {
        anchors.fill: parent
        visible: block.isRule

        Rectangle {
            anchors.centerIn: parent
            width: parent.width
            height: 2
            color: ruleSelection.hasSelection ? "#1a73e8" : "#999"
        }

        DocumentSelection {
            id: ruleSelection

            enabled: block.isRule
            selectedText: "---"
        }
    }

    DocumentTableBlock {
        id: table

        width: parent.width
        visible: block.isTable
        viewport: block.parent ? block.parent.parent : null
        headers: block.isTable ? block.blockData.headers : []
        rows: block.isTable ? block.blockData.rows : []
    }
}
