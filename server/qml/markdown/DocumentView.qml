import QtQuick
import Orvanta

// The scrollable view of a block document: one delegate per model row, stacked top to bottom,
// with live delegates only near the visible area. The layout engine places and measures the
// rows, the controller owns selection, copy, links, typing and find; everything inside reaches
// the controller through the attached DocumentScope set here.
Flickable {
    id: root

    required property DocumentModel documentModel
    readonly property DocumentController document: controller
    property alias typingTarget: controller.typingTarget
    // Read by name by the layout engine when it reveals a position.
    property real topInset: 0
    property real bottomInset: 0
    property alias delegate: layout.delegate
    property alias spacing: layout.spacing
    readonly property alias count: layout.count
    readonly property alias layoutChanging: layout.updating
    readonly property real minimumY: originY - topMargin
    readonly property real maximumY: Math.max(minimumY, originY + contentHeight - height + bottomMargin)
    property Component footer: null
    property alias followEnd: layout.followEnd
    // Anything whose change must re-measure every row; hosts append their own size settings.
    property var layoutKey: [Theme.fontFamily, Theme.monoFontFamily, Theme.regularFontSize, Theme.smallerFontSize]
    readonly property alias layout: layout

    signal layoutUpdated()

    function scrollToBeginning() {
        contentY = minimumY;
        layout.forceLayout();
    }

    function scrollToEnd() {
        layout.positionAtEnd();
    }

    function revealPosition(row, part, position, length) {
        layout.positionAt(row, part, position, length);
    }

    onLayoutKeyChanged: layout.invalidate()

    clip: true
    boundsBehavior: Flickable.StopAtBounds
    contentWidth: width
    contentHeight: layout.contentHeight + footerHost.height
    activeFocusOnTab: true
    DocumentScope.document: controller
    // A read-only text to the launcher's key routing, which sends what is typed here to the
    // typing target.
    KeyTarget.role: KeyTarget.Viewer
    KeyTarget.typingTarget: controller.typingTarget
    KeyTarget.onTypingRedirected: controller.clearSelection()

    DocumentController {
        id: controller

        model: root.documentModel
        container: root.contentItem
        flickable: root
        topInset: root.topInset
        bottomInset: root.bottomInset
    }

    DocumentLayout {
        id: layout

        width: root.width
        height: contentHeight
        model: root.documentModel
        viewport: root
        cacheBuffer: root.height
        onLayoutUpdated: root.layoutUpdated()
    }

    Loader {
        id: footerHost

        y: layout.contentHeight
        width: root.width
        sourceComponent: root.footer
    }
}
