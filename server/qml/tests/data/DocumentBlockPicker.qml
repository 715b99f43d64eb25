// A document delegate for the tests of the text blocks: picks heading, paragraph, list, quote,
// callout, rule and HTML blocks by their type and hands them the block's data and typography.
import QtQuick
import Orvanta

Item {
    id: block

    required property int index
    required property int blockType
    required property var blockData

    property string fontFamily: ""
    property real fontSize: Theme.regularFontSize
    property real lineHeight: 1.0
    readonly property Item content: loader.item

    DocumentScope.row: index
    width: parent ? parent.width : 0
    height: loader.height

    Loader {
        id: loader

        width: parent.width
        sourceComponent: {
            switch (block.blockType) {
            case Markdown.Heading: return heading;
            case Markdown.Paragraph: return paragraph;
            case Markdown.BulletList: return list;
            case Markdown.OrderedList: return list;
            case Markdown.Blockquote: return quote;
            case Markdown.Callout: return callout;
            case Markdown.HorizontalRule: return rule;
            case Markdown.HtmlBlock: return html;
            default: return null;
            }
        }
    }

    Component {
        id: heading

        MdHeading {
            blockData: block.blockData
            first: block.index === 0
            fontFamily: block.fontFamily
            fontSize: block.fontSize
            lineHeight: block.lineHeight
        }
    }

    Component {
        id: paragraph

        MdParagraph {
            blockData: block.blockData
            fontFamily: block.fontFamily
            fontSize: block.fontSize
            lineHeight: block.lineHeight
        }
    }

    Component {
        id: list

        MdList {
            blockData: block.blockData
            ordered: block.blockType === Markdown.OrderedList
            fontFamily: block.fontFamily
            fontSize: block.fontSize
            lineHeight: block.lineHeight
        }
    }

    Component {
        id: quote

        MdBlockquote {
            blockData: block.blockData
            fontFamily: block.fontFamily
            fontSize: block.fontSize
            lineHeight: block.lineHeight
        }
    }

    Component {
        id: callout

        MdCallout {
            blockData: block.blockData
            fontFamily: block.fontFamily
            fontSize: block.fontSize
            lineHeight: block.lineHeight
        }
    }

    Component {
        id: rule

        MdHorizontalRule {
            blockData: block.blockData
        }
    }

    Component {
        id: html

        MdHtmlBlock {
            blockData: block.blockData
            fontFamily: block.fontFamily
            fontSize: block.fontSize
            lineHeight: block.lineHeight
        }
    }
}
