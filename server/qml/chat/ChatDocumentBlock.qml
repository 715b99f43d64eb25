pragma ComponentBehavior: Bound
import QtQuick
import Orvanta

// One row of a chat transcript: the question, a block of the answer (markdown, image,
// attachments, a tool call or a group of calls) or the turn's closing row with the activity dots
// or the error. In the compact form every row draws its slice of the turn's card: each slice's
// rectangle reaches 8 px past its clip above and below, except at the turn's first and last row,
// so the slices join into one card with unbroken sides and rounded ends. The block only emits
// signals; the transcript acts on them.
Item {
    id: root

    required property string kind
    required property string text
    required property int blockType
    required property var blockData
    required property int blockIndex
    required property var markdownModel
    required property bool pending
    required property var attachments
    required property bool failed
    required property var tool
    // A piece of a block too long to lay out at once, after its first: it stands right under it.
    property bool joinsPrevious: false
    // On a turn's closing row: that the store has not saved the turn yet, why, and that it will
    // (the stores' one wording, made by the session).
    property string unsavedNote: ""

    property var imageActions: null
    property bool awaitingResponse: false
    property bool thinking: false
    property bool compact: true
    property real fontSize: Theme.regularFontSize
    property real lineHeight: 1.0
    property real horizontalPadding: 16
    property int bottomSpacing: compact ? 8 : 32

    readonly property bool first: kind === "query"
    readonly property bool last: kind === "tail"
    readonly property bool groupedTool: kind === "tool" && (tool?.grouped ?? false) === true
    readonly property bool toolRow: kind === "tool" || kind === "toolGroup"
    readonly property bool activity: pending && awaitingResponse
    readonly property real _contentHeight: content.item ? content.item.height : 0
    readonly property real topPadding: {
        if (first)
            return compact ? 12 : 0;
        if (joinsPrevious)
            return 0;
        if (last && _contentHeight === 0)
            return 0;
        if (toolRow)
            return groupedTool ? 0 : 4;
        return 8;
    }
    readonly property alias content: content
    readonly property alias card: card
    readonly property alias cardRect: cardRect

    signal previewRequested(var content)
    signal imagePreviewRequested(string source, string link)
    signal toolToggled(var toolId)
    signal toolGroupToggled(var toolId)

    function _field(name, fallback) {
        const value = root.tool ? root.tool[name] : undefined;
        return value === undefined || value === null ? fallback : value;
    }

    implicitHeight: topPadding + _contentHeight + (last ? (compact ? 12 : 0) + bottomSpacing : 0)
    height: implicitHeight

    Item {
        id: card

        visible: root.compact
        x: root.horizontalPadding
        width: Math.max(0, root.width - 2 * root.horizontalPadding)
        height: Math.max(0, root.height - (root.last ? root.bottomSpacing : 0))
        clip: true

        Rectangle {
            id: cardRect

            width: card.width
            y: root.first ? 0 : -8
            height: card.height + (root.first ? 0 : 8) + (root.last ? 0 : 8)
            radius: 8
            border.width: 1
            color: Config.withAlpha(root.failed ? Theme.danger : Theme.foreground, root.failed ? 0.06 : 0.04)
            border.color: Config.withAlpha(root.failed ? Theme.danger : Theme.foreground, root.failed ? 0.35 : 0.12)
        }
    }

    Loader {
        id: content

        x: root.horizontalPadding + (root.compact ? 12 : 0) + (root.groupedTool ? 20 : 0)
        y: root.topPadding
        width: Math.max(0, root.width - 2 * (root.horizontalPadding + (root.compact ? 12 : 0))
                           - (root.groupedTool ? 20 : 0))
        sourceComponent: {
            switch (root.kind) {
            case "query": return root.compact ? questionComponent : bubbleComponent;
            case "tail": return tailComponent;
            case "tool": return toolComponent;
            case "toolGroup": return toolGroupComponent;
            case "attachment": return attachmentComponent;
            default: return markdownComponent;
            }
        }
    }

    Component {
        id: attachmentComponent

        AttachmentList {
            attachments: root.attachments ?? []
            onPreviewRequested: content => root.previewRequested(content)
        }
    }

    Component {
        id: questionComponent

        Column {
            spacing: 8

            DocumentText {
                width: parent.width
                visible: root.text !== ""
                text: root.text
                fontSize: root.fontSize
                lineHeight: root.lineHeight
                color: Config.withAlpha(Theme.foreground, 0.5)
            }

            AttachmentList {
                width: parent.width
                attachments: root.attachments ?? []
                onPreviewRequested: content => root.previewRequested(content)
            }
        }
    }

    Component {
        id: bubbleComponent

        Item {
            id: bubbleRow

            readonly property alias bubble: bubble
            readonly property alias bubbleText: bubbleText
            // The text's own unwrapped width, as its layout measures it: a sum of advances can come
            // out a fraction short of that, and the last word would then wrap.
            readonly property real bubbleWidth: Math.min(0.84 * bubbleRow.width,
                                                         Math.max(48, Math.ceil(bubbleText.implicitWidth) + 32,
                                                                  (root.attachments ?? []).length > 0 ? 320 : 0))

            height: bubble.height + 20

            Rectangle {
                id: bubble

                anchors.right: parent.right
                width: bubbleRow.bubbleWidth
                height: bubbleColumn.height + 24
                radius: 16
                color: Config.withAlpha(Theme.foreground, 0.065)

                Column {
                    id: bubbleColumn

                    x: 16
                    y: 12
                    width: Math.max(0, bubble.width - 32)
                    spacing: 8

                    DocumentText {
                        id: bubbleText

                        width: parent.width
                        visible: root.text !== ""
                        text: root.text
                        fontSize: root.fontSize
                        lineHeight: root.lineHeight
                    }

                    AttachmentList {
                        width: parent.width
                        attachments: root.attachments ?? []
                        onPreviewRequested: content => root.previewRequested(content)
                    }
                }
            }
        }
    }

    Component {
        id: toolGroupComponent

        ToolInvocationHeader {
            readonly property string _name: root._field("name", "")
            readonly property string _summary: root._field("summary", "")

            title: qsTr("%n tool calls", "", Number(root._field("count", 0)))
            subtitle: _summary !== "" ? qsTr("%1 · %2").arg(_name).arg(_summary) : _name
            iconSource: root._field("iconSource", "")
            status: root._field("status", "queued")
            durationMs: root._field("durationMs", null)
            expanded: root._field("expanded", false)
            onToggled: root.toolGroupToggled(root.tool?.id)
        }
    }

    Component {
        id: toolComponent

        ToolInvocation {
            readonly property DocumentController _document: root.DocumentScope.document

            name: root._field("name", "")
            iconSource: root._field("iconSource", "")
            summary: root._field("summary", "")
            status: root._field("status", "queued")
            statusText: root._field("statusText", null)
            durationMs: root._field("durationMs", null)
            expanded: root._field("expanded", false)
            arguments: root._field("arguments", "")
            output: root._field("output", "")
            hasOutput: root._field("hasOutput", false)
            typingTarget: _document ? _document.typingTarget : null
            onToggled: root.toolToggled(root.tool?.id)
        }
    }

    Component {
        id: markdownComponent

        MarkdownBlock {
            blockType: root.blockType
            blockData: root.blockData
            blockIndex: root.blockIndex
            mdModel: root.markdownModel ?? root.imageActions
            fontFamily: Theme.fontFamily
            fontSize: root.fontSize
            lineHeight: root.lineHeight
            maxImageHeight: root.compact ? 200 : 360
            // An answer may name any address; fetching it unasked could carry the conversation away.
            fetchRemoteImages: false
            onImagePreviewRequested: (source, link) => root.imagePreviewRequested(source, link)
        }
    }

    Component {
        id: tailComponent

        Item {
            id: tail

            readonly property alias activityRow: activityRow
            readonly property alias label: label
            readonly property alias dots: dots
            readonly property alias errorText: errorText

            implicitHeight: (root.failed ? errorText.implicitHeight : root.activity ? 24 : 0)
                            + (unsavedText.visible ? unsavedText.implicitHeight + 4 : 0)
            height: implicitHeight

            Row {
                id: activityRow

                width: tail.width
                height: tail.height
                spacing: 8
                visible: root.activity && !root.failed

                Text {
                    id: label

                    anchors.verticalCenter: parent.verticalCenter
                    visible: root.thinking
                    width: Math.max(0, Math.min(implicitWidth, activityRow.width - dots.width - 8))
                    text: qsTr("Thinking")
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.textMuted
                    font.family: Theme.fontFamily
                    font.pointSize: root.fontSize - 1
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }

                PulsingDots {
                    id: dots

                    anchors.verticalCenter: parent.verticalCenter
                    active: activityRow.visible
                }
            }

            DocumentText {
                id: errorText

                width: tail.width
                visible: root.failed
                text: root.text
                fontSize: root.fontSize
                lineHeight: root.lineHeight
                color: Theme.danger
            }

            Text {
                id: unsavedText

                objectName: "unsavedNote"
                y: tail.implicitHeight - implicitHeight
                width: tail.width
                visible: root.last && root.unsavedNote !== ""
                text: root.unsavedNote
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.danger
                font.family: Theme.fontFamily
                font.pointSize: root.fontSize - 1
            }
        }
    }
}
