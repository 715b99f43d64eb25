import QtQuick
import Orvanta

// A markdown quote: a thin bar beside its paragraphs in muted italics, one text part per
// paragraph. Without paragraphs it takes no room. A piece of a long quote that starts at a
// paragraph keeps the paragraphs' spacing to the piece above.
Item {
    id: root

    property var blockData: ({})
    property string fontFamily: ""
    property real fontSize: Theme.regularFontSize
    property real lineHeight: 1.0
    readonly property var paragraphs: root.blockData?.paragraphs ?? []

    width: parent ? parent.width : 0
    implicitHeight: column.height

    Rectangle {
        width: 3
        height: column.height
        radius: 1.5
        color: Theme.divider
    }

    // Positioned rather than laid out, so the height follows the wrapped texts at once.
    Column {
        id: column

        x: 13
        width: Math.max(0, root.width - x)
        spacing: 4
        topPadding: (root.blockData?.joinSeparator ?? "") !== "" ? spacing : 0

        Repeater {
            model: root.paragraphs

            delegate: DocumentText {
                required property var modelData
                required property int index

                width: column.width
                textFormat: TextEdit.RichText
                wrapMode: TextEdit.Wrap
                color: Theme.textMuted
                font.italic: true
                fontSize: root.fontSize
                lineHeight: root.lineHeight
                font.family: root.fontFamily !== "" ? root.fontFamily : Theme.fontFamily
                text: modelData ?? ""
                selectionPart: index
            }
        }
    }
}
