import QtQuick
import Orvanta

// A keyboard shortcut as a row of keycaps, one per display token ({text, icon}); a token with an
// icon shows the icon alone. Sizes itself; an empty token list takes no room.
Item {
    id: root

    property var tokens: []
    property color contentColor: Theme.foreground
    property bool keycaps: true
    property int keycapSize: 20
    property color surfaceColor: Config.withAlpha(contentColor, 0.08)
    property color borderColor: Config.withAlpha(contentColor, 0.14)

    implicitWidth: row.implicitWidth
    implicitHeight: (tokens ?? []).length > 0 ? row.implicitHeight : 0
    width: implicitWidth
    height: implicitHeight

    Row {
        id: row

        spacing: root.keycaps ? 4 : 3

        Repeater {
            model: root.tokens ?? []

            Item {
                id: token

                required property var modelData
                readonly property string tokenText: modelData?.text ?? ""
                readonly property int tokenIcon: modelData?.icon ?? -1
                readonly property bool compact: tokenIcon >= 0 || tokenText.length <= 2
                readonly property real contentWidth: tokenIcon >= 0 ? 11 : label.implicitWidth

                width: root.keycaps ? Math.max(compact ? root.keycapSize : 0, contentWidth + (compact ? 10 : 12))
                                    : contentWidth
                height: root.keycapSize

                SourceBlendRect {
                    anchors.fill: parent
                    visible: root.keycaps
                    radius: 6
                    color: root.surfaceColor
                    borderColor: root.borderColor
                    borderWidth: 1
                }

                VelmImage {
                    anchors.centerIn: parent
                    width: 11
                    height: 11
                    visible: token.tokenIcon >= 0
                    source: token.tokenIcon >= 0 ? Img.icon(token.tokenIcon).withFillColor(root.contentColor) : ""
                }

                Text {
                    id: label

                    anchors.centerIn: parent
                    visible: token.tokenIcon < 0
                    text: token.tokenText
                    textFormat: Text.PlainText
                    color: root.contentColor
                    font.family: Theme.fontFamily
                    font.pointSize: Theme.smallerFontSize - 0.25
                    font.weight: Font.Medium
                }
            }
        }
    }
}
