pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Orvanta

// The conversation of one chat session as a scrolling document, one ChatDocumentBlock per row
// of the session's document model, with selection, copy and find over the whole of it. The
// scroll controller alone decides when the view follows the end; keys, wheel, tool toggles and
// reveals go through it. Links and image actions are served by a markdown model of its own,
// which holds no markdown.
Item {
    id: root

    required property ChatSession session
    property Item typingTarget: null
    property bool compact: true
    property real fontSize: Theme.regularFontSize
    property real lineHeight: 1.0
    property real horizontalPadding: compact ? 16 : 24
    property real bottomPadding: 8
    property real topInset: 0
    property real bottomInset: 0
    property real topOverlayHeight: 0
    readonly property Item backdrop: documentView
    readonly property int count: documentView.count
    readonly property DocumentController selection: documentView.document
    readonly property alias documentView: documentView
    readonly property alias viewport: viewport
    readonly property alias scrollController: scrollController
    readonly property alias jumpButton: jumpButton
    readonly property alias linkHandler: linkHandler
    readonly property alias imagePreview: imagePreview
    readonly property alias selectionMenu: selectionMenu
    readonly property alias wheelHandler: wheelHandler

    signal previewRequested(var content)

    function revealPosition(row, part, position, length) {
        scrollController.pauseFollowing();
        documentView.revealPosition(row, part, position, length);
    }

    function followLatest() {
        root.selection.clearSelection();
        scrollController.scrollToBottom();
    }

    function _jumpToLatest() {
        root.selection.clearSelection();
        scrollController.scrollToBottom();
        documentView.forceActiveFocus();
    }

    function _openSelectionMenu() {
        documentView.forceActiveFocus();
        selectionMenu.popup();
    }

    Connections {
        target: root.selection

        function onLinkActivated(link) {
            linkHandler.openLink(link);
        }
    }

    MarkdownModel {
        id: linkHandler
    }

    MarkdownImagePreview {
        id: imagePreview

        actions: linkHandler
    }

    ScrollViewport {
        id: viewport

        anchors.fill: parent
        flickable: documentView
        topInset: root.topInset
        bottomInset: root.bottomInset
        topPadding: root.compact ? 12 : 16
        bottomPadding: root.bottomPadding
        resetOnInitialization: false

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.NoButton
            cursorShape: Qt.IBeamCursor
        }

        DocumentView {
            id: documentView

            anchors.fill: parent
            documentModel: root.session?.documentModel ?? null
            layoutKey: [Theme.fontFamily, Theme.monoFontFamily, Theme.regularFontSize, Theme.smallerFontSize,
                        root.compact, root.horizontalPadding, root.fontSize, root.lineHeight]
            followEnd: scrollController.following && !scrollController.paused
            typingTarget: root.typingTarget
            topInset: viewport.topInset + root.topOverlayHeight
            bottomInset: viewport.bottomInset
            spacing: 0

            Keys.onPressed: event => {
                switch (event.key) {
                case Qt.Key_Up: scrollController.scrollBy(-40); break;
                case Qt.Key_Down: scrollController.scrollBy(40); break;
                case Qt.Key_PageUp: scrollController.scrollBy(-viewport.pageStep); break;
                case Qt.Key_PageDown: scrollController.scrollBy(viewport.pageStep); break;
                case Qt.Key_Home:
                    scrollController.pauseFollowing();
                    viewport.scrollTo(documentView.minimumY);
                    break;
                case Qt.Key_End: scrollController.scrollToBottom(); break;
                case Qt.Key_Menu: root._openSelectionMenu(); break;
                default:
                    event.accepted = false;
                    return;
                }
                event.accepted = true;
            }

            VelmWheelHandler {
                id: wheelHandler

                target: documentView
                onWheel: wheel => scrollController.handleWheel(wheel)
            }

            ScrollBar.vertical: VelmScrollBar {
                bottomPadding: viewport.bottomInset
            }

            delegate: ChatDocumentBlock {
                required property int index
                required property string unsaved

                DocumentScope.row: index
                width: documentView.width
                imageActions: linkHandler
                awaitingResponse: root.session?.awaitingResponse ?? false
                thinking: root.session?.thinking ?? false
                compact: root.compact
                fontSize: root.fontSize
                lineHeight: root.lineHeight
                horizontalPadding: root.horizontalPadding
                unsavedNote: unsaved
                onPreviewRequested: content => root.previewRequested(content)
                onImagePreviewRequested: (source, link) => imagePreview.show(source, link)
                onToolGroupToggled: toolId => {
                    scrollController.pauseFollowing();
                    root.session.toggleToolGroup(toolId);
                }
                onToolToggled: toolId => {
                    scrollController.pauseFollowing();
                    root.session.toggleTool(toolId);
                }
            }

            footer: Row {
                // A view that outlives its host's session shows no row.
                readonly property bool shown: root.compact && !!root.session && !root.session.streaming
                                              && root.session.modelLabel.length > 0

                objectName: "modelRow"
                x: 16
                spacing: 6
                visible: shown
                height: shown ? implicitHeight : 0

                VelmImage {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 20
                    height: 20
                    visible: root.session?.modelIcon.valid ?? false
                    source: root.session?.modelIcon ?? ""
                }

                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.session?.modelLabel ?? ""
                    textFormat: Text.PlainText
                    color: Config.withAlpha(Theme.foreground, 0.35)
                    font.family: Theme.fontFamily
                    font.pointSize: Theme.smallerFontSize
                }
            }
        }
    }

    // Qt 6.8 has no attached context menu: a right tap and the Menu key open it. Image blocks
    // and attachment cards take their own right taps first.
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: root._openSelectionMenu()
    }

    DocumentSelectionMenu {
        id: selectionMenu

        controller: root.selection
        onAboutToShow: documentView.forceActiveFocus()
    }

    ChatScrollController {
        id: scrollController

        view: documentView
        scrollbar: documentView.ScrollBar.vertical
    }

    VelmButton {
        id: jumpButton

        anchors.horizontalCenter: parent.horizontalCenter
        y: root.height - height - viewport.bottomInset - 12
        visible: scrollController.showJumpButton
        accessibleName: qsTr("Jump to latest")
        iconSource: Img.icon(BuiltinIcon.ArrowDown).withFillColor(Theme.foreground)
        variant: "primary"
        bordered: true
        radius: height / 2
        color: Config.withAlpha(Qt.tint(Theme.background, jumpButton.hovered || jumpButton.showFocus
                                                              ? Theme.buttonPrimaryHoverBg : Theme.buttonPrimaryBg), 0.95)
        activeFocusOnTab: true
        onClicked: root._jumpToLatest()

        VelmToolTip {
            delay: 600
            visible: jumpButton.hovered
            text: jumpButton.accessibleName
        }
    }
}
