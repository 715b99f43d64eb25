import QtQuick
import Orvanta

// One short text in a rounded, lightly tinted pill (an item's alias, a unit caption). A badge
// narrowed below its natural width elides its text inside the pill.
Item {
    id: root

    required property string text
    property color contentColor: Theme.textMuted
    readonly property color _surfaceColor: Config.withAlpha(contentColor, 0.08)
    readonly property color _borderColor: Config.withAlpha(contentColor, 0.14)

    implicitWidth: label.implicitWidth + 12
    implicitHeight: 20
    width: implicitWidth
    height: implicitHeight

    SourceBlendRect {
        anchors.fill: parent
        radius: 6
        color: root._surfaceColor
        borderColor: root._borderColor
        borderWidth: 1
    }

    Text {
        id: label

        anchors.centerIn: parent
        width: Math.min(implicitWidth, root.width - 12)
        text: root.text
        // Aliases and captions are data; never read them as markup.
        textFormat: Text.PlainText
        color: root.contentColor
        font.family: Theme.fontFamily
        font.pointSize: Theme.smallerFontSize - 0.25
        font.weight: Font.Medium
        maximumLineCount: 1
        elide: Text.ElideRight
    }
}
