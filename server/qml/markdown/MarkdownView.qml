pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvanta

// A markdown model as a scrollable rendered document: one block per row with side padding,
// keyboard scrolling, copy and select-all, links, image preview, and following the end of a
// document that grows by appended text while the reader is at its end.
Item {
    id: root

    // The launcher's key routing leaves a document its copy, select-all, page and menu keys.
    KeyTarget.role: KeyTarget.Viewer
    required property MarkdownModel model
    property int contentPadding: 12
    property int topPadding: contentPadding
    property string fontFamily: ""
    property bool wrapCode: false
    readonly property real contentHeight: documentView.contentHeight
    readonly property DocumentController document: documentView.document
    readonly property alias documentView: documentView
    // What Page Down and Page Up move: the uncovered height less a line.
    readonly property real pageStep: viewport.pageStep
    readonly property alias imagePreview: imagePreview
    readonly property alias selectionMenu: selectionMenu
    property bool _autoScroll: false

    function scrollUp() {
        documentView.flick(0, 800);
    }

    function scrollDown() {
        documentView.flick(0, -800);
    }

    function scrollPageUp() {
        viewport.scrollPage(-1);
    }

    function scrollPageDown() {
        viewport.scrollPage(1);
    }

    function scrollToStart() {
        documentView.cancelFlick();
        documentView.scrollToBeginning();
    }

    function scrollToEnd() {
        documentView.cancelFlick();
        documentView.scrollToEnd();
    }

    function _openSelectionMenu() {
        documentView.forceActiveFocus();
        selectionMenu.popup();
    }

    function _scrollToEndLater() {
        documentView.scrollToEnd();
        root._autoScroll = false;
    }

    focus: true

    Keys.onPressed: event => {
        switch (event.key) {
        case Qt.Key_Up: root.scrollUp(); break;
        case Qt.Key_Down: root.scrollDown(); break;
        case Qt.Key_PageUp: root.scrollPageUp(); break;
        case Qt.Key_PageDown: root.scrollPageDown(); break;
        // Home and End that no caret took (the text was reached with Tab, not clicked).
        case Qt.Key_Home:
        case Qt.Key_End:
            if (event.modifiers & ~Qt.KeypadModifier & ~Qt.ControlModifier) {
                event.accepted = false;
                return;
            }
            if (event.key === Qt.Key_Home)
                root.scrollToStart();
            else
                root.scrollToEnd();
            break;
        case Qt.Key_Menu: root._openSelectionMenu(); break;
        default: event.accepted = false; return;
        }
        event.accepted = true;
    }

    MarkdownImagePreview {
        id: imagePreview

        actions: root.model
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        cursorShape: Qt.IBeamCursor
    }

    ScrollViewport {
        id: viewport

        anchors.fill: parent
        flickable: documentView
        topPadding: root.topPadding
        bottomPadding: root.contentPadding

        DocumentView {
            id: documentView

            anchors.fill: parent
            documentModel: root.model
            // A clicked document moves its caret with Home and End; the keys scroll it otherwise.
            document.lineEndsMoveCaret: true
            layoutKey: [Theme.fontFamily, Theme.monoFontFamily, Theme.regularFontSize, Theme.smallerFontSize,
                        root.fontFamily, root.contentPadding, root.wrapCode]
            topMargin: root.topPadding
            bottomMargin: root.contentPadding
            topInset: viewport.topInset
            bottomInset: viewport.bottomInset

            ScrollBar.vertical: VelmScrollBar {
                policy: ScrollBar.AsNeeded
            }

            delegate: Item {
                id: row

                required property int index
                required property int blockType
                required property var blockData
                readonly property alias block: block

                DocumentScope.row: index
                width: documentView.width
                height: block.implicitHeight

                MarkdownBlock {
                    id: block

                    x: root.contentPadding
                    width: row.width - 2 * root.contentPadding
                    blockType: row.blockType
                    blockData: row.blockData
                    blockIndex: row.index
                    mdModel: root.model
                    fontFamily: root.fontFamily
                    wrapCode: root.wrapCode
                    maxImageHeight: 0.7 * root.height
                    onImagePreviewRequested: (source, link) => imagePreview.show(source, link)
                }
            }

            onContentHeightChanged: {
                if (root._autoScroll)
                    Qt.callLater(root._scrollToEndLater);
            }

            VelmWheelHandler {
                target: documentView
            }
        }
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: root._openSelectionMenu()
    }

    DocumentSelectionMenu {
        id: selectionMenu

        controller: root.document
    }

    Shortcut {
        sequences: [StandardKey.Copy]
        enabled: (root.activeFocus || documentView.activeFocus) && root.document.hasSelection
        onActivated: root.document.copy()
    }

    Shortcut {
        sequences: [StandardKey.SelectAll]
        enabled: root.activeFocus || documentView.activeFocus
        onActivated: root.document.selectAll()
    }

    Connections {
        target: root.document

        function onLinkActivated(link) {
            root.model.openLink(link);
        }
    }

    Connections {
        target: root.model

        function onBlocksAppended() {
            root._autoScroll = documentView.atYEnd && !root.document.hasSelection;
        }

        function onModelReset() {
            documentView.scrollToBeginning();
            root._autoScroll = false;
        }
    }
}
