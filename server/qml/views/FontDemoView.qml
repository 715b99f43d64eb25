import QtQuick
import Orvanta

// One font family's showcase: the host's markdown, headings included, set in that family. Up and
// Down scroll it; there are no sections, so Ctrl+Up and Ctrl+Down pass by.
Item {
    id: root

    required property FontDemoViewHost host
    readonly property alias markdownText: document

    KeyTarget.onMoveUp: root.moveUp()
    KeyTarget.onMoveDown: root.moveDown()

    function moveUp() {
        document.scrollUp();
        return true;
    }

    function moveDown() {
        document.scrollDown();
        return true;
    }

    MarkdownText {
        id: document
        objectName: "fontDemoMarkdown"

        anchors.fill: parent
        markdown: root.host ? root.host.showcaseMarkdown : ""
        fontFamily: root.host ? root.host.fontFamily : ""
    }
}
