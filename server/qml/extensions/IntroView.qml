import QtQuick
import Orvanta

// The screen a command shows before its content, or in its place while it cannot work yet: a
// centred card (icon, title, description) for setup prompts, or a markdown page for first-use
// introductions. The host picks the form and supplies the one action; the view only displays, and
// takes no keys or focus of its own.
Item {
    id: root

    required property IntroViewHost host
    readonly property bool _centered: root.host ? root.host.centered : false
    readonly property alias markdownText: document
    readonly property alias card: card

    MarkdownText {
        id: document
        objectName: "introMarkdown"

        anchors.fill: parent
        visible: !!root.host && !root._centered
        markdown: root.host ? root.host.introMarkdown : ""
        contentPadding: 20
    }

    Column {
        id: card
        objectName: "introCard"

        anchors.top: parent.top
        anchors.topMargin: 40
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(520, root.width - 40)
        spacing: 12
        visible: root._centered

        VelmImage {
            objectName: "introIcon"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 56
            height: 56
            source: root.host ? root.host.icon : ""
        }

        Text {
            objectName: "introTitle"
            width: card.width
            text: root.host ? root.host.title : ""
            textFormat: Text.PlainText
            color: Theme.foreground
            font.pointSize: Theme.regularFontSize * 1.6
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }

        Text {
            objectName: "introDescription"
            width: card.width
            text: root.host ? root.host.description : ""
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.pointSize: Theme.regularFontSize
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
    }
}
