import QtQuick
import Orvanta

// A markdown bullet or ordered list: per item a marker and the item's rich text, the item's
// nested lists below it as deeper lists of their own. Every item text at every depth is a text
// part of the one list block, numbered by the model depth first; markers are outside the
// selection. Positioned rather than laid out, so the height follows the wrapped texts at once.
// A continuation item (the rest of an item, or one above the first item of a list's piece) has
// no marker; one without text takes no room. The indentation stops at half the width.
Column {
    id: root

    property var blockData: ({})
    property string fontFamily: ""
    property real fontSize: Theme.regularFontSize
    property real lineHeight: 1.0
    property bool ordered: false
    property int startNumber: root.blockData?.startNumber ?? 1
    property int depth: 0

    width: parent ? parent.width : 0
    spacing: 2
    // A piece that starts at an item keeps the items' spacing to the piece above.
    topPadding: root.depth === 0 && (root.blockData?.joinSeparator ?? "") !== "" ? spacing : 0

    Repeater {
        model: root.blockData?.items ?? []

        delegate: Column {
            id: listItem

            required property var modelData
            required property int index
            readonly property bool continuation: listItem.modelData?.continuation ?? false

            width: root.width
            spacing: 2

            Item {
                visible: !listItem.continuation || listItem.modelData?.html !== undefined
                width: listItem.width
                height: Math.max(marker.y + marker.height, text.height)

                Text {
                    id: marker

                    x: Math.min(root.depth * 16, root.width / 2)
                    y: 2
                    opacity: listItem.continuation ? 0 : 1
                    text: root.ordered ? (root.startNumber + listItem.index) + "." : "\u2022"
                    textFormat: Text.PlainText
                    color: Theme.textMuted
                    font.pointSize: root.fontSize
                    font.family: root.fontFamily !== "" ? root.fontFamily : Qt.application.font.family
                }

                DocumentText {
                    id: text

                    // No fixed marker width: each text starts 6 after its own marker.
                    x: marker.x + marker.width + 6
                    width: Math.max(0, parent.width - x)
                    textFormat: TextEdit.RichText
                    wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
                    color: Theme.foreground
                    fontSize: root.fontSize
                    lineHeight: root.lineHeight
                    font.family: root.fontFamily !== "" ? root.fontFamily : Theme.fontFamily
                    text: listItem.modelData?.html ?? ""
                    // Exact only for a list without nesting; the model always sends it.
                    selectionPart: listItem.modelData?.selectionPart ?? listItem.index
                }
            }

            Repeater {
                model: listItem.modelData?.children ?? []

                // A list cannot hold itself directly: each nested list is loaded by name.
                delegate: Loader {
                    id: nested

                    required property var modelData

                    width: listItem.width
                    source: Qt.resolvedUrl("MdList.qml")
                    onLoaded: {
                        item.fontFamily = Qt.binding(() => root.fontFamily);
                        item.fontSize = Qt.binding(() => root.fontSize);
                        item.lineHeight = Qt.binding(() => root.lineHeight);
                        item.ordered = nested.modelData?.ordered ?? false;
                        item.startNumber = nested.modelData?.startNumber ?? 1;
                        item.depth = root.depth + 1;
                        // Last, so the rows are built once, with everything above in place.
                        item.blockData = ({ items: nested.modelData?.items ?? [] });
                    }
                }
            }
        }
    }
}
