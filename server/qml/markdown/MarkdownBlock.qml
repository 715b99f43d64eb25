import QtQuick
import Orvanta

// Draws one block of a markdown model with the component of its type, handing the block's data
// on unchanged. Every setting is a live binding, so a change reaches the loaded block in place;
// bullet and ordered lists share one component.
Loader {
    id: root

    required property int blockType
    required property var blockData
    property int blockIndex: -1
    property var mdModel: null
    property string fontFamily: ""
    property real fontSize: Theme.regularFontSize
    property real lineHeight: 1.0
    property real maxImageHeight: 200
    // Code blocks wrap their long lines instead of scrolling them sideways.
    property bool wrapCode: false
    // Off for text from elsewhere: web pictures then load only when clicked.
    property bool fetchRemoteImages: true

    signal imagePreviewRequested(string source, string link)

    width: parent ? parent.width : 0
    asynchronous: false
    sourceComponent: {
        switch (root.blockType) {
        case Markdown.Heading: return heading;
        case Markdown.Paragraph: return paragraph;
        case Markdown.CodeBlock: return code;
        case Markdown.BulletList:
        case Markdown.OrderedList: return list;
        case Markdown.Table: return table;
        case Markdown.Image: return image;
        case Markdown.HorizontalRule: return rule;
        case Markdown.HtmlBlock: return html;
        case Markdown.Blockquote: return quote;
        case Markdown.Callout: return callout;
        case Markdown.Math: return math;
        default: return null;
        }
    }

    Component {
        id: heading

        MdHeading {
            blockData: root.blockData
            first: root.blockIndex === 0
            fontFamily: root.fontFamily
            fontSize: root.fontSize
            lineHeight: root.lineHeight
        }
    }

    Component {
        id: paragraph

        MdParagraph {
            blockData: root.blockData
            fontFamily: root.fontFamily
            fontSize: root.fontSize
            lineHeight: root.lineHeight
        }
    }

    Component {
        id: code

        MdCodeBlock {
            blockData: root.blockData
            fontSize: root.fontSize * 0.9
            lineHeight: root.lineHeight
            blockIndex: root.blockIndex
            mdModel: root.mdModel
            wrap: root.wrapCode
        }
    }

    Component {
        id: list

        MdList {
            blockData: root.blockData
            ordered: root.blockType === Markdown.OrderedList
            fontFamily: root.fontFamily
            fontSize: root.fontSize
            lineHeight: root.lineHeight
        }
    }

    Component {
        id: table

        MdTable {
            blockData: root.blockData
            fontFamily: root.fontFamily
            fontSize: root.fontSize
            lineHeight: root.lineHeight
        }
    }

    Component {
        id: image

        MdImage {
            blockData: root.blockData
            fontSize: root.fontSize * 0.9
            maxImageHeight: root.maxImageHeight
            actions: root.mdModel
            fetchRemote: root.fetchRemoteImages
            onPreviewRequested: (source, link) => root.imagePreviewRequested(source, link)
        }
    }

    Component {
        id: rule

        MdHorizontalRule {
            blockData: root.blockData
        }
    }

    Component {
        id: html

        MdHtmlBlock {
            blockData: root.blockData
            fontFamily: root.fontFamily
            fontSize: root.fontSize
            lineHeight: root.lineHeight
        }
    }

    Component {
        id: quote

        MdBlockquote {
            blockData: root.blockData
            fontFamily: root.fontFamily
            fontSize: root.fontSize
            lineHeight: root.lineHeight
        }
    }

    Component {
        id: callout

        MdCallout {
            blockData: root.blockData
            fontFamily: root.fontFamily
            fontSize: root.fontSize
            lineHeight: root.lineHeight
        }
    }

    Component {
        id: math

        MdMath {
            blockData: root.blockData
            fontSize: root.fontSize
        }
    }
}
