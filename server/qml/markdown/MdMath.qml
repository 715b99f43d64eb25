import QtQuick
import QtQuick.Controls
import Orvanta

// A display formula: the typeset image (or its source when it could not be typeset), centred
// while it fits and flush left, scrollable sideways, once it is wider than the block. Mouse
// drags go to the document's selection, never to the block.
Flickable {
    id: root

    property var blockData: ({})
    property real fontSize: Theme.regularFontSize
    readonly property alias formula: formula
    readonly property bool overflowing: contentWidth > width

    width: parent ? parent.width : 0
    implicitHeight: formula.contentHeight + 12
    contentWidth: Math.max(width, formula.width)
    contentHeight: height
    clip: true
    // Never dragged (Qt 6.8's Flickable takes every button): sideways wheel and the bar move it.
    interactive: false
    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds

    ScrollBar.horizontal: VelmScrollBar {
        policy: root.overflowing ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
    }

    WheelHandler {
        orientation: Qt.Horizontal
        enabled: root.overflowing
        onWheel: event => {
            const delta = event.pixelDelta.x !== 0 ? event.pixelDelta.x : event.angleDelta.x / 120 * 40;
            if (delta === 0) {
                event.accepted = false;
                return;
            }
            root.contentX = Math.max(0, Math.min(root.contentWidth - root.width, root.contentX - delta));
        }
    }

    DocumentText {
        id: formula

        y: 6
        x: Math.max(0, (root.width - width) / 2)
        width: contentWidth
        fontSize: root.fontSize
        textFormat: TextEdit.RichText
        wrapMode: TextEdit.NoWrap
        text: root.blockData?.html ?? ""
    }
}
