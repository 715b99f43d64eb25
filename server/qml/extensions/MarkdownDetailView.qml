import QtQuick
import QtQuick.Layouts
import Orvanta

// The full-size detail page of an extension (and of a crash report): the markdown on the left,
// the metadata column on the right, either of which may be missing. A missing part takes no room,
// so a lone part spans the page. Up and Down scroll the document, never the metadata column.
RowLayout {
    id: root

    required property string markdown
    property var metadata: []
    // A crash report's stack trace wraps, so no line of it is cut at the right edge.
    property bool wrapCode: false
    readonly property bool _hasMarkdown: markdown !== ""
    readonly property bool _hasMetadata: !!metadata && metadata.length > 0
    readonly property alias markdownText: document
    readonly property alias divider: divider
    readonly property alias metadataBar: bar

    // The document is asked also while it is hidden: the key still belongs to this page.
    KeyTarget.onMoveUp: root.moveUp()
    KeyTarget.onMoveDown: root.moveDown()
    KeyTarget.onMoveSectionUp: root.moveSectionUp()
    KeyTarget.onMoveSectionDown: root.moveSectionDown()
    KeyTarget.onMovePageUp: root.movePageUp()
    KeyTarget.onMovePageDown: root.movePageDown()
    KeyTarget.onMoveFirst: root.moveFirst()
    KeyTarget.onMoveLast: root.moveLast()
    function moveUp() {
        document.scrollUp();
        return true;
    }
    function moveDown() {
        document.scrollDown();
        return true;
    }
    function moveSectionUp() { return root.moveUp(); }
    function moveSectionDown() { return root.moveDown(); }
    // Page Up and Page Down scroll by pages from the start, before the text is clicked.
    function movePageUp() {
        document.scrollPageUp();
        return true;
    }
    function movePageDown() {
        document.scrollPageDown();
        return true;
    }
    // Home and End (Ctrl+Home and Ctrl+End too) go to the document's start and end.
    function moveFirst() {
        document.scrollToStart();
        return true;
    }
    function moveLast() {
        document.scrollToEnd();
        return true;
    }

    spacing: 0

    MarkdownText {
        id: document
        objectName: "detailMarkdown"

        Layout.fillWidth: true
        Layout.fillHeight: true
        visible: root._hasMarkdown
        markdown: root.markdown
        wrapCode: root.wrapCode
        contentPadding: 20
    }

    ContentDivider {
        id: divider
        objectName: "detailDivider"

        Layout.fillHeight: true
        Layout.preferredWidth: 1
        vertical: true
        visible: root._hasMarkdown && root._hasMetadata
    }

    MetadataBar {
        id: bar
        objectName: "detailMetadata"

        Layout.fillHeight: true
        Layout.fillWidth: !root._hasMarkdown
        Layout.preferredWidth: root._hasMarkdown ? root.width * 0.4 : -1
        visible: root._hasMetadata
        model: root.metadata
    }
}
